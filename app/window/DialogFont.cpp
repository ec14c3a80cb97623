// Choosing the dialogs' font.
#include "app/window/DialogFont.h"

#include <algorithm>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace {

// Finds a dialog's font by trial. ApplyDialogFont sets a pixel size on the dialog, TextsFit then
// measures the child widgets in the font they now have, and the first size that overflows nowhere
// stays. TextFits judges one widget by comparing its drawn text plus TextMargin with its current
// size, so captions and geometry must be final before the font is applied.
constexpr int kLargestPixelSize = 11;
constexpr int kSmallestPixelSize = 7;

// The text as drawn: a mnemonic's '&' takes no room, "&&" shows one '&'.
QString VisibleText(QString text)
{
    // Doubled ampersands are parked as a control character first, so that removing the single ones
    // cannot eat them: "&Save && Exit" becomes "Save & Exit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// The room a control needs around its text.
int TextMargin(const QWidget* widget)
{
    const QStyle* style = widget->style();
    if (qobject_cast<const QCheckBox*>(widget) != nullptr) {
        return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget);
    }
    if (qobject_cast<const QRadioButton*>(widget) != nullptr) {
        return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, widget) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, widget);
    }
    if (qobject_cast<const QPushButton*>(widget) != nullptr) {
        return 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget);
    }
    if (qobject_cast<const QGroupBox*>(widget) != nullptr) {
        return 16;
    }
    return 0;
}

bool TextFits(const QWidget* widget)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // Rich text would be measured with its markup and a picture has no text to measure, so
        // both count as fitting.
        if (label->textFormat() == Qt::RichText || label->pixmap().isNull() == false) {
            return true;
        }
        text = label->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        text = button->text();
    } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        text = group->title();
    } else {
        return true;
    }
    if (text.isEmpty()) {
        return true;
    }
    const QFontMetrics metrics(widget->font());
    // A caption may break into lines (a button too narrow for it on one); each line must fit.
    const QStringList lines = VisibleText(text).split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString& line : lines) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    const bool widthFits = widest + TextMargin(widget) <= widget->width();
    // The first line takes height(), each further one lineSpacing(): with 13 and 15 pixels, two
    // lines need 28.
    const int height =
        metrics.height() + (static_cast<int>(lines.size()) - 1) * metrics.lineSpacing();
    // A group box draws its title across its top edge, so only its width matters.
    const bool heightFits =
        qobject_cast<const QGroupBox*>(widget) != nullptr || height <= widget->height();
    return widthFits && heightFits;
}

} // namespace

bool TextsFit(const QWidget* dialog)
{
    // findChildren searches recursively, so controls nested inside a group box are measured too.
    const QList<QWidget*> children = dialog->findChildren<QWidget*>();
    for (const QWidget* child : children) {
        if (!TextFits(child)) {
            return false;
        }
    }
    return true;
}

void ApplyDialogFont(QWidget* dialog)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    // Going downwards makes the first fit the largest one. If even 7 pixels is too wide, the loop
    // ends with that size still set.
    for (int size = kLargestPixelSize; size >= kSmallestPixelSize; --size) {
        font.setPixelSize(size);
        dialog->setFont(font);
        if (TextsFit(dialog)) {
            return;
        }
    }
}
