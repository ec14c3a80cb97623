// "-" as standard input and output in every command, /dev/stdin and /dev/stdout from pipes, the
// uses of "-o -" that cannot work, and a failed write to standard output.
#include "RunTool.h"
#include "support/GifBuilder.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

namespace {
// Checks that jovtool gives the same results through pipes and redirections as through named
// files, and that unusable or failing standard output ends in the right status and message. A test
// writes a shell line with {names}; RunLine turns these into quoted paths, runs the line inside
// the fixture's folder and returns status, stdout and stderr. The byfile and bystream folders
// collect the outputs of the paired runs and are not emptied between cases, so later cases compare
// again what earlier ones left there.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    // The shell knows no escapes inside single quotes, so a quote in the text closes the string,
    // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell line inside dir, with {jovtool} standing for the tool and {NAME} for dir/NAME;
// stdout and stderr of the whole line through files (unless the line redirects them itself).
ToolRun RunLine(const TempDir& dir, std::string line)
{
    // The shell group's own braces are added after this loop, so they are not taken for names. A
    // line cannot hold a brace meant for the shell.
    for (size_t at = line.find('{'); at != std::string::npos; at = line.find('{', at)) {
        const size_t end = line.find('}', at);
        const std::string name = line.substr(at + 1, end - at - 1);
        const std::string value = name == "jovtool" ? Quoted(JOVTOOL_PATH) : Quoted(dir.Path(name));
        line.replace(at, end - at + 1, value);
        // Searching on behind the inserted path keeps a brace in the path itself from being
        // replaced.
        at += value.size();
    }
    const std::string out = dir.Path("stdout.txt");
    const std::string err = dir.Path("stderr.txt");
    // The group makes the redirections cover a whole pipeline, while one inside the line, such as
    // > /dev/full, still wins for its command. With /dev/null as input, a tool that nothing is
    // piped to meets the end of input at once instead of waiting on a terminal.
    const std::string command = "cd " + Quoted(dir.Root()) + " && { " + line + " ; } >" +
                                Quoted(out) + " 2>" + Quoted(err) + " </dev/null";
    const int raw = std::system(command.c_str());
    return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadTextFile(out), ReadTextFile(err)};
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // Searching on after the inserted text keeps a replacement that contains from from being
    // replaced again. from must not be empty: an empty string is found everywhere and the loop
    // would not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Gives bare names in no set order, so that a name found in byfile can be looked up in bystream.
std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class StandardStreams : public ::testing::Test
{
protected:
    StandardStreams()
    {
        dir.Write("g.gif", gif::MakeGif(218, 172, 3));
        dir.Write("pic.gif", gif::MakeGif(64, 48, 2));
        // Most cases read t.jov, so a failure here explains theirs. It is an EXPECT because
        // googletest's ASSERT macros return and cannot be used in a constructor.
        EXPECT_EQ(RunLine(dir, "{jovtool} create {g.gif} -o {t.jov}").status, 0);
        mkdir(dir.Path("byfile").c_str(), 0700);
        mkdir(dir.Path("bystream").c_str(), 0700);
    }

    // The GIF inside a template file (each template has its own nonce, so templates made from
    // one GIF differ).
    std::vector<uint8_t> TemplateGif(const std::string& name)
    {
        // inside.gif is written anew by each call; the bytes are returned as a copy, so two calls
        // can be compared in one expression.
        EXPECT_EQ(RunLine(dir, "{jovtool} extract {" + name + "} -o {inside.gif}").status, 0);
        return ReadFileBytes(dir.Path("inside.gif"));
    }

    TempDir dir;
};

// Chooses how a case's main result is compared. Whatever the choice, the other files in the two
// folders are compared as well.
enum class Compare
{
    Stdout,      // what the two print, the input's name aside
    OutputBytes, // byfile/out and bystream/out byte for byte
    TemplateGif, // the GIF inside byfile/out and bystream/out (every template has its own nonce)
};

struct StreamCase
{
    const char* name;
    const char* byFile;
    const char* byStream;
    Compare compare;
    const char* input = ""; // for Stdout: the input's path in byFile ...
    const char* shown = ""; // ... and its name in byStream's output
};

TEST_F(StandardStreams, EveryCommandReadsAndWritesThemAsFiles)
{
    // The last case sends both outputs to /dev/null, so its Stdout comparison is of two empty
    // texts. Its real check is the folder comparison below, for which stdin.jov is renamed to
    // match the other run's pic.jov.
    const StreamCase cases[] = {
        {"info of a template from a pipe", "{jovtool} info {t.jov}",
         "cat {t.jov} | {jovtool} info -", Compare::Stdout, "t.jov", "-"},
        {"info json through /dev/stdin", "{jovtool} info {g.gif} --json",
         "cat {g.gif} | {jovtool} info /dev/stdin --json", Compare::Stdout, "g.gif", "/dev/stdin"},
        {"check", "{jovtool} check {t.jov} --json", "cat {t.jov} | {jovtool} check - --json",
         Compare::Stdout, "t.jov", "-"},
        {"render to stdout", "{jovtool} render {t.jov} -o {byfile/out} --merge",
         "cat {t.jov} | {jovtool} render - -o - --merge > {bystream/out}", Compare::OutputBytes},
        {"thumbnail to /dev/stdout in a pipe", "{jovtool} thumbnail {pic.gif} -o {byfile/out}",
         "cat {pic.gif} | {jovtool} thumbnail - -o /dev/stdout | cat > {bystream/out}",
         Compare::OutputBytes},
        {"frames from stdin", "{jovtool} frames {pic.gif} -o {byfile}",
         "cat {pic.gif} | {jovtool} frames - -o {bystream}", Compare::Stdout},
        {"import to stdout", "{jovtool} import {pic.gif} -o {byfile/out.gif}",
         "cat {pic.gif} | {jovtool} import - -o - | cat > {bystream/out.gif}",
         Compare::OutputBytes},
        {"extract to /dev/stdout in a pipe", "{jovtool} extract {t.jov} -o {byfile/out}",
         "cat {t.jov} | {jovtool} extract - -o /dev/stdout | cat > {bystream/out}",
         Compare::OutputBytes},
        {"extract to /dev/stdout in a file", "{jovtool} extract {t.jov} -o {byfile/out}",
         "{jovtool} extract {t.jov} -o /dev/stdout > {bystream/out}", Compare::OutputBytes},
        {"create to stdout", "{jovtool} create {g.gif} -o {byfile/out}",
         "cat {g.gif} | {jovtool} create - -o - > {bystream/out}", Compare::TemplateGif},
        {"import from stdin into a folder", "{jovtool} import {pic.gif} -o {byfile} > /dev/null",
         "cat {pic.gif} | {jovtool} import - -o {bystream} > /dev/null && mv {bystream/stdin.jov} "
         "{bystream/pic.jov}",
         Compare::Stdout},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun byFile = RunLine(dir, c.byFile);
        const ToolRun byStream = RunLine(dir, c.byStream);
        ASSERT_EQ(byFile.status, 0) << byFile.err;
        ASSERT_EQ(byStream.status, 0) << byStream.err;
        // The shell reports the status of a pipeline's last command. Where that is cat, the status
        // says nothing of the tool, and a message here is what gives its failure away.
        EXPECT_EQ(byStream.err, "");
        if (c.compare == Compare::Stdout) {
            EXPECT_EQ(byStream.out, Replaced(byFile.out, dir.Path(c.input), c.shown));
        } else if (c.compare == Compare::OutputBytes) {
            const std::string name =
                std::string(c.byFile).find("out.gif") != std::string::npos ? "out.gif" : "out";
            const auto expected = ReadFileBytes(dir.Path("byfile/" + name));
            // Two empty outputs would be equal, so the one made from files must hold something.
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(ReadFileBytes(dir.Path("bystream/" + name)), expected);
        } else {
            // The streamed template is held against the source GIF itself, not against the other
            // template.
            EXPECT_EQ(TemplateGif("bystream/out"), ReadFileBytes(dir.Path("g.gif")));
        }
        // The same files in both folders (frames, the imported template).
        for (const std::string& n : ListFolder(dir.Path("byfile"))) {
            // These were compared above by the case's own rule. A template that create left in out
            // would differ here by its nonce.
            if (n == "out" || n == "out.gif")
                continue;
            // The length test comes first because size() - 4 would wrap round for a shorter name
            // and make substr throw.
            if (n.size() > 4 && n.substr(n.size() - 4) == ".jov")
                EXPECT_EQ(TemplateGif("bystream/" + n), TemplateGif("byfile/" + n)) << n;
            else
                EXPECT_EQ(ReadFileBytes(dir.Path("bystream/" + n)),
                          ReadFileBytes(dir.Path("byfile/" + n)))
                    << n;
        }
    }
    // The lines run inside dir, so a tool that took - for a path would have left the file there.
    EXPECT_EQ(RunLine(dir, "test ! -e -").status, 0) << "a file named '-' was written";
}

TEST_F(StandardStreams, StandardInputIsCheckedAsAFileIs)
{
    // Nothing is piped in, so the tool reads RunLine's /dev/null: the error is expected as JSON on
    // stdout and as text on stderr.
    ToolRun r = RunLine(dir, "{jovtool} info - --json");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "{\"file\": \"-\", \"error\": {\"code\": \"empty\", \"message\": \"the file is "
              "empty\"}}\n");
    EXPECT_EQ(r.err, "-: the file is empty\n");
    // One stream given twice is read once and judged twice.
    r = RunLine(dir, "cat {g.gif} | {jovtool} check - /dev/stdin");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out).size(), 2u) << r.out;
    // rfind from position 0 can match only at the start, so 0 means the text begins this way. The
    // size is that of the fixture's g.gif.
    EXPECT_EQ(r.out.rfind("-: ok: GIF 218x172", 0), 0u) << r.out;
}

TEST_F(StandardStreams, DashOutputThatCannotWorkIsAUsageError)
{
    const char* lines[] = {
        "{jovtool} create {g.gif} {g.gif} -o -",  "{jovtool} import {pic.gif} {pic.gif} -o -",
        "{jovtool} import {pic.gif} -o - --json", "{jovtool} thumbnail {pic.gif} -o - --json",
        "{jovtool} frames {pic.gif} -o -",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const ToolRun r = RunLine(dir, line);
        // Status 2 sets a usage error apart from the 1 expected for empty input and failed writes.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find("-o"), std::string::npos) << r.err;
        // Nothing but the usage failure's JSON object, when JSON was asked for.
        if (!r.out.empty()) {
            EXPECT_EQ(r.out.rfind("{\"file\": null, \"error\": {\"code\": \"usage\"", 0), 0u)
                << r.out;
        }
    }
    EXPECT_EQ(RunLine(dir, "test ! -e -").status, 0) << "a file named '-' was written";
}

TEST_F(StandardStreams, AFailedWriteToStandardOutputFailsTheRun)
{
    // Writes to Linux's /dev/full fail with "No space left on device". The redirection inside the
    // line replaces only stdout, so the message still reaches RunLine's stderr file.
    const char* lines[] = {
        "{jovtool} info {t.jov} > /dev/full",
        "{jovtool} info {g.gif} {t.jov} --json > /dev/full",
        "{jovtool} check {g.gif} > /dev/full",
        "{jovtool} --help > /dev/full",
        "{jovtool} extract {t.jov} -o - > /dev/full",
        "{jovtool} render {t.jov} -o /dev/stdout > /dev/full",
        "{jovtool} create {g.gif} -o /dev/full",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const ToolRun r = RunLine(dir, line);
        EXPECT_EQ(r.status, 1);
        // The failure is told once, even where two inputs were given.
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find("cannot be written: No space left on device"), std::string::npos)
            << r.err;
    }
}
} // namespace
