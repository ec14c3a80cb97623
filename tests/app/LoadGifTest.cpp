// Load GIF: the platform from the image size, the messages for every kind of bad file, and the
// document left exactly as it was by every failure.
#include "AppFixtures.h"
#include "platform/File.h"
#include "support/RowNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Both sizes are listed whichever one was missed, and the text has no %s, so the path is not part
// of this message.
const char kImageSizeText[] = "For Pocket PC the image size must be 218x172.\n"
                              "For SmartPhone the image size must be 176x180.";

// A 218x172 picture selects Pocket PC. The document takes the GIF's path, yet the caption says
// Untitled, because a picture is not a saved template: kFromTemplate stays clear and the document
// counts as modified, which enables Save.
TEST_F(DocumentTest, PocketPCGifLoadsAsAnUntitledModifiedDocument)
{
    const std::string path = File("anim.gif", MakeGif(218, 172));
    LoadGif(path);
    EXPECT_TRUE(requests.errors.empty());
    EXPECT_EQ(requests.openFilters.back(), "Gif Files (*.gif)|*.gif||");
    EXPECT_TRUE(doc.IsPocketPC());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(doc.HasFlag(kFromTemplate));
    EXPECT_EQ(doc.Path(), path);
    EXPECT_EQ(doc.GifBytes(), ReadBytes(path));
    EXPECT_EQ(doc.FrameCount(), 1);
    EXPECT_EQ(requests.caption, "Untitled - Orvane Caller ID JOV Tool");
    EXPECT_TRUE(requests.pocketChecked);
    EXPECT_TRUE(requests.pocketEnabled);
    EXPECT_FALSE(requests.smartEnabled);
    EXPECT_TRUE(requests.controls.saveEnabled);
    EXPECT_TRUE(requests.controls.saveAsEnabled);
    // One frame leaves nothing to play. A GIF of two frames turns this control on.
    EXPECT_FALSE(requests.controls.playEnabled);
    EXPECT_STREQ(requests.controls.playLabel, "&Play");
}

TEST_F(DocumentTest, SmartPhoneGifKeepsAWindowThatFits)
{
    LoadGif(File("s.gif", MakeGif(176, 180)));
    EXPECT_FALSE(doc.IsPocketPC());
    // The RECT holds left, top, right and bottom, while the edit fields hold x, y, width and
    // height: 79 + 60 = 139 and 46 + 80 = 126. Both lie within 176x180, so the window is not
    // moved.
    EXPECT_EQ(doc.WindowRect(), (RECT{79, 46, 139, 126}));
    EXPECT_FALSE(requests.pocketChecked);
    EXPECT_FALSE(requests.pocketEnabled);
    EXPECT_TRUE(requests.smartEnabled);
    EXPECT_EQ(requests.spinUpper, (std::array<int32_t, 4>{176, 180, 176, 180}));
    EXPECT_EQ(requests.edits, (std::array<std::string, 4>{"79", "46", "60", "80"}));
}

// The window is made to end exactly at the Pocket PC edge, 150 + 68 = 218. In an image 176 wide it
// keeps its width and slides left to 176 - 68 = 108; top and bottom already fit and stay.
TEST_F(DocumentTest, SmartPhoneGifPullsAWideWindowInside)
{
    requests.Type(WindowField::W, "200"); // no document yet: Pocket PC limits apply
    ASSERT_EQ(doc.W(), 20);               // typing passes through 2 and 20; 200 is refused
    requests.Type(WindowField::X, "150");
    requests.Type(WindowField::W, "68");
    ASSERT_EQ(doc.WindowRect(), (RECT{150, 46, 218, 126}));
    LoadGif(File("s.gif", MakeGif(176, 180)));
    EXPECT_EQ(doc.WindowRect(), (RECT{108, 46, 176, 126}));
    EXPECT_EQ(requests.Edit(WindowField::X), "108");
}

struct BadGifCase
{
    const char* name;
    Bytes bytes;
    const char* message; // %s: the path
};

JOV_PRINT_ROW_NAME(BadGifCase)

class LoadGifFailure : public DocumentTest, public ::testing::WithParamInterface<BadGifCase>
{
};

// The bad file is loaded over a good one, so that a half-finished load would show as a difference
// from the snapshot or as a wrong picture in the file saved afterwards.
TEST_P(LoadGifFailure, ShowsItsMessageAndLeavesTheDocumentAsItWas)
{
    // A loaded document with unsaved changes first: the failure must not touch any of it.
    LoadGif(File("good.gif", MakeGif(176, 180)));
    ASSERT_TRUE(doc.HasGifBytes());
    const Snapshot before = Take();
    // A freshly loaded GIF counts as unsaved changes, so the next load asks about them. No lets
    // them go, and the load goes on to the bad file.
    requests.answers.push_back(Answer::No);
    const std::string path = File("bad.gif", GetParam().bytes);
    LoadGif(path);
    ASSERT_EQ(requests.errors.size(), 1u);
    std::string expected = GetParam().message;
    // The path replaces the two characters of %s as plain text. The wrong-size message has no %s
    // and is compared as it stands.
    if (expected.find("%s") != std::string::npos)
        expected.replace(expected.find("%s"), 2, path);
    EXPECT_EQ(requests.errors[0], expected);
    ExpectUnchanged(before);
    // Save still saves what is there: the earlier picture, not an empty document.
    requests.savePaths.push_back(dir.Path("kept.jov"));
    // The document came from a GIF and has no template file of its own yet, so saving takes the
    // path queued above. Reading that file back shows which picture the document really held.
    EXPECT_EQ(doc.OnSave(), SaveOutcome::Saved);
    const TemplateLoad saved = ReadTemplateFile(dir.Path("kept.jov"));
    ASSERT_TRUE(saved) << saved.error.detail;
    EXPECT_EQ(saved.value->picture.bytes, MakeGif(176, 180));
}

// The same bad files against an empty document. Nothing is modified, so no answer is queued.
TEST_P(LoadGifFailure, WithNoDocumentLeavesNone)
{
    const Snapshot before = Take();
    LoadGif(File("bad.gif", GetParam().bytes));
    ASSERT_EQ(requests.errors.size(), 1u);
    ExpectUnchanged(before);
    ExpectNoDocument();
}

// The bytes come in by value, so the caller's copy is untouched. keep must not exceed the size, or
// resize would append zeros instead of cutting. A GIF cut to 13 bytes keeps its signature and
// screen size but has no frame, so it must fail as an invalid image, not as a wrong size.
Bytes Truncated(Bytes bytes, size_t keep)
{
    bytes.resize(keep);
    return bytes;
}

// GoogleTest builds test names from what the name generator returns, so row names must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, LoadGifFailure,
    ::testing::Values(
        BadGifCase{"WrongSize", MakeGif(200, 200), kImageSizeText},
        BadGifCase{"PocketPCSizedBmp", MakeBmp(218, 172), "File '%s' is not a valid image file."},
        BadGifCase{"EmptyFile", Bytes{}, "File '%s' is not a valid image file."},
        BadGifCase{"NotAPicture", Bytes(300, 'x'), "File '%s' is not a valid image file."},
        BadGifCase{"HeaderOnly", Truncated(MakeGif(218, 172), 13),
                   "File '%s' is not a valid image file."}),
    RowName());

TEST_F(DocumentTest, FilesThatCannotBeOpenedLeaveTheDocumentAsItWas)
{
    const std::string good = File("good.gif", MakeGif(218, 172));
    LoadGif(good);
    ASSERT_TRUE(doc.HasGifBytes());
    const std::string fifo = dir.Path("fifo.gif");
    // By default, opening a FIFO for reading waits until a writer appears. There is none here, so
    // code that opened it that way would hang the test rather than fail it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.Path("folder.gif");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const std::string& path : {dir.Path("missing.gif"), folder, fifo}) {
        SCOPED_TRACE(path);
        // Clearing the list makes the single error checked below belong to this path. The answer
        // is queued anew each turn because the good GIF survives every failure and is still
        // unsaved.
        requests.errors.clear();
        requests.answers.push_back(Answer::No);
        LoadGif(path); // a FIFO must not block
        ASSERT_EQ(requests.errors.size(), 1u);
        EXPECT_EQ(requests.errors[0], "Unable to open file '" + path + "'.");
        EXPECT_EQ(doc.Path(), good);
        EXPECT_TRUE(doc.HasFrames());
        EXPECT_EQ(requests.caption, "Untitled - Orvane Caller ID JOV Tool");
    }
}

TEST_F(DocumentTest, GifOver4GiBIsOutOfMemory)
{
    // A sparse file: nothing is written, the size alone decides.
    const std::string path = dir.Path("huge.gif");
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // off_t{1} makes the shift happen in the file-offset type; a plain int would overflow. The
    // size is 4294967296 bytes, one more than 32 bits can hold. The result is kept in a variable
    // so that the descriptor is closed before a possible skip.
    const bool sized = ftruncate(fd, off_t{1} << 32) == 0;
    close(fd);
    if (!sized)
        GTEST_SKIP() << "no sparse files here";
    LoadGif(path);
    ASSERT_EQ(requests.errors.size(), 1u);
    EXPECT_EQ(requests.errors[0], "Unable to open file '" + path + "'.\nOut of memory!");
    ExpectNoDocument();
}

TEST_F(DocumentTest, ReadErrorAfterOpeningLeavesTheDocumentAsItWas)
{
    LoadGif(File("good.gif", MakeGif(218, 172)));
    ASSERT_TRUE(doc.HasFrames());
    const Snapshot before = Take();
    const std::string path = File("unreadable.gif", MakeGif(218, 172));
    requests.answers.push_back(Answer::No);
    {
        // The fault covers only this block, so the good GIF is loaded and both files are written
        // with working reads. The second file is itself a valid GIF, which leaves the failed read
        // as the only cause of the error.
        FileFaults faults;
        faults.failRead = true;
        CFileFaultScope scope(faults);
        LoadGif(path);
    }
    ASSERT_EQ(requests.errors.size(), 1u);
    EXPECT_EQ(requests.errors[0], "Unable to open file '" + path + "'.");
    ExpectUnchanged(before);
}

TEST_F(DocumentTest, NoChoiceChangesNothing)
{
    // An empty path stands for no file chosen. It is not treated as a file that is missing, which
    // would show a message.
    LoadGif("");
    EXPECT_TRUE(requests.errors.empty());
    EXPECT_FALSE(doc.HasGifBytes());
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DocumentTest, MessagesTakeThePathLiterallyAndCutItOnACharacterBoundary)
{
    // A '%' in a file name is text, never a format directive.
    const std::string odd = dir.Path("100%s%n%d.gif");
    LoadGif(odd);
    ASSERT_EQ(requests.errors.size(), 1u);
    EXPECT_EQ(requests.errors[0], "Unable to open file '" + odd + "'.");

    // A long name of two-byte characters: the message stops at 1023 bytes, before a split one.
    std::string name = dir.Root() + "/";
    // The text before the path is 21 bytes long, and the temporary folder's length decides whether
    // byte 1023 falls between two characters or inside one. The cut is therefore 1023 bytes long
    // in the first case and 1022 in the second.
    while (name.size() < 1100)
        name += "\xC3\xA9"; // é
    LoadGif(name);
    // The errors were not cleared after the first half, so the second message is at index 1.
    ASSERT_EQ(requests.errors.size(), 2u);
    const std::string& cut = requests.errors[1];
    const std::string full = "Unable to open file '" + name + "'.";
    EXPECT_LE(cut.size(), 1023u);
    EXPECT_GE(cut.size(), 1022u);
    EXPECT_EQ(full.compare(0, cut.size(), cut), 0);
    // 0xC3 is the first byte of the pair, so a message ending in it would hold half a character.
    // The cast is needed because a signed char would compare as a negative number.
    EXPECT_NE(static_cast<unsigned char>(cut.back()), 0xC3u);
}
} // namespace
