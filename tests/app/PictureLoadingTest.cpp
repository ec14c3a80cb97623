// Reading GIF files, GIF bytes and template files into values: the value read, or the problem
// (which message the window shows) with its one-line detail in words.
#include "app/PictureLoading.h"

#include "AppFixtures.h"
#include "app/FileKind.h"

#include <sys/stat.h>

namespace {
// Adds nothing to the fixture it derives from, which supplies the dir, File, doc and requests used
// below; the separate name groups these tests.
class PictureLoading : public DocumentTest
{
};

TEST_F(PictureLoading, GifFileFailuresSayWhichMessageAndWhy)
{
    // Nothing ever writes to this FIFO, and a plain blocking open for reading would wait for a
    // writer, so the case also needs ReadGifFile to return at all.
    const std::string fifo = dir.Path("fifo.gif");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Bytes cut = MakeGif(218, 172);
    // The signature and screen size at the front stay whole, so this file is still recognised as a
    // GIF of an accepted size and fails in the decoder instead.
    cut.resize(cut.size() - 4);
    // The File calls run while the table is built, so every input exists before the loop starts.
    const struct
    {
        const char* name;
        std::string path;
        LoadProblem problem;
        std::string detail; // the whole detail, or its start when it ends in "..."
    } cases[] = {
        {"missing", dir.Path("missing.gif"), LoadProblem::CannotOpen,
         "cannot be opened: No such file or directory"},
        {"folder", dir.Root(), LoadProblem::CannotOpen, "cannot be opened: Is a directory"},
        {"fifo", fifo, LoadProblem::CannotOpen, "cannot be opened: not a regular file"},
        {"empty", File("empty.gif", {}), LoadProblem::NotValidImage, "the file is empty"},
        {"bmp", File("p.gif", MakeBmp(218, 172)), LoadProblem::NotValidImage,
         "a BMP file, not a GIF"},
        {"text", File("t.gif", Bytes(300, 'x')), LoadProblem::NotValidImage,
         "not a GIF (nor any picture format known here)"},
        {"webp", File("w.gif", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'}),
         LoadProblem::NotValidImage, "a WebP file, not a GIF"},
        {"cut", File("cut.gif", cut), LoadProblem::NotValidImage, "the GIF does not decode: ..."},
        {"wrong size", File("big.gif", MakeGif(200, 200)), LoadProblem::WrongSize,
         "the image is 200x200; a template needs 218x172 (Pocket PC) or 176x180 (SmartPhone)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GifLoad read = ReadGifFile(c.path);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error.problem, c.problem);
        const std::string& detail = read.error.detail;
        // The size test keeps size() - 3 from wrapping round. For "the GIF does not decode: ..."
        // the three dots are dropped and rfind with position 0 tests for a prefix: it gives 0 on a
        // match and npos otherwise.
        if (c.detail.size() > 3 && c.detail.compare(c.detail.size() - 3, 3, "...") == 0)
            EXPECT_EQ(detail.rfind(c.detail.substr(0, c.detail.size() - 3), 0), 0u) << detail;
        else
            EXPECT_EQ(detail, c.detail);
        // One line, and the library's numbers kept apart for those who ask for them.
        EXPECT_EQ(detail.find('\n'), std::string::npos) << detail;
        EXPECT_EQ(detail.find('['), std::string::npos) << detail;
    }
}

TEST_F(PictureLoading, ALibraryErrorKeepsItsDiagnosticNumbersApart)
{
    Bytes cut = MakeGif(218, 172);
    // Twenty bytes hold the 6-byte signature, the 7-byte screen descriptor and 7 bytes of what
    // follows, so decoding starts and then runs out of data.
    cut.resize(20);
    const GifLoad read = ReadGifBytes(cut);
    ASSERT_FALSE(read);
    // Checked first because an empty string would pass the character test below, and searching the
    // detail for it would give 0, not npos.
    EXPECT_FALSE(read.error.diagnostic.empty());
    EXPECT_EQ(read.error.diagnostic.find_first_not_of("0123456789:"), std::string::npos)
        << read.error.diagnostic;
    EXPECT_EQ(read.error.detail.find(read.error.diagnostic), std::string::npos);
}

TEST_F(PictureLoading, GifBytesReadExactlyAsTheFileWithThem)
{
    const Bytes gif = MakeGif(176, 180, 3);
    const GifLoad fromFile = ReadGifFile(File("s.gif", gif));
    const GifLoad fromBytes = ReadGifBytes(gif);
    ASSERT_TRUE(fromFile) << fromFile.error.detail;
    ASSERT_TRUE(fromBytes) << fromBytes.error.detail;
    // The pointers refer to values owned by the two loads, which outlive the loop.
    for (const LoadedPicture* p : {&*fromFile.value, &*fromBytes.value}) {
        EXPECT_EQ(p->bytes, gif);
        // Compares addresses: both loads must point at the one shared spec object, not at an equal
        // copy.
        EXPECT_EQ(p->platform, &kSmartPhoneSpec);
        // The frame count is held in two places, the decoded frames and the frame set, and both
        // must agree.
        EXPECT_EQ(p->frames.Count(), 3);
        EXPECT_EQ(p->frameSet->frameCount, 3);
    }
    // A well-formed GIF of neither accepted size, so the size check also applies to bytes that
    // never were a file.
    const GifLoad wrong = ReadGifBytes(MakeGif(10, 10));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error.problem, LoadProblem::WrongSize);
}

TEST_F(PictureLoading, TemplateFilesTooShortToBeOneSaySo)
{
    // The three bytes are the start of the container magic, yet it is their length that gets
    // reported: 3 is less than the 16 of the header.
    const struct
    {
        const char* name;
        std::string path;
        std::string detail;
    } cases[] = {
        {"missing", dir.Path("absent.jov"), "cannot be opened: No such file or directory"},
        {"folder", dir.Root(), "cannot be opened: Is a directory"},
        {"empty", File("e.jov", {}), "the file is empty"},
        {"three bytes", File("s.jov", {'o', 'b', 'r'}),
         "too short for a template: 3 bytes, and the header alone is 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TemplateLoad read = ReadTemplateFile(c.path);
        ASSERT_FALSE(read);
        // Even a path that cannot be opened counts as NotValidTemplate here, where ReadGifFile
        // answers CannotOpen; just the detail tells the cases apart.
        EXPECT_EQ(read.error.problem, LoadProblem::NotValidTemplate);
        EXPECT_EQ(read.error.detail, c.detail);
    }
}

TEST_F(PictureLoading, AnAcceptedTemplateKeepsItsWindowAsStored)
{
    const Bytes gif = MakeGif(218, 172);
    // Window takes the edges left, top, right and bottom, as stored in the file.
    const TemplateLoad read = ReadTemplateFile(File("t.jov", TemplateBuilder()
                                                                 .Header()
                                                                 .Platform(2)
                                                                 .Window(200, 10, 300, 50)
                                                                 .Record(2, gif)
                                                                 .End()
                                                                 .Data()));
    ASSERT_TRUE(read) << read.error.detail;
    // The edges become a position and a size: 300 - 200 = 100 wide and 50 - 10 = 40 high. The
    // right edge at 300 lies beyond the 218-pixel image and is neither clamped nor refused.
    EXPECT_EQ(read.value->window, (TransparentWindow{200, 10, 100, 40}));
    EXPECT_EQ(read.value->picture.platform, &kPocketPCSpec);
    EXPECT_EQ(read.value->picture.bytes, gif);
}

TEST_F(PictureLoading, EachProblemShowsItsFixedMessage)
{
    const std::string path = "/p/x.gif";
    // CannotOpen and ReadFailed share one text, and the WrongSize text leaves the path out.
    const struct
    {
        LoadProblem problem;
        std::string message;
    } cases[] = {
        {LoadProblem::CannotOpen, "Unable to open file '/p/x.gif'."},
        {LoadProblem::ReadFailed, "Unable to open file '/p/x.gif'."},
        {LoadProblem::OutOfMemory, "Unable to open file '/p/x.gif'.\nOut of memory!"},
        {LoadProblem::NotValidImage, "File '/p/x.gif' is not a valid image file."},
        {LoadProblem::WrongSize, "For Pocket PC the image size must be 218x172.\n"
                                 "For SmartPhone the image size must be 176x180."},
        {LoadProblem::NotValidTemplate, "File '/p/x.gif' is not a valid JOV file."},
    };
    for (const auto& c : cases) {
        // The detail stays unset, since the message is built from the problem and the path.
        LoadError error;
        error.problem = c.problem;
        EXPECT_EQ(LoadErrorMessage(error, path), c.message);
    }
}

TEST_F(PictureLoading, GifBytesFromElsewhereAreAdoptedAsLoadGifWouldAdoptThem)
{
    const Bytes gif = MakeGif(176, 180, 2);
    // The test creates no file at this path: the picture comes from the bytes, and the path is
    // merely remembered, whatever its extension.
    EXPECT_TRUE(doc.LoadGifBytes(gif, "/imports/photo.png"));
    EXPECT_TRUE(requests.errors.empty());
    EXPECT_EQ(doc.GifBytes(), gif);
    EXPECT_EQ(doc.Path(), "/imports/photo.png");
    EXPECT_FALSE(doc.IsPocketPC());
    // Adopted bytes count as unsaved work that belongs to no template, hence the modified mark,
    // the clear flag and the "Untitled" caption.
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(doc.HasFlag(kFromTemplate));
    EXPECT_EQ(requests.caption, "Untitled - Orvane Caller ID JOV Tool");
    // The 176x180 picture settles the platform as SmartPhone, so the radio for the other one is
    // disabled.
    EXPECT_FALSE(requests.pocketEnabled);
    EXPECT_TRUE(requests.controls.playEnabled);

    // Taken after the good load, so the refused one must leave that picture and its state in
    // place.
    const Snapshot before = Take();
    EXPECT_FALSE(doc.LoadGifBytes(MakeGif(200, 200), "/imports/big.png"));
    // Stops the test here if no error was recorded, because the next line indexes the list.
    ASSERT_EQ(requests.errors.size(), 1u);
    EXPECT_EQ(requests.errors[0], "For Pocket PC the image size must be 218x172.\n"
                                  "For SmartPhone the image size must be 176x180.");
    ExpectUnchanged(before);
}

TEST(FileKind, ContentDecidesWhateverTheName)
{
    const Bytes gif = MakeGif(218, 172);
    // A header with no records after it is enough to be recognised as a template.
    const Bytes container = TemplateBuilder().Header().Data();
    const struct
    {
        const char* name;
        Bytes head;
        FileKind kind;
    } cases[] = {
        {"container magic", container, FileKind::Template},
        {"magic alone", {'o', 'b', 'r', 'k'}, FileKind::Template},
        {"GIF89a", gif, FileKind::Gif},
        {"GIF87a", {'G', 'I', 'F', '8', '7', 'a'}, FileKind::Gif},
        {"GIF without its version", {'G', 'I', 'F'}, FileKind::Other},
        {"BMP", MakeBmp(2, 2), FileKind::Other},
        {"nothing", {}, FileKind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For the empty case the size is 0 and data() may be null, so the size has to be checked
        // before any byte is read.
        EXPECT_EQ(FileKindOfBytes(c.head.data(), c.head.size()), c.kind);
    }

    TempDir dir;
    // Names and contents are crossed on purpose, and both files stay in dir for the
    // OpensAsTemplate checks below.
    EXPECT_EQ(FileKindOf(dir.Write("t.gif", container)), FileKind::Template);
    EXPECT_EQ(FileKindOf(dir.Write("g.jov", gif)), FileKind::Gif);
    EXPECT_EQ(FileKindOf(dir.Path("missing")), FileKind::Unreadable);
    // A template named .gif is opened, a GIF named .jov loaded; what is neither goes by its name.
    EXPECT_TRUE(OpensAsTemplate(dir.Path("t.gif")));
    EXPECT_FALSE(OpensAsTemplate(dir.Path("g.jov")));
    // Forty 'x' bytes match neither format, so the extension decides, and upper case counts as
    // well.
    EXPECT_TRUE(OpensAsTemplate(dir.Write("junk.JOV", Bytes(40, 'x'))));
    EXPECT_FALSE(OpensAsTemplate(dir.Write("junk", Bytes(40, 'x'))));
    // A file that cannot be read also goes by its name, so a missing .jov takes the template route
    // and a missing .gif does not.
    EXPECT_TRUE(OpensAsTemplate(dir.Path("missing.jov")));
    EXPECT_FALSE(OpensAsTemplate(dir.Path("missing.gif")));
}
} // namespace
