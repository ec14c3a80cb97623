// What every jovtool command shares, run as the user runs it: the help from each command's option
// table, the one parser's rules, one-line failures in the same words, --verbose, --json failure
// objects, the version, and template files accepted where a picture is.
#include "RunTool.h"
#include "app/Messages.h"
#include "support/GifBuilder.h"
#include "support/TempDir.h"
#include "support/TemplateBuilder.h"

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
using Bytes = std::vector<uint8_t>;

// Length is counted in bytes, so a character of several bytes counts more than once. A line of
// exactly 80 passes and one of 81 fails. An empty list of lines passes too, so the callers also
// look for text they expect in the output.
bool FitsEightyColumns(const std::string& text)
{
    const std::vector<std::string> lines = Lines(text);
    return std::all_of(lines.begin(), lines.end(),
                       [](const std::string& line) { return line.size() <= 80; });
}

// GoogleTest builds a new fixture object for each test, so every test has a folder of its own and
// may reuse names such as p.gif without meeting another test's files.
class CommandLine : public ::testing::Test
{
protected:
    ToolRun Run(const std::vector<std::string>& args) { return RunJovtool(dir, args); }

    TempDir dir;
};

TEST_F(CommandLine, EveryCommandExplainsEachOfItsOptionsWithinEightyColumns)
{
    // Each option is spelled with its placeholder exactly as the help prints it, so a reworded
    // placeholder must be changed here as well. The empty list for check still leaves the two
    // shared options, added in the loop, to be looked for.
    const struct
    {
        const char* command;
        std::vector<const char*> options;
    } commands[] = {
        {"check", {}},
        {"create", {"-o OUT.jov|DIR", "--window X,Y,W,H"}},
        {"extract", {"-o OUT.gif"}},
        {"frames", {"-o DIR"}},
        {"info", {"--json"}},
        {"render",
         {"-o OUT.png", "--frame N", "--merge", "--fg RRGGBB", "--bg RRGGBB", "--window X,Y,W,H"}},
        {"thumbnail", {"-o OUT.png", "--max WxH", "--json"}},
    };
    const ToolRun help = Run({"--help"});
    ASSERT_EQ(help.status, 0);
    EXPECT_TRUE(FitsEightyColumns(help.out)) << help.out;
    EXPECT_NE(help.out.find("Exit status: 0 success; 1 "), std::string::npos) << help.out;
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        // The newline and two spaces tie the name to the start of a list entry, and the space
        // after it keeps a longer name from matching.
        EXPECT_NE(help.out.find(std::string("\n  ") + c.command + " "), std::string::npos);
        const ToolRun r = Run({c.command, "--help"});
        ASSERT_EQ(r.status, 0);
        // rfind with position 0 can match only at the very start, so a result of 0 means "starts
        // with". The tests below use the same form.
        EXPECT_EQ(r.out.rfind(std::string("Usage: jovtool ") + c.command + " ", 0), 0u) << r.out;
        EXPECT_TRUE(FitsEightyColumns(r.out)) << r.out;
        // A copy, because the table is const and --verbose and --help belong to every command.
        std::vector<const char*> options = c.options;
        options.push_back("--verbose");
        options.push_back("--help");
        for (const char* option : options) {
            // Each option starts an entry of the list, followed by its explanation.
            const size_t at = r.out.find(std::string("\n  ") + option + " ");
            ASSERT_NE(at, std::string::npos) << option << "\n" << r.out;
            // The search starts one past at, since at is itself the newline before the entry.
            const size_t end = r.out.find('\n', at + 1);
            // The distance takes in the newline, the two spaces, the option and what follows it on
            // the same line. For "--json", 6 characters, it must be at least 19: 9 are used up to
            // the end of the option, which leaves 10 or more for the gap and the explanation. An
            // explanation that began on the next line would fail.
            EXPECT_GT(end - at, std::string(option).size() + 12) << option;
        }
        EXPECT_NE(r.out.find("Exit status: 0 success; 1 "), std::string::npos) << r.out;
    }
}

TEST_F(CommandLine, OptionsTakeTheirValueEitherWayAndDoubleDashEndsThem)
{
    const std::string gif = dir.Write("p.gif", gif::SolidGif(218, 172));
    ASSERT_EQ(Run({"create", gif, "--window=1,2,3,4", "-o", dir.Path("a.jov")}).status, 0);
    // The option gives X, Y, W, H, but the file holds the edges: 1,2,3,4 is stored as left 1, top
    // 2, right 1 + 3 = 4, bottom 2 + 4 = 6. The leading 2 is Pocket PC, from the 218x172 image.
    EXPECT_EQ(PlatformAndWindow(dir.Path("a.jov")), (std::vector<uint32_t>{2, 1, 2, 4, 6}));
    // A value may start with '-'; "--" makes "-o" an operand.
    EXPECT_EQ(Run({"create", gif, "-o", dir.Path("b.jov"), "--window", "-1,0,1,1"}).status, 2);
    // Status 1 shows that "-o" was taken as a file and refused; read as an option without its
    // value it would be a usage error, status 2.
    EXPECT_EQ(Run({"check", "--", "-o"}).status, 1);
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        // A part of the one line expected on stderr, found anywhere in it.
        const char* message;
    } refused[] = {
        {"missing value", {"render", gif, "-o"}, "option -o needs a value"},
        {"empty value", {"create", gif, "-o", ""}, "option -o needs a value"},
        {"value for a flag", {"render", gif, "-o", "x.png", "--merge=yes"}, "takes no value"},
        {"unknown option", {"frames", gif, "-o", "d", "--fast"}, "unknown option '--fast'"},
        {"missing option", {"extract", gif}, "-o OUT.gif is required"},
        {"two files", {"thumbnail", gif, gif, "-o", "x.png"}, "one IMAGE only"},
        {"no file", {"check"}, "no FILE given"},
        {"no command", {}, "no command given"},
        {"unknown command", {"convert"}, "unknown command 'convert'"},
        {"option in the command's place", {"--bogus"}, "jovtool: unknown option '--bogus'"},
        {"argument after --version", {"--version", "extra"}, "--version takes no arguments"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const ToolRun r = Run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        // A usage error opens with the program's name, where a failure over a file opens with that
        // file's path.
        EXPECT_EQ(r.err.rfind("jovtool", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// The same words for the same trouble in every command, on one line, numbers only with
// --verbose, and never the system's "Invalid argument" for a short file.
TEST_F(CommandLine, FailuresAreOneLineInTheSameWordsEverywhere)
{
    const std::string empty = dir.Write("empty.gif", Bytes{});
    // Two bytes, the number the expected reason below ends with.
    const std::string shortFile = dir.Write("short.gif", Bytes{'G', 'I'});
    const std::string missing = dir.Path("missing.gif");
    // Six bytes are enough to get past the "too short" answer, so the content is what gets
    // refused.
    const std::string text = dir.Write("notes.txt", Bytes{'h', 'e', 'l', 'l', 'o', '!'});
    const struct
    {
        std::string file;
        std::string reason;
    } files[] = {
        {empty, "the file is empty"},
        {shortFile, "too short for a picture or a template: 2 bytes"},
        {missing, "cannot be opened: No such file or directory"},
        {dir.Root(), "cannot be opened: Is a directory"},
        {text, "the image format is not supported"},
    };
    const std::string out = dir.Path("out.png");
    for (const auto& f : files) {
        // The calls are built anew for each file, since each holds its path: five files by six
        // commands, less the three skipped for the text file, make 27 runs.
        for (const std::vector<std::string>& call : std::vector<std::vector<std::string>>{
                 {"info", f.file},
                 {"frames", f.file, "-o", dir.Path("frames")},
                 {"thumbnail", f.file, "-o", out},
                 {"render", f.file, "-o", out},
                 {"create", f.file, "-o", dir.Path("out.jov")},
                 {"extract", f.file, "-o", dir.Path("out.gif")}}) {
            // The GIF reader and the template reader judge what is not a picture in their words.
            if (f.file == text && call[0] != "info" && call[0] != "frames" &&
                call[0] != "thumbnail")
                continue;
            SCOPED_TRACE(call[0] + " " + f.file);
            const ToolRun r = Run(call);
            EXPECT_EQ(r.status, 1);
            // The whole of stderr is compared, so a second line, or the bracketed numbers of
            // --verbose, would fail here.
            EXPECT_EQ(r.err, f.file + ": " + f.reason + "\n");
        }
    }
    // --verbose after the command or before it.
    for (const std::vector<std::string>& verbose : std::vector<std::vector<std::string>>{
             {"info", text, "--verbose"}, {"--verbose", "info", text}}) {
        const ToolRun r = Run(verbose);
        EXPECT_EQ(r.err.rfind(text + ": the image format is not supported [38000:", 0), 0u)
            << r.err;
    }
}

TEST_F(CommandLine, JsonFailuresAreOneObjectOnStdout)
{
    const std::string missing = dir.Path("missing.jpg");
    ToolRun r = Run({"thumbnail", missing, "-o", dir.Path("x.png"), "--json"});
    EXPECT_EQ(r.status, 1);
    // The path goes into the expected JSON as it stands, which holds as long as the temporary
    // folder's path has nothing JSON must escape, such as a quote or a backslash.
    EXPECT_EQ(r.out, "{\"file\": \"" + missing +
                         "\", \"error\": {\"code\": \"cannot_open\", \"message\": \"cannot be "
                         "opened: No such file or directory\"}}\n");
    // The JSON object does not replace the plain line: stderr says the same as without --json.
    EXPECT_EQ(r.err, missing + ": cannot be opened: No such file or directory\n");

    // --json comes after the wrong option and must still be honoured, so the parser cannot settle
    // the form of its answer at the first error. The file is null although a.jov was given,
    // because the trouble is the command line and not that file.
    r = Run({"info", "a.jov", "--bogus", "--json"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out.rfind("{\"file\": null, \"error\": {\"code\": \"usage\", \"message\": ", 0), 0u)
        << r.out;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
}

// Every JSON text jovtool writes: one key style, colours as "#RRGGBB".
TEST_F(CommandLine, JsonKeysAreSnakeCaseAndColoursHex)
{
    const Bytes picture = gif::SolidGif(218, 172);
    const std::string gif = dir.Write("p.gif", picture);
    const std::string jov = dir.Write("p.jov", MakeTemplate(2, {79, 46, 139, 126}, picture));
    // Must run before the list below, whose last text is the frames.json written here.
    ASSERT_EQ(Run({"frames", gif, "-o", dir.Path("frames")}).status, 0);
    const std::string texts[] = {
        Run({"info", gif, "--json"}).out,
        Run({"info", jov, "--json"}).out,
        Run({"thumbnail", gif, "-o", dir.Path("t.png"), "--json"}).out,
        Run({"info", dir.Path("missing"), "--json"}).out,
        ReadTextFile(dir.Path("frames/frames.json")),
    };
    // A key is a quoted string followed by a colon. The colon in "cannot be opened: No such file"
    // stands inside its string with no quote before it, so it is not taken for one.
    const std::regex key("\"([^\"]*)\"\\s*:");
    // Used with regex_match, which must cover the whole key: exif_thumbnail passes, while a key
    // with a capital letter fails.
    const std::regex snake("[a-z][a-z0-9_]*");
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        ASSERT_FALSE(text.empty());
        int keys = 0;
        for (auto k = std::sregex_iterator(text.begin(), text.end(), key);
             k != std::sregex_iterator(); ++k, ++keys)
            EXPECT_TRUE(std::regex_match((*k)[1].str(), snake)) << (*k)[1];
        // Without this a text with no keys at all would pass the loop. The smallest one listed,
        // the failure object, has four: file, error, code and message.
        EXPECT_GT(keys, 2);
    }
    EXPECT_TRUE(std::regex_search(texts[0], std::regex("\"background\": \"#[0-9A-F]{6}\"")))
        << texts[0];
}

TEST_F(CommandLine, BothProgramsSayTheOneVersionTheAboutBoxShows)
{
    // The last dot and what follows it are cut off for the About box, so 1.2.3 would be compared
    // as "Ver 1.2". The version therefore needs three parts.
    const std::string version = JOV_VERSION;
    // The About box shows "Ver MAJOR.MINOR".
    EXPECT_EQ("Ver " + version.substr(0, version.rfind('.')), kAboutVersion);
    EXPECT_EQ(Run({"--version"}).out, "jovtool " + version + "\n");
#ifdef TEMPLATETOOL_PATH
    // Quoted for the shell, since the build path may contain spaces.
    const std::string tool = std::string("'") + TEMPLATETOOL_PATH + "'";
    const std::string capture = dir.Path("templatetool.txt");
    // No display is needed for either: both answer before the window starts.
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
    ASSERT_EQ(std::system((env + tool + " --version >'" + capture + "'").c_str()), 0);
    EXPECT_EQ(ReadTextFile(capture), "templatetool " + version + "\n");
    ASSERT_EQ(std::system((env + tool + " --help >'" + capture + "'").c_str()), 0);
    const std::string help = ReadTextFile(capture);
    EXPECT_EQ(help.rfind("Usage: templatetool [FILE]\n", 0), 0u) << help;
    EXPECT_TRUE(FitsEightyColumns(help)) << help;
    // A wrong command line is told as such before any display is looked for; Qt's own options
    // are not wrong.
    for (const char* args : {"--bogus", "-style fusion --bogus", "-reverse a.gif b.gif"}) {
        SCOPED_TRACE(args);
        // std::system returns a wait status, not the exit code, hence the macros. A program ended
        // by a signal gives -1 and fails the comparison with 2.
        const int status = std::system((env + tool + " " + args + " 2>'" + capture + "'").c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
        const std::string said = ReadTextFile(capture);
        EXPECT_EQ(said.rfind("templatetool: ", 0), 0u) << said;
        // With the display variables unset, a start of the window system could complain about the
        // display; its absence from the message shows that the arguments were judged first.
        EXPECT_EQ(said.find("display"), std::string::npos) << said;
    }
#endif
}

// frames, thumbnail and render take a template file and work on its GIF.
TEST_F(CommandLine, PictureCommandsTakeATemplateFile)
{
    const Bytes picture = gif::SolidGif(176, 180);
    const std::string gif = dir.Write("s.gif", picture);
    const std::string jov = dir.Write("s.jov", MakeTemplate(1, {58, 50, 118, 130}, picture));
    ASSERT_EQ(Run({"frames", gif, "-o", dir.Path("from-gif")}).status, 0);
    ToolRun r = Run({"frames", jov, "-o", dir.Path("from-jov")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The two inputs have different names, so this equality also needs frames.json to leave out
    // the name of its source.
    EXPECT_EQ(ReadTextFile(dir.Path("from-jov/frames.json")),
              ReadTextFile(dir.Path("from-gif/frames.json")));
    EXPECT_EQ(ReadFileBytes(dir.Path("from-jov/frame-000.png")),
              ReadFileBytes(dir.Path("from-gif/frame-000.png")));

    ASSERT_EQ(Run({"thumbnail", gif, "-o", dir.Path("gif.png")}).status, 0);
    // Only this run has --json, and the PNGs must still match: the option changes what is printed,
    // not the picture.
    r = Run({"thumbnail", jov, "-o", dir.Path("jov.png"), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"exif_thumbnail\": false"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFileBytes(dir.Path("jov.png")), ReadFileBytes(dir.Path("gif.png")));

    ASSERT_EQ(Run({"render", jov, "-o", dir.Path("render.png")}).status, 0);

    // A template the window would refuse is refused here with the same reason.
    const std::string refused = dir.Write("refused.jov", MakeTemplate(2, {0, 0, 1, 1}, picture));
    // The 1x1 window fits either platform, so the image's size is the one thing wrong: the
    // template says Pocket PC and holds a 176x180 GIF.
    for (const char* command : {"frames", "thumbnail", "render", "extract"}) {
        SCOPED_TRACE(command);
        r = Run({command, refused, "-o", dir.Path("refused-out")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, refused + ": template refused: the image is 176x180, but Pocket PC "
                                   "needs 218x172\n");
    }
}
} // namespace
