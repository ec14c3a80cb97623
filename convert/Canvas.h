// The pictures the import pipeline passes between its steps: 8-bit RGBA rows packed without
// padding (red, green, blue, alpha; alpha not premultiplied), and an animation frame's timing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct RgbaImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels; // width * height * 4 bytes

    uint8_t* Row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * RowBytes(); }
    const uint8_t* Row(int32_t y) const
    {
        return pixels.data() + static_cast<size_t>(y) * RowBytes();
    }
    size_t RowBytes() const { return static_cast<size_t>(width) * 4; }
};

// One frame of a picture after fitting: the whole picture as shown at that moment.
struct RgbaFrame
{
    RgbaImage image;
    int32_t delay = 0; // hundredths of a second
};
