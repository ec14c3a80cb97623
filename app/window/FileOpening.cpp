// Choosing Load GIF or Open for a file that did not come through the file dialog.
#include "app/window/FileOpening.h"

#include "app/FileKind.h"
#include "app/FileNames.h"

#include <QFile>
#include <QList>
#include <QMimeData>
#include <QUrl>

namespace {

// The names a drop takes: the window's own files and the pictures the importer reads.
constexpr const char* kDroppedExtensions[] = {".gif",  ".jov", ".png", ".jpg",
                                              ".jpeg", ".bmp", ".webp"};

} // namespace

std::optional<FileCommand> CommandForDroppedFile(const std::string& path)
{
    // The extension only decides whether the drop is taken; CommandForStartFile then picks the
    // command, so both ways in choose alike.
    for (const char* extension : kDroppedExtensions) {
        if (PathHasExtension(path, extension))
            return CommandForStartFile(path);
    }
    return std::nullopt;
}

FileCommand CommandForStartFile(const std::string& path)
{
    return OpensAsTemplate(path) ? FileCommand::OpenTemplate : FileCommand::LoadGif;
}

std::optional<std::string> DroppedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    // encodeName turns Qt's UTF-16 path into bytes in the encoding Qt uses for local file names.
    const std::string path = QFile::encodeName(urls.front().toLocalFile()).toStdString();
    // Only whether there is a command matters here; the command itself is dropped and just the
    // path is returned.
    if (path.empty() || !CommandForDroppedFile(path))
        return std::nullopt;
    return path;
}

StartArguments ParseStartArguments(int argc, char** argv)
{
    StartArguments result;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Only the first "--" is swallowed. After it, a second "--" is taken as a file name.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            result.error = "unknown option '" + arg + "'";
            break;
        } else if (result.file) {
            result.error = "one file at most";
            break;
        } else if (!arg.empty()) {
            result.file = arg;
        }
    }
    // An error wins over a file: for "a.gif b.gif" the first name is already stored when the
    // second is refused, so it is cleared here.
    if (!result.error.empty())
        result.file.reset();
    return result;
}
