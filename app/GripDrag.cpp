// The arrow keys' nudges of a dragged rectangle.
#include "app/GripDrag.h"

// Turns an arrow key into a signed step along one axis, the other delta staying 0; with resize,
// Left and Up pull the right or bottom edge inwards.
NudgeMove NudgeFor(ArrowKey key, bool large, bool resize, int64_t unit)
{
    const int64_t step = unit * (large ? kNudgeLargeStep : kNudgeStep);
    const bool horizontal = key == ArrowKey::Left || key == ArrowKey::Right;
    NudgeMove move;
    if (resize)
        move.handle = horizontal ? DragHandle::Right : DragHandle::Bottom;
    const int64_t signedStep = (key == ArrowKey::Left || key == ArrowKey::Up) ? -step : step;
    if (horizontal)
        move.dx = signedStep;
    else
        move.dy = signedStep;
    return move;
}
