// jovtool check FILE...: whether each file is a template (.jov) or a GIF that the template tool
// accepts, judged by the window's own Open and Load GIF rules: the container and its records,
// the platform's image size, and every frame of the GIF decoded. One line per file on stdout.
#include "app/FileNames.h"
#include "app/PictureLoading.h"
#include "cli/Command.h"
#include "platform/StringTable.h"
#include "template/RecordContainer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {
struct Verdict
{
    bool valid = false;
    std::string text; // what the file is, or why it is not valid
};

// The extension decides as the file dialogs' filters do: a .jov file is judged as Open would
// judge it, a .gif file as Load GIF would. For any other name the container's magic decides;
// what cannot be read is judged as a GIF, whose rules name the failure.
bool IsTemplateFile(const std::string& path)
{
    if (PathHasExtension(path, ".jov"))
        return true;
    if (PathHasExtension(path, ".gif"))
        return false;
    return CRecordContainer::StartsWithMagic(path.c_str());
}

std::string FramesText(const LoadedPicture& picture)
{
    const int32_t n = picture.frames.Count();
    return FormatString("%d frame%s", n, n == 1 ? "" : "s");
}

std::string WindowText(const TransparentWindow& window)
{
    return FormatString("X %d, Y %d, W %d, H %d", window.x, window.y, window.w, window.h);
}

Verdict CheckTemplate(const std::string& path)
{
    const TemplateLoad read = ReadTemplateFile(path);
    if (!read)
        return {false, "template refused: " + read.error.detail};
    const LoadedTemplate& loaded = *read.value;
    const PlatformSpec& platform = *loaded.picture.platform;
    std::string text = std::string("template for ") + platform.name + ", window " +
                       WindowText(loaded.window) + ", " + FramesText(loaded.picture);
    // Open accepts a window reaching past the right or bottom edge and pulls it inside.
    const TransparentWindow fitted = FitWindow(loaded.window, platform);
    if (fitted != loaded.window)
        text += " (the window opens as " + WindowText(fitted) + ")";
    return {true, text};
}

Verdict CheckGif(const std::string& path)
{
    const GifLoad read = ReadGifFile(path);
    if (!read)
        return {false, read.error.detail};
    const PlatformSpec& platform = *read.value->platform;
    return {true,
            FormatString("GIF %dx%d for %s, ", platform.width, platform.height, platform.name) +
                FramesText(*read.value)};
}

int RunCheck(const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const std::string& a : args) {
        if (!optionsEnded && a == "--")
            optionsEnded = true;
        else if (!optionsEnded && a.size() > 1 && a[0] == '-')
            return UsageError("check: unknown option '" + a + "'");
        else
            files.push_back(a);
    }
    if (files.empty())
        return UsageError("check: no file given");

    int status = kExitOk;
    for (const std::string& path : files) {
        const Verdict v = IsTemplateFile(path) ? CheckTemplate(path) : CheckGif(path);
        std::string line = path + (v.valid ? ": ok: " : ": NOT VALID: ") + v.text;
        // One line per file, whatever the name holds.
        for (char& c : line)
            if (c == '\n' || c == '\r')
                c = ' ';
        std::printf("%s\n", line.c_str());
        if (!v.valid)
            status = kExitFailure;
    }
    std::fflush(stdout);
    return status;
}

const CCommandRegistration kCheck({"check", "check FILE...",
                                   "tell whether each template file or GIF would be accepted",
                                   RunCheck});
} // namespace
