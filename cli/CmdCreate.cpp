// jovtool create: template files from GIFs, by the same rules as the window's Load GIF and Save.
// With one GIF, -o names the template file and failures print the window's own messages. With
// several, -o names a folder that receives NAME.jov for each NAME.gif; a failure names the file
// and the reason and the batch goes on, and a summary ends the run.
#include "app/PictureLoading.h"
#include "app/TemplateDocument.h"
#include "app/WindowRequests.h"
#include "cli/CliCommon.h"
#include "cli/Command.h"
#include "platform/File.h"
#include "platform/StringTable.h"
#include "template/TemplateRecords.h"

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
struct CreateOptions
{
    std::vector<std::string> inputs;
    std::string output;
    std::string windowText;
    int64_t window[4] = {0, 0, 0, 0};
};

// The window a template gets: the one given, or the sample photo's size centred, the window a
// new template starts with. The reason when the given one does not fit the image, else "".
std::string ChooseWindow(const CreateOptions& options, const PlatformSpec& platform,
                         TransparentWindow* window)
{
    *window = DefaultWindow(platform);
    if (options.windowText.empty())
        return std::string();
    const std::string refusal = TrySetWindow(window, platform, options.window[0], options.window[1],
                                             options.window[2], options.window[3]);
    return refusal.empty() ? refusal : "the window " + options.windowText + " " + refusal;
}

int RunSingle(const CreateOptions& options)
{
    CHeadlessRequests requests;
    requests.openPath = options.inputs.front();
    CTemplateDocument doc(requests);
    doc.OnLoadGif();
    if (!doc.HasGifBytes()) {
        std::fputs(requests.errors.c_str(), stderr);
        return kExitFailure;
    }
    TransparentWindow window;
    std::string reason = ChooseWindow(options, doc.Platform(), &window);
    if (reason.empty())
        reason = doc.TrySetWindow(window.x, window.y, window.w, window.h);
    if (!reason.empty()) {
        std::fprintf(stderr, "jovtool: %s\n", reason.c_str());
        return kExitFailure;
    }
    if (!doc.SaveTemplate(options.output)) {
        std::fputs(requests.errors.c_str(), stderr);
        return kExitFailure;
    }
    return kExitOk;
}

// The template's name for a GIF: its file name after the last '/', without its extension.
std::string TemplateName(const std::string& gif)
{
    const size_t slash = gif.find_last_of('/');
    std::string name = slash == std::string::npos ? gif : gif.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name + ".jov";
}

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// "[3/10] name.gif" on one line of a terminal, rewritten for each file; nothing elsewhere.
class CProgressLine
{
public:
    CProgressLine()
        : m_enabled(isatty(STDERR_FILENO) == 1)
    {}
    void Show(size_t index, size_t count, const std::string& name)
    {
        if (!m_enabled)
            return;
        Clear();
        std::fprintf(stderr, "[%zu/%zu] %s", index, count, OneLine(name).c_str());
        std::fflush(stderr);
        m_shown = true;
    }
    // Before any other line is printed, and at the end.
    void Clear()
    {
        if (!m_shown)
            return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_shown = false;
    }

private:
    bool m_enabled;
    bool m_shown = false;
};

// One GIF of a batch. Returns the reason it failed, or "" when the template was written.
std::string CreateOne(const CreateOptions& options, const std::string& gif, const std::string& out)
{
    const GifLoad read = ReadGifFile(gif);
    if (!read)
        return read.error.detail;
    const LoadedPicture& picture = *read.value;
    TransparentWindow window;
    if (std::string reason = ChooseWindow(options, *picture.platform, &window); !reason.empty())
        return reason;
    const RECT rect{window.x, window.y, window.x + window.w, window.y + window.h};
    if (const uint32_t code =
            WriteTemplateFile(out.c_str(), picture.platform->code, rect, picture.bytes.data(),
                              static_cast<uint32_t>(picture.bytes.size()));
        code != 0)
        return "cannot save " + out + ": " + LoadString(code);
    return std::string();
}

int RunBatch(const CreateOptions& options)
{
    const std::string folder = options.output;
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    CProgressLine progress;
    std::map<std::string, std::string> written; // template path -> the GIF it came from
    std::vector<std::string> failed;
    size_t created = 0;
    const size_t count = options.inputs.size();
    for (size_t i = 0; i < count; ++i) {
        const std::string& gif = options.inputs[i];
        progress.Show(i + 1, count, gif);
        const std::string out = prefix + TemplateName(gif);
        std::string reason;
        // Two GIFs of the same name from different folders must not silently replace each other.
        if (const auto earlier = written.find(out); earlier != written.end())
            reason = out + " was already written from " + earlier->second + " in this run";
        else
            reason = CreateOne(options, gif, out);
        progress.Clear();
        if (reason.empty()) {
            written.emplace(out, gif);
            ++created;
            std::printf("%s\n", OneLine(gif + " -> " + out).c_str());
            std::fflush(stdout);
        } else {
            failed.push_back(gif);
            FileError(gif, reason);
        }
    }
    progress.Clear();
    std::printf("%zu of %zu created in %s, %zu failed\n", created, count, folder.c_str(),
                failed.size());
    for (const std::string& gif : failed)
        std::printf("failed: %s\n", OneLine(gif).c_str());
    std::fflush(stdout);
    return failed.empty() ? kExitOk : kExitFailure;
}

int RunCreate(const std::vector<std::string>& args)
{
    CreateOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" || a == "--window") {
            if (i + 1 >= args.size())
                return UsageError("option " + a + " needs a value");
            (a == "-o" ? options.output : options.windowText) = args[++i];
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("unknown option '" + a + "'");
        } else {
            options.inputs.push_back(a);
        }
    }
    if (options.inputs.empty())
        return UsageError("no GIF given");
    if (options.output.empty())
        return UsageError(options.inputs.size() == 1 ? "no output file given (-o OUT.jov)"
                                                     : "no output folder given (-o DIR)");
    if (!options.windowText.empty() && !ParseWindowOption(options.windowText, options.window))
        return UsageError("--window takes X,Y,W,H (four whole numbers)");
    if (options.inputs.size() == 1)
        return RunSingle(options);
    if (GetPathKind(options.output.c_str()) != PathKind::Directory)
        return UsageError("with several GIFs, -o names an existing folder: " + options.output);
    return RunBatch(options);
}

const CCommandRegistration kCreate({"create",
                                    "create GIF -o OUT.jov | GIF... -o DIR [--window X,Y,W,H]",
                                    "make template files from 218x172 or 176x180 GIFs", RunCreate});
} // namespace
