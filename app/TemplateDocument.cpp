// The template document: state, the document operations and the editing rules. The commands
// (Load GIF, Open, Save, Save As) are in TemplateCommands.cpp.
#include "app/TemplateDocument.h"

#include "app/FileNames.h"
#include "app/Messages.h"
#include "imaging/Limits.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"
#include "platform/ErrorCodes.h"
#include "platform/Exception.h"
#include "platform/StringTable.h"

#include <exception>

bool ParseEditNumber(const char* text, int32_t* value)
{
    if (text == nullptr || *text == '\0')
        return false;
    uint64_t number = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(*p - '0');
        if (number > INT32_MAX)
            return false;
    }
    if (value != nullptr)
        *value = static_cast<int32_t>(number);
    return true;
}

bool IsWindowInside(int64_t x, int64_t y, int64_t w, int64_t h, int32_t imageWidth,
                    int32_t imageHeight)
{
    return x >= 0 && y >= 0 && w >= 1 && h >= 1 && x + w <= imageWidth && y + h <= imageHeight;
}

CTemplateDocument::CTemplateDocument(CWindowRequests& requests)
    : m_requests(requests)
{
    if (GetStringTable() == nullptr)
        SetStringTable(&DefaultErrorTexts());
}

CTemplateDocument::~CTemplateDocument()
{
    ResetDocument();
}

int32_t CTemplateDocument::ImageWidth() const noexcept
{
    return IsPocketPC() ? kPocketPCWidth : kSmartPhoneWidth;
}

int32_t CTemplateDocument::ImageHeight() const noexcept
{
    return IsPocketPC() ? kPocketPCHeight : kSmartPhoneHeight;
}

int32_t CTemplateDocument::Field(WindowField field) const noexcept
{
    switch (field) {
    case WindowField::X:
        return m_x;
    case WindowField::Y:
        return m_y;
    case WindowField::W:
        return m_w;
    case WindowField::H:
        break;
    }
    return m_h;
}

RECT CTemplateDocument::WindowRect() const noexcept
{
    return RECT{m_x, m_y, m_x + m_w, m_y + m_h};
}

uint32_t CTemplateDocument::Colour(Swatch swatch) const noexcept
{
    return swatch == Swatch::Foreground ? m_foreground : m_background;
}

int32_t CTemplateDocument::FrameCount() const noexcept
{
    return HasFrames() ? m_frames.Count() : 0;
}

std::string CTemplateDocument::Caption() const
{
    if (!HasGifBytes())
        return kAppTitle;
    const std::string name = HasFlag(kFromTemplate) ? PathFileName(m_path) : kUntitled;
    return name + kCaptionSeparator + kAppTitle;
}

ControlState CTemplateDocument::GetControlState() const
{
    ControlState state{};
    state.saveEnabled = IsModified();
    state.saveAsEnabled = HasGifBytes();
    state.mergeChecked = HasFlag(kMerge);
    state.editsEnabled = !(HasFrames() && IsPlaying());
    state.playEnabled = HasFrames() && FrameCount() >= 2;
    state.playLabel = state.playEnabled && IsPlaying() ? kStopLabel : kPlayLabel;
    return state;
}

std::string CTemplateDocument::SaveAsName() const
{
    return SaveAsDefaultName(m_path);
}

PreviewState CTemplateDocument::GetPreviewState() const noexcept
{
    PreviewState state;
    state.frames = Frames();
    state.frameCount = FrameCount();
    state.frameIndex = m_frameIndex;
    state.x = m_x;
    state.y = m_y;
    state.w = m_w;
    state.h = m_h;
    state.merge = HasFlag(kMerge);
    state.playing = IsPlaying();
    state.pocketPC = IsPocketPC();
    state.foreground = m_foreground;
    state.background = m_background;
    return state;
}

void CTemplateDocument::StartUp()
{
    m_requests.PlaceImageArea();
    m_w = kDefaultWindowWidth;
    m_h = kDefaultWindowHeight;
    m_x = (ImageWidth() - kDefaultWindowWidth) / 2;
    m_y = (ImageHeight() - kDefaultWindowHeight) / 2;
    RedrawPreview();
    // Initialised is still clear, so the edit handlers ignore what the positions write.
    SetSpins();
    m_requests.UpdateControls();
    m_flags |= kInitialised;
}

bool CTemplateDocument::OnClose()
{
    return AskToSave();
}

void CTemplateDocument::FreeImage() noexcept
{
    m_frames.Reset();
    m_gifBytes.clear();
    m_gifBytes.shrink_to_fit();
}

void CTemplateDocument::ResetDocument()
{
    FreeImage();
    m_path.clear();
    m_frameIndex = 0;
    m_flags &= ~kFromTemplate;
}

void CTemplateDocument::MarkModified()
{
    if (IsModified() || !HasFrames() || !HasGifBytes())
        return;
    m_flags |= kModified;
    m_requests.UpdateControls();
}

void CTemplateDocument::FitWindow()
{
    const int32_t wmax = ImageWidth();
    const int32_t hmax = ImageHeight();
    if (m_w > wmax)
        m_w = wmax;
    if (int64_t{m_x} + m_w > wmax)
        m_x = wmax - m_w;
    if (m_h > hmax)
        m_h = hmax;
    if (int64_t{m_y} + m_h > hmax)
        m_y = hmax - m_h;
}

void CTemplateDocument::SetWindow(int32_t x, int32_t y, int32_t w, int32_t h) noexcept
{
    m_x = x;
    m_y = y;
    m_w = w;
    m_h = h;
}

void CTemplateDocument::SetFlag(uint32_t flag, bool on) noexcept
{
    if (on)
        m_flags |= flag;
    else
        m_flags &= ~flag;
}

bool CTemplateDocument::DecodeGifBytes()
{
    m_frames.Reset();
    m_frameSet.Clear();
    CFrame** frames = nullptr;
    try {
        // A template's picture is small: anything that needs more than the tool's limits is
        // hostile, whatever limits the library runs with otherwise.
        const CDecodeLimitScope limits(TighterLimits(GetDecodeLimits(), kToolDecodeLimits));
        CMemorySource source;
        source.Open(m_gifBytes.data(), GifLength());
        CAutoImageReader reader;
        reader.LoadFrames(&source, &m_frameSet, &frames, nullptr, nullptr);
    } catch (CException* e) {
        ExceptionPtr owner(e);
        return false;
    } catch (const std::exception&) {
        // Not the library's own way of failing, but a picture it cannot take all the same.
        return false;
    }
    if (frames == nullptr)
        return false;
    m_frames.Reset(frames, m_frameSet.frameCount);
    if (m_frameSet.format != FormatGif || m_frameSet.frameCount < 1) {
        m_frames.Reset();
        return false;
    }
    return true;
}

void CTemplateDocument::SetSpins()
{
    const int32_t wmax = ImageWidth();
    const int32_t hmax = ImageHeight();
    m_requests.SetSpinRange(WindowField::X, 0, wmax);
    m_requests.SetSpinPosition(WindowField::X, m_x);
    m_requests.SetSpinRange(WindowField::Y, 0, hmax);
    m_requests.SetSpinPosition(WindowField::Y, m_y);
    m_requests.SetSpinRange(WindowField::W, 0, wmax);
    m_requests.SetSpinPosition(WindowField::W, m_w);
    m_requests.SetSpinRange(WindowField::H, 0, hmax);
    m_requests.SetSpinPosition(WindowField::H, m_h);
}

void CTemplateDocument::ApplyPlatform(bool pocketPC)
{
    SetFlag(kPocketPC, pocketPC);
    m_requests.PlaceImageArea();
    FitWindow();
    SetSpins();
    RedrawPreview();
    m_requests.UpdateControls();
}

bool CTemplateDocument::IsAcceptable(WindowField field, int64_t value) const noexcept
{
    const int64_t wmax = ImageWidth();
    const int64_t hmax = ImageHeight();
    switch (field) {
    case WindowField::X:
        return value >= 0 && value <= wmax && value + m_w <= wmax;
    case WindowField::Y:
        return value >= 0 && value <= hmax && value + m_h <= hmax;
    case WindowField::W:
        return value > 0 && value <= wmax && m_x + value <= wmax;
    case WindowField::H:
        break;
    }
    return value > 0 && value <= hmax && m_y + value <= hmax;
}

void CTemplateDocument::OnChange(WindowField field, const char* text)
{
    if (!HasFlag(kInitialised))
        return;
    int32_t value = 0;
    if (!ParseEditNumber(text, &value) || !IsAcceptable(field, value)) {
        // Refused: the up-down control writes the stored value back into the edit.
        m_requests.SetSpinPosition(field, Field(field));
        return;
    }
    switch (field) {
    case WindowField::X:
        m_x = value;
        break;
    case WindowField::Y:
        m_y = value;
        break;
    case WindowField::W:
        m_w = value;
        break;
    case WindowField::H:
        m_h = value;
        break;
    }
    RedrawPreview();
    MarkModified();
}

void CTemplateDocument::StopPlaying()
{
    if (IsPlaying())
        TogglePlay();
}

void CTemplateDocument::TogglePlay()
{
    m_frameIndex = 0;
    if (IsPlaying()) {
        m_flags &= ~kPlaying;
        m_requests.StopTimer();
        m_requests.UpdateControls();
        RedrawPreview();
        return;
    }
    m_flags |= kPlaying;
    m_requests.FocusPlayButton();
    m_requests.UpdateControls();
    RedrawPreview();
    m_requests.StartTimer();
}

void CTemplateDocument::OnTimer()
{
    if (!IsPlaying() || !HasFrames())
        return;
    if (++m_frameIndex >= FrameCount())
        m_frameIndex = 0;
    RedrawPreview();
}

void CTemplateDocument::OnMerge(bool checked)
{
    SetFlag(kMerge, checked);
    RedrawPreview();
}

void CTemplateDocument::OnChooseColour(Swatch swatch)
{
    if (IsPlaying())
        return;
    uint32_t chosen = 0;
    if (!m_requests.ChooseColour(swatch, Colour(swatch), &chosen))
        return;
    // Colours are 0x00BBGGRR; the top byte carries nothing.
    (swatch == Swatch::Foreground ? m_foreground : m_background) = chosen & 0x00FFFFFFu;
    m_requests.RepaintSwatch(swatch);
    RedrawPreview();
}

void CTemplateDocument::RedrawPreview()
{
    if (HasFrames() && m_frameIndex >= FrameCount())
        m_frameIndex = FrameCount() - 1;
    m_requests.RedrawPreview();
}
