// The command lines of the import benchmark and their running.
#include "Tools.h"

#include "convert/Import.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. RunCommand hands it on, so a child sees the same
// environment, PATH included.
extern char** environ;

namespace importbench {

// The order gives the table its columns. Jovtool has to stay first, because PeerTools drops the
// first entry whatever it is.
const std::vector<Tool>& AllTools()
{
    static const std::vector<Tool> tools = {Tool::Jovtool, Tool::ImageMagick, Tool::Gifsicle,
                                            Tool::Ffmpeg,  Tool::Vips,        Tool::Gifski};
    return tools;
}

const std::vector<Tool>& PeerTools()
{
    // Built on the first call, after AllTools has built its own list, so the order of static
    // initialisation across files does not matter.
    static const std::vector<Tool> tools(AllTools().begin() + 1, AllTools().end());
    return tools;
}

std::string GifskiPath()
{
    // The environment variable replaces the built-in path outright: if it names something that
    // cannot be executed, the result is empty and the built-in path is not tried.
    const char* override = std::getenv("JOV_BENCH_GIFSKI");
    const std::string path = override ? override : JOV_BENCH_GIFSKI_PATH;
    return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

// The names also go into the output file names and the benchmark names, so they have to differ
// from each other and suit a file name.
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
    case Tool::Vips:
        return "vips";
    case Tool::Gifski:
        return "gifski";
    }
    return "?";
}

TargetSize ChooseTarget(int32_t width, int32_t height)
{
    // Asks the converter's own rule, so the peers get the shape that the import would choose.
    const ImportPlatform platform = ChooseImportPlatform(width, height);
    return TargetSize{ImportWidth(platform), ImportHeight(platform)};
}

namespace {

std::string Size(const TargetSize& target)
{
    return std::to_string(target.width) + "x" + std::to_string(target.height);
}

// Goes by the content, not the file name. Four bytes are enough, as GIF87a and GIF89a share them;
// a file that cannot be opened or is shorter counts as no GIF.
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
    int32_t w = width, h = height;
    // Compares the two aspect ratios by cross-multiplying, in 64 bits so that the products do not
    // overflow. A 400 x 300 picture for 218 x 172 gives 68800 > 65400, so it is too wide: w
    // becomes 300 * 218 / 172 = 380, h stays 300, and the result is "10,0+380x300".
    if (int64_t(width) * target.height > int64_t(height) * target.width)
        w = int32_t(std::lround(double(height) * target.width / target.height));
    else
        h = int32_t(std::lround(double(width) * target.height / target.width));
    // The halves round down, so an odd spare pixel is cut from the right or the bottom.
    return std::to_string((width - w) / 2) + "," + std::to_string((height - h) / 2) + "+" +
           std::to_string(w) + "x" + std::to_string(h);
}

// libvips: a still through `vips thumbnail` (centre crop) straight to gifsave. thumbnail crops
// only the first page of an animation, so its pages are scaled to cover, each cut to the target
// in the middle, joined again and given the new page height before gifsave.
const char kVipsScript[] = R"(set -e
in=$1 out=$2 W=$3 H=$4
n=$(vipsheader -f n-pages "$in" 2>/dev/null || echo 1)
if [ "$n" -le 1 ]; then exec vips thumbnail "$in" "$out" "$W" --height "$H" --crop centre; fi
d=$(mktemp -d); trap 'rm -rf "$d"' EXIT
w=$(vipsheader -f width "$in"); h=$(vipsheader -f height "$in")
if [ $((w * H)) -gt $((h * W)) ]; then size="100000 --height $H"; else size="$W --height 100000"; fi
vips thumbnail "$in[n=-1]" "$d/t.v" $size
tw=$(vipsheader -f width "$d/t.v"); th=$(vipsheader -f page-height "$d/t.v")
pages=""
i=0
while [ $i -lt "$n" ]; do
    vips extract_area "$d/t.v" "$d/p$i.png" $(((tw - W) / 2)) $((i * th + (th - H) / 2)) "$W" "$H"
    pages="$pages $d/p$i.png"; i=$((i + 1))
done
vips arrayjoin "${pages# }" "$d/u.v" --across 1
vipsheader -f getext "$d/t.v" |
    sed 's/name="page-height">'"$th"'</name="page-height">'"$H"'</' >"$d/e.xml"
vipsedit --setext "$d/u.v" <"$d/e.xml"
vips gifsave "$d/u.v" "$out")";

// gifski makes GIFs from PNG frames: ffmpeg fits them (as in its own command) and gifski is
// given the picture's mean frame rate. It refuses a single frame, so a still is given twice
// (the two identical frames come out as one).
const char kGifskiScript[] = R"(set -e
gifski=$1 in=$2 out=$3 W=$4 H=$5 fps=$6
d=$(mktemp -d); trap 'rm -rf "$d"' EXIT
ffmpeg -nostdin -v error -y -i "$in" -fps_mode passthrough -vf "scale=$W:$H:force_original_aspect_ratio=increase:flags=lanczos,crop=$W:$H" "$d/f%04d.png"
set -- "$d"/f*.png
if [ $# -eq 1 ]; then cp "$1" "$d/g0001.png"; set -- "$1" "$d/g0001.png"; fi
"$gifski" -q --fps "$fps" -o "$out" "$@")";

} // namespace

// Only gifsicle uses the input's size and only gifski the frame rate, while jovtool uses neither
// these nor the target. That is why the trial run that finds the platform can pass zeros and an
// empty target.
std::vector<std::string> CommandFor(Tool tool, const std::string& jovtool, const std::string& in,
                                    int32_t inWidth, int32_t inHeight, const TargetSize& target,
                                    const std::string& out, double framesPerSecond)
{
    const std::string size = Size(target);
    switch (tool) {
    case Tool::Jovtool:
        return {jovtool, "import", in, "-o", out, "--mode", "fill"};
    case Tool::ImageMagick:
        // The "^" makes the resize cover the target instead of fitting inside it, and -extent then
        // cuts the centre. -coalesce comes first because an animation's frames may hold only the
        // changed part and have to be made whole before scaling.
        return {"convert",  in,       "-auto-orient", "-coalesce", "-resize", size + "^",
                "-gravity", "center", "-extent",      size,        "-layers", "optimize",
                out};
    case Tool::Gifsicle:
        if (!IsGif(in))
            return {};
        // gifsicle crops before it resizes, so the crop is given in input pixels and already has
        // the target's shape; the resize to the exact size then hardly distorts.
        return {"gifsicle", "--crop",   CentredCrop(inWidth, inHeight, target),
                "--resize", size,       "--resize-method",
                "lanczos3", "--colors", "256",
                "-O2",      in,         "-o",
                out};
    case Tool::Ffmpeg: {
        const std::string w = std::to_string(target.width), h = std::to_string(target.height);
        // The scaled frames are split in two because they are needed twice: once to build the
        // palette, once to be drawn with it.
        const std::string graph = "scale=" + w + ":" + h +
                                  ":force_original_aspect_ratio=increase:flags=lanczos,crop=" + w +
                                  ":" + h +
                                  ",split[a][b];[a]palettegen=stats_mode=full[p];"
                                  "[b][p]paletteuse=dither=sierra2_4a";
        return {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", in, "-filter_complex", graph, out};
    }
    case Tool::Vips:
        // With sh -c, the first word after the script becomes $0, so "vips" is only a label and
        // the input is $1. The order after it has to match the script's first assignments.
        return {"sh",
                "-c",
                kVipsScript,
                "vips",
                in,
                out,
                std::to_string(target.width),
                std::to_string(target.height)};
    case Tool::Gifski: {
        const std::string gifski = GifskiPath();
        if (gifski.empty())
            return {};
        char fps[32];
        std::snprintf(fps, sizeof fps, "%.4f", framesPerSecond);
        // As above, the first "gifski" is $0; the binary's path is $1, ahead of the input and
        // output, unlike in the vips script.
        return {"sh",
                "-c",
                kGifskiScript,
                "gifski",
                gifski,
                in,
                out,
                std::to_string(target.width),
                std::to_string(target.height),
                fps};
    }
    }
    return {};
}

// The command must not be empty, since its first word is the program. The argument list borrows
// the strings' memory, so the command has to stay unchanged until the child has been started.
int RunCommand(const std::vector<std::string>& command, const std::string& errorPath)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    // The list has no length of its own; the null pointer marks its end.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Truncated at each run, so after a failure the file holds only that run's messages.
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    // Looks the program up in PATH when its name has no slash. It returns an error number on
    // failure; where the failure shows only in the child, the child exits with 127, the same value
    // as returned below.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return 127;
    int status = 0;
    // Blocks until the child has ended, so a caller that times this function measures the whole
    // command.
    if (waitpid(pid, &status, 0) != pid)
        return 127;
    // A child ended by a signal has no exit status; signal 9 gives 137, as a shell would report
    // it.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

bool HasImport(const std::string& jovtool)
{
    // The help text lists every command, one to a line; an older jovtool has no import line.
    const std::vector<std::string> command = {
        "sh", "-c", "\"$0\" --help 2>&1 | grep -qE '^ +import '", jovtool};
    // The path travels as $0, so spaces in it do no harm. The status is that of grep, the last
    // command of the pipe: the exit status of --help plays no part, and a jovtool that cannot be
    // run gives no matching line and so false.
    return RunCommand(command, "/dev/null") == 0;
}

} // namespace importbench
