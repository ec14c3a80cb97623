// jovtool create and extract, run as the user runs them: exit status, the messages on stderr,
// the files written.
#include "RunTool.h"
#include "support/GifBuilder.h"
#include "support/TempDir.h"
#include "support/TemplateBuilder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
using Bytes = std::vector<uint8_t>;

using RunResult = ToolRun;

// Fixture for the command tests. GoogleTest builds a new fixture object for each test, so each
// starts with its own TempDir. Run hands that folder to RunJovtool, which also puts stdout.txt and
// stderr.txt there. A later Run in the same test overwrites both files, but an earlier result
// keeps its text because ToolRun holds copies.
class TemplateCommands : public ::testing::Test
{
protected:
    RunResult Run(const std::vector<std::string>& args) { return RunJovtool(dir, args); }

    TempDir dir;
};

TEST_F(TemplateCommands, CreateWritesTheTemplateWithTheCentredDefaultWindow)
{
    // 218x172 and 176x180 are the two image sizes create takes. The size alone settles the
    // platform number read back below: 2 for the first, 1 for the second.
    const std::string pocket = dir.Write("p.gif", gif::SolidGif(218, 172));
    const std::string smart = dir.Write("s.gif", gif::SolidGif(176, 180));
    const std::string out = dir.Path("out.jov");

    RunResult r = Run({"create", pocket, "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    // The platform comes first, then the window as left, top, right and bottom. The default window
    // is 60x80, centred: (218 - 60) / 2 = 79 and (172 - 80) / 2 = 46, which gives the far edges 79
    // + 60 = 139 and 46 + 80 = 126.
    EXPECT_EQ(PlatformAndWindow(out), (std::vector<uint32_t>{2, 79, 46, 139, 126}));

    r = Run({"create", smart, "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    // The same 60x80 window in the smaller image: (176 - 60) / 2 = 58 and (180 - 80) / 2 = 50,
    // ending at 118 and 130.
    EXPECT_EQ(PlatformAndWindow(out), (std::vector<uint32_t>{1, 58, 50, 118, 130}));

    // The window covers the full image, and the options stand before the GIF to show that argument
    // order is free. With the origin at 0,0 the width and height equal the right and bottom edges.
    r = Run({"create", "--window", "0,0,176,180", "-o", out, smart});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(PlatformAndWindow(out), (std::vector<uint32_t>{1, 0, 0, 176, 180}));

    // extract gives back the GIF byte for byte.
    const std::string gif = dir.Path("back.gif");
    // out was overwritten by each create above, so it now holds the template made from smart, and
    // that is the GIF to compare with.
    r = Run({"extract", out, "-o", gif});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(gif), ReadFileBytes(smart));
}

TEST_F(TemplateCommands, CreateFailuresAreOneLineNamingTheFileAndTheReason)
{
    const std::string square = dir.Write("square.gif", gif::SolidGif(200, 200));
    // The name says GIF but the content starts with BM, so the expected message shows that the
    // kind is judged by the bytes.
    const std::string bmp = dir.Write("pic.gif", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0});
    const std::string empty = dir.Write("empty.gif", Bytes{});
    const std::string missing = dir.Path("missing.gif");
    // The cases share this path, so a file left behind by one of them would also fail the checks
    // of those after it.
    const std::string out = dir.Path("out.jov");
    // Each case pairs an input path with the complete stderr text. The last one uses the regular
    // file pic.gif as if it were a folder, which is why pic.gif must be written first: the system
    // then answers "Not a directory" instead of "No such file or directory".
    const struct
    {
        std::string gif;
        std::string message;
    } cases[] = {
        {square, square + ": the image is 200x200; a template needs 218x172 (Pocket PC) or "
                          "176x180 (SmartPhone)\n"},
        {bmp, bmp + ": a BMP file, not a GIF\n"},
        {empty, empty + ": the file is empty\n"},
        {missing, missing + ": cannot be opened: No such file or directory\n"},
        {dir.Path("pic.gif/x.gif"),
         dir.Path("pic.gif/x.gif") + ": cannot be opened: Not a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gif);
        const RunResult r = Run({"create", c.gif, "-o", out});
        EXPECT_EQ(r.status, 1);
        // Comparing the complete text, line end included, also rules out a second line or a usage
        // text after the message.
        EXPECT_EQ(r.err, c.message);
        EXPECT_TRUE(ReadFileBytes(out).empty());
    }
}

TEST_F(TemplateCommands, CreateReportsAFailedSave)
{
    const std::string pocket = dir.Write("p.gif", gif::SolidGif(218, 172));
    // The folder "none" is not created, so the GIF reads well and only the save can fail. The
    // message must therefore name the output path, not the input.
    const std::string out = dir.Path("none/out.jov");
    const RunResult r = Run({"create", pocket, "-o", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, out + ": cannot be written: No such file or directory\n");
}

// One GIF and an existing folder: the folder receives NAME.jov, as in the batch form.
TEST_F(TemplateCommands, CreateIntoAnExistingFolderNamesTheTemplateAfterTheGif)
{
    const std::string pocket = dir.Write("caller.gif", gif::SolidGif(218, 172));
    // The output argument is the folder that also holds the GIF. The template takes the GIF's name
    // without its extension, so caller.gif becomes caller.jov.
    const RunResult r = Run({"create", pocket, "-o", dir.Root()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(PlatformAndWindow(dir.Path("caller.jov")),
              (std::vector<uint32_t>{2, 79, 46, 139, 126}));
    // stdout carries one line for the converted file and then the totals.
    EXPECT_EQ(r.out, pocket + " -> " + dir.Path("caller.jov") + "\n1 of 1 created in " +
                         dir.Root() + ", 0 failed\n");
}

TEST_F(TemplateCommands, CreateRefusesAWindowOutsideTheImage)
{
    const std::string pocket = dir.Write("p.gif", gif::SolidGif(218, 172));
    const std::string out = dir.Path("out.jov");
    // A window is given as x,y,width,height, and each case breaks one bound of the 218x172 image:
    // 159 + 60 = 219 is one column too far and 93 + 80 = 173 one row too far. Then come a zero
    // width, a zero height, a negative x, a width of 219 and a height of 173.
    for (const char* window : {"159,0,60,80", "0,93,60,80", "0,0,0,1", "0,0,1,0", "-1,0,1,1",
                               "0,0,219,1", "0,0,1,173"}) {
        SCOPED_TRACE(window);
        const RunResult r = Run({"create", pocket, "-o", out, "--window", window});
        EXPECT_EQ(r.status, 2);
        // rfind with position 0 can match only at the start, so this is a prefix test; the rest of
        // the message is left open.
        EXPECT_EQ(r.err.rfind(pocket + ": the window " + window +
                                  " does not fit the 218x172 Pocket PC image",
                              0),
                  0u)
            << r.err;
        EXPECT_TRUE(ReadFileBytes(out).empty());
    }
    // These do not parse as four numbers: too few, too many, letters, a trailing comma, and a
    // space. Only the status is checked, and it is 2 as for a window that does not fit.
    for (const char* window : {"1,2,3", "1,2,3,4,5", "a,b,c,d", "1,2,3,", "1, 2,3,4"}) {
        SCOPED_TRACE(window);
        EXPECT_EQ(Run({"create", pocket, "-o", out, "--window", window}).status, 2);
    }
    // A missing output and a missing input count as usage errors too, status 2, unlike the status
    // 1 of an unusable file.
    EXPECT_EQ(Run({"create", pocket}).status, 2);
    EXPECT_EQ(Run({"create", "-o", out}).status, 2);
}

TEST_F(TemplateCommands, ExtractOnlyFromAcceptedTemplates)
{
    const Bytes gif = gif::SolidGif(218, 172);
    // Extract accepts more than create writes: a record of another type stands before the
    // platform, and the window's 300 lies past the 218-pixel width whether it is read as a width
    // or as an edge.
    const std::string good = dir.Write("good.jov", TemplateBuilder()
                                                       .Header()
                                                       .Record(7, {1})
                                                       .Platform(2)
                                                       .Window(200, 0, 300, 10)
                                                       .Record(2, gif)
                                                       .End()
                                                       .Data());
    const std::string out = dir.Path("out.gif");
    RunResult r = Run({"extract", good, "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(out), gif);

    // Platform 1 needs a 176x180 image, but the GIF is 218x172, so the records are in order and
    // only the size is wrong.
    const std::string wrongSize = dir.Write(
        "wrong.jov",
        TemplateBuilder().Header().Platform(1).Window(0, 0, 1, 1).Record(2, gif).End().Data());
    // A bare GIF under a .jov name, with no container around it.
    const std::string notContainer = dir.Write("gif.jov", gif);
    for (const std::string& bad : {wrongSize, notContainer}) {
        SCOPED_TRACE(bad);
        r = Run({"extract", bad, "-o", dir.Path("bad.gif")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind(bad + ": template refused: ", 0), 0u) << r.err;
        // The first line feed must be the last character, so the message is exactly one line. The
        // prefix check above covers empty text, for which both sides here would be npos.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_TRUE(ReadFileBytes(dir.Path("bad.gif")).empty());
    }
}
TEST_F(TemplateCommands, InfoSaysWhetherTheFileIsAcceptedAndWhy)
{
    const Bytes gif = gif::SolidGif(218, 172);
    // The status and the acceptance line are separate answers. A sound container without a
    // platform record gives 0 and "no", while a damaged one that still holds a usable template
    // gives 1 and "yes".
    const struct
    {
        const char* name;
        Bytes bytes;
        int status;
        const char* text; // the acceptance line
        const char* json; // its JSON members
    } cases[] = {
        {"good.jov",
         TemplateBuilder().Header().Platform(2).Window(1, 2, 3, 4).Record(2, gif).End().Data(), 0,
         "accepted as a template: yes\n", "\"accepted\":true,\"accepted_reason\":\"\""},
        {"noplatform.jov",
         TemplateBuilder().Header().Window(1, 2, 3, 4).Record(2, gif).End().Data(), 0,
         "accepted as a template: no (no platform record)\n",
         "\"accepted\":false,\"accepted_reason\":\"no platform record\""},
        {"smartphone.jov",
         TemplateBuilder().Header().Platform(1).Window(1, 2, 3, 4).Record(2, gif).End().Data(), 0,
         "accepted as a template: no (the image is 218x172, but SmartPhone needs 176x180)\n",
         "\"accepted\":false"},
        // The record structure is damaged after everything a template needs: the container
        // checks fail, the template is still accepted.
        {"damaged.jov",
         TemplateBuilder()
             .Header()
             .Platform(2)
             .Window(1, 2, 3, 4)
             .Record(2, gif)
             .U32(9)
             .U32(99)
             .Data(),
         1, "accepted as a template: yes\n", "\"accepted\":true"},
    };
    // The plain and the --json form run on the same file and must return the same status. The
    // expected texts are searched for as substrings, so the JSON members must match in order and
    // spacing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, c.bytes);
        RunResult r = Run({"info", path});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
        r = Run({"info", path, "--json"});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.out.find(c.json), std::string::npos) << r.out;
    }
}
} // namespace
