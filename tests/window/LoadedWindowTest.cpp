// The main window with a GIF loaded: the caption, the locked platform, the painted frames, Play
// stepped by the timer handler, Save As, and closing with unsaved work.
#include "WindowFixture.h"
#include "app/window/DialogFont.h"
#include "app/window/FrameControls.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

namespace {

// Checks the main window around a loaded GIF by clicking its real controls and then comparing
// captions, enabled states and pixels. Answers are queued in the prompts before the click or close
// that needs them. A dialog left without an answer is cancelled and counted as unexpected, and
// TearDown demands a count of zero, so tests that cancel on purpose set it back. Screen grabs are
// compared with the rendered preview, after which single pixels can be read from the preview
// alone.
TEST_F(WindowTest, PaintsThePreviewAndTheSwatchesFromTheDocument)
{
    const QImage screen = Screen();
    ExpectScreenShowsPreview(*window, screen);
    // The start picture: white with a 2-pixel black outline of 60 x 80 at (79, 46).
    EXPECT_EQ(PreviewPixel(*window, 79, 46), 0x000000u);
    EXPECT_EQ(PreviewPixel(*window, 80, 47), 0x000000u);
    EXPECT_EQ(PreviewPixel(*window, 81, 48), 0xFFFFFFu);
    const QRect fg = Ctl<CSwatchFrame>(IDC_FOREGROUND)->SwatchRect();
    const QRect bg = Ctl<CSwatchFrame>(IDC_BACKGROUND)->SwatchRect();
    // The swatch lies 2 pixels inside its control on each side: the control is 75 x 26 at (282,
    // 221), which leaves 71 x 22 at (284, 223).
    EXPECT_EQ(fg, QRect(284, 223, 71, 22));
    // QImage::pixel returns alpha in the top byte, so the mask leaves the colour alone to compare.
    EXPECT_EQ(screen.pixel(fg.center()) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(screen.pixel(bg.center()) & 0xFFFFFF, 0xFFFFFFu);
    // The corner is white as well, so the fill reaches the edge of the rectangle and no border is
    // drawn inside it.
    EXPECT_EQ(screen.pixel(bg.topLeft()) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(WindowTest, LoadGifShowsUntitledAndLocksThePlatform)
{
    LoadGif(WriteFile("anim.gif", MakeTestGif(218, 172, 1)));
    ASSERT_TRUE(prompts.errors.empty()) << prompts.errors[0];
    EXPECT_EQ(prompts.openFilters.at(0), "Gif Files (*.gif)");
    EXPECT_EQ(window->windowTitle(), "Untitled - Orvane Caller ID JOV Tool");
    EXPECT_TRUE(Button(IDC_SAVE)->isEnabled());
    EXPECT_TRUE(Button(IDC_SAVE_AS)->isEnabled());
    EXPECT_FALSE(Button(IDC_PLAY)->isEnabled()); // one frame: nothing to play
    EXPECT_TRUE(Button(IDC_POCKET_PC)->isChecked());
    // 218 x 172 is Pocket PC's size, so switching to SmartPhone would no longer fit the picture.
    EXPECT_FALSE(Button(IDC_SMARTPHONE)->isEnabled());
    ExpectScreenShowsPreview(*window, Screen());
    // The frame (index 1: red) shows outside the window outline.
    EXPECT_EQ(PreviewPixel(*window, 0, 0), 0xFF0000u);
}

TEST_F(WindowTest, WrongSizedGifShowsTheSizeMessageAndFreesBothRadios)
{
    LoadGif(WriteFile("big.gif", MakeTestGif(200, 200, 1)));
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_EQ(prompts.errors[0], "For Pocket PC the image size must be 218x172.\n"
                                 "For SmartPhone the image size must be 176x180.");
    EXPECT_EQ(window->windowTitle(), "Orvane Caller ID JOV Tool");
    // 200 x 200 fits neither platform, so nothing is loaded and there is no picture to lock the
    // choice.
    EXPECT_TRUE(Button(IDC_POCKET_PC)->isEnabled());
    EXPECT_TRUE(Button(IDC_SMARTPHONE)->isEnabled());
    EXPECT_FALSE(Button(IDC_SAVE_AS)->isEnabled());
}

TEST_F(WindowTest, FailedLoadsLeaveTheLoadedPictureAndEveryControlAsTheyWere)
{
    // SmartPhone's size and two frames, so the checked radio and the enabled Play button both
    // differ from the start state; a failed load that reset the window would show.
    LoadGif(WriteFile("anim.gif", MakeTestGif(176, 180, 2)));
    ASSERT_TRUE(prompts.errors.empty());
    const QRect preview = window->Control(IDC_PREVIEW_FRAME)->geometry();
    // Cropped to the preview frame, so that a change of focus elsewhere in the window cannot make
    // the images differ.
    const QImage before = Screen().copy(preview);
    const std::array<std::string, 4> edits = {
        Edit(IDC_EDIT_X)->text().toStdString(), Edit(IDC_EDIT_Y)->text().toStdString(),
        Edit(IDC_EDIT_W)->text().toStdString(), Edit(IDC_EDIT_H)->text().toStdString()};
    const std::string bad = WriteFile("big.gif", MakeTestGif(200, 200, 1));
    const std::string badTemplate = WriteFile("bad.jov", {'o', 'b', 'r', 'k', 1, 2, 3});
    // The first pass loads a GIF of the wrong size, the second a broken template. The loaded
    // picture is still unsaved in both, so each pass queues its own No.
    for (int i = 0; i < 2; ++i) {
        prompts.askAnswers.push_back(Answer::No);
        if (i == 0) {
            LoadGif(bad);
        } else {
            prompts.openAnswers.push_back(badTemplate);
            Click(IDC_OPEN_TEMPLATE);
        }
        // Errors pile up across the passes: one after the first, two after the second.
        ASSERT_EQ(prompts.errors.size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(window->windowTitle(), "Untitled - Orvane Caller ID JOV Tool");
        EXPECT_TRUE(Button(IDC_SAVE)->isEnabled());
        EXPECT_TRUE(Button(IDC_SAVE_AS)->isEnabled());
        EXPECT_TRUE(Button(IDC_PLAY)->isEnabled());
        EXPECT_TRUE(Button(IDC_SMARTPHONE)->isChecked());
        EXPECT_FALSE(Button(IDC_POCKET_PC)->isEnabled());
        const std::array<std::string, 4> now = {
            Edit(IDC_EDIT_X)->text().toStdString(), Edit(IDC_EDIT_Y)->text().toStdString(),
            Edit(IDC_EDIT_W)->text().toStdString(), Edit(IDC_EDIT_H)->text().toStdString()};
        EXPECT_EQ(now, edits);
        EXPECT_EQ(Screen().copy(preview), before); // the picture is still there
    }
    EXPECT_EQ(prompts.errors[1], "File '" + badTemplate + "' is not a valid JOV file.");
}

TEST_F(WindowTest, PlaySteppedByTheTimerHandlerAndStopReturnsToFrameZero)
{
    LoadGif(WriteFile("three.gif", MakeTestGif(218, 172, 3)));
    ASSERT_TRUE(Button(IDC_PLAY)->isEnabled());
    Click(IDC_PLAY);
    EXPECT_TRUE(window->Document().IsPlaying());
    EXPECT_TRUE(window->IsTimerRunning());
    EXPECT_EQ(Button(IDC_PLAY)->text(), "Sto&p");
    // Starting disables several controls, yet the focus has to stay on the button that stops the
    // playing.
    EXPECT_EQ(window->focusWidget(), window->Control(IDC_PLAY));
    for (int id : {IDC_EDIT_X, IDC_SPIN_X, IDC_EDIT_H, IDC_SPIN_H, IDC_MERGE}) {
        EXPECT_FALSE(window->Control(id)->isEnabled()) << id;
    }

    const uint32_t frameColour[] = {0xFF0000, 0x00FF00, 0x0000FF};
    // Playing starts on frame 0, so four steps give 1, 2, back to 0, and 1. Calling the handler
    // directly keeps the sequence independent of real time.
    for (int expected : {1, 2, 0, 1}) {
        window->OnTimer(kAnimationTimerId);
        EXPECT_EQ(window->Document().FrameIndex(), expected);
        EXPECT_EQ(PreviewPixel(*window, 0, 0), frameColour[expected]);
        // Playing draws no outline.
        EXPECT_EQ(PreviewPixel(*window, 79, 46), frameColour[expected]);
    }
    ExpectScreenShowsPreview(*window, Screen());
    // The loop ended on frame 1; a timer with another id must leave it there.
    window->OnTimer(kAnimationTimerId + 1); // not ours
    EXPECT_EQ(window->Document().FrameIndex(), 1);

    // A swatch click while playing is ignored.
    QTest::mouseClick(window.get(), Qt::LeftButton, {},
                      Ctl<CSwatchFrame>(IDC_BACKGROUND)->SwatchRect().center());
    EXPECT_TRUE(prompts.colourRequests.empty());

    Click(IDC_PLAY);
    EXPECT_FALSE(window->Document().IsPlaying());
    EXPECT_FALSE(window->IsTimerRunning());
    // Playing stopped on frame 1, so 0 shows a real return to the start.
    EXPECT_EQ(window->Document().FrameIndex(), 0);
    EXPECT_EQ(Button(IDC_PLAY)->text(), "&Play");
    EXPECT_TRUE(Edit(IDC_EDIT_X)->isEnabled());
    // With playing over, the outline's corner is black again instead of the frame's red.
    EXPECT_EQ(PreviewPixel(*window, 79, 46), 0x000000u);
}

TEST_F(WindowTest, SaveAsOffersTheGifsNameThenSaveWritesAndMovesTheFocusOffSave)
{
    const std::string gifPath = WriteFile("anim.gif", MakeTestGif(218, 172, 1));
    LoadGif(gifPath);
    // Save without a template path runs Save As; cancelling it keeps the work unsaved.
    Click(IDC_SAVE);
    ASSERT_EQ(prompts.saveRequests.size(), 1u);
    // The suggestion is the GIF's own path without its extension, so the template lands beside it
    // by default.
    EXPECT_EQ(prompts.saveRequests[0].defaultName, folder / "anim");
    EXPECT_EQ(prompts.saveRequests[0].defaultExtension, "jov");
    EXPECT_EQ(prompts.saveRequests[0].filter, "Caller ID template files (*.jov)");
    EXPECT_TRUE(window->Document().IsModified());
    // The cancelled Save As had no answer queued and was counted; the count is cleared so TearDown
    // does not fail.
    prompts.unexpected = 0;

    // A name holding the title bar's placeholder shows as it is.
    const std::string target = folder / "a[*]b.jov";
    prompts.saveAnswers.push_back(target);
    // A successful save disables this button. It gets the focus first, so the check below proves
    // that the window moves the focus on to an enabled control.
    Button(IDC_SAVE)->setFocus();
    Click(IDC_SAVE);
    EXPECT_TRUE(prompts.errors.empty());
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_FALSE(window->Document().IsModified());
    EXPECT_FALSE(Button(IDC_SAVE)->isEnabled());
    EXPECT_EQ(window->focusWidget(), window->Control(IDC_LOAD_GIF));
    // Qt treats [*] in a window title as the place for its modified mark. The native window's
    // title is what the user sees, so it is read here instead of windowTitle().
    EXPECT_EQ(window->windowHandle()->title(), "a[*]b.jov - Orvane Caller ID JOV Tool");

    // Typing marks it again; Save now writes to the template without asking.
    Type(IDC_EDIT_X, "5");
    EXPECT_TRUE(Button(IDC_SAVE)->isEnabled());
    Click(IDC_SAVE);
    // Still the two earlier requests, one cancelled and one answered, so this save opened no
    // dialog.
    EXPECT_EQ(prompts.saveRequests.size(), 2u);
    EXPECT_FALSE(window->Document().IsModified());
}

TEST_F(WindowTest, CloseAsksAboutUnsavedWork)
{
    // Nothing to save: the window just closes.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(prompts.questions.empty());

    // Closing merely hid the window; the same object is shown again for the remaining cases.
    window->show();
    LoadGif(WriteFile("anim.gif", MakeTestGif(218, 172, 1)));
    prompts.askAnswers.push_back(Answer::Cancel);
    window->close();
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0], "Do you want to save current settings into a JOV file?");

    // Yes, then the Save As dialog cancelled: the user asked to keep the work, so the window
    // stays open with it.
    prompts.askAnswers.push_back(Answer::Yes);
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(prompts.saveRequests.size(), 1u);
    EXPECT_TRUE(window->Document().IsModified());
    // As the Save As dialog was cancelled by leaving its queue empty, the count is cleared here
    // too.
    prompts.unexpected = 0;

    prompts.askAnswers.push_back(Answer::No);
    window->close();
    EXPECT_FALSE(window->isVisible());
    // The dialog ends as accepted even though the work was thrown away.
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

} // namespace
