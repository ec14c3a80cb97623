// The template document: state, the document operations and the editing rules. The commands
// (Load GIF, Open, Save, Save As, the close) are in TemplateCommands.cpp, which calls down into
// this file and never the other way.
#include "app/TemplateDocument.h"

#include "app/FileNames.h"
#include "app/Messages.h"
#include "app/WindowCommand.h"
#include "imaging/render/Frame.h"
#include "platform/ErrorCodes.h"
#include "platform/StringTable.h"

#include <array>
#include <utility>

// Holds the template's window, flags, frames and colours, and asks the program's window through
// m_requests to show them. An edit enters at OnChange, is parsed and tried against the platform,
// then redrawn and pushed as an undo command; a platform change refits the window and rewrites the
// up-down controls. RedrawPreview is where these paths meet: for an imported picture it first has
// FollowWindow make the GIF again for the moved window. StartUp has to run first, since OnChange
// ignores edits until kInitialised is set.
bool ParseEditNumber(const char* text, int32_t* value)
{
    if (text == nullptr || *text == '\0')
        return false;
    uint64_t number = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(*p - '0');
        // Tested after every digit, so the 64-bit number cannot wrap however long the text is:
        // 2147483647 passes, 2147483648 is refused.
        if (number > INT32_MAX)
            return false;
    }
    if (value != nullptr)
        *value = static_cast<int32_t>(number);
    return true;
}

CTemplateDocument::CTemplateDocument(CWindowRequests& requests)
    : m_requests(requests)
{
    // A string table installed earlier is kept; the default texts only fill the gap.
    if (GetStringTable() == nullptr)
        SetStringTable(&DefaultErrorTexts());
}

CTemplateDocument::~CTemplateDocument()
{
    ResetDocument();
}

int32_t CTemplateDocument::Field(WindowField field) const noexcept
{
    switch (field) {
    case WindowField::X:
        return m_window.x;
    case WindowField::Y:
        return m_window.y;
    case WindowField::W:
        return m_window.w;
    case WindowField::H:
        break;
    }
    return m_window.h;
}

// Each range holds the other three fields as they are. On a 218 wide image with X 79 and W 60, X
// may run from 0 to 158 and W from 1 to 139.
std::pair<int32_t, int32_t> CTemplateDocument::AllowedRange(WindowField field) const noexcept
{
    switch (field) {
    case WindowField::X:
        return {0, ImageWidth() - m_window.w};
    case WindowField::Y:
        return {0, ImageHeight() - m_window.h};
    case WindowField::W:
        return {1, ImageWidth() - m_window.x};
    case WindowField::H:
        break;
    }
    return {1, ImageHeight() - m_window.y};
}

std::string CTemplateDocument::AllowedRangeText(WindowField field) const
{
    static const char* const kNames[] = {"X", "Y", "W", "H"};
    const std::pair<int32_t, int32_t> range = AllowedRange(field);
    // The name is picked by the field's numeric value, so kNames must keep the order of
    // WindowField.
    return FormatString("%s: %d to %d", kNames[static_cast<size_t>(field)], range.first,
                        range.second);
}

RECT CTemplateDocument::WindowRect() const noexcept
{
    return RECT{m_window.x, m_window.y, m_window.x + m_window.w, m_window.y + m_window.h};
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
    // The edits are locked only while frames are really playing; the playing flag without frames
    // leaves them open.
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
    state.x = m_window.x;
    state.y = m_window.y;
    state.w = m_window.w;
    state.h = m_window.h;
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
    // The window gets its default before the redraw and SetSpins, which both read it.
    m_window = DefaultWindow(Platform());
    RedrawPreview();
    // Initialised is still clear, so the edit handlers ignore what the positions write.
    SetSpins();
    m_requests.UpdateControls();
    m_flags |= kInitialised;
}

void CTemplateDocument::FreeImage() noexcept
{
    m_imported.reset();
    m_frames.Reset();
    m_gifBytes.clear();
    // clear alone would keep the vector's capacity, so the old GIF's memory would stay allocated.
    m_gifBytes.shrink_to_fit();
}

// Drops the picture and its path only. The window, colours, merge, platform and modified flags
// stay, so a caller that replaces the document sets those itself.
void CTemplateDocument::ResetDocument()
{
    FreeImage();
    m_path.clear();
    m_frameIndex = 0;
    m_flags &= ~kFromTemplate;
}

void CTemplateDocument::FitWindow()
{
    m_window = ::FitWindow(m_window, Platform());
}

std::string CTemplateDocument::TrySetWindow(int64_t x, int64_t y, int64_t w, int64_t h)
{
    return ::TrySetWindow(&m_window, Platform(), x, y, w, h);
}

void CTemplateDocument::SetFlag(uint32_t flag, bool on) noexcept
{
    if (on)
        m_flags |= flag;
    else
        m_flags &= ~flag;
}

void CTemplateDocument::SetSpins()
{
    // The edits echo each position through OnChange; a change of the document's own is no
    // user's command.
    const bool writing = std::exchange(m_writingSpins, true);
    // The ranges span the whole image side, wider than AllowedRange, because they do not depend on
    // the other fields; OnChange does the exact check. Each range goes out before its position, so
    // that the position is not held to the previous platform's limits.
    const int32_t wmax = ImageWidth();
    const int32_t hmax = ImageHeight();
    m_requests.SetSpinRange(WindowField::X, 0, wmax);
    m_requests.SetSpinPosition(WindowField::X, m_window.x);
    m_requests.SetSpinRange(WindowField::Y, 0, hmax);
    m_requests.SetSpinPosition(WindowField::Y, m_window.y);
    m_requests.SetSpinRange(WindowField::W, 0, wmax);
    m_requests.SetSpinPosition(WindowField::W, m_window.w);
    m_requests.SetSpinRange(WindowField::H, 0, hmax);
    m_requests.SetSpinPosition(WindowField::H, m_window.h);
    // Restores the earlier value instead of false, so a nested call does not end the outer one's
    // protection.
    m_writingSpins = writing;
}

void CTemplateDocument::ApplyPlatform(bool pocketPC)
{
    // The flag comes first because Platform and the image sizes follow it. The window is then
    // fitted before SetSpins writes it out.
    SetFlag(kPocketPC, pocketPC);
    m_requests.PlaceImageArea();
    FitWindow();
    SetSpins();
    RedrawPreview();
    m_requests.UpdateControls();
}

namespace {
// The window with field replaced by value.
std::array<int64_t, 4> WithField(const TransparentWindow& window, WindowField field, int64_t value)
{
    // Widened to 64 bits so that a typed 2147483647 plus a width or height cannot overflow when
    // the window is checked.
    std::array<int64_t, 4> xywh = {window.x, window.y, window.w, window.h};
    xywh[static_cast<size_t>(field)] = value;
    return xywh;
}
} // namespace

void CTemplateDocument::OnChange(WindowField field, const char* text)
{
    if (!HasFlag(kInitialised))
        return;
    int32_t value = 0;
    // Copied before TrySetWindow changes m_window; the undo command needs both states.
    const TransparentWindow before = m_window;
    bool accepted = ParseEditNumber(text, &value);
    if (accepted) {
        const std::array<int64_t, 4> v = WithField(m_window, field, value);
        accepted = TrySetWindow(v[0], v[1], v[2], v[3]).empty();
    }
    if (!accepted) {
        // Refused: a sound says so, and the up-down control writes the stored value back into
        // the edit.
        m_requests.Beep();
        m_requests.SetSpinPosition(field, Field(field));
        return;
    }
    RedrawPreview();
    // The stored value written back after a refusal passes here too; it changes nothing to save.
    if (m_window != before && !m_writingSpins)
        PushCommand(std::make_unique<CWindowCommand>(
            m_windowChange.value_or(static_cast<int>(field)), before, m_window));
}

void CTemplateDocument::StopPlaying()
{
    if (IsPlaying())
        TogglePlay();
}

void CTemplateDocument::TogglePlay()
{
    // Starting and stopping both go back to frame 0, the one frame that clears the picture; later
    // frames draw over what is there.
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
    // With three frames the index runs 1, 2, 0, and the return to 0 clears the picture for the
    // next round.
    if (++m_frameIndex >= FrameCount())
        m_frameIndex = 0;
    RedrawPreview();
}

void CTemplateDocument::OnMerge(bool checked)
{
    // Merging only changes the view: no undo command is pushed and the document is not marked
    // modified.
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
    // A window the GIF could not be made for is tried again once the window changes (or on
    // Save), not on every redraw.
    if (m_fieldBatch == 0 && m_imported && m_imported->failedAt != m_window)
        FollowWindow();
    // FollowWindow may just have put in a frame array of another length: index 5 with three frames
    // becomes 2.
    if (HasFrames() && m_frameIndex >= FrameCount())
        m_frameIndex = FrameCount() - 1;
    m_requests.RedrawPreview();
}

// True means the GIF matches the window, also when nothing was imported. failedAt is not consulted
// here, so SaveTemplate tries again even where a redraw would not.
bool CTemplateDocument::FollowWindow()
{
    if (!m_imported || m_imported->cutAt == m_window)
        return true;
    // Made from the reduced picture each time, not from the GIF last cut, so the hole of an
    // earlier window is not carried along.
    ImportGif made = MakeImportGif(*m_imported->reduced, m_window);
    std::string reason = made.reason;
    if (made.ok) {
        GifLoad read = ReadGifBytes(std::move(made.gif));
        if (read) {
            // Bytes, frame set and frames are replaced together, and only once the new GIF has
            // loaded; after a failure the previous ones still belong together.
            m_gifBytes = std::move(read.value->bytes);
            m_frameSet = std::move(read.value->frameSet);
            m_frames = std::move(read.value->frames);
            m_imported->cutAt = m_window;
            return true;
        }
        reason = "the GIF made does not load";
    }
    // Recorded before the message is shown, so a redraw meanwhile does not start the same attempt
    // again.
    m_imported->failedAt = m_window;
    m_requests.ShowError(FormatPathMessage(kMsgRecutFailed, reason));
    return false;
}

void CTemplateDocument::EndFieldChanges()
{
    // Batches may nest: going from 2 to 1 does nothing, from 1 to 0 redraws and so makes the GIF
    // once for all the changes. A call without an open batch is ignored.
    if (m_fieldBatch > 0 && --m_fieldBatch == 0)
        RedrawPreview();
}
