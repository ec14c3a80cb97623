// The preview's mouse and keyboard handling for the transparent window.
#include "app/window/PreviewOverlay.h"

#include "app/window/TemplateToolDlg.h"

#include <cmath>
#include <utility>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QTimer>

namespace {
// The focus line's distance from the overlay's edge: inside the frame's own line, which is drawn
// at the edge, and well outside the image area centred in the frame.
constexpr int kFocusInset = 2;
} // namespace

Qt::CursorShape CursorShapeFor(DragCursor cursor)
{
    switch (cursor) {
    case DragCursor::Arrow:
        break;
    case DragCursor::SizeAll:
        return Qt::SizeAllCursor;
    case DragCursor::SizeHorizontal:
        return Qt::SizeHorCursor;
    case DragCursor::SizeVertical:
        return Qt::SizeVerCursor;
    case DragCursor::SizeDiagonalDown:
        return Qt::SizeFDiagCursor;
    case DragCursor::SizeDiagonalUp:
        return Qt::SizeBDiagCursor;
    }
    return Qt::ArrowCursor;
}

void ShowDragCursor(QWidget& widget, DragHandle handle)
{
    const Qt::CursorShape shape = CursorShapeFor(CursorForHandle(handle));
    if (shape == Qt::ArrowCursor)
        widget.unsetCursor();
    else
        widget.setCursor(shape);
}

std::optional<ArrowKey> ArrowKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return ArrowKey::Left;
    case Qt::Key_Right:
        return ArrowKey::Right;
    case Qt::Key_Up:
        return ArrowKey::Up;
    case Qt::Key_Down:
        return ArrowKey::Down;
    default:
        break;
    }
    return std::nullopt;
}

CPreviewOverlay::CPreviewOverlay(CTemplateToolDlg& dialog, QWidget& frame)
    : QWidget(&dialog)
    , m_dialog(dialog)
    , m_drag(dialog.Document(), dialog)
{
    // A sibling above the frame, not its child: the frame lets every mouse event through, and so
    // would its children.
    setGeometry(frame.geometry());
    raise();
    setMouseTracking(true);
    // Tab reaches the preview too, for the arrow keys.
    setFocusPolicy(Qt::StrongFocus);
    frame.setFocusProxy(this);
}

QPoint CPreviewOverlay::ImagePixel(const QPoint& at) const
{
    // The image area is in the coordinates of the layout the frame and the overlay share (the
    // window's own, or the scrolled one on a small screen).
    const QPoint inLayout = mapToParent(at);
    const QRect area = m_dialog.ImageArea();
    // The image area shows one image pixel per logical pixel.
    return inLayout - area.topLeft();
}

QPoint CPreviewOverlay::PointOfPixel(int x, int y) const
{
    return mapFromParent(m_dialog.ImageArea().topLeft() + QPoint(x, y));
}

void CPreviewOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Any click on the preview gives it the keyboard focus for the arrow keys.
    setFocus(Qt::MouseFocusReason);
    const QPoint p = ImagePixel(event->position().toPoint());
    if (m_drag.Begin(p.x(), p.y()))
        ShowDragCursor(*this, m_drag.Handle());
    event->accept();
}

void CPreviewOverlay::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = ImagePixel(event->position().toPoint());
    if (m_drag.IsDragging() && (event->buttons() & Qt::LeftButton)) {
        m_drag.Update(p.x(), p.y());
        if (!m_drag.IsDragging()) // playing began: the drag ended
            ShowDragCursor(*this, DragHandle::None);
        return;
    }
    m_drag.End();
    ShowDragCursor(*this, m_drag.HitTest(p.x(), p.y()));
}

void CPreviewOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_drag.IsDragging()) {
        const QPoint p = ImagePixel(event->position().toPoint());
        m_drag.Update(p.x(), p.y());
        m_drag.End();
        ShowDragCursor(*this, m_drag.HitTest(p.x(), p.y()));
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CPreviewOverlay::keyPressEvent(QKeyEvent* event)
{
    const std::optional<ArrowKey> key = ArrowKeyOf(event->key());
    if (!key) {
        QWidget::keyPressEvent(event);
        return;
    }
    const NudgeMove move = NudgeFor(*key, (event->modifiers() & Qt::ShiftModifier) != 0);
    const auto dx = static_cast<int32_t>(move.dx);
    const auto dy = static_cast<int32_t>(move.dy);
    // Taken even when nothing can move (playing, at the border), so the arrows never wander
    // off to another control.
    event->accept();
    if (event->isAutoRepeat()) {
        m_repeatedDx += dx;
        m_repeatedDy += dy;
        if (!m_repeatsPending) {
            m_repeatsPending = true;
            QTimer::singleShot(0, this, [this] { NudgeByRepeats(); });
        }
        return;
    }
    NudgeByRepeats();
    m_drag.Nudge(dx, dy);
}

void CPreviewOverlay::NudgeByRepeats()
{
    m_repeatsPending = false;
    const int32_t dx = std::exchange(m_repeatedDx, 0);
    const int32_t dy = std::exchange(m_repeatedDy, 0);
    if (dx != 0 || dy != 0)
        m_drag.Nudge(dx, dy);
}

void CPreviewOverlay::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void CPreviewOverlay::focusOutEvent(QFocusEvent* event)
{
    m_drag.End();
    QWidget::focusOutEvent(event);
    update();
}

// With the keyboard focus, a thin line just inside the frame line, in the highlight colour. It
// is never drawn over the image area: the picture shows its true colours, focused or not (a
// style's focus mark may tint what it covers).
void CPreviewOverlay::paintEvent(QPaintEvent*)
{
    if (!hasFocus())
        return;
    QPainter painter(this);
    const QRect image(PointOfPixel(0, 0), m_dialog.ImageArea().size());
    painter.setClipRegion(QRegion(rect()).subtracted(QRegion(image)));
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(kFocusInset, kFocusInset, -kFocusInset - 1, -kFocusInset - 1));
}
