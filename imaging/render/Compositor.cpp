// The compositor: draws a surface into a 24-bit blue-green-red buffer, clipped on both sides,
// scaled by nearest neighbour, in one of eight orientations, with transparency by palette index,
// colour key or mask. It reads and writes memory only, allocates nothing and keeps no state.
#include "imaging/render/DibSurface.h"
#include "imaging/render/Orientation.h"
#include "imaging/render/PixelRules.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace {
using namespace compositor;

// Rectangles in 64 bits, so that offsets and extents near the 32-bit limits neither wrap nor
// overflow while we intersect and map them.
struct Area
{
    int64_t left;
    int64_t top;
    int64_t right;
    int64_t bottom;

    int64_t Width() const { return right - left; }
    int64_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

Area ToArea(const RECT& r)
{
    return Area{r.left, r.top, r.right, r.bottom};
}

// *a becomes its common part with b; false when either is empty or they do not meet.
bool ClipArea(Area* a, const Area& b)
{
    if (a->IsEmpty() || b.IsEmpty())
        return false;
    a->left = std::max(a->left, b.left);
    a->top = std::max(a->top, b.top);
    a->right = std::min(a->right, b.right);
    a->bottom = std::min(a->bottom, b.bottom);
    return !a->IsEmpty();
}

// c * num / den truncated toward zero for c = start, start + 1, ..., without a division per
// step. The value is kept in floor form (q, r with 0 <= r < den) and converted on reading.
// Products stay below 2^62: coordinates are 32-bit and num below 2^31.
class CScaleStepper
{
public:
    CScaleStepper(int64_t start, int64_t num, int64_t den)
        : m_den(den)
        , m_stepQ(num / den)
        , m_stepR(num % den)
    {
        const int64_t n = start * num;
        m_q = n / den;
        m_r = n % den;
        if (m_r < 0) {
            m_r += den;
            --m_q;
        }
    }

    int64_t Value() const { return (m_q < 0 && m_r != 0) ? m_q + 1 : m_q; }
    void Next()
    {
        m_q += m_stepQ;
        m_r += m_stepR;
        if (m_r >= m_den) {
            m_r -= m_den;
            ++m_q;
        }
    }

private:
    int64_t m_den;
    int64_t m_stepQ;
    int64_t m_stepR;
    int64_t m_q = 0;
    int64_t m_r = 0;
};

// How the pixels of one destination line (a row, or a column when transposed) pick their source
// column: u = c * num / den for the destination coordinate c, mirrored when asked, clamped into
// [lo, hi], and made relative to the surface's placement.
struct LineMap
{
    int64_t start; // destination coordinate of the line's first pixel
    int64_t count; // pixels in the line, at least 1
    int64_t num;
    int64_t den;
    bool mirror;
    int64_t extent; // sW
    int64_t lo;
    int64_t hi;
    int64_t origin; // the surface's left edge in source space

    int64_t Column(int64_t u) const { return std::clamp(mirror ? extent - 1 - u : u, lo, hi); }
};

// A line whose scale is 1: each pixel reads the next column, except where the clamp holds the
// column at an edge of the source area. Those pixels repeat their finished neighbour.
template <class Rule>
void DrawUnitLine(const Rule& rule, const LineMap& map, const uint8_t* row, const uint8_t* maskRow,
                  uint8_t* dst, ptrdiff_t step)
{
    const int64_t dir = map.mirror ? -1 : 1;
    const int64_t first = map.mirror ? map.extent - 1 - map.start : map.start;
    int64_t freshBegin = map.mirror ? first - map.hi + 1 : map.lo - first + 1;
    int64_t freshEnd = map.mirror ? first - map.lo + 1 : map.hi - first + 1;
    freshBegin = std::clamp<int64_t>(freshBegin, 1, map.count);
    freshEnd = std::clamp<int64_t>(freshEnd, freshBegin, map.count);

    rule.Apply(row, maskRow, std::clamp(first, map.lo, map.hi) - map.origin, dst);
    RepeatPixel(dst, step, 1, freshBegin);
    int64_t i = freshBegin;
    const ptrdiff_t col = first + dir * freshBegin - map.origin;
    if (dir == 1 && step == 3) {
        rule.ApplyRun(row, maskRow, col, dst + i * step, freshEnd - freshBegin);
        i = freshEnd;
    }
    for (; i < freshEnd; ++i)
        rule.Apply(row, maskRow, col + dir * (i - freshBegin), dst + i * step);
    RepeatPixel(dst, step, freshEnd, map.count);
}

// An enlarged line from a non-negative start: u = c * num / den stays the same for runs of
// pixels and then moves on by 1. After the first run, which one division measures, every run
// starts with a remainder below num and is den / num pixels long, or one more. The first pixel of
// a run that reads a new column takes the pixel rule and the rest of the run its finished value;
// a run whose column repeats (the clamp) repeats that value throughout.
template <class Rule>
void DrawEnlargedLine(const Rule& rule, const LineMap& map, const uint8_t* row,
                      const uint8_t* maskRow, uint8_t* dst, ptrdiff_t step)
{
    const int64_t base = map.den / map.num;
    const int64_t spare = map.den % map.num;
    const int64_t n = map.start * map.num;
    int64_t q = n / map.den;
    int64_t r = n % map.den;
    int64_t runLength = (map.den - r + map.num - 1) / map.num;
    int64_t previous = 0;
    uint32_t finished = 0;
    for (int64_t i = 0; i < map.count;) {
        const int64_t length = std::min(runLength, map.count - i);
        const int64_t sx = map.Column(q);
        uint8_t* d = dst + i * step;
        if (i == 0 || sx != previous) {
            rule.Apply(row, maskRow, sx - map.origin, d);
            finished = LoadColour(d);
            FillRun(d + step, step, length - 1, finished);
        } else {
            FillRun(d, step, length, finished);
        }
        previous = sx;
        i += length;
        r += runLength * map.num - map.den;
        ++q;
        runLength = r < spare ? base + 1 : base;
    }
}

// One destination line: the first pixel always comes from the source; a pixel that maps to the
// same source column as the one before copies that neighbour's finished value.
template <class Rule>
void DrawLine(const Rule& rule, const LineMap& map, const uint8_t* row, const uint8_t* maskRow,
              uint8_t* dst, ptrdiff_t step)
{
    if (map.num == map.den) {
        DrawUnitLine(rule, map, row, maskRow, dst, step);
        return;
    }
    if (map.num < map.den && map.start >= 0) {
        DrawEnlargedLine(rule, map, row, maskRow, dst, step);
        return;
    }
    // The finished value is kept at hand, so repeats need not read back what was just written.
    CScaleStepper u(map.start, map.num, map.den);
    int64_t previous = map.Column(u.Value());
    rule.Apply(row, maskRow, previous - map.origin, dst);
    uint32_t finished = LoadColour(dst);
    for (int64_t i = 1; i < map.count; ++i) {
        u.Next();
        uint8_t* d = dst + i * step;
        const int64_t sx = map.Column(u.Value());
        if (sx == previous) {
            StoreColour(d, finished);
        } else {
            rule.Apply(row, maskRow, sx - map.origin, d);
            finished = LoadColour(d);
        }
        previous = sx;
    }
}

// Everything the traversal needs once the areas are known.
struct Plan
{
    Area d;      // destination pixels to write, destination space
    Area q;      // source pixels that may be read, source space
    Area placed; // the surface in source space
    int64_t dW, dH, sW, sH;
    Orientation orientation;
    uint8_t* origin;  // the buffer byte of D's top-left pixel
    ptrdiff_t stride; // buffer bytes per row
};

// The outer walk: one source row per step. Row by row normally; column by column when the
// orientation turns the picture, so the inner loop still runs along a source row. A step that
// maps to the same source row as the one before copies the finished neighbouring line.
template <class Rule> void Traverse(const Rule& rule, const CDibSurface& surface, const Plan& p)
{
    const bool byColumn = p.orientation.transposed;
    const int64_t outerStart = byColumn ? p.d.left : p.d.top;
    const int64_t outerCount = byColumn ? p.d.Width() : p.d.Height();
    const ptrdiff_t outerStep = byColumn ? 3 : p.stride;
    const ptrdiff_t innerStep = byColumn ? p.stride : 3;

    LineMap line;
    line.start = byColumn ? p.d.top : p.d.left;
    line.count = byColumn ? p.d.Height() : p.d.Width();
    line.num = p.sW;
    line.den = byColumn ? p.dH : p.dW;
    line.mirror = p.orientation.mirrorU;
    line.extent = p.sW;
    line.lo = p.q.left;
    line.hi = p.q.right - 1;
    line.origin = p.placed.left;

    const size_t srcStride = surface.Stride();
    const size_t maskStride = static_cast<size_t>(surface.Width()) + surface.RowPad();
    const uint8_t* bits = surface.Bits();
    const uint8_t* mask = surface.MaskBits();

    CScaleStepper v(outerStart, p.sH, byColumn ? p.dW : p.dH);
    int64_t previousRow = 0;
    for (int64_t k = 0; k < outerCount; ++k, v.Next()) {
        uint8_t* dst = p.origin + k * outerStep;
        const int64_t raw = p.orientation.mirrorV ? p.sH - 1 - v.Value() : v.Value();
        const int64_t sy = std::clamp(raw, p.q.top, p.q.bottom - 1);
        if (k > 0 && sy == previousRow) {
            if (!byColumn) {
                std::memcpy(dst, dst - outerStep, static_cast<size_t>(line.count) * 3);
            } else {
                for (int64_t i = 0; i < line.count; ++i)
                    CopyPixel(dst + i * innerStep, dst + i * innerStep - outerStep);
            }
            continue;
        }
        previousRow = sy;
        const size_t rowIndex = static_cast<size_t>(sy - p.placed.top);
        const uint8_t* row = bits + rowIndex * srcStride;
        const uint8_t* maskRow = mask != nullptr ? mask + rowIndex * maskStride : nullptr;
        DrawLine(rule, line, row, maskRow, dst, innerStep);
    }
}

// The destination side of the plan: the pixels of the buffer to write (D, clipped to the
// buffer and to dstClip), the extent the source is scaled to (the buffer's size unless dstExtent
// gives one, placed at the buffer's origin) and where D starts in memory. False when nothing is
// to be written.
bool PlanDestination(const RECT& dstRect, uint8_t* dstBits, int32_t dstExtra, const RECT* dstClip,
                     const SIZE* dstExtent, Plan* p)
{
    const Area buffer = ToArea(dstRect);
    p->d = buffer;
    if (dstExtent != nullptr) {
        p->dW = dstExtent->cx;
        p->dH = dstExtent->cy;
        p->d = Area{0, 0, p->dW, p->dH};
        if (!ClipArea(&p->d, buffer))
            return false;
    } else {
        p->dW = buffer.Width();
        p->dH = buffer.Height();
    }
    if (dstClip != nullptr && !ClipArea(&p->d, ToArea(*dstClip)))
        return false;
    if (p->d.IsEmpty())
        return false;
    p->stride = static_cast<ptrdiff_t>((buffer.Width() + dstExtra) * 3);
    p->origin = dstBits + (p->d.top - buffer.top) * p->stride + (p->d.left - buffer.left) * 3;
    return true;
}

// The source side: the surface placed at srcOffset in source space, the extent that is scaled
// onto the destination's (the surface's own size unless srcExtent gives one) and the pixels that
// may be read (Q, the placed surface clipped to that extent and to srcClip). False when there
// are none.
bool PlanSource(int32_t width, int32_t height, const POINT* srcOffset, const RECT* srcClip,
                const SIZE* srcExtent, Plan* p)
{
    const int64_t ox = srcOffset != nullptr ? srcOffset->x : 0;
    const int64_t oy = srcOffset != nullptr ? srcOffset->y : 0;
    p->placed = Area{ox, oy, ox + width, oy + height};
    p->q = p->placed;
    if (srcExtent != nullptr) {
        p->sW = srcExtent->cx;
        p->sH = srcExtent->cy;
        p->q = Area{0, 0, p->sW, p->sH};
        if (!ClipArea(&p->q, p->placed))
            return false;
    } else {
        p->sW = width;
        p->sH = height;
    }
    if (srcClip != nullptr && !ClipArea(&p->q, ToArea(*srcClip)))
        return false;
    return !p->q.IsEmpty();
}

} // namespace

void CDibSurface::Draw(const RECT* dstRect, uint8_t* dstBits, int32_t dstExtra, const RECT* dstClip,
                       const SIZE* dstExtent, int32_t orientation, const POINT* srcOffset,
                       const RECT* srcClip, const SIZE* srcExtent) const
{
    if (m_width <= 0 || m_height <= 0 || m_bits == nullptr || dstRect == nullptr ||
        dstBits == nullptr)
        return;
    if (m_bytesPerPixel == 1 && m_palette == nullptr)
        return;
    Plan p;
    if (!PlanDestination(*dstRect, dstBits, dstExtra, dstClip, dstExtent, &p) ||
        !PlanSource(m_width, m_height, srcOffset, srcClip, srcExtent, &p))
        return;
    p.orientation = kOrientations[orientation >= 0 && orientation < 8 ? orientation : 7];

    if (m_bytesPerPixel == 1) {
        PackedPalette packed;
        PackPalette(*m_palette, &packed);
        const int key = m_transparent == kNoTransparency ? -1 : int(m_transparent & 0xFF);
        Traverse(IndexRule{packed.data(), key}, *this, p);
    } else if (m_transparent == kNoTransparency) {
        Traverse(ColourCopyRule{}, *this, p);
    } else if (m_maskBits != nullptr) {
        Traverse(MaskBlendRule{}, *this, p);
    } else {
        Traverse(ColourKeyRule{{},
                               static_cast<uint8_t>(m_transparent >> 16),
                               static_cast<uint8_t>(m_transparent >> 8),
                               static_cast<uint8_t>(m_transparent)},
                 *this, p);
    }
}
