// An output as a template shows it: played by the one playback model (template/Playback.h) with
// the window's own reader and renderer, the picture cleared to mid grey, the backdrop of the
// SSIM reference (Quality.h).
#pragma once

#include "Quality.h"

#include <string>
#include <vector>

namespace importbench {

// One played picture after each frame: frame 0 drawn on mid grey, every later frame over what
// the ones before left, whatever disposal the GIF asks for; with each frame's delay. Throws
// std::runtime_error with the loader's reason when the window would refuse the GIF.
struct PlayedFrames
{
    std::vector<LumaImage> frames;
    std::vector<int> delays;
};
PlayedFrames PlayAsTemplate(const std::string& gifPath);

} // namespace importbench
