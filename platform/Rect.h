// Rectangles, sizes and points as the whole system uses them: signed 32-bit coordinates, right
// and bottom exclusive.
#pragma once

#include <cstdint>

struct RECT
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct SIZE
{
    int32_t cx;
    int32_t cy;
};

struct POINT
{
    int32_t x;
    int32_t y;
};

void SetRect(RECT* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The common part of a and b. When they do not meet (or either is empty) dst becomes
// (0, 0, 0, 0) and the result is false.
bool IntersectRect(RECT* dst, const RECT* a, const RECT* b);
// The smallest rectangle holding a and b (an empty one adds nothing); false when both are empty,
// and dst then empty.
bool UnionRect(RECT* dst, const RECT* a, const RECT* b);
void OffsetRect(RECT* rect, int32_t dx, int32_t dy);
void InflateRect(RECT* rect, int32_t dx, int32_t dy);
bool PtInRect(const RECT* rect, POINT point);
bool IsRectEmpty(const RECT* rect);
inline int64_t RectWidth(const RECT& r)
{
    return int64_t{r.right} - r.left;
}
inline int64_t RectHeight(const RECT& r)
{
    return int64_t{r.bottom} - r.top;
}
inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const RECT& a, const RECT& b)
{
    return !(a == b);
}
