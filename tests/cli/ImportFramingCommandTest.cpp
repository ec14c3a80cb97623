// jovtool import's framing and timing options: what --json says they did, and the refusals of
// values that cannot apply (each one line, exit status 2, nothing written).
#include "RunTool.h"
#include "app/PictureLoading.h"
#include "support/GifBuilder.h"
#include "support/TempDir.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {
// 60 x 30 (wider than either platform), five frames of 10, 20, 30, 40 and 50 hundredths,
// looping forever.
std::vector<uint8_t> FiveFrames()
{
    gif::GifBuilder b(60, 30, 2);
    // An application extension: 0x21 0xFF opens it, 11 is the length of the name, and the 3-byte
    // block after it holds a 1 and a 16-bit loop count, low byte first. A count of 0 means repeat
    // forever, hence "loop_count": 0 in the Defaults row.
    b.Raw({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
    gif::ImageSpec frame;
    frame.width = 60;
    frame.height = 30;
    for (int i = 0; i < 5; ++i) {
        // Refilling the buffer also wipes the odd pixel of the previous frame. The fills run 0, 1,
        // 2, 3, 0, so frames 0 and 4 differ just in where their odd pixel sits: index 0 against
        // index 4.
        frame.pixels.assign(60 * 30, uint8_t(i % 4));
        frame.pixels[size_t(i)] = 3 - uint8_t(i % 4); // no two frames alike
        // The delays all differ, so the total duration shows which frames were counted; together
        // they make 150.
        b.GraphicControl(1, uint16_t(10 * (i + 1))).Image(frame);
    }
    return b.Trailer().Build();
}

TEST(ImportFramingCommand, JsonSaysWhatTheOptionsDid)
{
    TempDir dir;
    const std::string anim = dir.Write("anim.gif", FiveFrames());
    struct Row
    {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> parts; // of the JSON line
    };
    // Frames 1 to 4 last 20 + 30 + 40 + 50 = 140. Step 2 keeps frames 1 and 3, which take over the
    // time of the skipped ones, and speed 0.5 doubles 140 to 280. Ping-pong leaves two frames at
    // two, as none lies between the ends to play back. Frames 0 to 2 last 60, halved to 30 by
    // speed 2. The turned picture is 30 x 60, so the platform changes, while input_width still
    // gives the unturned 60.
    const Row rows[] = {
        {"Defaults",
         {},
         {"\"rotate\": 0", "\"flip\": null", "\"frames\": [0, 4]", "\"frame_step\": 1",
          "\"frames_kept\": 5", "\"frames_out\": 5", "\"reverse\": false", "\"ping_pong\": false",
          "\"speed\": 1", "\"duration\": 150", "\"loop_count\": 0", "\"platform\": \"pocket-pc\""}},
        {"TurnedTall",
         {"--rotate", "90", "--flip", "vertical"},
         {"\"rotate\": 90", "\"flip\": \"vertical\"", "\"platform\": \"smartphone\"",
          "\"input_width\": 60"}},
        {"RangeStepPingPongSpeedLoop",
         {"--frames", "1-", "--frame-step", "2", "--ping-pong", "--speed", "0.5", "--loop", "3"},
         {"\"frames\": [1, 4]", "\"frame_step\": 2", "\"frames_kept\": 2", "\"frames_out\": 2",
          "\"ping_pong\": true", "\"speed\": 0.5", "\"duration\": 280", "\"loop_count\": 3"}},
        {"FromTheStartReversedForever",
         {"--frames=-2", "--reverse", "--loop", "forever", "--speed", "2"},
         {"\"frames\": [0, 2]", "\"frames_out\": 3", "\"reverse\": true", "\"duration\": 30",
          "\"loop_count\": 0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {"import", anim, "-o", dir.Path("out.gif"), "--json"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const ToolRun run = RunJovtool(dir, args);
        ASSERT_EQ(run.status, 0) << run.err;
        // The parts are matched as raw text, so they must keep the space printed after each colon.
        for (const std::string& part : row.parts)
            EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
        // The JSON line is just a claim; decoding the output shows that a readable GIF was written
        // too.
        const GifLoad loaded = ReadGifBytes(ReadFileBytes(dir.Path("out.gif")));
        EXPECT_TRUE(loaded) << row.name;
    }
}

TEST(ImportFramingCommand, RefusalsAreOneLineAndWriteNothing)
{
    TempDir dir;
    const std::string anim = dir.Write("anim.gif", FiveFrames());
    const std::string out = dir.Path("out.jov");
    struct Row
    {
        const char* name;
        std::vector<std::string> options;
        std::string err; // the start of stderr
    };
    const std::string usage = "jovtool import: ";
    // Rows whose error starts with usage are refused for the option value itself. Those that start
    // with the file's path depend on the picture: 2-5 is a well-formed range, but the last of five
    // frames is 4. Likewise the crop 0,0,60,30 would fit the picture as stored.
    const Row rows[] = {
        {"RotateNotAQuarter", {"--rotate", "45"}, usage + "--rotate: \"45\" is not a rotation"},
        {"FlipUnknown", {"--flip", "up"}, usage + "--flip: \"up\" is not a flip"},
        {"RangeMalformed", {"--frames", "2..3"}, usage + "--frames: \"2..3\" is not a frame range"},
        {"RangeEmpty",
         {"--frames", "3-1"},
         usage + "--frames: the frame range 3-1 is empty: its first frame comes after its last"},
        {"RangePastTheEnd",
         {"--frames", "2-5"},
         anim + ": the frame range 2-5 lies outside the animation: it has 5 frames (0 to 4)"},
        {"RangeStartPastTheEnd",
         {"--frames", "5-"},
         anim + ": the frame range 5- lies outside the animation"},
        {"StepZero", {"--frame-step", "0"}, usage + "--frame-step: \"0\" is not a frame step"},
        {"SpeedTooLow",
         {"--speed", "0.05"},
         usage + "--speed: the speed 0.05 is out of range: give a number from 0.1 to 10"},
        {"SpeedTooHigh", {"--speed", "12"}, usage + "--speed: the speed 12 is out of range"},
        {"SpeedNotANumber", {"--speed", "fast"}, usage + "--speed: \"fast\" is not a speed"},
        {"LoopTooLarge", {"--loop", "70000"}, usage + "--loop: \"70000\" is not a loop count"},
        // The crop is judged in the turned picture: 30 x 60 once turned a quarter.
        {"CropOutsideTheTurnedPicture",
         {"--rotate", "270", "--crop", "0,0,60,30"},
         anim + ": the crop 0,0,60,30 lies outside the 30x60 picture"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> args = {"import", anim, "-o", out};
        args.insert(args.end(), r.options.begin(), r.options.end());
        const ToolRun run = RunJovtool(dir, args);
        EXPECT_EQ(run.status, 2);
        // Searching backwards from position 0 can match just there, so this is a starts-with test;
        // the rest of the message is left open.
        EXPECT_EQ(run.err.rfind(r.err, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
        EXPECT_TRUE(ReadFileBytes(out).empty());
    }
    // With --json the refusal is also reported on stdout as an error object, and the status stays
    // 2. Frame 9 is past the last index, 4.
    const ToolRun json = RunJovtool(dir, {"import", anim, "-o", out, "--frames", "9-", "--json"});
    EXPECT_EQ(json.status, 2);
    EXPECT_NE(json.out.find("\"error\": {\"code\": \"bad_option_value\""), std::string::npos)
        << json.out;
}
} // namespace
