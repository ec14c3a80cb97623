// The mouse and keyboard handling of a view with a gripped rectangle.
#include "app/window/GripView.h"

#include "app/window/PreviewOverlay.h"

#include <QKeyEvent>
#include <QMouseEvent>

CGripView::CGripView(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is held, and the pointer shape would
    // not follow the handles on a plain hover.
    setMouseTracking(true);
}

void CGripView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    const QPoint point = DragPoint(at);
    // The handle is looked up in view coordinates, the pointer given in DragPoint's units; both
    // come from the same press.
    Grip().Begin(HandleAt(at), point.x(), point.y(), DragScale());
    event->accept();
}

void CGripView::DragTo(const QPoint& at)
{
    const QPoint point = DragPoint(at);
    // A move that leaves the rectangle as it was causes no repaint and no RectChanged.
    if (!Grip().Update(point.x(), point.y()))
        return;
    update();
    RectChanged(false);
}

void CGripView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (Grip().IsDragging() && (event->buttons() & Qt::LeftButton)) {
        DragTo(at);
        return;
    }
    // Reached without a drag or without the left button, so a drag whose release never arrived
    // ends here.
    Grip().End();
    ShowDragCursor(*this, HandleAt(at));
}

void CGripView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !Grip().IsDragging()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The release point counts as a last move; RectChanged(true) follows even if it changed
    // nothing.
    DragTo(event->position().toPoint());
    Grip().End();
    RectChanged(true);
}

void CGripView::keyPressEvent(QKeyEvent* event)
{
    const std::optional<ArrowKey> key = ArrowKeyOf(event->key());
    if (!key) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const std::optional<NudgeMove> move = NudgeOf(*key, event->modifiers());
    if (!move || !Grip().Nudge(*move))
        return;
    update();
    RectChanged(true);
}

void CGripView::focusOutEvent(QFocusEvent* event)
{
    Grip().End();
    QWidget::focusOutEvent(event);
    update();
}
