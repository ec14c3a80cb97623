// The commands compared: `jovtool import` in fill mode and what people use today (ImageMagick,
// gifsicle, ffmpeg, libvips, gifski), each given the same target size, and a way to run them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace importbench {

enum class Tool
{
    Jovtool,
    ImageMagick,
    Gifsicle,
    Ffmpeg,
    Vips,
    Gifski,
};

const std::vector<Tool>& AllTools();
// "jov", "imagemagick", "gifsicle", "ffmpeg", "vips", "gifski"
const char* ToolName(Tool tool);
// The peers, in the order of the table.
const std::vector<Tool>& PeerTools();

// gifski's binary (from the npm package, installed by make bench), or "" when it is not there;
// the benchmark then leaves it out and says so.
std::string GifskiPath();

struct TargetSize
{
    int32_t width = 0;
    int32_t height = 0;
};

// The platform whose shape is closer to the picture's (the ratio of the aspect ratios nearer 1):
// Pocket PC 218 x 172 or SmartPhone 176 x 180, by the import's own choice.
TargetSize ChooseTarget(int32_t width, int32_t height);

// The whole command line for one tool; empty when the tool does not take that input (gifsicle
// reads only GIFs; gifski without its binary). jovtool is told nothing of the size: it picks the
// platform itself.
std::vector<std::string> CommandFor(Tool tool, const std::string& jovtool, const std::string& in,
                                    int32_t inWidth, int32_t inHeight, const TargetSize& target,
                                    const std::string& out, double framesPerSecond = 10);

// Runs a command with stdin and stdout on /dev/null and stderr into errorPath; returns its exit
// status (127 when it cannot start, 128 + n when signal n ended it).
int RunCommand(const std::vector<std::string>& command, const std::string& errorPath);

// Whether this jovtool has the import command.
bool HasImport(const std::string& jovtool);

} // namespace importbench
