// Bitmap surfaces: making, shrinking and releasing the pixel memory. Drawing lives in the
// compositor.
#include "imaging/render/DibSurface.h"

#include "imaging/Limits.h"
#include "imaging/ZepException.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr uint32_t kContextSurface = 122;
// Diagnostic line numbers of the surface raise sites.
constexpr uint32_t kLineBadDepth = 520;
constexpr uint32_t kLinePixelBitmap = 531;
constexpr uint32_t kLineMaskBitmap = 543;
constexpr uint32_t kLinePalette = 556;
constexpr uint32_t kLineBadResize = 840;
constexpr uint32_t kLineResizePixels = 848;
constexpr uint32_t kLineResizeMask = 859;

[[noreturn]] void RaiseSurfaceError(uint32_t code, uint32_t line)
{
    RaiseError(code, kModuleSurface, kContextSurface, line);
}

// A block of exactly bytes, within the surface limit, zero-filled unless the caller writes all of
// it; null when it cannot be had.
PixelBlock AllocSurfaceBlock(uint64_t bytes, bool zeroed = true)
{
    if (bytes > GetDecodeLimits().maxSurfaceBytes || bytes > SIZE_MAX)
        return PixelBlock();
    return zeroed ? AllocPixels(static_cast<size_t>(bytes))
                  : AllocPixelsUnfilled(static_cast<size_t>(bytes));
}

// Zeroes a whole palette record with the library's fill. A fill of a size the compiler knows
// becomes a string store, several times slower at this size than the library's vector stores
// (the record is filled for every surface of every frame), so the size is hidden from it.
void ZeroPalette(PaletteRecord* palette) noexcept
{
    size_t bytes = sizeof(PaletteRecord);
    asm("" : "+r"(bytes));
    std::memset(palette, 0, bytes);
}

// Rows up to this many bytes long are zeroed whole rather than at their tails.
constexpr size_t kWholeFillStride = 64;

// Zeroes the padding at the end of each of rows rows, for pixels the caller writes afterwards:
// the last 4 pixels of every row are zeroed, a store of fixed size, which is cheaper than one of
// exactly the 1 to 3 padding pixels.
template <size_t kTail> void ZeroRowTails(uint8_t* bits, size_t stride, int32_t rows)
{
    for (int32_t y = 0; y < rows; ++y)
        std::memset(bits + stride * static_cast<size_t>(y + 1) - kTail, 0, kTail);
}

void ZeroPadding(uint8_t* bits, int32_t width, uint8_t bytesPerPixel, int32_t rows)
{
    if (RowPadFor(width) == 0)
        return;
    // Padded rows hold a multiple of 4 pixels, so every row has 4 to zero.
    const size_t stride = static_cast<size_t>(width + RowPadFor(width)) * bytesPerPixel;
    // Rows this short put padding in every cache line: one fill of the whole block costs no more
    // memory traffic than a store per row, and far fewer instructions (a frame 1 pixel wide and
    // 65535 tall is a legal GIF).
    if (stride <= kWholeFillStride) {
        std::memset(bits, 0, stride * static_cast<size_t>(rows));
        return;
    }
    if (bytesPerPixel == 1)
        ZeroRowTails<4>(bits, stride, rows);
    else
        ZeroRowTails<12>(bits, stride, rows);
}

// Copies the first rowBytes of each of rows rows from a block of stride oldStride.
void CopyRows(uint8_t* dst, const uint8_t* src, size_t rowBytes, size_t oldStride, int32_t rows)
{
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(dst + rowBytes * static_cast<size_t>(y),
                    src + oldStride * static_cast<size_t>(y), rowBytes);
}
} // namespace

uint64_t CDibSurface::PixelBytes(int32_t width, int32_t height, uint8_t bytesPerPixel)
{
    if (width <= 0 || height <= 0)
        return 0;
    const uint64_t stride = uint64_t(uint32_t(width)) + uint64_t(uint32_t(RowPadFor(width)));
    return stride * uint64_t(uint32_t(height)) * bytesPerPixel;
}

void CDibSurface::Create(int32_t width, int32_t height, uint8_t bytesPerPixel, bool withMask,
                         SurfaceFill fill)
{
    Destroy();
    if (bytesPerPixel != 1 && bytesPerPixel != 3)
        RaiseSurfaceError(IDS_ERR_BAD_ARGUMENT, kLineBadDepth);
    if (width <= 0 || height <= 0)
        return;

    // Check the whole block in 64 bits before asking for it: a hostile header may declare
    // 65535 x 65535 pixels, which must fail here without a large allocation.
    const bool zeroed = fill == SurfaceFill::Zero;
    PixelBlock bits = AllocSurfaceBlock(PixelBytes(width, height, bytesPerPixel), zeroed);
    if (!bits)
        RaiseSurfaceError(IDS_ERR_OUT_OF_MEMORY, kLinePixelBitmap);
    if (!zeroed)
        ZeroPadding(bits.get(), width, bytesPerPixel, height);
    PixelBlock maskBits;
    if (withMask) {
        maskBits = AllocSurfaceBlock(PixelBytes(width, height, 1));
        if (!maskBits)
            RaiseSurfaceError(IDS_ERR_OUT_OF_MEMORY, kLineMaskBitmap);
    }
    PaletteBlock palette;
    if (bytesPerPixel == 1) {
        // Zeroed entries: pixels past the colours a reader fills draw black, deterministically.
        palette.reset(static_cast<PaletteRecord*>(std::malloc(sizeof(PaletteRecord))));
        if (!palette)
            RaiseSurfaceError(IDS_ERR_OUT_OF_MEMORY, kLinePalette);
        ZeroPalette(palette.get());
        palette->version = kPaletteVersion;
        palette->count = 256;
    }

    m_width = width;
    m_height = height;
    m_rowPad = RowPadFor(width);
    m_bytesPerPixel = bytesPerPixel;
    m_bits = std::move(bits);
    m_maskBits = std::move(maskBits);
    m_palette = std::move(palette);
}

void CDibSurface::Destroy() noexcept
{
    m_bits.reset();
    m_maskBits.reset();
    m_palette.reset();
    m_width = 0;
    m_height = 0;
    m_rowPad = 0;
    m_bytesPerPixel = 0;
    m_transparent = kNoTransparency;
}

void CDibSurface::DropMask() noexcept
{
    m_maskBits.reset();
}

void CDibSurface::Resize(const SIZE* newSize)
{
    if (newSize == nullptr)
        RaiseSurfaceError(IDS_ERR_BAD_ARGUMENT, kLineBadResize);
    // Nothing is left to hold: the surface becomes empty, as Create makes it for such a size.
    if (newSize->cx <= 0 || newSize->cy <= 0) {
        Destroy();
        return;
    }
    // Only shrinking is defined: the copy below reads the old rows in place.
    if (newSize->cx > m_width || newSize->cy > m_height)
        RaiseSurfaceError(IDS_ERR_BAD_ARGUMENT, kLineBadResize);
    const int32_t newWidth = newSize->cx;
    const int32_t newHeight = newSize->cy;
    const int32_t newPad = RowPadFor(newWidth);
    if (newWidth + newPad == m_width + m_rowPad) {
        // Same stride: the rows keep their place in memory.
        m_width = newWidth;
        m_height = newHeight;
        m_rowPad = newPad;
        return;
    }

    const size_t oldStride = Stride();
    const size_t newStride = static_cast<size_t>(newWidth + newPad) * m_bytesPerPixel;
    // The copies below write every byte of the new blocks.
    PixelBlock bits = AllocSurfaceBlock(PixelBytes(newWidth, newHeight, m_bytesPerPixel), false);
    if (!bits)
        RaiseSurfaceError(IDS_ERR_OUT_OF_MEMORY, kLineResizePixels);
    CopyRows(bits.get(), m_bits.get(), newStride, oldStride, newHeight);
    PixelBlock maskBits;
    if (m_maskBits) {
        maskBits = AllocSurfaceBlock(PixelBytes(newWidth, newHeight, 1), false);
        if (!maskBits)
            RaiseSurfaceError(IDS_ERR_OUT_OF_MEMORY, kLineResizeMask);
        CopyRows(maskBits.get(), m_maskBits.get(), static_cast<size_t>(newWidth + newPad),
                 static_cast<size_t>(m_width + m_rowPad), newHeight);
        m_maskBits = std::move(maskBits);
    }
    m_bits = std::move(bits);
    m_width = newWidth;
    m_height = newHeight;
    m_rowPad = newPad;
}
