// Direct manipulation of the transparent window inside the preview: dragged and resized with the
// mouse (the pointer shows which part it is over), nudged with the arrow keys while the preview
// has the keyboard focus. The rules live in the core (CWindowDrag); this widget only turns its
// events into image pixels and keys into steps.
//
// It lies over the whole preview frame, paints nothing but a focus mark, and is the frame's focus
// proxy: a click on the preview gives it the keyboard focus, Tab never does (the window's tab
// order stays as it is). It is a child of the dialog and lives as long as it.
#pragma once

#include "app/GripDrag.h"
#include "app/WindowDrag.h"

#include <optional>

#include <QPoint>
#include <QWidget>

class CTemplateToolDlg;

// The Qt pointer shape of a drag's cursor.
Qt::CursorShape CursorShapeFor(DragCursor cursor);
// Shows over widget the pointer shape of what a drag of handle would do.
void ShowDragCursor(QWidget& widget, DragHandle handle);
// The arrow key of a Qt key code; none for any other key.
std::optional<ArrowKey> ArrowKeyOf(int key);

class CPreviewOverlay final : public QWidget
{
    Q_OBJECT

public:
    // frame is the preview frame (control 1000) of dialog; the overlay covers it exactly.
    CPreviewOverlay(CTemplateToolDlg& dialog, QWidget& frame);

    const CWindowDrag& Drag() const { return m_drag; }
    // The image pixel under a point of this widget.
    QPoint ImagePixel(const QPoint& at) const;
    // The point of this widget over the top-left corner of an image pixel.
    QPoint PointOfPixel(int x, int y) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Moves the window by the nudges that a held arrow key repeated while the last move was
    // made: an imported picture's GIF is made again for each move, so repeats queued behind one
    // are one move, not a backlog that goes on after the key is let go.
    void NudgeByRepeats();

    CTemplateToolDlg& m_dialog;
    CWindowDrag m_drag;
    int32_t m_repeatedDx = 0;
    int32_t m_repeatedDy = 0;
    bool m_repeatsPending = false;
};
