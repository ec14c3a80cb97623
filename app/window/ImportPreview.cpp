// The import dialog's preview: the frame, its chequered ground, the window and its dragging.
#include "app/window/ImportPreview.h"

#include "app/PreviewRenderer.h"
#include "template/Platforms.h"

#include <algorithm>

#include <QPainter>
#include <QRegion>

namespace {

// Room for either platform's picture: 218 wide (Pocket PC), 180 high (SmartPhone).
constexpr int kRoomWidth = std::max(kPocketPCSpec.width, kSmartPhoneSpec.width);
constexpr int kRoomHeight = std::max(kPocketPCSpec.height, kSmartPhoneSpec.height);
// Between the image and the widget's edge: the frame line and the focus line.
constexpr int kMargin = 4;
constexpr int kFocusInset = 2;
constexpr int kChequerSize = 8;
const QColor kChequerLight(0xFF, 0xFF, 0xFF);
const QColor kChequerDark(0xCC, 0xCC, 0xCC);
// The outline's colour: the main window's default foreground.
const QColor kOutlineColour(0, 0, 0);
constexpr int kMaxZoom = 3;

} // namespace

CImportPreview::CImportPreview(QWidget* parent)
    : CGripView(parent)
    , m_drag(m_window, [this](const RECT& start, DragHandle handle, int64_t dx, int64_t dy) {
        return DraggedWindow(start, handle, dx, dy, m_image.width(), m_image.height());
    })
{
    SetZoom(1);
}

void CImportPreview::SetImage(const QImage& image)
{
    m_image = image;
    update();
}

void CImportPreview::SetWindow(const RECT& window)
{
    m_window = window;
    update();
}

void CImportPreview::SetWindowShown(bool shown)
{
    m_windowShown = shown;
    m_drag.End();
    if (!shown)
        unsetCursor();
    update();
}

void CImportPreview::SetZoom(int zoom)
{
    m_zoom = std::clamp(zoom, 1, kMaxZoom);
    setFixedSize(kRoomWidth * m_zoom + 2 * kMargin, kRoomHeight * m_zoom + 2 * kMargin);
    update();
}

QRect CImportPreview::ImageRect() const
{
    const QSize size = m_image.size() * m_zoom;
    return QRect((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                 size.height());
}

QPoint CImportPreview::PointOfPixel(int x, int y) const
{
    return ImageRect().topLeft() + QPoint(x, y) * m_zoom;
}

QPoint CImportPreview::PixelAt(const QPoint& at) const
{
    const QPoint inImage = at - ImageRect().topLeft();
    // Floor division, so that the pixels left of and above the image are negative.
    const auto floorDiv = [this](int v) {
        return v >= 0 ? v / m_zoom : -((-v + m_zoom - 1) / m_zoom);
    };
    return QPoint(floorDiv(inImage.x()), floorDiv(inImage.y()));
}

DragHandle CImportPreview::HandleAt(const QPoint& at) const
{
    if (!m_windowShown || m_image.isNull())
        return DragHandle::None;
    const QPoint p = PixelAt(at);
    return HitTestWindow(m_window, p.x(), p.y());
}

void CImportPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect area = ImageRect();
    if (hasFocus()) {
        // Outside the image, so the picture keeps its true colours.
        painter.save();
        painter.setClipRegion(QRegion(rect()).subtracted(QRegion(area)));
        painter.setPen(palette().color(QPalette::Highlight));
        painter.drawRect(
            rect().adjusted(kFocusInset, kFocusInset, -kFocusInset - 1, -kFocusInset - 1));
        painter.restore();
    }
    if (m_image.isNull())
        return;
    // A chequered ground shows where the template is transparent, in image pixels so that a
    // zoomed preview shows the same squares larger.
    painter.save();
    painter.setClipRect(area);
    const int step = kChequerSize * m_zoom;
    for (int y = 0; y < area.height(); y += step)
        for (int x = 0; x < area.width(); x += step)
            painter.fillRect(area.left() + x, area.top() + y, step, step,
                             ((x / step + y / step) % 2) != 0 ? kChequerDark : kChequerLight);
    painter.restore();
    painter.drawImage(area, m_image);
    if (m_windowShown)
        PaintWindowOutline(painter);
}

// The main window's outline, each image pixel a block of zoom x zoom.
void CImportPreview::PaintWindowOutline(QPainter& painter) const
{
    const QRect area = ImageRect();
    const WindowOutline outline = OutlineOfWindow(m_window);
    for (size_t i = 0; i < outline.count; ++i) {
        const RECT& line = outline.lines[i];
        const QRect pixels(PointOfPixel(line.left, line.top),
                           PointOfPixel(line.right, line.bottom) - QPoint(1, 1));
        painter.fillRect(pixels.intersected(area), kOutlineColour);
    }
}

std::optional<NudgeMove> CImportPreview::NudgeOf(ArrowKey key,
                                                 Qt::KeyboardModifiers modifiers) const
{
    if (!m_windowShown || m_image.isNull())
        return std::nullopt;
    return NudgeFor(key, (modifiers & Qt::ShiftModifier) != 0);
}

void CImportPreview::RectChanged(bool finished)
{
    emit windowChanged(finished);
}
