// The window's three gray frames: the preview frame, which also shows the preview picture in its
// image area, and the two colour swatches. They only paint what the window hands them; mouse
// clicks pass through them to the window, which decides what a click on a swatch means.
#pragma once

#include <cstdint>

#include <QGroupBox>
#include <QRect>
#include <QWidget>

class CGrayFrame : public QWidget
{
    Q_OBJECT

public:
    explicit CGrayFrame(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    // What lies inside the frame; the frame line itself is drawn afterwards.
    virtual void PaintContent(QPainter& painter);
};

// Control 1000. The picture is borrowed: 24-bit blue-green-red rows of the given stride, of
// which the top-left part of the image area's size is shown. It is wrapped, never copied.
class CPreviewFrame final : public CGrayFrame
{
    Q_OBJECT

public:
    using CGrayFrame::CGrayFrame;

    void SetPicture(const uint8_t* bits, int stride);
    // The image area in the window's client coordinates.
    void SetImageArea(const QRect& clientRect);
    QRect ImageArea() const { return m_imageArea; }

protected:
    void PaintContent(QPainter& painter) override;

private:
    const uint8_t* m_bits = nullptr;
    int m_stride = 0;
    QRect m_imageArea;
};

// Controls 1022 and 1021: the swatch is the frame shrunk by 2 pixels on every side. It takes the
// keyboard focus by Tab (a click still belongs to the window), shows it as a line in the highlight
// colour between the frame line and the colour, and asks for the colour chooser by Space or Enter.
class CSwatchFrame final : public CGrayFrame
{
    Q_OBJECT

public:
    explicit CSwatchFrame(QWidget* parent);

    void SetColour(uint32_t colour);
    uint32_t Colour() const { return m_colour; }
    // The swatch in its parent's coordinates (the window's layout).
    QRect SwatchRect() const;

signals:
    // Space or Enter with the focus: the user wants to choose the colour.
    void Activated();

protected:
    void PaintContent(QPainter& painter) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    uint32_t m_colour = 0;
};

// The "Transparent window" group box, drawn the classic way: an etched frame whose top edge runs
// through the middle of the title, so the edits inside sit well within the frame. Styles that put
// the title above the frame would push the frame's top under the edits.
class CGroupFrame final : public QGroupBox
{
    Q_OBJECT

public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};
