// Direct manipulation of the transparent window in the preview: which part of the window a
// pointer is over (the inside moves it, each edge and corner resizes it), what the window becomes
// after a drag or an arrow-key nudge, and how the change reaches the document. Everything works
// in pixels of the template image, so the window only converts its mouse positions.
//
// A change never bypasses the edits: it goes through the up-down controls, which write each new
// value into its edit, and the edit handlers judge and store it exactly as typed text. The window
// therefore never leaves the image, W and H stay at least 1, and an accepted change marks the
// document modified as any accepted edit does. One drag, or one nudge, is one command to undo.
#pragma once

#include "platform/Rect.h"

#include <cstdint>

class CTemplateDocument;
class CWindowRequests;

// The part of the transparent window under the pointer.
enum class DragHandle
{
    None, // outside the window and its grip
    Move, // inside: the whole window moves
    Left,
    Top,
    Right,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// The pointer shape that shows what a drag would do.
enum class DragCursor
{
    Arrow,
    SizeAll,          // move
    SizeHorizontal,   // left or right edge
    SizeVertical,     // top or bottom edge
    SizeDiagonalDown, // top-left or bottom-right corner: the "\" diagonal
    SizeDiagonalUp,   // top-right or bottom-left corner: the "/" diagonal
};

// How far from an edge, in image pixels, the pointer still grips it. Outside the window the grip
// is always this wide; inside it narrows to a third of the window's size, so that even a small
// window keeps a middle that moves it.
constexpr int32_t kDragGrip = 3;

// Arrow keys move the window by this much; with Shift by the larger step.
constexpr int32_t kNudgeStep = 1;
constexpr int32_t kNudgeLargeStep = 10;

// The handle of window (left, top, right, bottom; right and bottom exclusive) at image pixel
// (x, y).
DragHandle HitTestWindow(const RECT& window, int32_t x, int32_t y, int32_t grip = kDragGrip);
DragCursor CursorForHandle(DragHandle handle);

// The sides of a rectangle that a handle moves: Move all four, an edge its own, a corner its two.
struct DragSides
{
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
};
DragSides SidesOf(DragHandle handle);

// One axis of a drag, low to high (high exclusive), inside 0 to extent. Both sides moving by
// delta keep the size and stop at the border; one side alone stops at the border and one unit
// before the other side. The result lies inside the extent whenever the start does.
struct AxisSpan
{
    int64_t low = 0;
    int64_t high = 0;
};
AxisSpan DraggedSpan(int64_t low, int64_t high, bool moveLow, bool moveHigh, int64_t delta,
                     int64_t extent);

// The window after dragging handle by (dx, dy) pixels from start, inside an imageWidth x
// imageHeight image. Moving keeps the size and stops at the image's border; an edge or corner
// moves only its own sides, which stop at the border and one pixel before the opposite side.
// start must be inside the image.
RECT DraggedWindow(const RECT& start, DragHandle handle, int64_t dx, int64_t dy, int32_t imageWidth,
                   int32_t imageHeight);

// Whether the window can be dragged or nudged now: after start-up, and not while the edits are
// disabled (a document playing).
bool CanDragWindow(const CTemplateDocument& doc);

// Sets the document's window to target through the up-down controls, one field at a time, in an
// order in which every single step is a window the edits accept. Returns whether the window
// changed.
bool ApplyWindowRect(CTemplateDocument& doc, CWindowRequests& requests, const RECT& target);

// One drag or nudge at a time, from the press to the release. The window forwards its mouse
// positions (in image pixels) and arrow keys; the rules above do the rest.
class CWindowDrag
{
public:
    // Both must outlive the object.
    CWindowDrag(CTemplateDocument& doc, CWindowRequests& requests);

    // The handle under (x, y); None whenever the window cannot be dragged.
    DragHandle HitTest(int32_t x, int32_t y) const;
    // A press at (x, y): starts a drag when it lands on a handle. Returns whether it did.
    bool Begin(int32_t x, int32_t y);
    // The pointer moved to (x, y) while pressed: the window follows, measured from where the
    // drag began. Returns whether the window changed.
    bool Update(int32_t x, int32_t y);
    // The release: the drag's changes are one command on the document's undo stack.
    void End() noexcept;
    bool IsDragging() const noexcept { return m_handle != DragHandle::None; }
    // The handle being dragged, None between drags.
    DragHandle Handle() const noexcept { return m_handle; }

    // An arrow key: moves the window by (dx, dy), stopping at the border. Returns whether the
    // window changed.
    bool Nudge(int32_t dx, int32_t dy);

private:
    CTemplateDocument& m_doc;
    CWindowRequests& m_requests;
    DragHandle m_handle = DragHandle::None;
    RECT m_start{};
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
};
