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

// One drag at a time, from the press to the release, of a rectangle that a view keeps; the part
// that does not depend on the rectangle's type, so that the views' event handling
// (app/window/GripView.h) drives any of them.
class CGripDragBase
{
public:
    virtual ~CGripDragBase() = default;

    // A press at pointer position (x, y) on handle; scale is the pointer units a unit of the
    // rectangle spans. A press on None starts no drag. Returns whether one started.
    bool Begin(DragHandle handle, int64_t x, int64_t y, double scale = 1.0)
    {
        m_handle = handle;
        m_pressX = x;
        m_pressY = y;
        m_scale = scale;
        KeepStart();
        return IsDragging();
    }
    // The pointer at (x, y) while pressed: the rectangle follows, measured from the press.
    // Returns whether it changed.
    bool Update(int64_t x, int64_t y)
    {
        if (!IsDragging())
            return false;
        const auto units = [this](int64_t moved) {
            return std::llround(static_cast<double>(moved) / m_scale);
        };
        return Follow(m_handle, units(x - m_pressX), units(y - m_pressY));
    }
    void End() noexcept { m_handle = DragHandle::None; }
    bool IsDragging() const noexcept { return m_handle != DragHandle::None; }

    // An arrow key, between drags or during one: the rectangle dragged by move from where it is.
    // Returns whether it changed.
    virtual bool Nudge(const NudgeMove& move) = 0;

protected:
    // Keeps the rectangle as it is at the press.
    virtual void KeepStart() = 0;
    // Sets the rectangle to the one kept at the press dragged by handle over (dx, dy) units.
    virtual bool Follow(DragHandle handle, int64_t dx, int64_t dy) = 0;

private:
    DragHandle m_handle = DragHandle::None;
    int64_t m_pressX = 0;
    int64_t m_pressY = 0;
    double m_scale = 1.0;
};

// The drag of a rectangle of type Rect (with ==), by the rectangle's own rule.
template <typename Rect> class CGripDrag final : public CGripDragBase
{
public:
    // Where start goes when handle is dragged by (dx, dy) units of the rectangle.
    using Rule = std::function<Rect(const Rect& start, DragHandle handle, int64_t dx, int64_t dy)>;

    // rect is the view's rectangle, which the drag changes; it must outlive the object.
    CGripDrag(Rect& rect, Rule rule)
        : m_rect(rect)
        , m_rule(std::move(rule))
    {}

    bool Nudge(const NudgeMove& move) override
    {
        return Take(m_rule(m_rect, move.handle, move.dx, move.dy));
    }

private:
    void KeepStart() override { m_start = m_rect; }
    bool Follow(DragHandle handle, int64_t dx, int64_t dy) override
    {
        return Take(m_rule(m_start, handle, dx, dy));
    }
    bool Take(const Rect& target)
    {
        if (target == m_rect)
            return false;
        m_rect = target;
        return true;
    }

    Rect& m_rect;
    Rule m_rule;
    Rect m_start{};
};
