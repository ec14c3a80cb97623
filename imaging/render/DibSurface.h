// A bitmap surface: pixel memory in a fixed layout that readers write into and the compositor
// reads from. Rows run top-down and are padded to a multiple of 4 pixels; a pixel is 1 byte (an
// index into the surface's own palette) or 3 bytes (blue, green, red). The surface owns its
// pixels, its optional 8-bit opacity mask and its palette. New pixel memory is zero-filled, or
// for a reader that writes every pixel, only the row padding is.
// A failed Create leaves the surface empty; a failed Resize leaves it unchanged.
#pragma once

#include "imaging/PaletteRecord.h"
#include "platform/PixelMemory.h"
#include "platform/Rect.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

constexpr uint32_t kNoTransparency = 0xFFFFFFFFu;

// A surface's palette comes from calloc (DibSurface.cpp).
struct PaletteBlockFree
{
    void operator()(PaletteRecord* palette) const noexcept { std::free(palette); }
};
using PaletteBlock = std::unique_ptr<PaletteRecord, PaletteBlockFree>;

// What Create puts in new pixel memory: zeros everywhere, or zeros in the row padding only and
// the pixels left for the caller, who then writes every one of them before anything reads it.
// The mask is always zero-filled.
enum class SurfaceFill
{
    Zero,
    PaddingOnly,
};

class CDibSurface
{
public:
    CDibSurface() = default;
    virtual ~CDibSurface() { Destroy(); }
    CDibSurface(const CDibSurface&) = delete;
    CDibSurface& operator=(const CDibSurface&) = delete;

    // New pixel memory of width x height at 1 or 3 bytes per pixel (anything else:
    // IDS_ERR_BAD_ARGUMENT). A width or height of 0 or less leaves the surface empty, without an
    // error. A pixel block past the surface limit fails with IDS_ERR_OUT_OF_MEMORY.
    void Create(int32_t width, int32_t height, uint8_t bytesPerPixel, bool withMask,
                SurfaceFill fill = SurfaceFill::Zero);
    // The size of the pixel block Create makes for these arguments (padded rows), in 64 bits;
    // 0 for an empty surface. A mask takes PixelBytes(width, height, 1) more.
    static uint64_t PixelBytes(int32_t width, int32_t height, uint8_t bytesPerPixel);
    void Destroy() noexcept;
    void DropMask() noexcept;
    // Shrinks the surface, keeping the top-left pixels. A width or height of 0 or less leaves the
    // empty surface, as Destroy does; a larger width or height throws IDS_ERR_BAD_ARGUMENT and
    // changes nothing.
    void Resize(const SIZE* newSize);

    // Composes the surface into a 24-bit blue-green-red destination, clipped, scaled, oriented and
    // with transparency (defined in Compositor.cpp). Allocates nothing.
    void Draw(const RECT* dstRect, uint8_t* dstBits, int32_t dstExtra, const RECT* dstClip,
              const SIZE* dstExtent, int32_t orientation, const POINT* srcOffset,
              const RECT* srcClip, const SIZE* srcExtent) const;

    int32_t Width() const noexcept { return m_width; }
    int32_t Height() const noexcept { return m_height; }
    int32_t RowPad() const noexcept { return m_rowPad; }
    uint8_t BytesPerPixel() const noexcept { return m_bytesPerPixel; }
    // Bytes from the start of one row to the next.
    size_t Stride() const noexcept
    {
        return (static_cast<size_t>(m_width) + static_cast<size_t>(m_rowPad)) * m_bytesPerPixel;
    }
    bool HasBitmap() const noexcept { return m_bits != nullptr; }
    bool IsEmpty() const noexcept { return m_bits == nullptr; }
    uint8_t* Bits() noexcept { return m_bits.get(); }
    const uint8_t* Bits() const noexcept { return m_bits.get(); }
    uint8_t* MaskBits() noexcept { return m_maskBits.get(); }
    const uint8_t* MaskBits() const noexcept { return m_maskBits.get(); }
    uint8_t* Row(int32_t y) noexcept { return m_bits.get() + Stride() * static_cast<size_t>(y); }
    const uint8_t* Row(int32_t y) const noexcept
    {
        return m_bits.get() + Stride() * static_cast<size_t>(y);
    }
    PaletteRecord* Palette() noexcept { return m_palette.get(); }
    const PaletteRecord* Palette() const noexcept { return m_palette.get(); }
    uint32_t Transparent() const noexcept { return m_transparent; }
    void SetTransparent(uint32_t key) noexcept { m_transparent = key; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_rowPad = 0;
    uint8_t m_bytesPerPixel = 0;
    PixelBlock m_bits;
    PixelBlock m_maskBits;
    uint32_t m_transparent = kNoTransparency;
    PaletteBlock m_palette;
};

// Padding pixels that make width a multiple of 4.
constexpr int32_t RowPadFor(int32_t width)
{
    return (4 - width % 4) % 4;
}
