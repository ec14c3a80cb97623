// The document's import commands: Import Picture, and the files that reach the window without
// its file dialog, which an import may take where Load GIF refuses them. The import dialog only
// chooses the options; the import runs here and its GIF is adopted through LoadGifBytes, so an
// imported picture is judged and taken exactly as a loaded GIF.
#include "app/Messages.h"
#include "app/PictureImport.h"
#include "app/TemplateDocument.h"

#include <utility>

namespace {

std::string ImportFailedMessage(const std::string& path, const std::string& reason)
{
    return FormatPathMessage(kMsgImportFailed, path) + "\n" + reason;
}

const char* StageText(ImportStage stage)
{
    switch (stage) {
    case ImportStage::Reading:
        return "Reading and fitting the picture...";
    case ImportStage::Reducing:
        return "Choosing the colours...";
    case ImportStage::Writing:
        break;
    }
    return "Writing the GIF...";
}

// An import's steps as the window's progress display; the user may stop it there.
decltype(ImportOptions::progress) Progress(CWindowRequests& requests)
{
    return [&requests](ImportStage stage, int32_t done, int32_t total) {
        return requests.ShowProgress(StageText(stage), done, total);
    };
}

// The refusals of Load GIF that an import can mend: the file holds a picture, only not a GIF of
// a platform's size.
bool ImportMends(const LoadError& error)
{
    return error.problem == LoadProblem::NotValidImage || error.problem == LoadProblem::WrongSize;
}

} // namespace

void CTemplateDocument::OnImportPicture()
{
    const std::string path = ChooseFileToReplace(kPictureFilter);
    if (path.empty())
        return;
    std::vector<uint8_t> bytes;
    if (const std::string reason = ReadPictureFile(path, &bytes); !reason.empty()) {
        m_requests.ShowError(ImportFailedMessage(path, reason));
        return;
    }
    CPictureImport import(path, std::move(bytes), Progress(m_requests));
    m_requests.EndProgress();
    if (import.Preview().info.Cancelled())
        return;
    if (!import.CanImport()) {
        m_requests.ShowError(ImportFailedMessage(path, import.Preview().info.reason));
        return;
    }
    RunImport(import);
}

void CTemplateDocument::OpenPicture(const std::string& path)
{
    if (!StopAndAskToSave())
        return;
    GifLoad read = ReadGifFile(path);
    if (!read && ImportMends(read.error)) {
        // A file the importer cannot read either keeps Load GIF's own message.
        std::vector<uint8_t> bytes;
        if (ReadPictureFile(path, &bytes).empty()) {
            CPictureImport import(path, std::move(bytes), Progress(m_requests));
            m_requests.EndProgress();
            if (import.Preview().info.Cancelled())
                return;
            if (import.CanImport()) {
                RunImport(import);
                return;
            }
        }
    }
    FinishLoadGif(std::move(read), path);
}

bool CTemplateDocument::OfferImport(const LoadError& error, const std::string& path)
{
    if (!ImportMends(error))
        return false;
    // The offer needs only the format; the file is read whole once the user takes it (a clip
    // may be hundreds of megabytes).
    std::vector<uint8_t> bytes;
    if (!ReadPictureHead(path, &bytes).empty() ||
        DetectPictureFormat(bytes.data(), bytes.size()) == FormatUnknown)
        return false;
    if (!m_requests.ShowErrorOfferingImport(LoadErrorMessage(error, path)))
        return true;
    if (const std::string reason = ReadPictureFile(path, &bytes); !reason.empty()) {
        m_requests.ShowError(ImportFailedMessage(path, reason));
        return true;
    }
    CPictureImport import(path, std::move(bytes), Progress(m_requests));
    m_requests.EndProgress();
    if (import.Preview().info.Cancelled())
        return true;
    if (!import.CanImport()) {
        m_requests.ShowError(ImportFailedMessage(path, import.Preview().info.reason));
        return true;
    }
    RunImport(import);
    return true;
}

void CTemplateDocument::RunImport(CPictureImport& import)
{
    // With a template open, the dialog starts on its platform and its window; without one, on
    // the shape closer to the picture's and the window centred there.
    if (HasGifBytes()) {
        import.SetPlatform(IsPocketPC() ? ImportPlatform::PocketPC : ImportPlatform::SmartPhone);
        if (!import.Window())
            import.SetWindow(m_window);
    }
    if (!m_requests.ChooseImportOptions(import))
        return;
    ImportResult result = import.Run(Progress(m_requests));
    m_requests.EndProgress();
    // Stopped by the user: nothing to say, nothing changed.
    if (result.Cancelled())
        return;
    if (!result.Ok()) {
        m_requests.ShowError(ImportFailedMessage(import.Path(), result.reason));
        return;
    }
    const std::shared_ptr<const ReducedPicture> reduced = std::move(result.reduced);
    const TransparentWindow cutAt = result.window;
    if (!LoadGifBytes(std::move(result.gif), import.Path()))
        return;
    // The window placed in the dialog (pulled inside the picture should it not fit), or the
    // document's fitted to the picture; the hole follows it from now on.
    if (import.Window())
        m_window = ::FitWindow(*import.Window(), Platform());
    if (reduced)
        m_imported = ImportedPicture{reduced, cutAt, std::nullopt};
    SetSpins();
    RedrawPreview();
    m_requests.UpdateControls();
}
