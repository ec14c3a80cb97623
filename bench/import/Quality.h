// How close an imported GIF comes to the picture it was made from: a reference scaled in floating
// point, both composited over mid grey, and the mean SSIM of their frames.
#pragma once

#include "Picture.h"

#include <vector>

namespace importbench {

// Luma (BT.601 weights on sRGB values, 0..255) of a picture over mid grey, one frame's worth.
struct LumaImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> luma;
};

// A rectangle of the source, in source pixels, that becomes the whole destination.
struct SourceWindow
{
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// The centred crop that "fill" keeps: the source scaled to cover width x height, at the exact,
// fractional offset. Rounding the scaled size or the offset to whole pixels, as ImageMagick and
// ffmpeg do, shifts the picture by up to half a pixel; on a detailed photo that alone costs
// about 0.15 of SSIM.
SourceWindow FillWindow(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height);

// Resamples interleaved float channels with a separable Lanczos-3 filter, widened by the
// reduction factor when reducing so that every source pixel counts (area-correct); edges repeat.
std::vector<float> ResampleLanczos3(const std::vector<float>& source, int32_t sourceWidth,
                                    int32_t sourceHeight, int channels, const SourceWindow& window,
                                    int32_t width, int32_t height);

// The reference for one composited source frame: scaled with premultiplied alpha, in linear
// light or in the stored (gamma) values, then composited over mid grey (sRGB 128). dx and dy
// move the fill window by that many output pixels: a tool that crops to whole pixels is judged
// at its own best alignment, not at ours.
LumaImage ReferenceFill(const Frame& source, int32_t width, int32_t height, bool linearLight = true,
                        double dx = 0, double dy = 0);

// A decoded output frame over the same mid grey; a pixel counts as transparent below alpha 128.
LumaImage OverGrey(const Frame& frame);

// SSIM of two equal-sized luma images: an 11 x 11 Gaussian window (sigma 1.5), K1 0.01,
// K2 0.03, L 255, averaged over every window that lies inside the image.
double Ssim(const LumaImage& a, const LumaImage& b);

// For each reference frame, the output frame on show at the middle of its display time (the
// output's timeline stretched to the same length, so that a tool that rounds delays differently
// is not out of step); the same frame index when the counts agree.
std::vector<size_t> MatchFrames(const std::vector<int>& referenceDelays,
                                const std::vector<int>& outputDelays);

} // namespace importbench
