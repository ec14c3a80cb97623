// jovtool import of a video clip: --fps, --start and --duration (in seconds or minutes and
// seconds), their refusals, and the warning of a clip cut short.
#include "RunTool.h"
#include "support/ClipBuilder.h"
#include "support/TempDir.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// 3 s at 30 frames a second in Matroska, which keeps what was written before a cut.
std::vector<uint8_t> Clip()
{
    cliptest::ClipSpec spec;
    spec.container = "matroska";
    spec.frames = 90;
    return cliptest::BuildClip(spec);
}

// The frames taken are the length times the rate. Without options the 3 s clip gives 45, so the
// default rate is 15 a second, and one second from 0:01.5 gives 15. Asking for 50 a second gives
// 30, the clip's own rate: frames are not repeated to reach a higher one.
TEST(ImportClipCommand, RangeAndRateMakeTheFrames)
{
    TempDir dir;
    const std::string clip = dir.Write("clip.mkv", Clip());
    struct Row
    {
        const char* name;
        std::vector<std::string> args;
        const char* frames; // "frames_in" as --json prints it
    };
    const Row rows[] = {
        {"Defaults", {}, "\"frames_in\": 45,"},
        {"RateAndRange",
         {"--fps", "10", "--start", "0.5", "--duration", "1"},
         "\"frames_in\": 10,"},
        {"MinutesAndSeconds", {"--start", "0:01.5", "--duration", "00:01"}, "\"frames_in\": 15,"},
        {"RateAboveTheClips", {"--fps", "50", "--duration", "1"}, "\"frames_in\": 30,"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args{"import", clip, "-o", dir.Path("out.jov"), "--json"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const ToolRun run = RunJovtool(dir, args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("\"input_format\": \"video\", \"input_container\": \"matroska\""),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(row.frames), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\"loop_count\": 0,"), std::string::npos) << run.out;
        // The rows share one output path, so from the second row on the import also has to replace
        // an existing file before check reads it.
        const ToolRun check = RunJovtool(dir, {"check", dir.Path("out.jov")});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }
}

// Status 2 covers values that are wrong in themselves and also a start that can be judged only
// against the clip, 4 s in a clip of 3 s. In minutes and seconds the seconds must stay below a
// minute, so 1:75 is no time, whereas a plain 61 is a time but a too long one. The message repeats
// the value as it was typed: 61 or 1:00.5.
TEST(ImportClipCommand, RefusesBadValuesWithTheirReason)
{
    TempDir dir;
    const std::string clip = dir.Write("clip.mkv", Clip());
    struct Row
    {
        const char* name;
        std::vector<std::string> args;
        const char* error;
    };
    const Row rows[] = {
        {"NoFrames", {"--fps", "0"}, "--fps takes a whole number from 1 to 50"},
        {"TooManyFrames", {"--fps", "51"}, "--fps takes a whole number from 1 to 50"},
        {"NotATime", {"--start", "soon"}, "--start takes a time in seconds (2.5) or minutes"},
        {"SecondsPastAMinute", {"--start", "1:75"}, "--start takes a time"},
        {"NoLength", {"--duration", "0"}, "--duration takes a length of time above 0"},
        {"OverAMinute", {"--duration", "61"}, "--duration is at most 60 seconds (1:00.0), not 61"},
        {"OverAMinuteWritten", {"--duration", "1:00.5"}, "not 1:00.5"},
        {"StartPastTheEnd", {"--start", "4"}, "the start 0:04.0 lies past the end of the 0:03.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args{"import", clip, "-o", dir.Path("out.gif")};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const ToolRun run = RunJovtool(dir, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(row.error), std::string::npos) << run.err;
        const std::vector<std::string> files = dir.List();
        // The directory is shared by the rows, so a file left by one refusal would fail the
        // following rows too.
        EXPECT_EQ(std::count(files.begin(), files.end(), "out.gif"), 0);
    }
}

TEST(ImportClipCommand, ClipCutShortWarnsAndStillImports)
{
    TempDir dir;
    std::vector<uint8_t> bytes = Clip();
    // The first half keeps the container's header and the earlier frames, enough for a shorter
    // import.
    bytes.resize(bytes.size() / 2);
    const std::string clip = dir.Write("cut.mkv", bytes);
    const ToolRun run = RunJovtool(dir, {"import", clip, "-o", dir.Path("out.gif"), "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(clip + ": warning: the clip's video ends early"), std::string::npos)
        << run.err;
    // In the JSON the warning stands without the path that precedes it on stderr.
    EXPECT_NE(run.out.find("\"warnings\": [\"the clip's video ends early"), std::string::npos)
        << run.out;
}

} // namespace
