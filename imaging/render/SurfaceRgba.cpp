// Surfaces as RGBA: the blue-green-red rows or palette indices read out one pixel at a time.
#include "imaging/render/SurfaceRgba.h"

#include "imaging/render/DibSurface.h"

// Rows are found through Row, which steps over the padding, while out advances 4 bytes a pixel, so
// the result has no gaps. An empty surface has width and height 0 and gives an empty vector.
std::vector<uint8_t> SurfaceToRgba(const CDibSurface& surface)
{
    const size_t width = static_cast<size_t>(surface.Width());
    std::vector<uint8_t> rgba(width * static_cast<size_t>(surface.Height()) * 4);
    const PaletteRecord* palette = surface.Palette();
    const uint32_t key = surface.Transparent();
    uint8_t* out = rgba.data();
    for (int32_t y = 0; y < surface.Height(); ++y) {
        const uint8_t* row = surface.Row(y);
        for (size_t x = 0; x < width; ++x, out += 4) {
            if (surface.BytesPerPixel() == 3) {
                const uint8_t* p = row + 3 * x;
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                out[3] = 255;
                continue;
            }
            const uint8_t index = row[x];
            // Reached only for index surfaces; a 3-byte surface has no palette.
            const PaletteEntry& e = palette->entries[index];
            out[0] = e.red;
            out[1] = e.green;
            out[2] = e.blue;
            // The kNoTransparency test is needed because its low byte, 255, would otherwise make
            // index 255 transparent.
            out[3] = key != kNoTransparency && index == (key & 0xFFu) ? 0 : 255;
        }
    }
    return rgba;
}
