// Undo and redo: each command takes the document and the window back exactly and does it again
// exactly, the clean mark decides Modified and the save question, and Open starts a new history.
#include "AppFixtures.h"
#include "app/PictureImport.h"
#include "app/WindowDrag.h"
#include "support/RowNames.h"

#include <functional>

namespace {

class UndoTest : public DocumentTest
{
public:
    using DocumentTest::doc;
    using DocumentTest::File;
    using DocumentTest::LoadGif;
    using DocumentTest::OpenTemplate;
    using DocumentTest::requests;

    void Type(WindowField field, const std::string& text) { requests.Type(field, text); }
    // Everything a user sees, with the preview the renderer is given.
    void ExpectSame(const Snapshot& want, const PreviewState& preview)
    {
        ExpectUnchanged(want);
        const PreviewState now = doc.GetPreviewState();
        EXPECT_EQ(now.frames, preview.frames);
        EXPECT_EQ(now.frameCount, preview.frameCount);
        EXPECT_EQ((RECT{now.x, now.y, now.w, now.h}),
                  (RECT{preview.x, preview.y, preview.w, preview.h}));
        EXPECT_EQ(now.pocketPC, preview.pocketPC);
        // And the window shows the document as it now is.
        EXPECT_EQ(requests.caption, doc.Caption());
        EXPECT_EQ(requests.controls.saveEnabled, doc.GetControlState().saveEnabled);
        EXPECT_EQ(requests.controls.playEnabled, doc.GetControlState().playEnabled);
        EXPECT_EQ(requests.edits,
                  (std::array<std::string, 4>{std::to_string(doc.X()), std::to_string(doc.Y()),
                                              std::to_string(doc.W()), std::to_string(doc.H())}));
        EXPECT_EQ(requests.pocketChecked, doc.IsPocketPC());
        EXPECT_EQ(requests.pocketEnabled && requests.smartEnabled, !doc.HasGifBytes());
        EXPECT_EQ(requests.spinUpper[0], doc.ImageWidth());
    }
};

// One row a command: what the user does to reach the state before it (setup), and the change.
struct CommandCase
{
    const char* name;
    std::function<void(UndoTest&)> setup;
    std::function<void(UndoTest&)> change;
};

class UndoCommands : public UndoTest, public ::testing::WithParamInterface<CommandCase>
{
};

JOV_PRINT_ROW_NAME(CommandCase)

void OpenPocketTemplate(UndoTest& t);

const CommandCase kCommands[] = {
    {"EditKeystrokesAreOneCommand", OpenPocketTemplate,
     [](UndoTest& t) { t.Type(WindowField::X, "12"); }},
    {"DragIsOneCommand", OpenPocketTemplate,
     [](UndoTest& t) {
         CWindowDrag drag(t.doc, t.requests);
         ASSERT_TRUE(drag.Begin(30, 40)); // inside: moves
         for (int step = 1; step <= 5; ++step)
             drag.Update(30 + 3 * step, 40 + step);
         drag.End();
     }},
    {"ResizingDragIsOneCommand", OpenPocketTemplate,
     [](UndoTest& t) {
         CWindowDrag drag(t.doc, t.requests);
         ASSERT_TRUE(drag.Begin(5, 6)); // the top-left corner
         drag.Update(3, 4);
         drag.Update(1, 2);
         drag.End();
     }},
    {"Nudge", OpenPocketTemplate,
     [](UndoTest& t) {
         CWindowDrag drag(t.doc, t.requests);
         drag.Nudge(10, -1);
     }},
    {"PlatformWithNoPicture", [](UndoTest& t) { t.Type(WindowField::X, "150"); },
     [](UndoTest& t) { t.doc.OnPlatform(false); }},
    {"LoadGifOverNothing", [](UndoTest&) {},
     [](UndoTest& t) { t.LoadGif(t.File("s.gif", MakeGif(176, 180))); }},
    {"LoadGifOverATemplate", OpenPocketTemplate,
     [](UndoTest& t) { t.LoadGif(t.File("s.gif", MakeGif(176, 180, 3))); }},
    {"Import", OpenPocketTemplate,
     [](UndoTest& t) {
         t.requests.imports.push_back([](CPictureImport& import) {
             import.SetPlatform(ImportPlatform::SmartPhone);
             return true;
         });
         t.requests.openPaths.push_back(t.File("wide.bmp", MakeBmp(400, 100)));
         t.doc.OnImportPicture();
     }},
};

void OpenPocketTemplate(UndoTest& t)
{
    t.OpenTemplate(
        t.File("t.jov", MakeTemplate(kPlatformPocketPC, RECT{5, 6, 65, 86}, MakeGif(218, 172, 2))));
}

TEST_P(UndoCommands, UndoGivesBackTheStateBeforeAndRedoTheStateAfter)
{
    const CommandCase& row = GetParam();
    row.setup(*this);
    const Snapshot before = Take();
    const PreviewState previewBefore = doc.GetPreviewState();
    row.change(*this);
    const Snapshot after = Take();
    const PreviewState previewAfter = doc.GetPreviewState();
    ASSERT_TRUE(after.window != before.window || after.gif != before.gif ||
                after.flags != before.flags)
        << "the change changed nothing";

    doc.Undo(); // one step back, however many steps the change took
    ExpectSame(before, previewBefore);
    EXPECT_TRUE(doc.CanRedo());
    doc.Redo();
    ExpectSame(after, previewAfter);
    EXPECT_FALSE(doc.CanRedo());
    doc.Undo();
    ExpectSame(before, previewBefore);
}

INSTANTIATE_TEST_SUITE_P(Each, UndoCommands, ::testing::ValuesIn(kCommands), RowName());

TEST_F(UndoTest, BackAtTheSavedStateTheDocumentIsUnmodifiedAndNothingIsAsked)
{
    OpenPocketTemplate(*this);
    Type(WindowField::X, "20");
    Type(WindowField::Y, "30");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(requests.controls.saveEnabled);
    doc.Undo();
    EXPECT_TRUE(doc.IsModified());
    doc.Undo();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(requests.controls.saveEnabled);
    EXPECT_FALSE(doc.CanUndo()); // the opening is not undone
    EXPECT_TRUE(doc.OnClose());  // no question: none is scripted
    doc.Redo();
    EXPECT_TRUE(doc.IsModified());

    // Save moves the mark to X 20: the opened state is now a change to save, and so is Y 30.
    ASSERT_EQ(doc.OnSave(), SaveOutcome::Saved);
    EXPECT_FALSE(doc.IsModified());
    doc.Undo();
    EXPECT_TRUE(doc.IsModified());
    doc.Redo();
    EXPECT_FALSE(doc.IsModified());
    doc.Redo();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(requests.controls.saveEnabled);
    doc.Undo();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(requests.controls.saveEnabled);
    EXPECT_TRUE(doc.OnClose());
}

TEST_F(UndoTest, ANewChangeAfterUndoDropsTheRedoAndASavedStateDroppedStaysModified)
{
    OpenPocketTemplate(*this);
    Type(WindowField::X, "20");
    ASSERT_EQ(doc.OnSave(), SaveOutcome::Saved);
    doc.Undo(); // X 5 again: unsaved
    Type(WindowField::Y, "30");
    EXPECT_FALSE(doc.CanRedo());
    doc.Undo();
    EXPECT_EQ(doc.WindowRect(), (RECT{5, 6, 65, 86}));
    // The saved state (X 20) can no longer be reached: every state now differs from the file.
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(doc.CanUndo());
}

TEST_F(UndoTest, EachEditIsACommandOfItsOwnAndOpenStartsANewHistory)
{
    OpenPocketTemplate(*this);
    Type(WindowField::X, "20");
    Type(WindowField::W, "70");
    Type(WindowField::X, "2");
    doc.Undo();
    EXPECT_EQ(doc.WindowRect(), (RECT{20, 6, 90, 86}));
    doc.Undo();
    EXPECT_EQ(doc.WindowRect(), (RECT{20, 6, 80, 86}));
    EXPECT_EQ(requests.edits, (std::array<std::string, 4>{"20", "6", "60", "80"}));

    // The same edit typed in again after leaving it: a command of its own.
    Type(WindowField::H, "70");
    doc.EndFieldEdit();
    Type(WindowField::H, "75");
    doc.Undo();
    EXPECT_EQ(doc.H(), 70);

    requests.answers.push_back(Answer::No);
    OpenPocketTemplate(*this);
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.CanRedo());
    doc.Undo(); // nothing to undo: nothing happens
    EXPECT_EQ(doc.WindowRect(), (RECT{5, 6, 65, 86}));
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(UndoTest, MergePlayAndThePreviewColoursAreViewsThatUndoPassesBy)
{
    OpenPocketTemplate(*this);
    Type(WindowField::X, "20");
    doc.OnMerge(true);
    requests.colours.push_back(0x0000FF);
    doc.OnChooseColour(Swatch::Background);
    doc.TogglePlay();
    doc.OnTimer();
    doc.Undo(); // the edit, not any of the views after it
    EXPECT_EQ(doc.X(), 5);
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.HasFlag(kMerge));
    EXPECT_EQ(doc.BackgroundColour(), 0x0000FFu);
}

TEST_F(UndoTest, UndoStopsPlayingAndARefusedLoadIsNoCommand)
{
    OpenPocketTemplate(*this);
    Type(WindowField::X, "20");
    doc.TogglePlay();
    ASSERT_TRUE(doc.IsPlaying());
    doc.Undo();
    EXPECT_FALSE(doc.IsPlaying());
    EXPECT_FALSE(requests.timerRunning);
    EXPECT_EQ(doc.X(), 5);

    LoadGif(File("bad.gif", MakeGif(200, 200)));
    EXPECT_EQ(requests.errors.size(), 1u);
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_TRUE(doc.CanRedo()); // the refusal changed nothing, the redo included
}
} // namespace
