// The import dialog's crop view: the whole source picture (as shown, after its orientation),
// scaled to fit, with the part the import keeps inside a rectangle and the rest dimmed. The
// rectangle is moved by its inside and resized by its edges and corners (the pointer shape tells
// which), and moved by the arrow keys (Shift: ten steps; with Ctrl they move its right or bottom
// edge); the rules are CropDrag's, the drag CGripDrag's. The widget keeps the rectangle in source
// pixels and says when it changed.
#pragma once

#include "app/CropDrag.h"
#include "app/GripDrag.h"
#include "app/window/GripView.h"

#include <QImage>

class CCropView final : public CGripView
{
    Q_OBJECT

public:
    explicit CCropView(QWidget* parent = nullptr);

    // The picture: view is a small copy of it, width x height its size in source pixels.
    void SetPicture(const QImage& view, int64_t width, int64_t height);
    bool HasPicture() const { return m_width > 0 && m_height > 0; }
    // The rectangle, in source pixels, inside the picture.
    void SetCrop(const CropRect& crop);
    const CropRect& Crop() const { return m_crop; }
    // Width / height the rectangle keeps while resized; 0 leaves it free.
    void SetAspect(double aspect) { m_aspect = aspect; }
    double Aspect() const { return m_aspect; }

    // The point of the widget over source pixel (x, y), and the source pixel under a point.
    QPoint PointOfSource(double x, double y) const;
    QPointF SourceAt(const QPoint& at) const;
    // One arrow key's step in source pixels: about one pixel of the view.
    int64_t NudgeStep() const;

signals:
    // During a drag (finished false) and once when it is over or after a nudge (true).
    void cropChanged(bool finished);

protected:
    void paintEvent(QPaintEvent* event) override;
    CGripDragBase& Grip() override { return m_drag; }
    DragHandle HandleAt(const QPoint& at) const override;
    double DragScale() const override { return Scale(); }
    std::optional<NudgeMove> NudgeOf(ArrowKey key, Qt::KeyboardModifiers modifiers) const override;
    void RectChanged(bool finished) override;

private:
    double Scale() const;
    QRect PictureRect() const;
    // The rectangle in widget pixels, right and bottom exclusive.
    RECT CropOnScreen() const;

    QImage m_view;
    int64_t m_width = 0;
    int64_t m_height = 0;
    CropRect m_crop;
    double m_aspect = 0;
    CGripDrag<CropRect> m_drag;
};
