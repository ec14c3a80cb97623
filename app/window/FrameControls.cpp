// Painting the gray frames, the preview picture and the swatches.
#include "app/window/FrameControls.h"

#include "app/window/QtPrompts.h"

#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

CGrayFrame::CGrayFrame(QWidget* parent)
    : QWidget(parent)
{
    // Clicks belong to the window (swatches) or to nobody (the preview).
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CGrayFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintContent(painter);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CGrayFrame::PaintContent(QPainter&)
{}

void CPreviewFrame::SetPicture(const uint8_t* bits, int stride)
{
    m_bits = bits;
    m_stride = stride;
    update();
}

void CPreviewFrame::SetImageArea(const QRect& clientRect)
{
    m_imageArea = clientRect;
}

void CPreviewFrame::PaintContent(QPainter& painter)
{
    if (m_bits == nullptr || m_imageArea.isEmpty()) {
        return;
    }
    // Wrapping the renderer's rows costs nothing; the one copy is the paint itself.
    const QImage picture(m_bits, m_imageArea.width(), m_imageArea.height(), m_stride,
                         QImage::Format_BGR888);
    // On a high-density screen each image pixel becomes a whole square of device pixels (the
    // scale is a whole number, see the application's start-up); never smoothed, never blurred.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(m_imageArea.topLeft() - pos(), picture);
}

CSwatchFrame::CSwatchFrame(QWidget* parent)
    : CGrayFrame(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void CSwatchFrame::SetColour(uint32_t colour)
{
    m_colour = colour;
    update();
}

QRect CSwatchFrame::SwatchRect() const
{
    return geometry().adjusted(2, 2, -2, -2);
}

void CSwatchFrame::PaintContent(QPainter& painter)
{
    painter.fillRect(rect().adjusted(2, 2, -2, -2), ColourFromRef(m_colour));
    if (hasFocus()) {
        painter.setPen(palette().color(QPalette::Highlight));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void CSwatchFrame::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit Activated();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CSwatchFrame::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void CSwatchFrame::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void CGroupFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int lineY = metrics.height() / 2;
    const QRect frame = rect().adjusted(0, lineY, -1, -1);
    // An etched line: a shadow and a light line one pixel apart.
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, 0, 0));

    constexpr int kTitleLeft = 6;
    const QString text = title();
    const QRect textRect(kTitleLeft, 0, metrics.horizontalAdvance(text) + 4, metrics.height());
    painter.fillRect(textRect, palette().color(QPalette::Window));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, text);
}
