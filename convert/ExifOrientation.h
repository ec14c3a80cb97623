// The EXIF orientation of a JPEG file and the turn that shows the stored picture upright.
#pragma once

#include "convert/Canvas.h"
#include "imaging/render/Orientation.h"

#include <cstddef>
#include <cstdint>

// The Orientation tag (1 to 8) of the EXIF block's first image directory; 1 when the file has
// none or it cannot be read. Every offset is checked against the segment before it is followed.
int ReadExifOrientation(const uint8_t* data, size_t size) noexcept;

// Whether an orientation swaps width and height (5 to 8).
inline bool OrientationSwapsAxes(int orientation)
{
    return OrientationForExifTag(orientation).transposed;
}

// The stored picture turned and mirrored as orientation says (1 to 8; anything else is 1).
RgbaImage ApplyOrientation(const RgbaImage& stored, int orientation);
