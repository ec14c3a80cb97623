// What a screen reader finds in the main window: every control it can reach by the keyboard has a
// name, the controls whose captions say little are named and described, and the preview tells
// where the transparent window is, following it as it moves.
#include "WindowFixture.h"
#include "app/window/PreviewOverlay.h"

#include <vector>

#include <QAccessible>
#include <QKeyEvent>

namespace {

QString AccessibleText(QWidget* widget, QAccessible::Text text)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face == nullptr ? QString() : face->text(text);
}

// The widgets the focus can reach by Tab or a click.
std::vector<QWidget*> FocusableWidgets(QWidget* window)
{
    std::vector<QWidget*> found;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->focusPolicy() != Qt::NoFocus && widget->focusProxy() == nullptr) {
            found.push_back(widget);
        }
    }
    return found;
}

class Accessibility : public WindowTest
{
protected:
    std::string PreviewDescription() const
    {
        return AccessibleText(window->Overlay(), QAccessible::Description).toStdString();
    }
};

TEST_F(Accessibility, EveryFocusableWidgetHasAName)
{
    LoadGif(WriteFile("pocket.gif", MakeTestGif(218, 172)));
    const std::vector<QWidget*> focusable = FocusableWidgets(window.get());
    ASSERT_GE(focusable.size(), 13u); // 6 buttons, 2 radios, a check box, 4 edits, the preview
    for (QWidget* widget : focusable) {
        SCOPED_TRACE(widget->metaObject()->className());
        EXPECT_FALSE(AccessibleText(widget, QAccessible::Name).trimmed().isEmpty());
    }
}

TEST_F(Accessibility, ControlsWithoutACaptionOfTheirOwnAreNamedAndDescribed)
{
    LoadGif(WriteFile("pocket.gif", MakeTestGif(218, 172)));
    struct Row
    {
        int id;
        const char* name;
    };
    const Row rows[] = {
        {IDC_EDIT_X, "Transparent window X"},
        {IDC_EDIT_Y, "Transparent window Y"},
        {IDC_EDIT_W, "Transparent window width"},
        {IDC_EDIT_H, "Transparent window height"},
        {IDC_SPIN_X, "Change X"},
        {IDC_SPIN_H, "Change height"},
        {IDC_FOREGROUND, "Foreground colour"},
        {IDC_BACKGROUND, "Background colour"},
        {IDC_PREVIEW_FRAME, "Preview"},
        {IDC_LOAD_GIF, "Load GIF..."},
        {IDC_IMPORT_PICTURE, "Import Picture..."},
        {IDC_POCKET_PC, "For Pocket PC"},
        {IDC_MERGE, "Merge with the sample photo"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* control = window->Control(row.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(AccessibleText(control, QAccessible::Name).toStdString(), row.name);
        EXPECT_FALSE(AccessibleText(control, QAccessible::Description).isEmpty());
    }
}

TEST_F(Accessibility, ThePreviewSaysWhereTheTransparentWindowIsAndFollowsIt)
{
    LoadGif(WriteFile("pocket.gif", MakeTestGif(218, 172)));
    EXPECT_EQ(PreviewDescription(), std::string("Transparent window 60 × 80 at 79, 46"));
    // An edit is described by the range it allows now.
    EXPECT_EQ(AccessibleText(Edit(IDC_EDIT_X), QAccessible::Description).toStdString(),
              "X: 0 to 158");
    EXPECT_EQ(AccessibleText(Ctl(IDC_PREVIEW_FRAME), QAccessible::Description).toStdString(),
              PreviewDescription());

    Type(IDC_EDIT_X, "10");
    EXPECT_EQ(PreviewDescription(), std::string("Transparent window 60 × 80 at 10, 46"));
    Type(IDC_EDIT_H, "100");
    EXPECT_EQ(PreviewDescription(), std::string("Transparent window 60 × 100 at 10, 46"));

    // Nudged from the keyboard in the preview, as a screen-reader user moves it.
    window->Overlay()->setFocus();
    QTest::keyClick(window->Overlay(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(window->Overlay(), Qt::Key_Down);
    EXPECT_EQ(PreviewDescription(), std::string("Transparent window 60 × 100 at 20, 47"));
}

} // namespace
