// jovtool check on a folder of good and bad files: one line per file, in order, saying what the
// file is or why the template tool would refuse it; exit status 1 when any is refused.
#include "RunTool.h"
#include "support/BmpBuilder.h"
#include "support/GifBuilder.h"
#include "support/TempDir.h"
#include "support/TemplateBuilder.h"

#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

namespace {
using Bytes = std::vector<uint8_t>;

using gif::MakeGif;

// A Pocket PC GIF whose second frame is cut off inside its image descriptor.
Bytes CutGif()
{
    Bytes gif = MakeGif(218, 172, 1);
    gif.pop_back(); // the trailer
    for (uint8_t b : Bytes{0x2C, 0, 0, 0})
        gif.push_back(b);
    return gif;
}

class CheckCommand : public ::testing::Test
{
protected:
    TempDir dir;
};

TEST_F(CheckCommand, SaysOfEachFileWhatItIsOrWhyItIsRefused)
{
    const Bytes pocket = MakeGif(218, 172, 3);
    BmpSpec bmp;
    bmp.width = 218;
    bmp.height = 172;
    bmp.bitsPerPixel = 24;
    bmp.pixels.assign(size_t{218 * 3 + 2} * 172, 0x40);
    const struct
    {
        std::string name;
        Bytes bytes;
        std::string line; // after "PATH: "
    } files[] = {
        {"anim.gif", pocket, "ok: GIF 218x172 for Pocket PC, 3 frames"},
        {"phone.gif", MakeGif(176, 180), "ok: GIF 176x180 for SmartPhone, 1 frame"},
        {"good.jov", MakeTemplate(1, {58, 50, 118, 130}, MakeGif(176, 180, 2)),
         "ok: template for SmartPhone, window X 58, Y 50, W 60, H 80, 2 frames"},
        {"wide.jov", MakeTemplate(2, {200, 10, 300, 50}, pocket),
         "ok: template for Pocket PC, window X 200, Y 10, W 100, H 40, 3 frames "
         "(the window opens as X 118, Y 10, W 100, H 40)"},
        {"square.gif", MakeGif(200, 200),
         "NOT VALID: the image is 200x200; a template needs 218x172 (Pocket PC) or 176x180 "
         "(SmartPhone)"},
        {"photo.gif", BuildBmp(bmp), "NOT VALID: a BMP file, not a GIF"},
        {"notes.gif", Bytes{'h', 'e', 'l', 'l', 'o', '\n'},
         "NOT VALID: not a GIF (nor any picture format known here)"},
        {"empty.gif", Bytes{}, "NOT VALID: the file is empty"},
        {"wrongsize.jov", MakeTemplate(1, {0, 0, 1, 1}, pocket),
         "NOT VALID: template refused: the image is 218x172, but SmartPhone needs 176x180"},
        {"nowindow.jov", TemplateBuilder().Header().Platform(2).Record(2, pocket).End().Data(),
         "NOT VALID: template refused: no window record"},
        // The content decides, as for a file given to the window: a GIF named .jov is a GIF, a
        // template named .gif a template.
        {"renamed.jov", pocket, "ok: GIF 218x172 for Pocket PC, 3 frames"},
        {"template.gif", MakeTemplate(1, {58, 50, 118, 130}, MakeGif(176, 180)),
         "ok: template for SmartPhone, window X 58, Y 50, W 60, H 80, 1 frame"},
    };
    std::vector<std::string> args = {"check"};
    for (const auto& f : files)
        args.push_back(dir.Write(f.name, f.bytes));
    const ToolRun r = RunJovtool(dir, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), std::size(files)) << r.out;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        const std::string prefix = dir.Path(files[i].name) + ": ";
        ASSERT_EQ(lines[i].rfind(prefix, 0), 0u) << lines[i];
        EXPECT_EQ(lines[i].substr(prefix.size()), files[i].line);
    }
}

TEST_F(CheckCommand, DecodesEveryFrameAndNamesUnreadableFiles)
{
    const std::string cut = dir.Write("cut.gif", CutGif());
    const std::string missing = dir.Path("missing.gif");
    // A FIFO is refused at once; nothing waits for a writer.
    const std::string fifo = dir.Path("fifo.gif");
    const std::string fifoTemplate = dir.Path("fifo.jov");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(fifoTemplate.c_str(), 0600), 0);
    const ToolRun r = RunJovtool(dir, {"check", cut, missing, dir.Root(), fifo, fifoTemplate});
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[0].rfind(cut + ": NOT VALID: the GIF does not decode: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], missing + ": NOT VALID: cannot be opened: No such file or directory");
    EXPECT_EQ(lines[2], dir.Root() + ": NOT VALID: cannot be opened: Is a directory");
    EXPECT_EQ(lines[3], fifo + ": NOT VALID: cannot be opened: not a regular file");
    EXPECT_EQ(lines[4], fifoTemplate + ": NOT VALID: cannot be opened: not a regular file");
}

TEST_F(CheckCommand, AllGoodIsExitZeroAndUsageErrorsAreTwo)
{
    const std::string a = dir.Write("a.gif", MakeGif(218, 172));
    const std::string b =
        dir.Write("b.jov", MakeTemplate(2, {79, 46, 139, 126}, MakeGif(218, 172)));
    ToolRun r = RunJovtool(dir, {"check", a, b});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Lines(r.out).size(), 2u);
    // "--" ends the options, so a file may start with '-'.
    const std::string dashed = dir.Write("-x.gif", MakeGif(176, 180));
    r = RunJovtool(dir, {"check", "--", dashed.substr(dir.Root().size() + 1)},
                   "cd '" + dir.Root() + "' && ");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(RunJovtool(dir, {"check"}).status, 2);
    EXPECT_EQ(RunJovtool(dir, {"check", "--bogus", a}).status, 2);
}
} // namespace
