// The import dialog's preview: one frame of the template the import makes, one image pixel per
// pixel (or a block of zoom x zoom), over a chequered ground where the template is transparent,
// with the transparent window's 2-pixel outline drawn over it as the main window draws it. The
// window is moved and resized here by dragging and nudged by the arrow keys, by the main window's
// rules (app/WindowDrag.h); the widget only keeps the rectangle and says when it changed.
#pragma once

#include "app/GripDrag.h"
#include "app/WindowDrag.h"
#include "app/window/GripView.h"
#include "platform/Rect.h"

#include <QImage>

class CImportPreview final : public CGripView
{
    Q_OBJECT

public:
    explicit CImportPreview(QWidget* parent = nullptr);

    // The frame shown: RGBA, alpha 0 where transparent; a null image shows an empty frame.
    void SetImage(const QImage& image);
    const QImage& Image() const { return m_image; }
    // The window in image pixels (right and bottom exclusive), inside the image.
    void SetWindow(const RECT& window);
    const RECT& Window() const { return m_window; }
    // Whether the window is drawn and can be dragged.
    void SetWindowShown(bool shown);
    // Image pixels shown as zoom x zoom blocks (1 to 3); the widget grows to hold them.
    void SetZoom(int zoom);
    int Zoom() const { return m_zoom; }
    bool IsDragging() const { return m_drag.IsDragging(); }

    // Where the image lies in the widget, and the point of the widget over the top-left corner
    // of an image pixel.
    QRect ImageRect() const;
    QPoint PointOfPixel(int x, int y) const;

signals:
    // The window moved or changed its size: during a drag (finished false) and once more when
    // the drag or nudge is over (finished true).
    void windowChanged(bool finished);

protected:
    void paintEvent(QPaintEvent* event) override;
    CGripDragBase& Grip() override { return m_drag; }
    DragHandle HandleAt(const QPoint& at) const override;
    QPoint DragPoint(const QPoint& at) const override { return PixelAt(at); }
    std::optional<NudgeMove> NudgeOf(ArrowKey key, Qt::KeyboardModifiers modifiers) const override;
    void RectChanged(bool finished) override;

private:
    // The image pixel under a point of the widget (may lie outside the image).
    QPoint PixelAt(const QPoint& at) const;
    void PaintWindowOutline(QPainter& painter) const;

    QImage m_image;
    RECT m_window{0, 0, 0, 0};
    bool m_windowShown = true;
    int m_zoom = 1;
    CGripDrag<RECT> m_drag;
};
