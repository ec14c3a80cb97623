// jovtool create with several GIFs and -o DIR: a template per good GIF, a line naming each bad
// one with its reason, the batch carried on past every failure, a summary, exit status 1 when
// any failed, and a progress line only on a terminal.
#include "RunTool.h"
#include "support/GifBuilder.h"
#include "support/TempDir.h"
#include "support/TemplateBuilder.h"

#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

namespace {
using Bytes = std::vector<uint8_t>;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class BatchCreate : public ::testing::Test
{
protected:
    BatchCreate()
    {
        mkdir(dir.Path("out").c_str(), 0700);
        mkdir(dir.Path("sub").c_str(), 0700);
    }
    std::string Out(const std::string& name) const { return dir.Path("out/" + name); }

    TempDir dir;
};

TEST_F(BatchCreate, WritesEveryGoodGifAndNamesEveryFailure)
{
    const std::string square = dir.Write("square.gif", gif::SolidGif(200, 200));
    const std::string pocket = dir.Write("pocket.gif", gif::SolidGif(218, 172));
    const std::string empty = dir.Write("empty.gif", Bytes{});
    const std::string phone = dir.Write("phone.anim.gif", gif::SolidGif(176, 180));
    const std::string missing = dir.Path("missing.gif");
    const std::string again = dir.Write("sub/pocket.gif", gif::SolidGif(218, 172));
    const ToolRun r = RunJovtool(
        dir, {"create", square, pocket, empty, phone, missing, again, "-o", dir.Path("out")});
    EXPECT_EQ(r.status, 1);

    EXPECT_EQ(dir.List().size(), 8u); // nothing written beside the inputs and the captures
    EXPECT_EQ(PlatformAndWindow(Out("pocket.jov")), (std::vector<uint32_t>{2, 79, 46, 139, 126}));
    EXPECT_EQ(PlatformAndWindow(Out("phone.anim.jov")),
              (std::vector<uint32_t>{1, 58, 50, 118, 130}));
    EXPECT_EQ(ReadFileBytes(Out("square.jov")), Bytes{});
    EXPECT_EQ(ReadFileBytes(Out("empty.jov")), Bytes{});

    // One line per failure, in order, each naming the file and the reason.
    EXPECT_EQ(r.err, square +
                         ": the image is 200x200; a template needs 218x172 (Pocket PC) or "
                         "176x180 (SmartPhone)\n" +
                         empty + ": the file is empty\n" + missing +
                         ": cannot be opened: No such file or directory\n" + again + ": " +
                         Out("pocket.jov") + " was already written from " + pocket +
                         " in this run\n");
    EXPECT_EQ(r.out, pocket + " -> " + Out("pocket.jov") + "\n" + phone + " -> " +
                         Out("phone.anim.jov") + "\n2 of 6 created in " + dir.Path("out") +
                         ", 4 failed\nfailed: " + square + "\nfailed: " + empty +
                         "\nfailed: " + missing + "\nfailed: " + again + "\n");
}

TEST_F(BatchCreate, TheWindowMustFitEachGifsOwnPlatform)
{
    const std::string pocket = dir.Write("p.gif", gif::SolidGif(218, 172));
    const std::string phone = dir.Write("s.gif", gif::SolidGif(176, 180));
    // 200 + 10 fits 218 but not 176.
    ToolRun r = RunJovtool(
        dir, {"create", "--window", "200,0,10,10", pocket, phone, "-o", dir.Path("out") + "/"});
    // A window that does not fit is a bad option value, whatever else the batch did.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(PlatformAndWindow(Out("p.jov")), (std::vector<uint32_t>{2, 200, 0, 210, 10}));
    EXPECT_TRUE(ReadFileBytes(Out("s.jov")).empty());
    EXPECT_EQ(r.err.rfind(phone + ": the window 200,0,10,10 does not fit the 176x180 SmartPhone "
                                  "image",
                          0),
              0u)
        << r.err;

    r = RunJovtool(dir, {"create", pocket, phone, "-o", dir.Path("out")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(Contains(r.out, "2 of 2 created in " + dir.Path("out") + ", 0 failed\n"));
    EXPECT_EQ(PlatformAndWindow(Out("s.jov")), (std::vector<uint32_t>{1, 58, 50, 118, 130}));
}

TEST_F(BatchCreate, SeveralGifsNeedAnExistingFolder)
{
    const std::string pocket = dir.Write("p.gif", gif::SolidGif(218, 172));
    EXPECT_EQ(RunJovtool(dir, {"create", pocket, pocket}).status, 2);
    EXPECT_EQ(RunJovtool(dir, {"create", pocket, pocket, "-o", dir.Path("none")}).status, 2);
    EXPECT_EQ(RunJovtool(dir, {"create", pocket, pocket, "-o", pocket}).status, 2);
    EXPECT_EQ(dir.List().size(), 5u); // out, sub, p.gif and the two captures
}

// The progress line goes to stderr only when stderr is a terminal; "script" gives the command
// one.
TEST_F(BatchCreate, ShowsProgressOnlyOnATerminal)
{
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "script (util-linux) is not installed";
    const std::string a = dir.Write("a.gif", gif::SolidGif(218, 172));
    const std::string b = dir.Write("b.gif", gif::SolidGif(176, 180));
    ToolRun r = RunJovtool(dir, {"create", a, b, "-o", dir.Path("out")});
    ASSERT_EQ(r.status, 0);
    EXPECT_FALSE(Contains(r.err, "[1/2]"));

    const std::string inner = std::string("'") + JOVTOOL_PATH + "' create '" + a + "' '" + b +
                              "' -o '" + dir.Path("out") + "'";
    const std::string typescript = dir.Path("typescript.txt");
    const std::string command =
        "script -qec \"" + inner + "\" /dev/null </dev/null >'" + typescript + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string seen = ReadTextFile(typescript);
    EXPECT_TRUE(Contains(seen, "[1/2] " + a)) << seen;
    EXPECT_TRUE(Contains(seen, "[2/2] " + b)) << seen;
    // Each progress line is cleared before the next line is printed.
    EXPECT_TRUE(Contains(seen, "\r\033[K" + a + " -> ")) << seen;
}
} // namespace

namespace {
// What a batch shows on a terminal, TERM set to term, with the extra arguments.
std::string TerminalSession(const TempDir& dir, const std::string& term, const std::string& extra)
{
    const std::string a = dir.Write("a.gif", gif::SolidGif(218, 172));
    const std::string b = dir.Write("b.gif", gif::SolidGif(176, 180));
    const std::string inner = "TERM=" + term + " '" + JOVTOOL_PATH + "' create '" + a + "' '" + b +
                              "' -o '" + dir.Path("out") + "' " + extra;
    const std::string typescript = dir.Path("typescript.txt");
    const std::string command =
        "script -qec \"" + inner + "\" /dev/null </dev/null >'" + typescript + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return ReadTextFile(typescript);
}

TEST_F(BatchCreate, ADumbTerminalGetsNoEscapesAndQuietGetsNoProgressOrSummary)
{
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "script (util-linux) is not installed";
    const std::string dumb = TerminalSession(dir, "dumb", "");
    EXPECT_TRUE(Contains(dumb, "[2/2] ")) << dumb;
    EXPECT_FALSE(Contains(dumb, "\033")) << dumb;
    EXPECT_TRUE(Contains(dumb, "2 of 2 created in ")) << dumb;

    const std::string quiet = TerminalSession(dir, "xterm", "--quiet");
    EXPECT_FALSE(Contains(quiet, "[1/2]")) << quiet;
    EXPECT_FALSE(Contains(quiet, "created in")) << quiet;
    EXPECT_FALSE(Contains(quiet, "\033")) << quiet;
    EXPECT_TRUE(Contains(quiet, dir.Path("a.gif") + " -> ")) << quiet;
}
} // namespace
