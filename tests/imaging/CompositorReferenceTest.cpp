// The compositor against a plain model of the same rules: one division per pixel, no fast paths.
// Random placements, clips, extents, orientations and kinds of transparency on both sides; the
// whole destination buffer, padding and guard bytes included, must come out the same.
#include "imaging/render/DibSurface.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Edges are half-open and 64 bits wide: a right edge at or left of the left edge, as a negative
// extent gives, makes the box empty, and products such as y * sW stay clear of 32-bit overflow.
struct Box
{
    int64_t l, t, r, b;
    bool Empty() const { return r <= l || b <= t; }
};

Box ToBox(const RECT& r)
{
    return Box{r.left, r.top, r.right, r.bottom};
}

bool Meet(Box* a, const Box& b)
{
    if (a->Empty() || b.Empty())
        return false;
    *a = Box{std::max(a->l, b.l), std::max(a->t, b.t), std::min(a->r, b.r), std::min(a->b, b.b)};
    return !a->Empty();
}

// Applies one surface pixel to the three destination bytes at d, which must already hold the
// background: a transparent pixel leaves them alone and a mask value mixes with them. c and r
// count from the surface's own corner.
void ModelPixel(const CDibSurface& s, int64_t c, int64_t r, uint8_t* d)
{
    const uint8_t* row = s.Row(int32_t(r));
    if (s.BytesPerPixel() == 1) {
        const uint8_t i = row[c];
        // The no-transparency value has a low byte too, so it must be ruled out before the bytes
        // are compared. A key of 0x13C matches index 0x3C.
        if (s.Transparent() != kNoTransparency && i == (s.Transparent() & 0xFF))
            return;
        const PaletteEntry& e = s.Palette()->entries[i];
        d[0] = e.blue, d[1] = e.green, d[2] = e.red;
        return;
    }
    const uint8_t* p = row + c * 3;
    if (s.Transparent() == kNoTransparency) {
        std::memcpy(d, p, 3);
    } else if (s.MaskBits() != nullptr) {
        // With a mask the key's value is not compared; its presence just switches the mask on.
        // Mask rows are Width plus RowPad bytes long. The division truncates once, after the sum:
        // source 60 over 200 at mask 128 gives (7680 + 25400) / 255 = 129.
        const unsigned a = s.MaskBits()[size_t(r) * size_t(s.Width() + s.RowPad()) + size_t(c)];
        if (a != 0)
            for (int k = 0; k < 3; ++k)
                d[k] = uint8_t((p[k] * a + d[k] * (255 - a)) / 255);
    } else {
        const uint32_t key = s.Transparent();
        if (!(p[0] == ((key >> 16) & 0xFF) && p[1] == ((key >> 8) & 0xFF) && p[2] == (key & 0xFF)))
            std::memcpy(d, p, 3);
    }
}

void ModelDraw(const CDibSurface& s, const RECT* dstRect, uint8_t* bits, int32_t dstExtra,
               const RECT* dstClip, const SIZE* dstExtent, int32_t orientation,
               const POINT* srcOffset, const RECT* srcClip, const SIZE* srcExtent)
{
    if (s.Width() == 0 || s.Height() == 0 || !s.HasBitmap())
        return;
    const Box buffer = ToBox(*dstRect);
    Box d = buffer;
    int64_t dW = buffer.r - buffer.l, dH = buffer.b - buffer.t;
    // An extent sets the scale and starts at (0, 0), with the buffer as a window on it. Without
    // one the scale comes from the buffer's size, yet x and y stay absolute: a buffer 10 wide
    // starting at x = 5 begins at column 5 of a 10-wide source.
    if (dstExtent) {
        dW = dstExtent->cx, dH = dstExtent->cy;
        d = Box{0, 0, dW, dH};
        if (!Meet(&d, buffer))
            return;
    }
    // Past this return dW and dH are positive, which the divisions in sxOf and syOf need.
    if ((dstClip && !Meet(&d, ToBox(*dstClip))) || d.Empty())
        return;
    const int64_t ox = srcOffset ? srcOffset->x : 0, oy = srcOffset ? srcOffset->y : 0;
    const Box placed{ox, oy, ox + s.Width(), oy + s.Height()};
    Box q = placed;
    int64_t sW = s.Width(), sH = s.Height();
    if (srcExtent) {
        sW = srcExtent->cx, sH = srcExtent->cy;
        q = Box{0, 0, sW, sH};
        if (!Meet(&q, placed))
            return;
    }
    // From here q has at least one pixel and lies within placed, so clamp gets ordered bounds and
    // the clamped coordinates, less placed's corner, index the surface.
    if ((srcClip && !Meet(&q, ToBox(*srcClip))) || q.Empty())
        return;
    const int o = orientation >= 0 && orientation <= 7 ? orientation : 7;
    // A turned draw lets source columns follow y and source rows follow x. Orientation 1 on a 3 x
    // 2 surface drawn 2 x 3: destination (0, 0) gives u = 0 and v = 0 flipped to 1, the first
    // pixel of the last row.
    const bool turned = o == 1 || o == 3 || o == 5 || o == 7;
    const bool flipU = o == 4 || o == 2 || o == 3 || o == 7;
    const bool flipV = o == 2 || o == 6 || o == 1 || o == 7;
    const int64_t stride = (buffer.r - buffer.l + dstExtra) * 3;
    auto at = [&](int64_t x, int64_t y) {
        return bits + (y - buffer.t) * stride + (x - buffer.l) * 3;
    };
    auto sxOf = [&](int64_t x, int64_t y) {
        const int64_t u = turned ? y * sW / dH : x * sW / dW;
        // The mirror works on the full extent and the clamp comes after it: with sW = 6 and
        // columns 2 and 3 readable, a mirrored u = 0 becomes 5 and then 3.
        return std::clamp(flipU ? sW - 1 - u : u, q.l, q.r - 1);
    };
    auto syOf = [&](int64_t x, int64_t y) {
        const int64_t v = turned ? x * sH / dW : y * sH / dH;
        return std::clamp(flipV ? sH - 1 - v : v, q.t, q.b - 1);
    };
    // Outer steps along y (or x when turned), inner along x (or y).
    const int64_t outerBegin = turned ? d.l : d.t, outerEnd = turned ? d.r : d.b;
    const int64_t innerBegin = turned ? d.t : d.l, innerEnd = turned ? d.b : d.r;
    int64_t lastSy = 0;
    for (int64_t o1 = outerBegin; o1 < outerEnd; ++o1) {
        auto pixel = [&](int64_t i) { return turned ? at(o1, i) : at(i, o1); };
        auto before = [&](int64_t i) { return turned ? at(o1 - 1, i) : at(i, o1 - 1); };
        const int64_t sy = turned ? syOf(o1, innerBegin) : syOf(innerBegin, o1);
        // A repeated source row copies the finished line instead of drawing it again. With
        // transparency this makes a difference, since the copy carries the first line's background
        // along.
        if (o1 > outerBegin && sy == lastSy) {
            for (int64_t i = innerBegin; i < innerEnd; ++i)
                std::memcpy(pixel(i), before(i), 3);
            continue;
        }
        lastSy = sy;
        int64_t lastSx = 0;
        for (int64_t i = innerBegin; i < innerEnd; ++i) {
            const int64_t sx = turned ? sxOf(o1, i) : sxOf(i, o1);
            // lastSx starts as 0, which can be a real column, so the first pixel of a line must
            // not be compared with it.
            if (i > innerBegin && sx == lastSx)
                std::memcpy(pixel(i), pixel(i - 1), 3);
            else
                ModelPixel(s, sx - placed.l, sy - placed.t, pixel(i));
            lastSx = sx;
        }
    }
}

TEST(CompositorReferenceTest, RandomDrawsMatchThePlainModel)
{
    std::mt19937 rng(20261222);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        CDibSurface s;
        const uint8_t bpp = pick(0, 2) == 0 ? 3 : 1;
        const bool mask = bpp == 3 && pick(0, 1) == 1;
        s.Create(pick(1, 40), pick(1, 12), bpp, mask);
        const int colours = pick(1, 4); // few distinct values, so keys and repeats happen
        for (int32_t y = 0; y < s.Height(); ++y)
            for (size_t x = 0; x < size_t(s.Width()) * bpp; ++x)
                s.Row(y)[x] = uint8_t(pick(0, colours) * 60);
        if (mask)
            for (size_t i = 0; i < size_t(s.Width() + s.RowPad()) * size_t(s.Height()); ++i)
                s.MaskBits()[i] = uint8_t(std::array<int, 4>{0, 1, 128, 255}[pick(0, 3)]);
        if (bpp == 1)
            for (int i = 0; i < 256; ++i)
                s.Palette()->entries[i] =
                    PaletteEntry{uint8_t(i), uint8_t(i ^ 0x55), uint8_t(~i), 0};
        // Two rounds in three, on average, get a key. Bit 0x100 on an index key must have no
        // effect, and a grey colour key reads the same in either channel order.
        if (pick(0, 2) > 0)
            s.SetTransparent(bpp == 1 ? uint32_t(pick(0, colours) * 60) | 0x100
                                      : uint32_t(pick(0, colours) * 60) * 0x010101u);

        const int32_t bw = pick(1, 48), bh = pick(1, 12), extra = pick(0, 3);
        const int32_t bx = pick(-8, 8), by = pick(-4, 4);
        const RECT dstRect{bx, by, bx + bw, by + bh};
        // Edges and extents are picked independently, so inverted clips and zero or negative
        // extents occur; when such a one is passed, nothing may be drawn.
        const RECT dstClip{pick(-10, 40), pick(-4, 10), pick(-10, 60), pick(-4, 16)};
        const SIZE dstExtent{pick(-1, 60), pick(-1, 16)};
        const POINT offset{pick(-10, 10), pick(-4, 4)};
        const RECT srcClip{pick(-10, 30), pick(-4, 8), pick(-10, 50), pick(-4, 16)};
        const SIZE srcExtent{pick(-1, 60), pick(-1, 16)};
        const RECT* dc = pick(0, 2) == 0 ? &dstClip : nullptr;
        const SIZE* de = pick(0, 1) == 0 ? &dstExtent : nullptr;
        const POINT* so = pick(0, 1) == 0 ? &offset : nullptr;
        const RECT* sc = pick(0, 2) == 0 ? &srcClip : nullptr;
        const SIZE* se = pick(0, 1) == 0 ? &srcExtent : nullptr;
        const int32_t orientation = pick(-1, 8);

        // Padding and guard bytes follow the rows; both draws must leave them alone.
        std::vector<uint8_t> start(size_t((bw + extra) * bh + 6) * 3);
        for (uint8_t& b : start)
            b = uint8_t(pick(0, 255));
        std::vector<uint8_t> ours = start, model = start;
        s.Draw(&dstRect, ours.data(), extra, dc, de, orientation, so, sc, se);
        ModelDraw(s, &dstRect, model.data(), extra, dc, de, orientation, so, sc, se);
        ASSERT_EQ(ours, model) << "surface " << s.Width() << "x" << s.Height() << "x" << int(bpp)
                               << " orientation " << orientation;
    }
}

} // namespace
