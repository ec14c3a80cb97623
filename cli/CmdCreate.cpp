// jovtool create: template files from GIFs, by the same rules as the window's Load GIF and Save.
// With one GIF, -o names the template file, or an existing folder. With a folder (and always with
// several GIFs) the folder receives NAME.jov for each NAME.gif; a failure names the file and the
// reason and the batch goes on, and a summary ends the run.
#include "app/PictureLoading.h"
#include "cli/Batch.h"
#include "cli/CliCommon.h"
#include "cli/Command.h"
#include "cli/PictureInput.h"
#include "cli/Report.h"
#include "cli/StandardStreams.h"
#include "platform/File.h"
#include "template/Platforms.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {
struct CreateOptions
{
    std::vector<std::string> inputs;
    std::string output;
    std::optional<TypedRect> window; // as --window gives it
    bool quiet = false;              // no progress line, no summary
};

// One GIF into one template file, read by loader (a batch keeps one for every GIF). Fills
// *failure (the file, the reason, the status) when it fails.
bool CreateOne(const CreateOptions& options, CGifLoader& loader, const std::string& gif,
               const std::string& out, Failure* failure)
{
    if (!CheckInputFile(gif, failure))
        return false;
    const GifLoad read = loader.ReadFile(gif);
    if (!read) {
        *failure = GifFailure(gif, read.error);
        return false;
    }
    const LoadedPicture& picture = *read.value;
    TransparentWindow window = DefaultWindow(*picture.platform);
    if (std::string reason =
            options.window ? PlaceTypedWindow(*options.window, *picture.platform, &window) : "";
        !reason.empty()) {
        *failure = Failure{gif, "window_does_not_fit", reason, "", kExitUsage};
        return false;
    }
    if (std::string problem = WriteTemplateOutput(out, *picture.platform, window, picture.bytes);
        !problem.empty()) {
        *failure = WriteFailure(out, problem);
        return false;
    }
    return true;
}

int RunSingle(const CreateOptions& options)
{
    Failure failure;
    CGifLoader loader;
    if (!CreateOne(options, loader, options.inputs.front(), options.output, &failure))
        return Fail(failure);
    return kExitOk;
}

int RunBatch(const CreateOptions& options)
{
    const std::string& folder = options.output;
    CGifLoader loader;
    const BatchOutcome outcome = RunTemplateBatch(
        options.inputs, folder, options.quiet,
        [&](const std::string& gif, const std::string& out, Failure* failure) {
            return CreateOne(options, loader, gif, out, failure);
        },
        [](const std::string& gif, const std::string& out) {
            std::printf("%s\n", OneLine(ShownName(gif) + " -> " + out).c_str());
            std::fflush(stdout);
        },
        [](const Failure&) {});
    if (!options.quiet) {
        std::printf("%zu of %zu created in %s, %zu failed\n", outcome.made, options.inputs.size(),
                    folder.c_str(), outcome.failed.size());
        for (const std::string& gif : outcome.failed)
            std::printf("failed: %s\n", OneLine(ShownName(gif)).c_str());
    }
    std::fflush(stdout);
    return outcome.status;
}

int RunCreate(const CCommandLine& line)
{
    CreateOptions options;
    options.inputs = line.Operands();
    options.output = line.Value("-o");
    options.quiet = line.Has("--quiet");
    if (const std::string conflict = StandardOutputConflict(line); !conflict.empty())
        return Fail(UsageFailure(conflict));
    if (const std::string problem = ParseWindowOption(line, &options.window); !problem.empty())
        return Fail(UsageFailure(problem));
    const bool folder = GetPathKind(options.output.c_str()) == PathKind::Directory;
    if (options.inputs.size() == 1 && !folder)
        return RunSingle(options);
    if (!folder)
        return Fail(
            UsageFailure("with several GIFs, -o names an existing folder: " + options.output));
    return RunBatch(options);
}

const CCommandRegistration kCreate(
    {"create",
     {"create GIF -o OUT.jov [--window X,Y,W,H]",
      "create GIF... -o DIR [--window X,Y,W,H] [--quiet]"},
     "make template files from 218x172 or 176x180 GIFs",
     "Makes a template from each GIF of 218x172 (Pocket PC) or 176x180 (SmartPhone) by the "
     "window's Load GIF and Save rules, with the 60 x 80 window centred unless --window gives one "
     "inside the image. When -o names an existing folder, it receives NAME.jov for each NAME.gif: "
     "each template written is one line on stdout ('GIF -> DIR/NAME.jov'), each failure one line "
     "on stderr, and the run ends with a summary ('N of M created in DIR, K failed' and a "
     "'failed: GIF' line for each); the exit status is 1 when any failed, 2 when that was "
     "because --window did not fit one of them. Several GIFs need a folder. '-' as GIF reads "
     "standard input, -o - writes the template to standard output.",
     {"GIF", 1, OperandSpec::kAny},
     {{"-o", "OUT.jov|DIR", "the template file to write, or an existing folder for NAME.jov files",
       true},
      {"--window", "X,Y,W,H",
       "the transparent window: left, top, width, height; it must lie inside the image"},
      {"--quiet", nullptr, "with a folder: no progress line and no summary"}},
     RunCreate});
} // namespace
