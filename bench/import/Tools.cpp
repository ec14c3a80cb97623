// The command lines of the import benchmark and their running.
#include "Tools.h"

#include "convert/Import.h"

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Builds each tool's argument list and runs such lists as child processes without a shell, so
// paths with spaces need no quoting. CommandFor aims every peer at one target size, with Size and
// CentredCrop writing the geometry, and RunCommand folds start failures, signals and exit codes
// into one number. POSIX leaves the declaration of environ to the program; RunCommand hands it on
// so that children inherit the environment.
extern char** environ;

namespace importbench {

const std::vector<Tool>& AllTools()
{
    static const std::vector<Tool> tools = {Tool::Jovtool, Tool::ImageMagick, Tool::Gifsicle,
                                            Tool::Ffmpeg};
    return tools;
}

// The names also go into output file names and benchmark names, so they must stay distinct and
// free of slashes.
const char* ToolName(Tool tool)
{
    switch (tool) {
    case Tool::Jovtool:
        return "jov";
    case Tool::ImageMagick:
        return "imagemagick";
    case Tool::Gifsicle:
        return "gifsicle";
    case Tool::Ffmpeg:
        return "ffmpeg";
    }
    return "?";
}

TargetSize ChooseTarget(int32_t width, int32_t height)
{
    const ImportPlatform platform = ChooseImportPlatform(width, height);
    return TargetSize{ImportWidth(platform), ImportHeight(platform)};
}

namespace {

std::string Size(const TargetSize& target)
{
    return std::to_string(target.width) + "x" + std::to_string(target.height);
}

// The first four bytes are common to GIF87a and GIF89a. A file that cannot be opened or is shorter
// counts as no GIF.
bool IsGif(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    char magic[4] = {};
    const bool read = file && std::fread(magic, 1, 4, file) == 4;
    if (file)
        std::fclose(file);
    return read && std::string(magic, 4) == "GIF8";
}

// gifsicle's crop to the target's shape, centred on the screen, as "X,Y+WxH".
std::string CentredCrop(int32_t width, int32_t height, const TargetSize& target)
{
    // Trims just the side that is too long for the target's shape; cross-multiplying in 64 bits
    // avoids overflow and rounding. For 400 x 300 and a 176 x 180 target, 72000 > 52800, so w =
    // 300 * 176 / 180 = 293 and the result is "53,0+293x300".
    int32_t w = width, h = height;
    if (int64_t(width) * target.height > int64_t(height) * target.width)
        w = int32_t(std::lround(double(height) * target.width / target.height));
    else
        h = int32_t(std::lround(double(width) * target.height / target.width));
    return std::to_string((width - w) / 2) + "," + std::to_string((height - h) / 2) + "+" +
           std::to_string(w) + "x" + std::to_string(h);
}

} // namespace

std::vector<std::string> CommandFor(Tool tool, const std::string& jovtool, const std::string& in,
                                    int32_t inWidth, int32_t inHeight, const TargetSize& target,
                                    const std::string& out)
{
    const std::string size = Size(target);
    switch (tool) {
    case Tool::Jovtool:
        return {jovtool, "import", in, "-o", out, "--mode", "fill"};
    // The ^ makes the resized picture cover the target, and -extent then cuts the overhang evenly
    // around the centre. Coalescing comes first because GIF frames may hold only the changed part.
    case Tool::ImageMagick:
        return {"convert", in,        "-coalesce", "-resize", size + "^", "-gravity",
                "center",  "-extent", size,        "-layers", "optimize", out};
    case Tool::Gifsicle:
        if (!IsGif(in))
            return {};
        return {"gifsicle", "--crop",   CentredCrop(inWidth, inHeight, target),
                "--resize", size,       "--resize-method",
                "lanczos3", "--colors", "256",
                "-O2",      in,         "-o",
                out};
    case Tool::Ffmpeg: {
        const std::string w = std::to_string(target.width), h = std::to_string(target.height);
        // Scales to cover the target and crops the rest. The stream is split because palettegen
        // needs all the frames before paletteuse can draw the first.
        const std::string graph = "scale=" + w + ":" + h +
                                  ":force_original_aspect_ratio=increase:flags=lanczos,crop=" + w +
                                  ":" + h +
                                  ",split[a][b];[a]palettegen=stats_mode=full[p];"
                                  "[b][p]paletteuse=dither=sierra2_4a";
        return {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", in, "-filter_complex", graph, out};
    }
    }
    return {};
}

int RunCommand(const std::vector<std::string>& command, const std::string& errorPath)
{
    // The pointers refer to the caller's strings, which must outlive the spawn. The command must
    // not be empty, since argv[0] is the program to look up.
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return 127;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return 127;
    // A child ended by signal 9, for example, gives 137, as a shell would report it.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// The path reaches the script as $0 instead of being pasted into it, so special characters in it
// are harmless. The pipeline's status is grep's: 0 just when a line matches.
bool HasImport(const std::string& jovtool)
{
    // The help text lists every command, one to a line; an older jovtool has no import line.
    const std::vector<std::string> command = {
        "sh", "-c", "\"$0\" --help 2>&1 | grep -qE '^ +import '", jovtool};
    return RunCommand(command, "/dev/null") == 0;
}

} // namespace importbench
