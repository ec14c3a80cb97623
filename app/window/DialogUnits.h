// Converts the window's layout, given in dialog units, into pixels. The layout was drawn for a
// small 8-point sans font whose dialog unit is 6/4 pixel across and 13/8 pixel down; each edge is
// converted on its own, so neighbouring controls keep sharing an edge.
#pragma once

#include <QRect>

constexpr int DluToPixelX(int x)
{
    return x * 6 / 4;
}
constexpr int DluToPixelY(int y)
{
    return y * 13 / 8;
}

// The pixel rectangle of a control at (x, y) of size w x h in dialog units.
inline QRect DluRect(int x, int y, int w, int h)
{
    const int left = DluToPixelX(x);
    const int top = DluToPixelY(y);
    return QRect(left, top, DluToPixelX(x + w) - left, DluToPixelY(y + h) - top);
}
