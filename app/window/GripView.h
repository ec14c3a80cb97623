// A view whose rectangle is dragged by its grips and nudged by the arrow keys: the import
// dialog's crop view and its previews. The view keeps the rectangle and its drag (CGripDrag);
// this turns the mouse, the keys and the focus into the drag's steps. A press on a handle grips
// it; moves with the left button held drag it, other moves show the pointer shape of what lies
// under them; the release ends the drag; an arrow key nudges; losing the focus drops the drag.
#pragma once

#include "app/GripDrag.h"

#include <optional>

#include <QWidget>

class CGripView : public QWidget
{
    Q_OBJECT

protected:
    explicit CGripView(QWidget* parent = nullptr);

    // The view's drag of its rectangle.
    virtual CGripDragBase& Grip() = 0;
    // The handle under a point of the view; None wherever nothing can be dragged now.
    virtual DragHandle HandleAt(const QPoint& at) const = 0;
    // A point of the view in the drag's pointer units, and the pointer units a unit of the
    // rectangle spans.
    virtual QPoint DragPoint(const QPoint& at) const { return at; }
    virtual double DragScale() const { return 1.0; }
    // What an arrow key with these modifiers does; none when nothing can move now (the key is
    // taken all the same).
    virtual std::optional<NudgeMove> NudgeOf(ArrowKey key,
                                             Qt::KeyboardModifiers modifiers) const = 0;
    // The rectangle changed: during a drag (finished false), or at its end or by a nudge (true).
    virtual void RectChanged(bool finished) = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void DragTo(const QPoint& at);
};
