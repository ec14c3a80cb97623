// Rectangle helpers.
#include "platform/Rect.h"

#include <algorithm>

// Does the arithmetic on rectangles whose right and bottom edges lie just outside them: (0, 0, 10,
// 10) holds the point (9, 9) but not (10, 10). IsRectEmpty decides for the others what counts as
// empty, including rectangles with swapped edges. Intersection and union report an empty result as
// false and store it as four zeros.
void SetRect(RECT* rect, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    rect->left = left;
    rect->top = top;
    rect->right = right;
    rect->bottom = bottom;
}

bool IsRectEmpty(const RECT* rect)
{
    return rect->right <= rect->left || rect->bottom <= rect->top;
}

bool IntersectRect(RECT* dst, const RECT* a, const RECT* b)
{
    // Built in a local, so dst may be the same object as a or b.
    RECT r;
    r.left = std::max(a->left, b->left);
    r.top = std::max(a->top, b->top);
    r.right = std::min(a->right, b->right);
    r.bottom = std::min(a->bottom, b->bottom);
    if (IsRectEmpty(a) || IsRectEmpty(b) || IsRectEmpty(&r)) {
        SetRect(dst, 0, 0, 0, 0);
        return false;
    }
    *dst = r;
    return true;
}

bool UnionRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (IsRectEmpty(a) && IsRectEmpty(b)) {
        SetRect(dst, 0, 0, 0, 0);
        return false;
    }
    // An empty rectangle must not enter the min and max below: (0, 0, 0, 0) with (10, 10, 20, 20)
    // would stretch the result to the origin.
    if (IsRectEmpty(a) || IsRectEmpty(b)) {
        *dst = IsRectEmpty(a) ? *b : *a;
        return true;
    }
    const RECT r{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                 std::max(a->bottom, b->bottom)};
    *dst = r;
    return true;
}

// Offsets wrap as the 32-bit coordinates do on the platform this mirrors; computing in 64 bits
// and narrowing keeps that without signed overflow.
void OffsetRect(RECT* rect, int32_t dx, int32_t dy)
{
    rect->left = static_cast<int32_t>(int64_t{rect->left} + dx);
    rect->right = static_cast<int32_t>(int64_t{rect->right} + dx);
    rect->top = static_cast<int32_t>(int64_t{rect->top} + dy);
    rect->bottom = static_cast<int32_t>(int64_t{rect->bottom} + dy);
}

// Each side moves, so a width of 10 with dx = 3 becomes 16. Negative values shrink: left 0 and
// right 10 with dx = -6 become 6 and 4, which IsRectEmpty calls empty.
void InflateRect(RECT* rect, int32_t dx, int32_t dy)
{
    rect->left = static_cast<int32_t>(int64_t{rect->left} - dx);
    rect->right = static_cast<int32_t>(int64_t{rect->right} + dx);
    rect->top = static_cast<int32_t>(int64_t{rect->top} - dy);
    rect->bottom = static_cast<int32_t>(int64_t{rect->bottom} + dy);
}

bool PtInRect(const RECT* rect, POINT point)
{
    return point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
           point.y < rect->bottom;
}
