// The commands of the template document: Load GIF, Open, Save, Save As and the question whether
// to save changes, with the quiet steps they share with jovtool.
#include "app/Messages.h"
#include "app/TemplateDocument.h"
#include "platform/File.h"
#include "platform/StringTable.h"
#include "template/RecordContainer.h"
#include "template/TemplateRecords.h"

#include <new>

namespace {
void SetReason(std::string* reason, const std::string& text)
{
    if (reason != nullptr)
        *reason = text;
}

std::string WindowText(const RECT& r)
{
    return FormatString("(%d, %d, %d, %d)", r.left, r.top, r.right, r.bottom);
}
} // namespace

LoadStatus CTemplateDocument::LoadGifFile(const std::string& path)
{
    // Only a regular file is opened, and without blocking, so a FIFO or a directory chosen by
    // mistake is refused at once.
    CFileHandle file;
    if (file.OpenForRead(path.c_str()) != 0)
        return LoadStatus::CannotOpen;
    ResetDocument();
    m_path = path;
    const int64_t size = file.Size();
    if (size < 0)
        return LoadStatus::ReadFailed;
    if (size == 0)
        return LoadStatus::NotValidImage;
    // The GIF length is 32-bit: a larger file is as good as one we have no memory for.
    if (static_cast<uint64_t>(size) > UINT32_MAX)
        return LoadStatus::OutOfMemory;
    try {
        m_gifBytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return LoadStatus::OutOfMemory;
    }
    const int64_t got = file.ReadFully(m_gifBytes.data(), m_gifBytes.size());
    file.Close();
    if (got != size)
        return LoadStatus::ReadFailed;
    if (!DecodeGifBytes())
        return LoadStatus::NotValidImage;
    if (m_frameSet.width == kPocketPCWidth && m_frameSet.height == kPocketPCHeight)
        m_flags |= kPocketPC;
    else if (m_frameSet.width == kSmartPhoneWidth && m_frameSet.height == kSmartPhoneHeight)
        m_flags &= ~kPocketPC;
    else
        return LoadStatus::WrongSize;
    return LoadStatus::Loaded;
}

void CTemplateDocument::FailLoad(const std::string& message)
{
    m_requests.ShowError(message);
    ResetDocument();
    m_requests.UpdateCaption();
    m_requests.UpdateControls();
    RedrawPreview();
    m_requests.EnableBothPlatformRadios();
}

void CTemplateDocument::OnLoadGif()
{
    StopPlaying();
    if (!AskToSave())
        return;
    const std::string path = m_requests.ChooseFileToOpen(kGifFilter);
    if (path.empty())
        return;
    switch (LoadGifFile(path)) {
    case LoadStatus::Loaded:
        break;
    case LoadStatus::CannotOpen:
        m_requests.ShowError(FormatPathMessage(kMsgUnableToOpen, path));
        return;
    case LoadStatus::ReadFailed:
        FailLoad(FormatPathMessage(kMsgUnableToOpen, path));
        return;
    case LoadStatus::OutOfMemory:
        FailLoad(FormatPathMessage(kMsgOpenOutOfMemory, path));
        return;
    case LoadStatus::WrongSize:
        FailLoad(ImageSizeMessage());
        return;
    case LoadStatus::NotValidImage:
    case LoadStatus::NotValidTemplate:
        FailLoad(FormatPathMessage(kMsgNotValidImage, path));
        return;
    }
    m_flags |= kModified;
    m_requests.UpdateCaption();
    m_requests.SetPlatformRadios();
    // The window keeps its X, Y, W and H, fitted to the platform.
    ApplyPlatform(IsPocketPC());
}

LoadStatus CTemplateDocument::ReadTemplateFile(const std::string& path, std::string* reason)
{
    CRecordContainer container;
    uint32_t version = 0;
    const uint32_t opened = container.Open(path.c_str(), &version);
    if (opened != 0) {
        SetReason(reason, "the container cannot be read: " + LoadString(opened));
        return LoadStatus::CannotOpen;
    }
    if (version > CRecordContainer::kVersion) {
        SetReason(reason,
                  FormatString("version %u is newer than %u", version, CRecordContainer::kVersion));
        return LoadStatus::CannotOpen;
    }
    ResetDocument();
    m_path = path;

    uint32_t platformCode = 0;
    RECT window{};
    bool havePlatform = false;
    bool haveWindow = false;
    bool haveImage = false;
    std::string stopped; // why reading stopped early, if it did
    for (;;) {
        uint32_t type = 0;
        uint32_t length = 0;
        const uint8_t* data = nullptr;
        const uint32_t code = container.NextRecord(&type, &length, &data);
        if (code != 0) {
            stopped = "a damaged record: " + LoadString(code);
            break;
        }
        if (type == 0)
            break;
        if (type == kRecordPlatform) {
            uint32_t value = 0;
            if (!ParsePlatformRecord(data, length, &value)) {
                stopped = "a platform record shorter than 4 bytes";
                break;
            }
            if (FindPlatform(value) == nullptr) {
                stopped = FormatString("a platform record with the unknown code %u", value);
                break;
            }
            platformCode = value;
            havePlatform = true;
        } else if (type == kRecordWindow) {
            RECT r{};
            if (!ParseWindowRecord(data, length, &r)) {
                stopped = "a window record shorter than 16 bytes";
                break;
            }
            if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top) {
                stopped = "a window record " + WindowText(r) + " that is not a window";
                break;
            }
            window = r;
            haveWindow = true;
        } else if (type == kRecordImage) {
            // A later image record replaces an earlier one, which is released first.
            FreeImage();
            haveImage = false;
            try {
                m_gifBytes.assign(data, data + length);
            } catch (const std::bad_alloc&) {
                SetReason(reason, "no memory for the image record");
                return LoadStatus::OutOfMemory;
            }
            if (!DecodeGifBytes()) {
                SetReason(reason, "the image record is not a GIF with at least one frame");
                return LoadStatus::NotValidTemplate;
            }
            haveImage = true;
        }
    }
    container.Close();

    const auto refuse = [&](const std::string& why) {
        SetReason(reason, stopped.empty() ? why : why + " (reading stopped at " + stopped + ")");
        return LoadStatus::NotValidTemplate;
    };
    if (!havePlatform)
        return refuse("no platform record");
    if (!haveWindow)
        return refuse("no window record");
    if (!haveImage)
        return refuse("no image record");
    const PlatformSpec* platform = FindPlatform(platformCode);
    const int32_t width = m_frameSet.width;
    const int32_t height = m_frameSet.height;
    if (width != platform->width || height != platform->height) {
        return refuse(FormatString("the image is %dx%d, but %s needs %dx%d", width, height,
                                   platform->name, platform->width, platform->height));
    }
    const int64_t w = int64_t{window.right} - window.left;
    const int64_t h = int64_t{window.bottom} - window.top;
    // The window may still reach past the right or bottom edge; ApplyPlatform pulls it inside.
    // Its top may equal the height, its left must stay below the width.
    if (window.left >= width || w > width || window.top > height || h > height) {
        return refuse("the window " + WindowText(window) +
                      FormatString(" does not fit the %dx%d image", width, height));
    }
    m_x = window.left;
    m_y = window.top;
    m_w = static_cast<int32_t>(w);
    m_h = static_cast<int32_t>(h);
    m_flags &= ~kModified;
    SetFlag(kPocketPC, platformCode == kPlatformCodePocketPC);
    m_flags |= kFromTemplate;
    SetReason(reason, std::string());
    return LoadStatus::Loaded;
}

void CTemplateDocument::OnOpenTemplate()
{
    StopPlaying();
    if (!AskToSave())
        return;
    const std::string path = m_requests.ChooseFileToOpen(kTemplateFilter);
    if (path.empty())
        return;
    const LoadStatus status = ReadTemplateFile(path);
    if (status == LoadStatus::CannotOpen) {
        m_requests.ShowError(FormatPathMessage(kMsgNotValidTemplate, path));
        return;
    }
    if (status != LoadStatus::Loaded) {
        m_requests.ShowError(FormatPathMessage(
            status == LoadStatus::OutOfMemory ? kMsgOpenOutOfMemory : kMsgNotValidTemplate, path));
        ResetDocument();
        m_requests.EnableBothPlatformRadios();
        m_requests.UpdateCaption();
        m_requests.UpdateControls();
        RedrawPreview();
        return;
    }
    m_requests.UpdateCaption();
    m_requests.SetPlatformRadios();
    ApplyPlatform(IsPocketPC());
    // Writing the up-down positions inside ApplyPlatform runs the edit handlers, which may have
    // marked the document modified; an opened file has no unsaved changes. The controls follow,
    // so Save is not left enabled with nothing to save.
    m_flags &= ~kModified;
    m_requests.UpdateControls();
}

uint32_t CTemplateDocument::WriteTemplateFile(const std::string& path) const
{
    const uint32_t code = IsPocketPC() ? kPlatformCodePocketPC : kPlatformCodeSmartPhone;
    return ::WriteTemplateFile(path.c_str(), code, WindowRect(), m_gifBytes.data(), GifLength());
}

bool CTemplateDocument::SaveTemplate(const std::string& path)
{
    if (path.empty())
        return false;
    const uint32_t code = WriteTemplateFile(path);
    if (code == 0)
        return true;
    m_requests.ShowError(FormatPathMessage(kMsgSaveFailed, LoadString(code)));
    return false;
}

SaveOutcome CTemplateDocument::OnSave()
{
    if (!IsModified() || !HasGifBytes())
        return SaveOutcome::NothingToSave;
    StopPlaying();
    if (!HasFlag(kFromTemplate))
        return OnSaveAs();
    const bool saved = SaveTemplate(m_path);
    if (saved)
        m_flags &= ~kModified;
    m_requests.MoveFocusOffSave();
    m_requests.UpdateControls();
    return saved ? SaveOutcome::Saved : SaveOutcome::Failed;
}

SaveOutcome CTemplateDocument::OnSaveAs()
{
    if (!HasGifBytes())
        return SaveOutcome::NothingToSave;
    StopPlaying();
    const std::string chosen =
        m_requests.ChooseFileToSave(SaveAsName(), kTemplateExtension, kTemplateFilter);
    if (chosen.empty())
        return SaveOutcome::Cancelled;
    const bool saved = SaveTemplate(chosen);
    if (saved) {
        m_flags &= ~kModified;
        m_path = chosen;
        m_flags |= kFromTemplate;
    }
    m_requests.MoveFocusOffSave();
    m_requests.UpdateCaption();
    m_requests.UpdateControls();
    return saved ? SaveOutcome::Saved : SaveOutcome::Failed;
}

bool CTemplateDocument::AskToSave()
{
    if (!IsModified())
        return true;
    switch (m_requests.Ask(kMsgAskToSave)) {
    case Answer::Yes:
        // A failed save stops the calling command, so unsaved work is never thrown away; a
        // cancelled Save As dialog goes on as if No had been answered.
        return OnSave() != SaveOutcome::Failed;
    case Answer::No:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}
