// jovtool check FILE...: whether each file is a template (.jov) or a GIF that the template tool
// accepts, judged by the window's own Open and Load GIF rules: the container and its records,
// the platform's image size, and every frame of the GIF decoded. One line per file on stdout.
#include "app/FileKind.h"
#include "app/PictureLoading.h"
#include "cli/Command.h"
#include "cli/Json.h"
#include "cli/PictureInput.h"
#include "cli/Report.h"
#include "cli/StandardStreams.h"
#include "platform/StringTable.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {
struct Verdict
{
    bool valid = false;
    std::string text; // what the file is, or why it is not valid
    std::string code; // for --json: why it is not valid, by name
};

Verdict Refusal(const Failure& failure)
{
    return {false, ReasonText(failure), failure.code};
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
    if (Failure failure; !CheckInputFile(path, &failure))
        return Refusal(failure);
    const TemplateLoad read = ReadTemplateFile(path);
    if (!read)
        return Refusal(TemplateFailure(path, read.error));
    const LoadedTemplate& loaded = *read.value;
    const PlatformSpec& platform = *loaded.picture.platform;
    std::string text = std::string("template for ") + platform.name + ", window " +
                       WindowText(loaded.window) + ", " + FramesText(loaded.picture);
    // Open accepts a window reaching past the right or bottom edge and pulls it inside.
    const TransparentWindow fitted = FitWindow(loaded.window, platform);
    if (fitted != loaded.window)
        text += " (the window opens as " + WindowText(fitted) + ")";
    return {true, text, ""};
}

Verdict CheckGif(const std::string& path)
{
    if (Failure failure; !CheckInputFile(path, &failure))
        return Refusal(failure);
    const GifLoad read = ReadGifFile(path);
    if (!read)
        return Refusal(GifFailure(path, read.error));
    const PlatformSpec& platform = *read.value->platform;
    return {true,
            FormatString("GIF %dx%d for %s, ", platform.width, platform.height, platform.name) +
                FramesText(*read.value),
            ""};
}

// {"file": ..., "verdict": "ok", "reason": null, "description": ...} or
// {"file": ..., "verdict": "not_valid", "reason": ..., "code": ...}.
std::string VerdictJson(const std::string& path, const Verdict& v)
{
    std::string json = "{" + JsonNameMembers("file", ShownName(path));
    if (v.valid)
        return json +
               ", \"verdict\": \"ok\", \"reason\": null, \"description\": " + JsonString(v.text) +
               "}";
    return json + ", \"verdict\": \"not_valid\", \"reason\": " + JsonString(v.text) +
           ", \"code\": " + JsonString(v.code) + "}";
}

int RunCheck(const CCommandLine& line)
{
    const bool json = line.Has("--json");
    int status = kExitOk;
    std::string files;
    for (const std::string& path : line.Operands()) {
        const Verdict v = OpensAsTemplate(path) ? CheckTemplate(path) : CheckGif(path);
        if (json)
            files += (files.empty() ? "" : ", ") + VerdictJson(path, v);
        else
            std::printf(
                "%s\n",
                OneLine(ShownName(path) + (v.valid ? ": ok: " : ": NOT VALID: ") + v.text).c_str());
        if (!v.valid)
            status = kExitFailure;
    }
    if (json)
        std::printf("{\"files\": [%s]}\n", files.c_str());
    std::fflush(stdout);
    return status;
}

const CCommandRegistration kCheck(
    {"check",
     {"check FILE... [--json]"},
     "tell whether each template file or GIF would be accepted",
     "Judges each file as the window judges a file it is given to open: a template (by its "
     "content) as Open does (the container, the records, the platform, the window and the GIF "
     "decoded frame by frame), a GIF as Load GIF does; a file that is neither goes by its name "
     "(.jov: a template). Prints one line per file, 'FILE: ok: ...' saying what it is or 'FILE: "
     "NOT VALID: reason', and exits with 1 when any file is not valid. '-' reads standard "
     "input.",
     {"FILE", 1, OperandSpec::kAny},
     {{"--json", nullptr,
       "print one object, {\"files\": [...]}, with {\"file\", \"verdict\": \"ok\"|\"not_valid\", "
       "\"reason\", \"code\" or \"description\"} for each file"}},
     RunCheck});
} // namespace
