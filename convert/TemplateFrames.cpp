// Settling an animation's transparency and cutting the window through its frames.
#include "convert/TemplateFrames.h"

#include <algorithm>

namespace {

bool Opaque(const uint8_t* pixel)
{
    return pixel[3] >= kAlphaThreshold;
}

// Which pixels some frame leaves transparent after an earlier one made them opaque (one byte
// each, 1 for such a pixel), or an empty vector when there is none: nothing would have to be
// cleared. A pixel that only turns opaque and stays so needs nothing.
std::vector<uint8_t> TransparentAfterDrawn(const std::vector<RgbaFrame>& frames)
{
    const size_t count = frames.front().image.pixels.size() / 4;
    std::vector<uint8_t> drawn(count, 0);
    std::vector<uint8_t> cleared(count, 0);
    uint8_t any = 0;
    for (const RgbaFrame& frame : frames) {
        // Without branches, so that the loop runs many pixels at a time.
        const size_t n = std::min(count, frame.image.pixels.size() / 4);
        const uint8_t* alpha = frame.image.pixels.data() + 3;
        uint8_t* d = drawn.data();
        uint8_t* c = cleared.data();
        for (size_t i = 0; i < n; ++i) {
            const uint8_t opaque = alpha[4 * i] >= kAlphaThreshold ? 1 : 0;
            const uint8_t clears = static_cast<uint8_t>(d[i] & (opaque ^ 1));
            c[i] |= clears;
            any |= clears;
            d[i] |= opaque;
        }
    }
    return any != 0 ? cleared : std::vector<uint8_t>{};
}

uint8_t Over(uint8_t colour, uint8_t alpha, uint8_t beneath)
{
    return static_cast<uint8_t>(
        (unsigned(colour) * alpha + unsigned(beneath) * (255u - alpha) + 127u) / 255u);
}

// Lays the pixels to settle that some frame up to this one has made opaque over colour (drawn
// is updated for this frame first); the others stay as they are.
void LayOverSettleColour(const std::vector<uint8_t>& settle, SettleColour colour,
                         std::vector<uint8_t>* drawn, RgbaImage* image)
{
    for (size_t i = 0; i < settle.size() && 4 * i + 3 < image->pixels.size(); ++i) {
        if (!settle[i])
            continue;
        uint8_t* p = &image->pixels[4 * i];
        if (Opaque(p))
            (*drawn)[i] = 1;
        if (!(*drawn)[i])
            continue;
        p[0] = Over(p[0], p[3], colour.red);
        p[1] = Over(p[1], p[3], colour.green);
        p[2] = Over(p[2], p[3], colour.blue);
        p[3] = 255;
    }
}

} // namespace

bool SettleTransparency(std::vector<RgbaFrame>* frames, SettleColour colour)
{
    if (frames->size() < 2)
        return false;
    const std::vector<uint8_t> settle = TransparentAfterDrawn(*frames);
    if (settle.empty())
        return false;
    std::vector<uint8_t> drawn(settle.size(), 0);
    for (RgbaFrame& frame : *frames)
        LayOverSettleColour(settle, colour, &drawn, &frame.image);
    return true;
}

void CutWindow(const TransparentWindow& window, IndexedFrames* frames)
{
    if (frames->transparent < 0)
        return;
    const bool own = !frames->locals.empty();
    const int32_t left = std::clamp(window.x, 0, frames->width);
    const int32_t top = std::clamp(window.y, 0, frames->height);
    const auto right = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{window.x} + window.w, left, frames->width));
    const auto bottom = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{window.y} + window.h, top, frames->height));
    for (size_t f = 0; f < frames->frames.size(); ++f) {
        std::vector<uint8_t>& frame = frames->frames[f];
        const int32_t t = own ? frames->locals[f].transparent : frames->transparent;
        if (t < 0)
            continue;
        const uint8_t hole = static_cast<uint8_t>(t);
        for (int32_t y = top; y < bottom; ++y)
            std::fill_n(frame.begin() + ptrdiff_t(y) * frames->width + left, right - left, hole);
    }
}
