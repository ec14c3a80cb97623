// Reference pictures stored as PNG, read with libpng into 8-bit RGBA (palette, grayscale and
// 16-bit files are expanded), for comparing decoded frames with a suite's expected output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbaPicture
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba; // rows top first, 4 bytes per pixel
};

// False when the file cannot be read as PNG.
bool LoadReferencePng(const std::string& path, RgbaPicture* out);
