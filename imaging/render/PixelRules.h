// The compositor's pixel rules: how one destination pixel (or a run of them) is written from a
// source row, for palette indices with a transparent index, colour copies, a colour key and an
// opacity mask, and the packed-colour helpers they share. Internal to the compositor
// (Compositor.cpp); everything here is inline so that the traversal's templates compile each rule
// into its own loops.
#pragma once

#include "imaging/PaletteRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace compositor {

inline void CopyPixel(uint8_t* dst, const uint8_t* from)
{
    dst[0] = from[0];
    dst[1] = from[1];
    dst[2] = from[2];
}

// A pixel's three bytes as blue | green << 8 | red << 16, and back. Storing such a word whole
// lays the three bytes down in memory order only on a little-endian machine.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "packed colours need little-endian");
inline uint32_t LoadColour(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}

inline void StoreColour(uint8_t* d, uint32_t colour)
{
    d[0] = static_cast<uint8_t>(colour);
    d[1] = static_cast<uint8_t>(colour >> 8);
    d[2] = static_cast<uint8_t>(colour >> 16);
}

// n pixels from d on, step bytes apart, take one colour. Along a row each pixel but the last is
// written with one 4-byte store whose fourth byte the next pixel rewrites.
inline void FillRun(uint8_t* d, ptrdiff_t step, int64_t n, uint32_t colour)
{
    if (n <= 0)
        return;
    if (step == 3) {
        for (int64_t k = 0; k < n - 1; ++k)
            std::memcpy(d + 3 * k, &colour, 4);
    } else {
        for (int64_t k = 0; k < n - 1; ++k)
            StoreColour(d + k * step, colour);
    }
    StoreColour(d + (n - 1) * step, colour);
}

// Pixels begin to end - 1 of a line take the finished value of pixel begin - 1.
inline void RepeatPixel(uint8_t* line, ptrdiff_t step, int64_t begin, int64_t end)
{
    if (begin < end)
        FillRun(line + begin * step, step, end - begin, LoadColour(line + (begin - 1) * step));
}

// Pixel rules. Apply writes the destination pixel d for source column col of a row. ApplyRun does
// the same for n pixels reading consecutive columns from col on into consecutive pixels from d.
template <class Rule>
void ApplyEach(const Rule& rule, const uint8_t* row, const uint8_t* maskRow, ptrdiff_t col,
               uint8_t* d, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        rule.Apply(row, maskRow, col + i, d + i * 3);
}

// The palette as 32-bit words of blue, green and red from the low byte up, so that one 4-byte
// store writes a pixel (and a byte of the next, which that pixel then rewrites).
using PackedPalette = std::array<uint32_t, 256>;

inline void PackPalette(const PaletteRecord& palette, PackedPalette* packed)
{
    for (size_t i = 0; i < packed->size(); ++i) {
        const PaletteEntry& e = palette.entries[i];
        (*packed)[i] = uint32_t{e.red} << 16 | uint32_t{e.green} << 8 | e.blue;
    }
}

// Palette indices; key is the transparent index, or -1 when there is none.
struct IndexRule
{
    static constexpr int kBlock = 16;

    const uint32_t* colours;
    int key;

    void Apply(const uint8_t* row, const uint8_t*, ptrdiff_t col, uint8_t* d) const
    {
        const uint8_t i = row[col];
        if (i != key)
            StoreColour(d, colours[i]);
    }

    // Sixteen pixels at a time (see DrawBlock). A run that does not end on a block boundary
    // ends with one more block that overlaps the one before, so no pixel takes the slow way.
    void ApplyRun(const uint8_t* row, const uint8_t* maskRow, ptrdiff_t col, uint8_t* d,
                  int64_t n) const
    {
        if (n < kBlock) {
            ApplyEach(*this, row, maskRow, col, d, n);
            return;
        }
        const uint8_t* s = row + col;
        int64_t i = 0;
        for (; i + kBlock <= n; i += kBlock)
            DrawBlock(s + i, d + i * 3);
        if (i < n)
            DrawBlock(s + n - kBlock, d + (n - kBlock) * 3);
    }

    // Every pixel of the block is written with overlapping 4-byte stores, each pixel's fourth
    // byte rewritten by the next pixel and the last pixel stored exactly. Where the block holds
    // the key, the destination bytes are kept beforehand and the keyed pixels put back; a block
    // of nothing but the key is skipped. So no byte outside the block changes, nor any byte of a
    // transparent pixel, and drawing a block twice gives what drawing it once does.
    void DrawBlock(const uint8_t* s, uint8_t* d) const
    {
        const unsigned keyed = KeyedPixels(s);
        if (keyed == 0xFFFFu)
            return;
        uint8_t kept[kBlock * 3];
        if (keyed != 0)
            std::memcpy(kept, d, sizeof kept);
        // The indices come in two 8-byte words, which saves the processor fifteen loads.
        uint64_t words[2];
        std::memcpy(words, s, sizeof words);
        for (int k = 0; k < kBlock - 1; ++k) {
            const uint8_t index = static_cast<uint8_t>(words[k / 8] >> (8 * (k % 8)));
            std::memcpy(d + 3 * k, &colours[index], 4);
        }
        StoreColour(d + 3 * (kBlock - 1), colours[words[1] >> 56]);
        for (unsigned rest = keyed; rest != 0; rest &= rest - 1) {
            const int k = __builtin_ctz(rest);
            CopyPixel(d + 3 * k, kept + 3 * k);
        }
    }

    // One bit per pixel of a block of sixteen: set where the index is the key.
    unsigned KeyedPixels(const uint8_t* s) const
    {
        if (key < 0)
            return 0;
#if defined(__SSE2__)
        const __m128i indices = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i match = _mm_cmpeq_epi8(indices, _mm_set1_epi8(static_cast<char>(key)));
        return static_cast<unsigned>(_mm_movemask_epi8(match));
#else
        unsigned bits = 0;
        for (int k = 0; k < 16; ++k)
            bits |= unsigned(s[k] == key) << k;
        return bits;
#endif
    }
};

// The plain loop for rules without a faster run.
template <class Derived> struct PixelRule
{
    void ApplyRun(const uint8_t* row, const uint8_t* maskRow, ptrdiff_t col, uint8_t* d,
                  int64_t n) const
    {
        ApplyEach(static_cast<const Derived&>(*this), row, maskRow, col, d, n);
    }
};

struct ColourCopyRule : PixelRule<ColourCopyRule>
{
    void Apply(const uint8_t* row, const uint8_t*, ptrdiff_t col, uint8_t* d) const
    {
        CopyPixel(d, row + col * 3);
    }
};

// The key is 0x00BBGGRR; the pixel's bytes are blue, green, red.
struct ColourKeyRule : PixelRule<ColourKeyRule>
{
    uint8_t blue;
    uint8_t green;
    uint8_t red;

    void Apply(const uint8_t* row, const uint8_t*, ptrdiff_t col, uint8_t* d) const
    {
        const uint8_t* s = row + col * 3;
        if (s[0] == blue && s[1] == green && s[2] == red)
            return;
        CopyPixel(d, s);
    }
};

// The mask byte is the pixel's opacity: 0 leaves the destination, 255 gives the source exactly.
struct MaskBlendRule : PixelRule<MaskBlendRule>
{
    void Apply(const uint8_t* row, const uint8_t* maskRow, ptrdiff_t col, uint8_t* d) const
    {
        const unsigned a = maskRow[col];
        if (a == 0)
            return;
        const uint8_t* s = row + col * 3;
        for (int c = 0; c < 3; ++c)
            d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255u - a)) / 255u);
    }
};

} // namespace compositor
