// Settling an animation's transparency and cutting the window through its frames.
#include "convert/TemplateFrames.h"

#include <algorithm>

namespace {

bool Opaque(const uint8_t* pixel)
{
    return pixel[3] >= kAlphaThreshold;
}

// Whether some pixel is opaque in one frame and transparent in another.
bool TransparencyChanges(const std::vector<RgbaFrame>& frames)
{
    const std::vector<uint8_t>& first = frames.front().image.pixels;
    for (size_t f = 1; f < frames.size(); ++f) {
        const std::vector<uint8_t>& pixels = frames[f].image.pixels;
        for (size_t i = 3; i < pixels.size() && i < first.size(); i += 4)
            if (Opaque(&pixels[i - 3]) != Opaque(&first[i - 3]))
                return true;
    }
    return false;
}

uint8_t Over(uint8_t colour, uint8_t alpha, uint8_t beneath)
{
    return static_cast<uint8_t>(
        (unsigned(colour) * alpha + unsigned(beneath) * (255u - alpha) + 127u) / 255u);
}

void LayOverSettledColour(RgbaImage* image)
{
    for (size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
        uint8_t* p = &image->pixels[i];
        p[0] = Over(p[0], p[3], kSettledRed);
        p[1] = Over(p[1], p[3], kSettledGreen);
        p[2] = Over(p[2], p[3], kSettledBlue);
        p[3] = 255;
    }
}

} // namespace

bool SettleTransparency(std::vector<RgbaFrame>* frames)
{
    if (frames->size() < 2 || !TransparencyChanges(*frames))
        return false;
    for (RgbaFrame& frame : *frames)
        LayOverSettledColour(&frame.image);
    return true;
}

void CutWindow(const TransparentWindow& window, IndexedFrames* frames)
{
    if (frames->transparent < 0)
        return;
    const int32_t left = std::clamp(window.x, 0, frames->width);
    const int32_t top = std::clamp(window.y, 0, frames->height);
    const auto right = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{window.x} + window.w, left, frames->width));
    const auto bottom = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{window.y} + window.h, top, frames->height));
    const uint8_t hole = static_cast<uint8_t>(frames->transparent);
    for (std::vector<uint8_t>& frame : frames->frames)
        for (int32_t y = top; y < bottom; ++y)
            std::fill_n(frame.begin() + ptrdiff_t(y) * frames->width + left, right - left, hole);
}
