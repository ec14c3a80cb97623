// Dragging the import's crop rectangle, free or locked to the platform's shape.
#include "app/CropDrag.h"

#include <algorithm>
#include <cmath>

namespace {

CropRect Placed(const AxisSpan& x, const AxisSpan& y)
{
    CropRect r;
    r.x = x.low;
    r.y = y.low;
    r.w = x.high - x.low;
    r.h = y.high - y.low;
    return r;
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
    const DragSides sides = SidesOf(handle);
    const bool horizontal = sides.left || sides.right;
    const bool vertical = sides.top || sides.bottom;
    const int64_t grownX = sides.left ? -dx : dx;
    const int64_t grownY = sides.top ? -dy : dy;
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
    int64_t roomW = sides.left ? right : sides.right ? width - start.x : 0;
    int64_t roomH = sides.top ? bottom : sides.bottom ? height - start.y : 0;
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
    const int64_t x = sides.left    ? right - w
                      : sides.right ? start.x
                                    : std::llround(middleX - w / 2.0);
    const int64_t y = sides.top      ? bottom - h
                      : sides.bottom ? start.y
                                     : std::llround(middleY - h / 2.0);
    // Back inside the picture, as a move stops at the border.
    return Placed(DraggedSpan(x, x + w, true, true, 0, width),
                  DraggedSpan(y, y + h, true, true, 0, height));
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
        const DragSides sides = SidesOf(handle);
        return Placed(DraggedSpan(start.x, start.x + start.w, sides.left, sides.right, dx, width),
                      DraggedSpan(start.y, start.y + start.h, sides.top, sides.bottom, dy, height));
    }
    return LockedResize(start, handle, dx, dy, width, height, aspect);
}
