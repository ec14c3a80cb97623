// The main window from the keyboard alone (Tab reaches every control, the swatches and the
// preview included, each showing its focus) and on a screen too small for it (the same layout,
// scrolled); the file dialogs start where the shown file is.
#include "WindowFixture.h"
#include "app/window/FrameControls.h"
#include "app/window/PreviewOverlay.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>

namespace {

TEST_F(WindowTest, TabReachesEveryControlAndEachShowsItsFocus)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The first control has the focus, and shows it before any key was pressed.
    ASSERT_EQ(QApplication::focusWidget(), Button(IDC_LOAD_GIF));
    QStyleOption option;
    option.initFrom(Button(IDC_LOAD_GIF));
    EXPECT_TRUE(option.state & QStyle::State_HasFocus);
    EXPECT_TRUE(option.state & QStyle::State_KeyboardFocusChange);

    LoadGif(WriteFile("anim.gif", MakeTestGif(218, 172, 2)));
    Button(IDC_LOAD_GIF)->setFocus(Qt::OtherFocusReason);

    const std::vector<QWidget*> chain = {window->Control(IDC_OPEN_TEMPLATE),
                                         window->Control(IDC_SAVE),
                                         window->Control(IDC_SAVE_AS),
                                         window->Control(IDC_ABOUT),
                                         window->Control(IDC_IMPORT_PICTURE),
                                         window->Control(IDC_POCKET_PC),
                                         static_cast<QWidget*>(window->Overlay()),
                                         window->Control(IDC_PLAY),
                                         window->Control(IDC_MERGE),
                                         window->Control(IDC_EDIT_X),
                                         window->Control(IDC_EDIT_Y),
                                         window->Control(IDC_EDIT_W),
                                         window->Control(IDC_EDIT_H),
                                         window->Control(IDC_FOREGROUND),
                                         window->Control(IDC_BACKGROUND),
                                         window->Control(IDC_LOAD_GIF)};
    for (size_t i = 0; i < chain.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), chain[i]) << i;
    }
    // Every control but the labels explains itself in a tooltip of one line.
    for (QWidget* control : chain) {
        EXPECT_FALSE(control->toolTip().isEmpty()) << control->accessibleName().toStdString();
        EXPECT_FALSE(control->toolTip().contains('\n'));
    }
}

TEST_F(WindowTest, SwatchesOpenTheChooserFromTheKeyboardAndThePreviewNudges)
{
    LoadGif(WriteFile("still.gif", MakeTestGif(218, 172)));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const struct
    {
        int id;
        Qt::Key key;
        uint32_t chosen;
    } swatches[] = {{IDC_FOREGROUND, Qt::Key_Space, 0x000000FF},
                    {IDC_BACKGROUND, Qt::Key_Return, 0x0000FF00}};
    for (const auto& s : swatches) {
        SCOPED_TRACE(s.id);
        auto* swatch = Ctl<CSwatchFrame>(s.id);
        swatch->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(swatch->hasFocus());
        prompts.colourAnswers.push_back(s.chosen);
        QTest::keyClick(swatch, s.key);
        EXPECT_EQ(window->Document().Colour(s.id == IDC_FOREGROUND ? Swatch::Foreground
                                                                   : Swatch::Background),
                  s.chosen);
        // The focus line in the highlight colour lies between the frame line and the colour.
        const QImage shown = swatch->grab().toImage();
        EXPECT_EQ(shown.pixel(1, shown.height() / 2),
                  swatch->palette().color(QPalette::Highlight).rgb());
    }
    EXPECT_EQ(prompts.colourRequests.size(), 2u);

    window->Overlay()->setFocus(Qt::TabFocusReason);
    const int x = window->Document().Window().x;
    QTest::keyClick(window->Overlay(), Qt::Key_Right);
    EXPECT_EQ(window->Document().Window().x, x + 1);
}

TEST(SmallScreen, TheLayoutScrollsInAWindowThatFitsAndWorksAsBefore)
{
    CScriptedPrompts prompts;
    CTemplateToolDlg normal(prompts);
    ASSERT_TRUE(normal.Init());
    // The offscreen screen has room: nothing changes there.
    EXPECT_EQ(normal.ScrollArea(), nullptr);
    EXPECT_EQ(normal.minimumSize(), normal.maximumSize());

    CTemplateToolDlg small(prompts);
    ASSERT_TRUE(small.Init());
    // A 1024 x 600 screen at twice the scale, in logical pixels.
    small.FitToScreen(QSize(512, 300));
    small.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&small));
    QApplication::processEvents();
    ASSERT_NE(small.ScrollArea(), nullptr);
    EXPECT_LE(small.height(), 300);
    // As wide as the layout and its vertical scroll bar: nothing to scroll sideways.
    EXPECT_EQ(small.ScrollArea()->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(small.ScrollArea()->verticalScrollBar()->maximum(), 0);
    // Every control keeps its place in the layout.
    for (const int id : {IDC_LOAD_GIF, IDC_PREVIEW_FRAME, IDC_PLAY, IDC_MERGE, IDC_EDIT_X,
                         IDC_EDIT_H, IDC_BACKGROUND}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(small.Control(id)->geometry(), normal.Control(id)->geometry());
    }
    EXPECT_EQ(small.ImageArea(), normal.ImageArea());

    // The controls past the bottom are reached by scrolling, and a click on the swatch there or
    // the keys in the preview work as on a large screen.
    small.ScrollArea()->ensureWidgetVisible(small.Control(IDC_BACKGROUND));
    ASSERT_GT(small.ScrollArea()->verticalScrollBar()->value(), 0);
    auto* background = qobject_cast<CSwatchFrame*>(small.Control(IDC_BACKGROUND));
    const QPoint inWindow =
        background->parentWidget()->mapTo(&small, background->SwatchRect().center());
    prompts.colourAnswers.push_back(0x00123456);
    QTest::mouseClick(&small, Qt::LeftButton, {}, inWindow);
    EXPECT_EQ(small.Document().BackgroundColour(), 0x00123456u);

    small.Overlay()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(small.Overlay(), Qt::Key_Down);
    EXPECT_EQ(small.Document().Window().y, normal.Document().Window().y + 1);
    EXPECT_EQ(prompts.unexpected, 0);
}

TEST_F(WindowTest, FileDialogsStartInTheFolderOfTheShownFile)
{
    const std::string gif = WriteFile("first.gif", MakeTestGif(218, 172));
    LoadGif(gif);                             // nothing shown yet: the dialog's own choice
    prompts.askAnswers.push_back(Answer::No); // the GIF is not saved as a template yet
    prompts.openAnswers.push_back(std::nullopt);
    Click(IDC_OPEN_TEMPLATE);
    ASSERT_EQ(prompts.openFolders.size(), 2u);
    EXPECT_EQ(prompts.openFolders[0], "");
    EXPECT_EQ(prompts.openFolders[1], gif.substr(0, gif.rfind('/') + 1));
}
} // namespace
