// Accessible names and descriptions of the main window's controls.
#include "app/window/Accessibility.h"

#include "app/window/PreviewOverlay.h"
#include "app/window/TemplateToolDlg.h"
#include "app/window/UpDownCtrl.h"

#include <array>

#include <QToolButton>
#include <QWidget>

namespace {

struct ControlText
{
    int id;
    const char* name; // empty: the caption names the control
    const char* description;
};

// The edits and up-down controls have only a one-letter label; their names say what the number
// is. Descriptions add what a caption leaves unsaid.
constexpr std::array<ControlText, 21> kControlTexts{{
    {IDC_LOAD_GIF, "", "Load a GIF picture of 218 × 172 (Pocket PC) or 176 × 180 (SmartPhone)"},
    {IDC_OPEN_TEMPLATE, "", "Open a template file (.jov)"},
    {IDC_SAVE, "", "Save the template"},
    {IDC_SAVE_AS, "", "Save the template under a new name"},
    {IDC_ABOUT, "", "Show the program's name and version"},
    // The caption breaks into two lines; the name reads as one.
    {IDC_IMPORT_PICTURE, "Import Picture...",
     "Import a picture of any format and size (GIF, PNG, JPEG, BMP, WebP), fitted to the screen"},
    {IDC_POCKET_PC, "", "The template is for a Pocket PC screen, 218 × 172"},
    {IDC_SMARTPHONE, "", "The template is for a SmartPhone screen, 176 × 180"},
    {IDC_PLAY, "", "Play the animation frame by frame, or stop it"},
    {IDC_MERGE, "", "Show the sample photo inside the transparent window instead of its outline"},
    // The edits and up-down controls have no description of their own: Qt reads their tooltip,
    // which gives the range allowed now ("X: 0 to 158") and follows every change.
    {IDC_EDIT_X, "Transparent window X", ""},
    {IDC_EDIT_Y, "Transparent window Y", ""},
    {IDC_EDIT_W, "Transparent window width", ""},
    {IDC_EDIT_H, "Transparent window height", ""},
    {IDC_SPIN_X, "Change X", ""},
    {IDC_SPIN_Y, "Change Y", ""},
    {IDC_SPIN_W, "Change width", ""},
    {IDC_SPIN_H, "Change height", ""},
    {IDC_FOREGROUND, "Foreground colour",
     "The colour of the transparent window's outline; click or press Space to choose another"},
    {IDC_BACKGROUND, "Background colour",
     "The colour around the picture in the preview; click or press Space to choose another"},
    {IDC_PREVIEW_FRAME, "Preview", ""},
}};

// The preview's tooltip: what the mouse and the keys do there.
constexpr char kPreviewTip[] =
    "Drag the transparent window or its edges; with the focus here, the arrow keys move it";

// The description is the tooltip as well, so a mouse user reads what a screen reader says.
void SetTexts(QWidget* widget, const QString& name, const QString& description)
{
    if (!name.isEmpty()) {
        widget->setAccessibleName(name);
    }
    if (!description.isEmpty()) {
        widget->setAccessibleDescription(description);
        widget->setToolTip(description);
    }
}

} // namespace

QString DescribeTransparentWindow(const TransparentWindow& window)
{
    return QStringLiteral("Transparent window %1 × %2 at %3, %4")
        .arg(window.w)
        .arg(window.h)
        .arg(window.x)
        .arg(window.y);
}

void NameControls(const CTemplateToolDlg& window)
{
    for (const ControlText& text : kControlTexts) {
        QWidget* control = window.Control(text.id);
        if (control == nullptr) {
            continue;
        }
        SetTexts(control, QString::fromUtf8(text.name), QString::fromUtf8(text.description));
        // The arrow buttons take no focus, but a screen reader still lists them.
        if (auto* spin = qobject_cast<CUpDownCtrl*>(control)) {
            const QString what = QString::fromUtf8(text.name).mid(QStringLiteral("Change ").size());
            SetTexts(spin->UpButton(), QStringLiteral("Increase %1").arg(what), QString());
            SetTexts(spin->DownButton(), QStringLiteral("Decrease %1").arg(what), QString());
        }
    }
    // The overlay takes the keyboard focus for the preview; it is what a screen reader reaches.
    if (CPreviewOverlay* overlay = window.Overlay()) {
        overlay->setAccessibleName(QStringLiteral("Preview"));
        overlay->setToolTip(QString::fromUtf8(kPreviewTip));
    }
    DescribePreview(window);
}

void DescribePreview(const CTemplateToolDlg& window)
{
    const QString description = DescribeTransparentWindow(window.Document().Window());
    for (QWidget* widget :
         {window.Control(IDC_PREVIEW_FRAME), static_cast<QWidget*>(window.Overlay())}) {
        // Qt notifies assistive technology of every change; the same text is no change.
        if (widget != nullptr && widget->accessibleDescription() != description) {
            widget->setAccessibleDescription(description);
        }
    }
}
