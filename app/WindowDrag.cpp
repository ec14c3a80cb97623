// Dragging and nudging the transparent window: hit-testing, the dragged rectangle and its way
// into the document through the edits' own rules.
#include "app/WindowDrag.h"

#include "app/TemplateDocument.h"
#include "app/WindowRequests.h"

#include <algorithm>

namespace {
// Where a coordinate lies against one axis of the window: near its low side, near its high
// side, in between, or outside the grip altogether.
enum class Zone
{
    Outside,
    Low,
    Middle,
    High,
};

Zone ZoneOf(int64_t at, int64_t low, int64_t high, int64_t grip)
{
    if (at < low - grip || at >= high + grip)
        return Zone::Outside;
    // Inside, each side grips at most a third of the size, so the middle always stays.
    const int64_t inside = std::min(grip, (high - low) / 3);
    if (at < low + inside)
        return Zone::Low;
    if (at >= high - inside)
        return Zone::High;
    return Zone::Middle;
}

// Sets a position and a size of one axis through the up-down controls. Whichever goes first
// must leave a window the edits accept: moving towards 0 first can only shrink the far side,
// shrinking first can only pull it in.
void ApplyAxis(CWindowRequests& requests, WindowField position, WindowField size, int32_t from,
               int32_t to, int32_t fromSize, int32_t toSize)
{
    const auto set = [&](WindowField field, int32_t oldValue, int32_t value) {
        if (value != oldValue)
            requests.SetSpinPosition(field, value);
    };
    if (to < from) {
        set(position, from, to);
        set(size, fromSize, toSize);
    } else {
        set(size, fromSize, toSize);
        set(position, from, to);
    }
}
} // namespace

DragHandle HitTestWindow(const RECT& window, int32_t x, int32_t y, int32_t grip)
{
    const Zone h = ZoneOf(x, window.left, window.right, grip);
    const Zone v = ZoneOf(y, window.top, window.bottom, grip);
    if (h == Zone::Outside || v == Zone::Outside)
        return DragHandle::None;
    switch (v) {
    case Zone::Low:
        return h == Zone::Low    ? DragHandle::TopLeft
               : h == Zone::High ? DragHandle::TopRight
                                 : DragHandle::Top;
    case Zone::High:
        return h == Zone::Low    ? DragHandle::BottomLeft
               : h == Zone::High ? DragHandle::BottomRight
                                 : DragHandle::Bottom;
    default:
        break;
    }
    return h == Zone::Low    ? DragHandle::Left
           : h == Zone::High ? DragHandle::Right
                             : DragHandle::Move;
}

DragCursor CursorForHandle(DragHandle handle)
{
    switch (handle) {
    case DragHandle::None:
        return DragCursor::Arrow;
    case DragHandle::Move:
        return DragCursor::SizeAll;
    case DragHandle::Left:
    case DragHandle::Right:
        return DragCursor::SizeHorizontal;
    case DragHandle::Top:
    case DragHandle::Bottom:
        return DragCursor::SizeVertical;
    case DragHandle::TopLeft:
    case DragHandle::BottomRight:
        return DragCursor::SizeDiagonalDown;
    case DragHandle::TopRight:
    case DragHandle::BottomLeft:
        break;
    }
    return DragCursor::SizeDiagonalUp;
}

DragSides SidesOf(DragHandle handle)
{
    DragSides sides;
    const bool move = handle == DragHandle::Move;
    sides.left = move || handle == DragHandle::Left || handle == DragHandle::TopLeft ||
                 handle == DragHandle::BottomLeft;
    sides.right = move || handle == DragHandle::Right || handle == DragHandle::TopRight ||
                  handle == DragHandle::BottomRight;
    sides.top = move || handle == DragHandle::Top || handle == DragHandle::TopLeft ||
                handle == DragHandle::TopRight;
    sides.bottom = move || handle == DragHandle::Bottom || handle == DragHandle::BottomLeft ||
                   handle == DragHandle::BottomRight;
    return sides;
}

AxisSpan DraggedSpan(int64_t low, int64_t high, bool moveLow, bool moveHigh, int64_t delta,
                     int64_t extent)
{
    // Not std::clamp: a start outside the extent gives bounds the wrong way round, and the lower
    // one then wins rather than the behaviour being undefined.
    const auto clamp = [](int64_t value, int64_t lower, int64_t upper) {
        return std::max(lower, std::min(value, upper));
    };
    if (moveLow && moveHigh) {
        const int64_t size = high - low;
        low = clamp(low + delta, 0, extent - size);
        high = low + size;
    } else if (moveLow) {
        low = clamp(low + delta, 0, high - 1);
    } else if (moveHigh) {
        high = clamp(high + delta, low + 1, extent);
    }
    return AxisSpan{low, high};
}

RECT DraggedWindow(const RECT& start, DragHandle handle, int64_t dx, int64_t dy, int32_t imageWidth,
                   int32_t imageHeight)
{
    const DragSides sides = SidesOf(handle);
    const AxisSpan x =
        DraggedSpan(start.left, start.right, sides.left, sides.right, dx, imageWidth);
    const AxisSpan y =
        DraggedSpan(start.top, start.bottom, sides.top, sides.bottom, dy, imageHeight);
    return RECT{static_cast<int32_t>(x.low), static_cast<int32_t>(y.low),
                static_cast<int32_t>(x.high), static_cast<int32_t>(y.high)};
}

bool CanDragWindow(const CTemplateDocument& doc)
{
    return doc.HasFlag(kInitialised) && doc.GetControlState().editsEnabled;
}

bool ApplyWindowRect(CTemplateDocument& doc, CWindowRequests& requests, const RECT& target)
{
    const RECT before = doc.WindowRect();
    if (target == before)
        return false;
    // The whole target is judged by the window's one rule first; the steps below then pass the
    // edits' judgement one field at a time.
    TransparentWindow probe = doc.Window();
    if (!TrySetWindow(&probe, doc.Platform(), target.left, target.top, RectWidth(target),
                      RectHeight(target))
             .empty())
        return false;
    // The fields change one at a time; an imported picture's GIF is made again once, for the
    // whole target.
    struct Batch
    {
        explicit Batch(CTemplateDocument& d)
            : doc(d)
        {
            doc.BeginFieldChanges();
        }
        ~Batch() { doc.EndFieldChanges(); }
        CTemplateDocument& doc;
    } batch(doc);
    ApplyAxis(requests, WindowField::X, WindowField::W, before.left, target.left,
              static_cast<int32_t>(RectWidth(before)), static_cast<int32_t>(RectWidth(target)));
    ApplyAxis(requests, WindowField::Y, WindowField::H, before.top, target.top,
              static_cast<int32_t>(RectHeight(before)), static_cast<int32_t>(RectHeight(target)));
    return doc.WindowRect() != before;
}

CWindowDrag::CWindowDrag(CTemplateDocument& doc, CWindowRequests& requests)
    : m_doc(doc)
    , m_requests(requests)
{}

DragHandle CWindowDrag::HitTest(int32_t x, int32_t y) const
{
    if (!CanDragWindow(m_doc))
        return DragHandle::None;
    return HitTestWindow(m_doc.WindowRect(), x, y);
}

bool CWindowDrag::Begin(int32_t x, int32_t y)
{
    m_handle = HitTest(x, y);
    m_start = m_doc.WindowRect();
    m_pressX = x;
    m_pressY = y;
    if (IsDragging())
        m_doc.BeginWindowChange();
    return IsDragging();
}

void CWindowDrag::End() noexcept
{
    if (IsDragging())
        m_doc.EndWindowChange();
    m_handle = DragHandle::None;
}

bool CWindowDrag::Update(int32_t x, int32_t y)
{
    if (!IsDragging())
        return false;
    // Playing may have started since the press; the window is then left where it is.
    if (!CanDragWindow(m_doc)) {
        End();
        return false;
    }
    const RECT target =
        DraggedWindow(m_start, m_handle, int64_t{x} - m_pressX, int64_t{y} - m_pressY,
                      m_doc.ImageWidth(), m_doc.ImageHeight());
    return ApplyWindowRect(m_doc, m_requests, target);
}

bool CWindowDrag::Nudge(int32_t dx, int32_t dy)
{
    if (!CanDragWindow(m_doc))
        return false;
    const RECT target = DraggedWindow(m_doc.WindowRect(), DragHandle::Move, dx, dy,
                                      m_doc.ImageWidth(), m_doc.ImageHeight());
    m_doc.BeginWindowChange();
    const bool changed = ApplyWindowRect(m_doc, m_requests, target);
    m_doc.EndWindowChange();
    return changed;
}
