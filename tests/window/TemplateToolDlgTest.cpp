// The main window driven as a user drives it: clicks, typing, the radios, the swatches, Play and
// the timer, closing; checked through the captions, the controls and the painted pixels.
#include "WindowFixture.h"
#include "app/window/DialogFont.h"
#include "app/window/FrameControls.h"
#include "app/window/PreviewOverlay.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

namespace {

// Checks the window before any input. X 79 and Y 46 centre the default 60 x 80 window in the 218 x
// 172 image: (218 - 60) / 2 = 79 and (172 - 80) / 2 = 46. Many later tests count on these starting
// values.
TEST_F(WindowTest, StartsWithTheDefaultsAndTheLayoutInPixels)
{
    EXPECT_EQ(window->windowTitle(), "Orvane Caller ID JOV Tool");
    EXPECT_EQ(window->size(), QSize(363, 396));
    // With no picture loaded there is nothing to save or play, while both platform radios stay
    // open to choice.
    EXPECT_FALSE(Button(IDC_SAVE)->isEnabled());
    EXPECT_FALSE(Button(IDC_SAVE_AS)->isEnabled());
    EXPECT_FALSE(Button(IDC_PLAY)->isEnabled());
    EXPECT_EQ(Button(IDC_PLAY)->text(), "&Play");
    EXPECT_TRUE(Button(IDC_POCKET_PC)->isChecked());
    EXPECT_TRUE(Button(IDC_POCKET_PC)->isEnabled());
    EXPECT_TRUE(Button(IDC_SMARTPHONE)->isEnabled());
    EXPECT_EQ(Edit(IDC_EDIT_X)->text(), "79");
    EXPECT_EQ(Edit(IDC_EDIT_Y)->text(), "46");
    EXPECT_EQ(Edit(IDC_EDIT_W)->text(), "60");
    EXPECT_EQ(Edit(IDC_EDIT_H)->text(), "80");
    // The image is centred in the preview frame, rounding down: 6 + (270 - 218) / 2 = 32 across
    // and 26 + (273 - 172) / 2 = 76 down. A change to the frame's placement below moves this
    // rectangle too.
    EXPECT_EQ(window->ImageArea(), QRect(32, 76, 218, 172));
    EXPECT_TRUE(TextsFit(window.get()));

    struct Placement
    {
        int id;
        QRect rect;
    };
    // Dialog units converted per edge; each up-down control sits at its edit's right edge.
    const Placement placements[] = {
        {IDC_LOAD_GIF, QRect(282, 9, 75, 23)},       {IDC_SAVE_AS, QRect(282, 97, 75, 23)},
        {IDC_POCKET_PC, QRect(6, 6, 102, 16)},       {IDC_SMARTPHONE, QRect(120, 6, 102, 16)},
        {IDC_PREVIEW_FRAME, QRect(6, 26, 270, 273)}, {IDC_PLAY, QRect(6, 307, 75, 22)},
        {IDC_MERGE, QRect(87, 312, 186, 16)},        {IDC_EDIT_X, QRect(30, 352, 27, 23)},
        {IDC_SPIN_X, QRect(57, 352, 15, 23)},        {IDC_EDIT_H, QRect(219, 352, 26, 23)},
        {IDC_SPIN_H, QRect(245, 352, 16, 23)},       {IDC_FOREGROUND, QRect(282, 221, 75, 26)},
        {IDC_BACKGROUND, QRect(282, 273, 75, 26)},   {IDC_IMPORT_PICTURE, QRect(282, 156, 75, 35)},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.id);
        // A width here is the distance between two rounded edges, so edit X may be 27 wide and
        // edit H 26. The spin's left is the edit's left plus its width: 30 + 27 = 57 for X, 219 +
        // 26 = 245 for H.
        EXPECT_EQ(window->Control(p.id)->geometry(), p.rect);
    }
}

// Tests the Alt mnemonics with real key events, then reads the tab order from Qt's focus chain
// without pressing Tab. The two halves are independent, as the walk starts from the first control
// and not from the focused one.
TEST_F(WindowTest, LabelsGiveTheFocusToTheirEditsAndTabFollowsTheResourceOrder)
{
    // Shortcuts are delivered to the active window, so the mnemonics would be ignored without this
    // wait.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Starts away from the edits, so that Alt+X has to move the focus itself.
    Button(IDC_LOAD_GIF)->setFocus();
    const struct
    {
        Qt::Key key;
        int edit;
    } mnemonics[] = {{Qt::Key_X, IDC_EDIT_X},
                     {Qt::Key_Y, IDC_EDIT_Y},
                     {Qt::Key_W, IDC_EDIT_W},
                     {Qt::Key_H, IDC_EDIT_H}};
    for (const auto& m : mnemonics) {
        QTest::keyClick(window.get(), m.key, Qt::AltModifier);
        EXPECT_TRUE(Edit(m.edit)->hasFocus()) << m.edit;
    }
    // No mnemonic set off a file dialog on its way to an edit.
    EXPECT_TRUE(prompts.openFilters.empty());

    // Save, Save As and Play are disabled at start, so Tab passes over them; the preview takes
    // the focus through its overlay.
    const std::vector<QWidget*> chain = {window->Control(IDC_LOAD_GIF),
                                         window->Control(IDC_OPEN_TEMPLATE),
                                         window->Control(IDC_ABOUT),
                                         window->Control(IDC_IMPORT_PICTURE),
                                         window->Control(IDC_POCKET_PC),
                                         window->Control(IDC_SMARTPHONE),
                                         static_cast<QWidget*>(window->Overlay()),
                                         window->Control(IDC_MERGE),
                                         window->Control(IDC_EDIT_X),
                                         window->Control(IDC_EDIT_Y),
                                         window->Control(IDC_EDIT_W),
                                         window->Control(IDC_EDIT_H),
                                         window->Control(IDC_FOREGROUND),
                                         window->Control(IDC_BACKGROUND)};
    QWidget* widget = chain[0];
    for (size_t i = 1; i < chain.size(); ++i) {
        // The chain also holds labels, frames and other helpers that Tab does not stop at, so the
        // walk moves on until it meets an enabled widget with a tab focus policy. It steps at
        // least once, otherwise it would stay on the current control.
        do {
            widget = widget->nextInFocusChain();
        } while (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled());
        EXPECT_EQ(widget, chain[i]) << i;
    }
}

// A plain QDialog rejects itself on Escape and presses its default button on Enter. This window
// must do neither, since a stray key while typing a number would close it or open a file dialog.
TEST_F(WindowTest, EnterAndEscapeDoNothing)
{
    Edit(IDC_EDIT_X)->setFocus();
    QTest::keyClick(Edit(IDC_EDIT_X), Qt::Key_Escape);
    QTest::keyClick(Edit(IDC_EDIT_X), Qt::Key_Return);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // Not even on a focused button (Space presses it).
    Button(IDC_LOAD_GIF)->setFocus();
    QTest::keyClick(Button(IDC_LOAD_GIF), Qt::Key_Return);
    QTest::keyClick(Button(IDC_LOAD_GIF), Qt::Key_Enter);
    EXPECT_TRUE(prompts.openFilters.empty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(prompts.questions.empty());
    // The result is 0 both before a dialog ends and after a reject, so this line rules out an
    // accept; the visibility check above covers a reject.
    EXPECT_EQ(window->result(), 0);
}

// Follows the limits as values change: position plus size may not exceed the image, so X ends at
// 218 - 60 = 158 and W at 218 - 79 = 139. A refused keystroke leaves the document as it was,
// restores the edit's text and beeps once.
TEST_F(WindowTest, TypingIsJudgedKeystrokeByKeystroke)
{
    // Each edit and its up-down control tell the range allowed now.
    EXPECT_EQ(Edit(IDC_EDIT_X)->toolTip(), "X: 0 to 158");
    EXPECT_EQ(Ctl(IDC_SPIN_X)->toolTip(), "X: 0 to 158");
    EXPECT_EQ(Ctl(IDC_SPIN_W)->toolTip(), "W: 1 to 139");
    // 159 + 60 > 218: the third keystroke is refused, heard, and the edit shows the stored 15
    // again.
    Type(IDC_EDIT_X, "159");
    EXPECT_EQ(window->Document().X(), 15);
    EXPECT_EQ(Edit(IDC_EDIT_X)->text(), "15");
    EXPECT_EQ(prompts.beeps, 1);
    // W's limit follows the stored X of 15, not the refused 159: 218 - 15 = 203.
    EXPECT_EQ(Edit(IDC_EDIT_W)->toolTip(), "W: 1 to 203");
    Type(IDC_EDIT_X, "158");
    // 158 + 60 is exactly 218, so the largest allowed value is accepted through all three
    // keystrokes (1, 15, 158) without a beep.
    EXPECT_EQ(window->Document().X(), 158);
    EXPECT_EQ(Edit(IDC_EDIT_X)->text(), "158");

    // W starts at 1, so the single keystroke 0 is refused and the old 60 comes back.
    Type(IDC_EDIT_W, "0");
    EXPECT_EQ(window->Document().W(), 60);
    EXPECT_EQ(Edit(IDC_EDIT_W)->text(), "60");

    EXPECT_EQ(prompts.beeps, 2);

    // Letters never reach the edit, and sound as refused.
    QTest::keyClicks(Edit(IDC_EDIT_H), "x");
    EXPECT_EQ(Edit(IDC_EDIT_H)->text(), "80");
    EXPECT_EQ(prompts.beeps, 3);
    // The other platform's ranges once it is chosen.
    Button(IDC_SMARTPHONE)->click();
    // The smartphone image is 176 x 180, which gives 176 - 60 = 116 for X and, with Y still 46,
    // 180 - 46 = 134 for H.
    EXPECT_EQ(Edit(IDC_EDIT_X)->toolTip(), "X: 0 to 116");
    EXPECT_EQ(Ctl(IDC_SPIN_H)->toolTip(), "H: 1 to 134");
    Button(IDC_POCKET_PC)->click();

    // The arrow keys step through the up-down control and its handler.
    Edit(IDC_EDIT_Y)->setFocus();
    QTest::keyClick(Edit(IDC_EDIT_Y), Qt::Key_Up);
    EXPECT_EQ(window->Document().Y(), 47);
    EXPECT_EQ(Edit(IDC_EDIT_Y)->text(), "47");
    ExpectScreenShowsPreview(*window, Screen());
}

// The history holds two steps, the load and the typed X. The keystrokes 2 and 20 belong to one
// step, so a single Ctrl+Z goes from 20 straight back to 79.
TEST_F(WindowTest, CtrlZUndoesAndCtrlShiftZAndCtrlYRedoInAnEditAndElsewhere)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    LoadGif(WriteFile("a.gif", MakeTestGif(218, 172)));
    Type(IDC_EDIT_X, "20");
    ASSERT_EQ(window->Document().X(), 20);
    // The keys below are sent to this edit, so it must hold the focus for the test to cover the
    // case where QLineEdit's own undo would compete.
    ASSERT_EQ(QApplication::focusWidget(), Edit(IDC_EDIT_X));
    // In the edit the keys are the window's, not the edit's own text undo.
    QTest::keyClick(Edit(IDC_EDIT_X), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->Document().X(), 79);
    EXPECT_EQ(Edit(IDC_EDIT_X)->text(), "79");
    EXPECT_TRUE(window->Document().CanRedo());
    QTest::keyClick(Edit(IDC_EDIT_X), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Edit(IDC_EDIT_X)->text(), "20");
    ExpectScreenShowsPreview(*window, Screen());

    // Elsewhere in the window: Load GIF undone leaves no picture, and comes back.
    Button(IDC_LOAD_GIF)->setFocus();
    // The first undo takes back X, the second the load. Redo then runs in the opposite order: the
    // picture returns first, X 20 after it.
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(window->Document().HasGifBytes());
    EXPECT_EQ(window->windowTitle(), "Orvane Caller ID JOV Tool");
    EXPECT_FALSE(Button(IDC_SAVE_AS)->isEnabled());
    // The smartphone radio is locked while this 218 x 172 picture is loaded, so undoing the load
    // has to free it and redoing has to lock it again.
    EXPECT_TRUE(Button(IDC_SMARTPHONE)->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(window->windowTitle(), "Untitled - Orvane Caller ID JOV Tool");
    EXPECT_TRUE(Button(IDC_SAVE)->isEnabled());
    EXPECT_FALSE(Button(IDC_SMARTPHONE)->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Edit(IDC_EDIT_X)->text(), "20");
    ExpectScreenShowsPreview(*window, Screen());
}

// The counterpart to the merged keystrokes above: leaving the edit closes its undo step, so three
// visits to X make three steps. Without that, one Ctrl+Z would jump from 40 to 79.
TEST_F(WindowTest, AnEditLeftAndTypedInAgainUndoesInSteps)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    LoadGif(WriteFile("a.gif", MakeTestGif(218, 172)));
    for (const char* text : {"20", "30", "40"}) {
        Type(IDC_EDIT_X, text);
        Edit(IDC_EDIT_Y)->setFocus(); // X loses the focus: its typing is over
    }
    for (const char* want : {"30", "20", "79"}) {
        // The focus is on Y after the loop; the key event goes to the X edit directly.
        QTest::keyClick(Edit(IDC_EDIT_X), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Edit(IDC_EDIT_X)->text(), want);
    }
}

// Changing platform clamps the window into the new image. X 150 exceeds 176 - 60 = 116 and is
// pulled back, while Y 80 is below 180 - 80 = 100 and stays.
TEST_F(WindowTest, SmartPhoneRadioRefitsTheWindowAndMovesTheImageArea)
{
    Type(IDC_EDIT_X, "150");
    Type(IDC_EDIT_Y, "80");
    ASSERT_EQ(window->Document().X(), 150);
    ASSERT_EQ(window->Document().Y(), 80);
    Click(IDC_SMARTPHONE);
    EXPECT_FALSE(window->Document().IsPocketPC());
    EXPECT_EQ(Edit(IDC_EDIT_X)->text(), "116");
    EXPECT_EQ(Edit(IDC_EDIT_Y)->text(), "80");
    // Centred in the same frame as before: 6 + (270 - 176) / 2 = 53 and 26 + (273 - 180) / 2 = 72,
    // rounded down.
    EXPECT_EQ(window->ImageArea(), QRect(53, 72, 176, 180));
    ExpectScreenShowsPreview(*window, Screen());

    // Checking a radio from code applies nothing.
    qobject_cast<QRadioButton*>(Button(IDC_POCKET_PC))->setChecked(true);
    // setChecked emits toggled but not clicked, so the document keeps its platform although the
    // radio now shows the other one.
    EXPECT_FALSE(window->Document().IsPocketPC());
}

TEST_F(WindowTest, SwatchClickChoosesAColourWithoutMarkingTheDocument)
{
    const QRect bg = Ctl<CSwatchFrame>(IDC_BACKGROUND)->SwatchRect();
    prompts.colourAnswers.push_back(0x00FF0000); // blue
    // The click goes to the window at window coordinates, so it also tests that the position finds
    // its way to the right swatch.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, bg.center());
    ASSERT_EQ(prompts.colourRequests.size(), 1u);
    // The chooser is handed the current colour, white at the start.
    EXPECT_EQ(prompts.colourRequests[0], 0xFFFFFFu);
    EXPECT_EQ(window->Document().BackgroundColour(), 0x00FF0000u);
    EXPECT_FALSE(window->Document().IsModified());
    const QImage screen = Screen();
    // Colours in the document keep red in the low byte, QImage pixels keep blue there, so
    // 0x00FF0000 is read back as 0x0000FF. The mask drops the alpha byte.
    EXPECT_EQ(screen.pixel(bg.center()) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(PreviewPixel(*window, 0, 0), 0x0000FFu);
    ExpectScreenShowsPreview(*window, screen);

    // A cancelled dialog changes nothing; a click beside the swatch opens nothing.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, bg.topLeft() - QPoint(1, 1));
    QTest::mouseClick(window.get(), Qt::LeftButton, {},
                      Ctl<CSwatchFrame>(IDC_FOREGROUND)->SwatchRect().center());
    // One request from the first click and one from the foreground swatch; the click one pixel
    // outside the background swatch added none.
    EXPECT_EQ(prompts.colourRequests.size(), 2u);
    EXPECT_EQ(window->Document().ForegroundColour(), 0x000000u);
    prompts.unexpected = 0; // the cancelled one had no answer on purpose
}

// Merging changes what the preview shows and sets a flag, but it must not make the window ask to
// save on closing.
TEST_F(WindowTest, MergeShowsTheSamplePhotoAndKeepsTheDocumentUnmodified)
{
    Click(IDC_MERGE);
    EXPECT_TRUE(window->Document().HasFlag(kMerge));
    EXPECT_TRUE(Ctl<QCheckBox>(IDC_MERGE)->isChecked());
    EXPECT_FALSE(window->Document().IsModified());
    // No outline while merging: the window's corner holds the photo, not the foreground.
    ExpectScreenShowsPreview(*window, Screen());
}

// Uses a bare TEST because the fixture's SetUp requires Init to succeed. The loader passed in
// reports failure, and Init must then show one error, return false and leave neither a picture nor
// the initialised flag behind.
TEST(WindowStartUp, MissingSamplePhotoStopsTheStartWithTheOutOfMemoryMessage)
{
    CScriptedPrompts prompts;
    CTemplateToolDlg window(prompts);
    EXPECT_FALSE(window.Init([](CDibSurface*) { return false; }));
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_EQ(prompts.errors[0], "Unable to start the program because out of memory!");
    EXPECT_EQ(window.Picture(), nullptr);
    EXPECT_FALSE(window.Document().HasFlag(kInitialised));
}

// The scripted prompts just count the request, so no modal dialog blocks the test.
TEST_F(WindowTest, AboutGoesThroughThePrompts)
{
    Click(IDC_ABOUT);
    EXPECT_EQ(prompts.aboutCount, 1);
}

} // namespace
