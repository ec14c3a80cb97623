// Dragging a rectangle that a view keeps itself by its grips, and nudging it with the arrow keys:
// the import dialog's crop and its preview's window. The view hands in its pointer positions and
// keys; this keeps the drag from the press to the release and asks the rectangle's own rule
// (DraggedWindow, DraggedCrop) where the rectangle goes. The main window's preview has its own
// CWindowDrag, since its changes go through the document's edits.
#pragma once

#include "app/WindowDrag.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

enum class ArrowKey
{
    Left,
    Right,
    Up,
    Down,
};

// What one arrow key press does to a rectangle: the handle it drags and by how much.
struct NudgeMove
{
    DragHandle handle = DragHandle::Move;
    int64_t dx = 0;
    int64_t dy = 0;
};

// The nudge of key: kNudgeStep units, or kNudgeLargeStep when large, each unit long. With resize
// the key drags the right or the bottom edge instead of moving the whole rectangle.
NudgeMove NudgeFor(ArrowKey key, bool large, bool resize = false, int64_t unit = 1);

// One drag at a time of a rectangle of type Rect (with ==), from the press to the release.
template <typename Rect> class CGripDrag
{
public:
    // Where start goes when handle is dragged by (dx, dy) units of the rectangle.
    using Rule = std::function<Rect(const Rect& start, DragHandle handle, int64_t dx, int64_t dy)>;

    explicit CGripDrag(Rule rule)
        : m_rule(std::move(rule))
    {}

    // A press at pointer position (x, y) on handle, the rectangle being start; scale is the
    // pointer units a unit of the rectangle spans. A press on None starts no drag. Returns
    // whether one started.
    bool Begin(DragHandle handle, const Rect& start, int64_t x, int64_t y, double scale = 1.0)
    {
        m_handle = handle;
        m_start = start;
        m_pressX = x;
        m_pressY = y;
        m_scale = scale;
        return IsDragging();
    }
    // The pointer at (x, y) while pressed: *rect follows, measured from the press. Returns
    // whether *rect changed.
    bool Update(int64_t x, int64_t y, Rect* rect) const
    {
        if (!IsDragging())
            return false;
        const auto units = [this](int64_t moved) {
            return std::llround(static_cast<double>(moved) / m_scale);
        };
        return Take(m_rule(m_start, m_handle, units(x - m_pressX), units(y - m_pressY)), rect);
    }
    void End() noexcept { m_handle = DragHandle::None; }
    bool IsDragging() const noexcept { return m_handle != DragHandle::None; }

    // An arrow key, between drags or during one: *rect dragged by move. Returns whether *rect
    // changed.
    bool Nudge(const NudgeMove& move, Rect* rect) const
    {
        return Take(m_rule(*rect, move.handle, move.dx, move.dy), rect);
    }

private:
    static bool Take(const Rect& target, Rect* rect)
    {
        if (target == *rect)
            return false;
        *rect = target;
        return true;
    }

    Rule m_rule;
    DragHandle m_handle = DragHandle::None;
    Rect m_start{};
    int64_t m_pressX = 0;
    int64_t m_pressY = 0;
    double m_scale = 1.0;
};
