// Save, Save As and the question whether to save changes: what is written, which dialog opens
// with which name, and when a command goes on after the question.
#include "AppFixtures.h"
#include "platform/ErrorCodes.h"
#include "platform/StringTable.h"
#include "support/RowNames.h"

#include <sys/stat.h>

namespace {
// A loaded GIF has no template behind it yet, so OnSave has to take the Save As route. The queued
// path answers that dialog, and the written file then becomes the document's path and caption.
TEST_F(DocumentTest, SaveAfterLoadOpensSaveAsWithTheGifsNameAndWritesTheTemplate)
{
    const Bytes gif = MakeGif(218, 172);
    LoadGif(File("anim.gif", gif));
    const std::string target = dir.Path("anim.jov");
    requests.savePaths.push_back(target);
    EXPECT_EQ(doc.OnSave(), SaveOutcome::Saved);
    ASSERT_EQ(requests.saveDefaultNames.size(), 1u);
    // The suggested name is the GIF's own path without its extension; the dialog adds "jov" as the
    // default extension.
    EXPECT_EQ(requests.saveDefaultNames[0], dir.Path("anim"));
    EXPECT_TRUE(requests.errors.empty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.HasFlag(kFromTemplate));
    EXPECT_EQ(doc.Path(), target);
    EXPECT_EQ(requests.caption, "anim.jov - Orvane Caller ID JOV Tool");
    EXPECT_FALSE(requests.controls.saveEnabled);
    EXPECT_GE(requests.focusMovedOffSave, 1);

    // The layout: header, platform 2, window 79, 46, 139, 126, the GIF unchanged, end marker.
    const Bytes file = ReadBytes(target);
    // Rounds the image size up to a multiple of four: 61 bytes give 64, and 64 stay 64.
    const size_t padded = (gif.size() + 3) & ~size_t{3};
    // 64 is the 60 bytes before the image data plus the 4-byte end marker after the padding.
    ASSERT_EQ(file.size(), 64 + padded);
    EXPECT_EQ(U32At(file, 0), 0x6B72626Fu);
    EXPECT_EQ(U32At(file, 4), 4097u);
    // Each record is a type, a data length and the data: type 1 with 4 bytes, type 3 with 16
    // bytes, then type 2 with the GIF's size. The window is stored as edges, so the 60 x 80 window
    // at (79, 46) ends at 139, 126.
    const uint32_t expected[] = {
        1, 4, 2, 3, 16, 79, 46, 139, 126, 2, static_cast<uint32_t>(gif.size())};
    // The eleven words start at byte 16 and end at 16 + 4 * 11 = 60, where the image data begins.
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(U32At(file, 16 + 4 * i), expected[i]) << "word " << i;
    EXPECT_TRUE(std::equal(gif.begin(), gif.end(), file.begin() + 60));
    EXPECT_EQ(U32At(file, 60 + padded), 0u);

    // The saved file opens again as the same template.
    const TemplateLoad reopened = ReadTemplateFile(target);
    ASSERT_TRUE(reopened) << reopened.error.detail;
    EXPECT_EQ(reopened.value->window, doc.Window());
    EXPECT_EQ(reopened.value->picture.bytes, gif);
}

// The window 3, 4, 13, 24 is 10 wide and 20 high. Typing X changes only the position, so the
// reopened file has X 5 with the same width and height, and its right edge has moved from 13 to
// 15.
TEST_F(DocumentTest, SaveOfAnOpenedTemplateWritesBackWithoutADialog)
{
    const std::string path = File("t.jov", TemplateBuilder()
                                               .Header()
                                               .Platform(1)
                                               .Window(3, 4, 13, 24)
                                               .Record(2, MakeGif(176, 180))
                                               .End()
                                               .Data());
    OpenTemplate(path);
    ASSERT_TRUE(requests.errors.empty());
    EXPECT_EQ(doc.OnSave(), SaveOutcome::NothingToSave); // nothing changed yet
    requests.Type(WindowField::X, "5");
    ASSERT_TRUE(doc.IsModified());
    EXPECT_TRUE(requests.controls.saveEnabled);
    EXPECT_EQ(doc.OnSave(), SaveOutcome::Saved);
    // An empty list proves that no Save As dialog opened, since the scripted window records each
    // default name it is given.
    EXPECT_TRUE(requests.saveDefaultNames.empty());
    EXPECT_FALSE(doc.IsModified());
    const TemplateLoad reopened = ReadTemplateFile(path);
    ASSERT_TRUE(reopened) << reopened.error.detail;
    EXPECT_EQ(reopened.value->window, (TransparentWindow{5, 4, 10, 20}));
    EXPECT_EQ(reopened.value->picture.platform->code, kPlatformSmartPhone);
}

TEST_F(DocumentTest, CancelledSaveAsKeepsModified)
{
    LoadGif(File("anim.gif", MakeGif(218, 172)));
    // An empty path is how the scripted dialog reports Cancel.
    requests.savePaths.push_back("");
    EXPECT_EQ(doc.OnSave(), SaveOutcome::Cancelled);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(doc.HasFlag(kFromTemplate));
    EXPECT_TRUE(requests.errors.empty());
}

TEST_F(DocumentTest, FailedSaveShowsTheCodesTextAndChangesNothing)
{
    LoadGif(File("anim.gif", MakeGif(218, 172)));
    // A file cannot replace an existing folder, and a path inside a missing folder cannot be
    // created, so both targets make the write fail whatever the GIF holds.
    const std::string folder = dir.Path("folder.jov");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const std::string& target : {folder, dir.Path("no-such-folder/x.jov")}) {
        SCOPED_TRACE(target);
        // Cleared on each pass so that the count of one below belongs to this target alone.
        requests.errors.clear();
        requests.savePaths.push_back(target);
        EXPECT_EQ(doc.OnSaveAs(), SaveOutcome::Failed);
        ASSERT_EQ(requests.errors.size(), 1u);
        EXPECT_EQ(requests.errors[0], "Failed to save JVO file.\n" + LoadString(IDS_ERR_FILE_IO));
        EXPECT_TRUE(doc.IsModified());
        EXPECT_FALSE(doc.HasFlag(kFromTemplate));
        EXPECT_EQ(doc.Path(), dir.Path("anim.gif"));
    }
    EXPECT_FALSE(doc.SaveTemplate("")); // an empty path fails silently
    // The one error is left from the last pass of the loop; the empty path added none.
    EXPECT_EQ(requests.errors.size(), 1u);
}

TEST_F(DocumentTest, SaveCommandsNeedADocument)
{
    EXPECT_EQ(doc.OnSave(), SaveOutcome::NothingToSave);
    EXPECT_EQ(doc.OnSaveAs(), SaveOutcome::NothingToSave);
    EXPECT_TRUE(requests.saveDefaultNames.empty());
}

// One answer to the question, with what follows from it. An empty savePath means the Save As
// dialog is cancelled, which differs from null, where no dialog may open at all.
struct AskCase
{
    const char* name;
    Answer answer;
    const char* savePath; // what the Save As dialog yields; null: no dialog expected
    bool proceeds;
};

JOV_PRINT_ROW_NAME(AskCase)

class AskToSave : public DocumentTest, public ::testing::WithParamInterface<AskCase>
{
};

// Runs one answer through Close, Load GIF and Open in turn on the same document. The queues must
// hold exactly what each command will consume, because a leftover answer would be taken by the
// next command and a missing one fails the test.
TEST_P(AskToSave, DecidesWhetherTheCommandGoesOn)
{
    const AskCase& c = GetParam();
    LoadGif(File("anim.gif", MakeGif(218, 172)));
    requests.answers.push_back(c.answer);
    if (c.savePath != nullptr)
        requests.savePaths.push_back(*c.savePath == '\0' ? std::string() : dir.Path(c.savePath));
    // Close asks and closes exactly when the command would go on.
    EXPECT_EQ(doc.OnClose(), c.proceeds);
    ASSERT_EQ(requests.questions.size(), 1u);
    EXPECT_EQ(requests.questions[0], "Do you want to save current settings into a JOV file?");
    // An empty queue shows that the Save As dialog really opened in the Yes cases and took its
    // path.
    EXPECT_TRUE(requests.savePaths.empty());

    // And Load GIF stops or goes on to its file dialog the same way (asking again only while
    // the changes are still unsaved).
    if (doc.IsModified()) {
        // Not reached after a successful save, which clears Modified, so no second question comes
        // and nothing may be queued for it.
        requests.answers.push_back(c.answer);
        if (c.savePath != nullptr)
            requests.savePaths.push_back(*c.savePath == '\0' ? std::string()
                                                             : dir.Path(c.savePath));
    }
    // The scripted window records a filter for every file-open dialog, so the growth of this list
    // tells whether a command got past the question.
    const size_t dialogs = requests.openFilters.size();
    if (c.proceeds)
        requests.openPaths.push_back(std::string());
    doc.OnLoadGif();
    EXPECT_EQ(requests.openFilters.size(), dialogs + (c.proceeds ? 1 : 0));
    // Open too; a stopped command leaves the work in place.
    if (doc.IsModified()) {
        requests.answers.push_back(c.answer);
        if (c.savePath != nullptr)
            requests.savePaths.push_back(*c.savePath == '\0' ? std::string()
                                                             : dir.Path(c.savePath));
    }
    if (c.proceeds)
        requests.openPaths.push_back(std::string());
    doc.OnOpenTemplate();
    // The count was taken before Load GIF, so two dialogs are expected here: one from each
    // command. Both were cancelled with an empty path, which keeps the document in place between
    // them.
    EXPECT_EQ(requests.openFilters.size(), dialogs + (c.proceeds ? 2 : 0));
    if (!c.proceeds) {
        EXPECT_TRUE(doc.HasFrames());
        EXPECT_TRUE(doc.IsModified());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, AskToSave,
                         ::testing::Values(AskCase{"Cancel", Answer::Cancel, nullptr, false},
                                           AskCase{"No", Answer::No, nullptr, true},
                                           AskCase{"YesAndSaved", Answer::Yes, "saved.jov", true},
                                           AskCase{"YesButSaveAsCancelled", Answer::Yes, "", false},
                                           AskCase{"YesButSaveFailed", Answer::Yes, "missing/x.jov",
                                                   false}),
                         RowName());

TEST_F(DocumentTest, NoQuestionWithoutChanges)
{
    EXPECT_TRUE(doc.OnClose());
    // Opening a template leaves Modified clear, so closing straight afterwards asks nothing, just
    // as on the empty document above.
    OpenTemplate(File("t.jov", MakeTemplate(2, {1, 1, 2, 2}, MakeGif(218, 172))));
    ASSERT_TRUE(doc.HasFrames());
    EXPECT_TRUE(doc.OnClose());
    EXPECT_TRUE(requests.questions.empty());
}
} // namespace
