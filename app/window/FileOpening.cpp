// Choosing Load GIF or Open for a file that did not come through the file dialog.
#include "app/window/FileOpening.h"

#include "app/FileKind.h"
#include "app/FileNames.h"
#include "convert/PictureDecoder.h"

#include <iterator>
#include <string>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMimeData>
#include <QUrl>

namespace {

// The names a drop takes: the window's own files and the pictures and clips the importer reads.
constexpr const char* kDroppedExtensions[] = {".gif",  ".jov",  ".png", ".jpg", ".jpeg",
                                              ".bmp",  ".webp", ".mp4", ".m4v", ".mov",
                                              ".webm", ".mkv",  ".avi", ".3gp"};

// Enough of a file's start for the import's detection: the pictures' signatures and
// libavformat's probe, which looks at a few kilobytes.
constexpr qint64 kHeadBytes = 64 * 1024;

// Whether the import reads the file by its first bytes (a regular file only).
bool ImportReadsFile(const std::string& path)
{
    // The path is in the platform's file name encoding, as DroppedFile makes it with encodeName;
    // decodeName reverses that.
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    // The file type is checked before opening, because opening a named pipe could block until
    // something writes to it.
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // A shorter file gives fewer bytes and a failed read none, so the size passed on is that of
    // head, not kHeadBytes.
    const QByteArray head = file.read(kHeadBytes);
    return DetectPictureFormat(reinterpret_cast<const uint8_t*>(head.constData()),
                               static_cast<size_t>(head.size())) != FormatUnknown;
}

} // namespace

// Decides in two stages. A listed extension is always taken, and CommandForStartFile only picks
// the command; any other name must prove itself by content, first as a template, then as something
// the import can read. An empty result means the drop is refused.
std::optional<FileCommand> CommandForDroppedFile(const std::string& path)
{
    for (const char* extension : kDroppedExtensions) {
        if (PathHasExtension(path, extension))
            return CommandForStartFile(path);
    }
    // Any other name: the content alone decides whether the drop is taken.
    if (FileKindOf(path) == FileKind::Template)
        return FileCommand::OpenTemplate;
    // This covers every format the import detects, not only GIF: Load GIF is the entry for
    // pictures, and the window can offer the import for one that it refuses.
    if (ImportReadsFile(path))
        return FileCommand::LoadGif;
    return std::nullopt;
}

// Unlike a drop, a start file is never turned away: whatever does not open as a template goes to
// Load GIF, which then has to report a file it cannot use.
FileCommand CommandForStartFile(const std::string& path)
{
    return OpensAsTemplate(path) ? FileCommand::OpenTemplate : FileCommand::LoadGif;
}

// Accepts exactly one local file; a drop of two is refused as a whole rather than cut down to its
// first. Only the path is returned, so the caller asks CommandForDroppedFile again for the
// command.
std::optional<std::string> DroppedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    const std::string path = QFile::encodeName(urls.front().toLocalFile()).toStdString();
    if (path.empty() || !CommandForDroppedFile(path))
        return std::nullopt;
    return path;
}

namespace {
// QGuiApplication's and QApplication's own options, with one dash or two.
constexpr const char* kQtOptionsWithValue[] = {"platform",
                                               "platformpluginpath",
                                               "platformtheme",
                                               "plugin",
                                               "qwindowgeometry",
                                               "qwindowtitle",
                                               "qwindowicon",
                                               "display",
                                               "geometry",
                                               "title",
                                               "name",
                                               "style",
                                               "stylesheet",
                                               "session",
                                               "visual",
                                               "qmljsdebugger",
                                               "fn",
                                               "font",
                                               "bg",
                                               "background",
                                               "fg",
                                               "foreground",
                                               "btn",
                                               "button",
                                               "im",
                                               "inputstyle",
                                               "ncols",
                                               "cmap",
                                               "dialogs",
                                               "screen"};
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "nograb",
                                    "dograb",  "sync",        "testability"};

// The option's name without its dashes and any "=value"; empty for anything else.
std::string QtOptionName(const std::string& arg)
{
    // A lone "-" is no option. For "--platform=xcb" the name starts at 2 and the "=" is at 10, so
    // the 8 characters "platform" remain.
    if (arg.size() < 2 || arg[0] != '-')
        return std::string();
    const size_t start = arg[1] == '-' ? 2 : 1;
    return arg.substr(start, arg.find('=') == std::string::npos ? std::string::npos
                                                                : arg.find('=') - start);
}

bool IsOneOf(const std::string& name, const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (name == names[i])
            return true;
    return false;
}
} // namespace

// Removes Qt's own options from a raw command line and hands the rest to ParseStartArguments,
// which would refuse them as unknown. For example "app -style fusion a.gif" becomes "app a.gif".
StartArguments ParseFullArguments(int argc, char** argv)
{
    // ParseStartArguments starts reading at index 1, so the program's name must keep its place;
    // argc must be at least 1. The vector borrows argv's strings and copies none.
    std::vector<char*> left = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            // Everything from "--" on is kept unfiltered, so a file named "-style" after it
            // survives. The "--" itself goes along because ParseStartArguments needs it to stop
            // looking for options too.
            left.insert(left.end(), argv + i, argv + argc);
            break;
        }
        const std::string name = QtOptionName(arg);
        if (IsOneOf(name, kQtOptionsWithValue, std::size(kQtOptionsWithValue))) {
            // "-style=fusion" carries its value, while "-style fusion" uses up the next argument
            // as well. If the option comes last, the index just runs past argc and the loop ends.
            if (arg.find('=') == std::string::npos)
                ++i; // the value follows
            continue;
        }
        if (IsOneOf(name, kQtFlags, std::size(kQtFlags)))
            continue;
        left.push_back(argv[i]);
    }
    return ParseStartArguments(static_cast<int>(left.size()), left.data());
}

// Reads at most one file name and stops at the first error. The order of the tests matters:
// options are recognised before files, until a "--" ends them.
StartArguments ParseStartArguments(int argc, char** argv)
{
    StartArguments result;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            // Only the first "--" is a separator; a second one falls through and counts as a file
            // name.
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
    // An error can follow a file already stored, as in "a.gif b.gif"; clearing it means the caller
    // never gets both an error and a file.
    if (!result.error.empty())
        result.file.reset();
    return result;
}
