// Dragging the import's crop rectangle, free or locked to the platform's shape.
#include "app/CropDrag.h"

#include <algorithm>
#include <cmath>

namespace {

int64_t Clamp(int64_t value, int64_t lower, int64_t upper)
{
    return std::max(lower, std::min(value, upper));
}

bool MovesLeft(DragHandle h)
{
    return h == DragHandle::Left || h == DragHandle::TopLeft || h == DragHandle::BottomLeft;
}
bool MovesRight(DragHandle h)
{
    return h == DragHandle::Right || h == DragHandle::TopRight || h == DragHandle::BottomRight;
}
bool MovesTop(DragHandle h)
{
    return h == DragHandle::Top || h == DragHandle::TopLeft || h == DragHandle::TopRight;
}
bool MovesBottom(DragHandle h)
{
    return h == DragHandle::Bottom || h == DragHandle::BottomLeft || h == DragHandle::BottomRight;
}

// One axis of a free drag: the moved sides stop at the border and one pixel before each other.
void FreeAxis(int64_t low, int64_t high, bool moveLow, bool moveHigh, int64_t delta, int64_t max,
              int64_t* newLow, int64_t* newHigh)
{
    if (moveLow && moveHigh) {
        const int64_t size = high - low;
        low = Clamp(low + delta, 0, max - size);
        high = low + size;
    } else if (moveLow) {
        low = Clamp(low + delta, 0, high - 1);
    } else if (moveHigh) {
        high = Clamp(high + delta, low + 1, max);
    }
    *newLow = low;
    *newHigh = high;
}

int64_t HeightOf(int64_t w, double aspect)
{
    return std::max<int64_t>(1, std::llround(double(w) / aspect));
}

// A locked resize: the width the pointer asks for (from whichever axis it moved the more, in the
// rectangle's shape), within room for both axes, with the rectangle placed against its anchor.
CropRect LockedResize(const CropRect& start, DragHandle handle, int64_t dx, int64_t dy,
                      int64_t width, int64_t height, double aspect)
{
    const bool horizontal = MovesLeft(handle) || MovesRight(handle);
    const bool vertical = MovesTop(handle) || MovesBottom(handle);
    const int64_t grownX = MovesLeft(handle) ? -dx : dx;
    const int64_t grownY = MovesTop(handle) ? -dy : dy;
    double wanted = double(start.w);
    if (horizontal && vertical)
        wanted = std::max(double(start.w + grownX), double(start.h + grownY) * aspect);
    else if (horizontal)
        wanted = double(start.w + grownX);
    else
        wanted = double(start.h + grownY) * aspect;
    // The room: up to the border on the sides that move; an edge keeps the middle of the other
    // axis, so it has twice the nearer side's room there.
    const int64_t right = start.x + start.w;
    const int64_t bottom = start.y + start.h;
    int64_t roomW = MovesLeft(handle) ? right : MovesRight(handle) ? width - start.x : 0;
    int64_t roomH = MovesTop(handle) ? bottom : MovesBottom(handle) ? height - start.y : 0;
    const double middleX = start.x + start.w / 2.0;
    const double middleY = start.y + start.h / 2.0;
    if (!horizontal)
        roomW = int64_t(2 * std::min(middleX, double(width) - middleX));
    if (!vertical)
        roomH = int64_t(2 * std::min(middleY, double(height) - middleY));
    const double most = std::min(double(roomW), double(roomH) * aspect);
    const double least = std::max(1.0, aspect);
    int64_t w = std::llround(std::clamp(wanted, std::min(least, most), most));
    w = std::max<int64_t>(1, std::min(w, roomW));
    int64_t h = std::min(HeightOf(w, aspect), std::max<int64_t>(1, roomH));
    CropRect r;
    r.w = w;
    r.h = h;
    r.x = MovesLeft(handle)    ? right - w
          : MovesRight(handle) ? start.x
                               : std::llround(middleX - w / 2.0);
    r.y = MovesTop(handle)      ? bottom - h
          : MovesBottom(handle) ? start.y
                                : std::llround(middleY - h / 2.0);
    r.x = Clamp(r.x, 0, width - r.w);
    r.y = Clamp(r.y, 0, height - r.h);
    return r;
}

} // namespace

CropRect CentredCrop(int64_t width, int64_t height, double aspect)
{
    CropRect r;
    r.w = width;
    r.h = height;
    if (aspect > 0) {
        if (double(width) / double(height) > aspect)
            r.w = std::clamp<int64_t>(std::llround(double(height) * aspect), 1, width);
        else
            r.h = std::clamp<int64_t>(std::llround(double(width) / aspect), 1, height);
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

CropRect DraggedCrop(const CropRect& start, DragHandle handle, int64_t dx, int64_t dy,
                     int64_t width, int64_t height, double aspect)
{
    if (handle == DragHandle::None)
        return start;
    if (handle == DragHandle::Move || aspect <= 0) {
        const bool move = handle == DragHandle::Move;
        CropRect r;
        int64_t right = 0;
        int64_t bottom = 0;
        FreeAxis(start.x, start.x + start.w, move || MovesLeft(handle), move || MovesRight(handle),
                 dx, width, &r.x, &right);
        FreeAxis(start.y, start.y + start.h, move || MovesTop(handle), move || MovesBottom(handle),
                 dy, height, &r.y, &bottom);
        r.w = right - r.x;
        r.h = bottom - r.y;
        return r;
    }
    return LockedResize(start, handle, dx, dy, width, height, aspect);
}
