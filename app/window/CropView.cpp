// The crop view: the source picture, the dimmed outside of the crop, its dragging and nudging.
#include "app/window/CropView.h"

#include "app/SourcePicture.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QRegion>

namespace {

// No narrower than kCropGrip, so when the crop edge lies on the picture's border the grip outside
// it still falls on the widget and can be pressed.
constexpr int kMargin = 4;
constexpr int kFocusInset = 2;
// How far from an edge, in the view's pixels, the pointer grips it.
constexpr int32_t kCropGrip = 4;
const QColor kDim(0, 0, 0, 128);

} // namespace

CCropView::CCropView(QWidget* parent)
    : CGripView(parent)
    , m_drag(m_crop, [this](const CropRect& start, DragHandle handle, int64_t dx, int64_t dy) {
        return DraggedCrop(start, handle, dx, dy, m_width, m_height, m_aspect);
    })
{
    setFixedSize(kSourceViewWidth + 2 * kMargin, kSourceViewHeight + 2 * kMargin);
}

// Leaves the crop as it was, so the caller must follow with SetCrop when the old rectangle does
// not lie inside the new picture.
void CCropView::SetPicture(const QImage& view, int64_t width, int64_t height)
{
    m_view = view;
    m_width = width;
    m_height = height;
    update();
}

// Stores the rectangle unchecked and emits no cropChanged, so a listener may call it without
// setting off a loop.
void CCropView::SetCrop(const CropRect& crop)
{
    m_crop = crop;
    update();
}

double CCropView::Scale() const
{
    // Scale is a divisor in SourceAt and NudgeStep, and without a picture the sizes below may be
    // 0.
    if (!HasPicture())
        return 1.0;
    // The smaller ratio lets both sides fit and keeps the proportions; a picture smaller than the
    // view is enlarged.
    return std::min(double(kSourceViewWidth) / double(m_width),
                    double(kSourceViewHeight) / double(m_height));
}

QRect CCropView::PictureRect() const
{
    // A very long, thin picture would otherwise round to a side of 0 pixels.
    const int w = std::max(1, int(std::lround(double(m_width) * Scale())));
    const int h = std::max(1, int(std::lround(double(m_height) * Scale())));
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

QPoint CCropView::PointOfSource(double x, double y) const
{
    const QRect area = PictureRect();
    return area.topLeft() + QPoint(int(std::lround(x * Scale())), int(std::lround(y * Scale())));
}

QPointF CCropView::SourceAt(const QPoint& at) const
{
    // The result is not clamped: a point in the margin left of the picture gives a negative x.
    const QPoint inPicture = at - PictureRect().topLeft();
    return QPointF(inPicture.x() / Scale(), inPicture.y() / Scale());
}

int64_t CCropView::NudgeStep() const
{
    // At scale 0.25 one view pixel is 4 source pixels, so the step is 4; at scale 4 the quotient
    // rounds to 0 and the step is held at 1.
    return std::max<int64_t>(1, std::llround(1.0 / Scale()));
}

RECT CCropView::CropOnScreen() const
{
    const QPoint topLeft = PointOfSource(double(m_crop.x), double(m_crop.y));
    const QPoint bottomRight =
        PointOfSource(double(m_crop.x + m_crop.w), double(m_crop.y + m_crop.h));
    // A crop of a few source pixels can round to the same point at both corners; one pixel is kept
    // so that it can still be drawn and gripped.
    return RECT{topLeft.x(), topLeft.y(), std::max(bottomRight.x(), topLeft.x() + 1),
                std::max(bottomRight.y(), topLeft.y() + 1)};
}

DragHandle CCropView::HandleAt(const QPoint& at) const
{
    if (!HasPicture())
        return DragHandle::None;
    // Tested in widget pixels, so the grip feels equally wide at every scale.
    return HitTestWindow(CropOnScreen(), at.x(), at.y(), kCropGrip);
}

void CCropView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        painter.setPen(palette().color(QPalette::Highlight));
        painter.drawRect(
            rect().adjusted(kFocusInset, kFocusInset, -kFocusInset - 1, -kFocusInset - 1));
    }
    if (!HasPicture())
        return;
    const QRect area = PictureRect();
    painter.drawImage(area, m_view);
    const RECT c = CropOnScreen();
    // QRect's two-point constructor includes both corners, while the RECT's right and bottom are
    // exclusive.
    const QRect crop(QPoint(c.left, c.top), QPoint(c.right - 1, c.bottom - 1));
    // Clipping to the picture minus the crop makes one fill dim only what is cut away. It must be
    // lifted before the outline, which runs inside the crop and would not show.
    painter.setClipRegion(QRegion(area).subtracted(QRegion(crop)));
    painter.fillRect(area, kDim);
    painter.setClipping(false);
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.drawRect(crop.adjusted(0, 0, -1, -1));
}

std::optional<NudgeMove> CCropView::NudgeOf(ArrowKey key, Qt::KeyboardModifiers modifiers) const
{
    if (!HasPicture())
        return std::nullopt;
    // Ctrl resizes by the right or the bottom edge, as a drag of that edge would; otherwise the
    // whole rectangle moves.
    return NudgeFor(key, (modifiers & Qt::ShiftModifier) != 0,
                    (modifiers & Qt::ControlModifier) != 0, NudgeStep());
}

void CCropView::RectChanged(bool finished)
{
    emit cropChanged(finished);
}
