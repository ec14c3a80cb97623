// Settling an animation's transparency and cutting the window through its frames.
#include "convert/TemplateFrames.h"

#include "platform/ByteOrder.h"

#include <algorithm>

namespace {

bool Opaque(const uint8_t* pixel)
{
    return pixel[3] >= kAlphaThreshold;
}

// Whether each of count pixels (RGBA) is opaque, one byte each (1 or 0). A pixel is read as one
// little-endian word without branches, so that the loop runs many pixels at a time.
void OpaqueOf(const uint8_t* pixels, size_t count, uint8_t* opaque)
{
    static_assert(kAlphaThreshold == 0x80, "the threshold is alpha's top bit");
    for (size_t i = 0; i < count; ++i)
        opaque[i] = static_cast<uint8_t>(LoadWordU32LE(pixels + 4 * i) >> 31);
}

// The pixels some frame leaves transparent after an earlier one made them opaque, in order, or
// none: nothing would have to be cleared. A pixel that only turns opaque and stays so needs
// nothing.
std::vector<uint32_t> TransparentAfterDrawn(const std::vector<RgbaFrame>& frames)
{
    const size_t count = frames.front().image.pixels.size() / 4;
    std::vector<uint8_t> drawn(count, 0);
    std::vector<uint8_t> cleared(count, 0);
    std::vector<uint8_t> opaque(count);
    uint8_t any = 0;
    for (const RgbaFrame& frame : frames) {
        // Without branches, so that the loop runs many pixels at a time.
        const size_t n = std::min(count, frame.image.pixels.size() / 4);
        OpaqueOf(frame.image.pixels.data(), n, opaque.data());
        uint8_t* d = drawn.data();
        uint8_t* c = cleared.data();
        const uint8_t* o = opaque.data();
        for (size_t i = 0; i < n; ++i) {
            const uint8_t clears = static_cast<uint8_t>(d[i] & (o[i] ^ 1));
            c[i] |= clears;
            any |= clears;
            d[i] |= o[i];
        }
    }
    std::vector<uint32_t> settle;
    if (any == 0)
        return settle;
    for (size_t i = 0; i < count; ++i)
        if (cleared[i])
            settle.push_back(static_cast<uint32_t>(i));
    return settle;
}

uint8_t Over(uint8_t colour, uint8_t alpha, uint8_t beneath)
{
    return static_cast<uint8_t>(
        (unsigned(colour) * alpha + unsigned(beneath) * (255u - alpha) + 127u) / 255u);
}

// Lays the pixels to settle that some frame up to this one has made opaque over colour (drawn,
// one byte for each pixel to settle, is updated for this frame first); the others stay as they
// are.
void LayOverSettleColour(const std::vector<uint32_t>& settle, SettleColour colour,
                         std::vector<uint8_t>* drawn, RgbaImage* image)
{
    for (size_t k = 0; k < settle.size(); ++k) {
        const size_t i = settle[k];
        if (4 * i + 3 >= image->pixels.size())
            break;
        uint8_t* p = &image->pixels[4 * i];
        if (Opaque(p))
            (*drawn)[k] = 1;
        // A pixel fully opaque is its own colour over anything.
        if (!(*drawn)[k] || p[3] == 255)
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
    const std::vector<uint32_t> settle = TransparentAfterDrawn(*frames);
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
