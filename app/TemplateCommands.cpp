// The commands of the template document: Load GIF, Open, Save, Save As, the close and the
// question whether to save changes. Reading a file is PictureLoading's; the commands show its
// failures and adopt its successes.
#include "app/Messages.h"
#include "app/PictureCommand.h"
#include "app/PictureLoading.h"
#include "app/TemplateDocument.h"
#include "platform/StringTable.h"
#include "template/TemplateRecords.h"

#include <utility>

void CTemplateDocument::AdoptGif(LoadedPicture picture, const std::string& path)
{
    ResetDocument();
    m_gifBytes = std::move(picture.bytes);
    m_frameSet = std::move(picture.frameSet);
    m_frames = std::move(picture.frames);
    m_path = path;
    SetFlag(kPocketPC, picture.platform->code == kPlatformPocketPC);
}

bool CTemplateDocument::FinishLoadGif(GifLoad read, const std::string& path)
{
    if (!read) {
        m_requests.ShowError(LoadErrorMessage(read.error, path));
        return false;
    }
    // The window keeps its X, Y, W and H, fitted to the platform. The picture replaced goes
    // onto the undo stack whole.
    LoadedPicture& loaded = *read.value;
    DocumentPicture picture;
    picture.gifBytes = std::move(loaded.bytes);
    picture.frameSet = std::move(loaded.frameSet);
    picture.frames = std::move(loaded.frames);
    picture.path = path;
    picture.flags = loaded.platform->code == kPlatformPocketPC ? uint32_t{kPocketPC} : 0u;
    picture.window = ::FitWindow(m_window, *loaded.platform);
    ExchangePicture(&picture);
    PushCommand(std::make_unique<CPictureCommand>(std::move(picture)));
    m_requests.UpdateControls();
    return true;
}

void CTemplateDocument::OnLoadGif()
{
    const std::string path = ChooseFileToReplace(kGifFilter);
    if (path.empty())
        return;
    GifLoad read = ReadGifFile(path);
    if (!read && OfferImport(read.error, path))
        return;
    FinishLoadGif(std::move(read), path);
}

bool CTemplateDocument::LoadGifBytes(std::vector<uint8_t> bytes, const std::string& path)
{
    StopPlaying();
    return FinishLoadGif(ReadGifBytes(std::move(bytes)), path);
}

void CTemplateDocument::AdoptTemplate(LoadedTemplate loaded, const std::string& path)
{
    AdoptGif(std::move(loaded.picture), path);
    m_window = loaded.window;
    m_flags &= ~kModified;
    m_flags |= kFromTemplate;
}

void CTemplateDocument::OnOpenTemplate()
{
    const std::string path = ChooseFileToReplace(kTemplateFilter);
    if (path.empty())
        return;
    TemplateLoad read = ReadTemplateFile(path);
    if (!read) {
        m_requests.ShowError(LoadErrorMessage(read.error, path));
        return;
    }
    AdoptTemplate(std::move(*read.value), path);
    m_requests.UpdateCaption();
    m_requests.SetPlatformRadios();
    ApplyPlatform(IsPocketPC());
    // Writing the up-down positions inside ApplyPlatform runs the edit handlers, which may have
    // marked the document modified; an opened file has no unsaved changes. The controls follow,
    // so Save is not left enabled with nothing to save. What came before is not undone past the
    // opening.
    m_undo.Clear();
    m_flags &= ~kModified;
    m_requests.UpdateControls();
}

uint32_t CTemplateDocument::WriteTemplateFile(const std::string& path) const
{
    return ::WriteTemplateFile(path.c_str(), Platform().code, WindowRect(), m_gifBytes.data(),
                               GifLength());
}

bool CTemplateDocument::SaveTemplate(const std::string& path)
{
    if (path.empty())
        return false;
    // An imported picture is written with its hole where the window is.
    if (!FollowWindow())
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
    if (saved) {
        m_undo.SetClean();
        m_flags &= ~kModified;
    }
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
        m_undo.SetClean();
        m_flags &= ~kModified;
        m_path = chosen;
        m_flags |= kFromTemplate;
    }
    m_requests.MoveFocusOffSave();
    m_requests.UpdateCaption();
    m_requests.UpdateControls();
    return saved ? SaveOutcome::Saved : SaveOutcome::Failed;
}

bool CTemplateDocument::OnClose()
{
    return AskToSave();
}

bool CTemplateDocument::StopAndAskToSave()
{
    StopPlaying();
    return AskToSave();
}

std::string CTemplateDocument::ChooseFileToReplace(const char* filter)
{
    if (!StopAndAskToSave())
        return std::string();
    return m_requests.ChooseFileToOpen(filter);
}

bool CTemplateDocument::AskToSave()
{
    if (!IsModified())
        return true;
    switch (m_requests.Ask(kMsgAskToSave)) {
    case Answer::Yes:
        // The user asked to keep the work: unless it was saved, the calling command stops,
        // whether the save failed or its Save As dialog was cancelled.
        switch (OnSave()) {
        case SaveOutcome::Saved:
        case SaveOutcome::NothingToSave:
            return true;
        case SaveOutcome::Cancelled:
        case SaveOutcome::Failed:
            break;
        }
        return false;
    case Answer::No:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}
