// jovtool info on template files, run as the user runs it: output, exit status, one-line errors.
#include "RunTool.h"
#include "support/TempDir.h"
#include "support/TemplateBuilder.h"
#include "template/TemplateRecords.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
using RunResult = ToolRun;

// The classic 1 x 1 GIF: enough for format detection.
const std::vector<uint8_t> kTinyGif = {'G', 'I',  'F',  '8',  '9', 'a', 1, 0,    1, 0, 0x80, 0,
                                       0,   0xFF, 0xFF, 0xFF, 0,   0,   0, 0x2C, 0, 0, 0,    0,
                                       1,   0,    1,    0,    0,   2,   2, 0x44, 1, 0, 0x3B};

// The test framework builds a new fixture for each test, so templates written by one test are not
// seen by another.
class InfoCommand : public testing::Test
{
protected:
    RunResult Run(const std::vector<std::string>& args) { return RunJovtool(m_dir, args); }

    // Writes a template with a platform, a window and an image record, and returns its path. The
    // checks here are EXPECT, since a fatal ASSERT cannot be used in a function that returns a
    // value.
    std::string GoodTemplate()
    {
        const std::string path = m_dir.Path("good.jov");
        // Left, top, right, bottom. The size is the plain difference: 139 - 79 = 60 wide and 126 -
        // 46 = 80 high, the W and H that the tests look for.
        const RECT window = {79, 46, 139, 126};
        EXPECT_EQ(0u, WriteTemplateFile(path.c_str(), kPlatformPocketPC, window, kTinyGif.data(),
                                        static_cast<uint32_t>(kTinyGif.size())));
        return path;
    }

    TempDir m_dir;
};

// A minimal check that text is one JSON object: braces and brackets balance outside strings.
bool IsOneJsonObject(const std::string& text)
{
    // The shortest text accepted is "{}" and a newline, three characters. The length test must
    // come first: front() needs a non-empty string, and size() - 2 would wrap round on a shorter
    // one.
    if (text.size() < 3 || text.front() != '{' || text.substr(text.size() - 2) != "}\n")
        return false;
    // One counter serves both braces and brackets, so this tests balance, not that the kinds pair
    // up.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // The outermost object must close on the last character before the newline, at index
            // size - 2. In "{}{}" plus a newline (size 5) the first close is at index 1, and 1 + 2
            // is not 5, so the text is refused.
            if (--depth == 0 && i + 2 != text.size())
                return false; // something follows the object
        }
    }
    return depth == 0 && !inString;
}

TEST_F(InfoCommand, DescribesEveryRecordOfAGoodTemplate)
{
    const RunResult r = Run({"info", GoodTemplate()});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    // Records are numbered by their place in the file, not by type: the window (type 3) comes
    // second and the image (type 2) third. Length 35 is the size of kTinyGif.
    for (const char* line :
         {"container: JOV, version 4097\n",
          "record 1: type 1 (platform), length 4, code 2 (Pocket PC)\n",
          "record 2: type 3 (window), length 16, left 79, top 46, right 139, "
          "bottom 126; X 79, Y 46, W 60, H 80\n",
          "record 3: type 2 (image), length 35, format GIF\n", "container checks: pass\n"})
        EXPECT_NE(std::string::npos, r.out.find(line)) << line << "\nin:\n" << r.out;
}

TEST_F(InfoCommand, APictureIsDescribedAsAnImageNotAsAContainer)
{
    // The status is left open here; what matters is that the bytes are not treated as a template
    // with a faulty header.
    const RunResult r = Run({"info", m_dir.Write("tiny.gif", kTinyGif)});
    EXPECT_EQ(std::string::npos, r.out.find("container: JOV")) << r.out;
    EXPECT_EQ(std::string::npos, r.err.find("header")) << r.err;
}

TEST_F(InfoCommand, JsonIsOneObject)
{
    const RunResult r = Run({"info", GoodTemplate(), "--json"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(IsOneJsonObject(r.out)) << r.out;
    // These parts have no space after the colon, unlike the error object checked further down, and
    // the match is exact.
    for (const char* part : {"\"version\":4097", "\"checks\":true", "\"name\":\"Pocket PC\"",
                             "\"w\":60", "\"h\":80", "\"format\":\"GIF\"", "\"length\":35"})
        EXPECT_NE(std::string::npos, r.out.find(part)) << part;
}

TEST_F(InfoCommand, BadFilesGiveOneLineNamingTheFileAndExitOne)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
        bool listsRecords; // the header was good: what was read is shown, checks fail
    };
    // The first three files fail at the header, so no record is listed. In record.jov the header
    // and the platform record are good, and the three words written by hand make up the second
    // record, which is refused; the first can still be shown.
    const std::vector<Case> cases = {
        {"short.jov", {'o', 'b', 'r', 'k', 1}, "shorter than the 16-byte header", false},
        {"newer.jov", TemplateBuilder().Header(4098).End().Data(), "version 4098", false},
        {"check.jov", TemplateBuilder().RawHeader(0x6B72626F, 4097, 1, 0).End().Data(),
         "wrong check word", false},
        {"record.jov", TemplateBuilder().Header().Platform(2).U32(2).U32(0).U32(0).Data(),
         "bad record 2", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = m_dir.Write(row.name, row.bytes);
        // The stderr line has to meet the same checks in both forms; --json adds to stdout and
        // does not replace the message.
        for (bool json : {false, true}) {
            const RunResult r = json ? Run({"info", path, "--json"}) : Run({"info", path});
            EXPECT_EQ(1, r.status);
            EXPECT_EQ(0u, r.err.rfind(path + ": ", 0)) << r.err;
            EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
            EXPECT_NE(std::string::npos, r.err.find(row.reason)) << r.err;
            // With --json there is always one object: the records read, or the failure.
            EXPECT_EQ(row.listsRecords || json, !r.out.empty()) << r.out;
            if (json) {
                EXPECT_TRUE(IsOneJsonObject(r.out)) << r.out;
                // When records were read, the error follows the failed checks inside the same
                // object; otherwise the object is the plain failure. The two are spaced
                // differently, and the strings rely on that.
                EXPECT_NE(std::string::npos,
                          r.out.find(row.listsRecords ? "\"checks\":false,\"error\":{\"code\": "
                                                      : "\"error\": {\"code\": "))
                    << r.out;
            }
        }
    }
    const RunResult missing = Run({"info", m_dir.Path("absent.jov")});
    EXPECT_EQ(1, missing.status);
    EXPECT_EQ(m_dir.Path("absent.jov") + ": cannot be opened: No such file or directory\n",
              missing.err);
}

TEST_F(InfoCommand, UsageErrorsExitTwoAndHelpAndVersionAnswer)
{
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"info"},
                                               {"--version", "extra"},
                                               {"info", "--bogus", "a.jov"},
                                               {"nosuchcommand"}}) {
        const RunResult r = Run(args);
        EXPECT_EQ(2, r.status) << (args.empty() ? "(none)" : args.back());
        EXPECT_FALSE(r.err.empty());
    }
    const RunResult help = Run({"--help"});
    EXPECT_EQ(0, help.status);
    // The newline and indent tie the match to an entry in the command list, not to the word info
    // in running text.
    EXPECT_NE(std::string::npos, help.out.find("\n  info "));
    const RunResult infoHelp = Run({"info", "--help"});
    EXPECT_EQ(0, infoHelp.status);
    EXPECT_NE(std::string::npos, infoHelp.out.find("info FILE... [--json]"));
    const RunResult version = Run({"--version"});
    EXPECT_EQ(0, version.status);
    EXPECT_EQ(0u, version.out.rfind("jovtool ", 0)) << version.out;
}
} // namespace
