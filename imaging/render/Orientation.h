// The eight orientations of a picture (turns and mirrors) as the compositor draws them, and the
// EXIF Orientation tag's values in those terms, so that every turn of a picture reads one table.
#pragma once

#include <array>
#include <cstdint>

// Which destination axis walks the source row (transposed: the destination's columns do), and
// which source axes are read backwards. For destination pixel (x, y), u and v are (x, y), or
// (y, x) when transposed; the source pixel is (u, v), each mirrored as the flags say.
struct Orientation
{
    bool transposed;
    bool mirrorU; // sx = sW - 1 - u
    bool mirrorV; // sy = sH - 1 - v
};

constexpr std::array<Orientation, 8> kOrientations = {{
    {false, false, false}, // 0: as is
    {true, false, true},   // 1: turned 90 degrees clockwise
    {false, true, true},   // 2: turned 180 degrees
    {true, true, false},   // 3: turned 90 degrees counter-clockwise
    {false, true, false},  // 4: mirrored left to right
    {true, false, false},  // 5: mirrored about the main diagonal
    {false, false, true},  // 6: mirrored top to bottom
    {true, true, true},    // 7: mirrored about the other diagonal
}};

// The orientation that shows upright a picture stored with EXIF Orientation tag value tag (1 to
// 8; any other value: as is).
constexpr const Orientation& OrientationForExifTag(int tag) noexcept
{
    // Tag values 1 to 8: as is, mirrored left to right, turned 180 degrees, mirrored top to
    // bottom, mirrored about the main diagonal, turned clockwise, mirrored about the other
    // diagonal, turned counter-clockwise.
    constexpr std::array<uint8_t, 9> kByTag = {0, 0, 4, 2, 6, 5, 1, 7, 3};
    return kOrientations[tag >= 1 && tag <= 8 ? kByTag[size_t(tag)] : 0];
}
