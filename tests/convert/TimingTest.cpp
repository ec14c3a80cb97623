// An animation's timing through the import: which frames a range and a step keep and how long
// each lasts, the playback orders, the speed's rounding, the loop count, and the texts of each
// option; then the same on hand-made GIFs through the whole import.
#include "convert/Timing.h"

#include "ConvertTestUtil.h"
#include "convert/Import.h"
#include "support/GifBuilder.h"

#include <cstdlib>
#include <numeric>

#include <gtest/gtest.h>

namespace {
// Checks animation timing at two levels: the timing functions and option parsers by themselves,
// then whole imports of GIFs built in memory. The built animation gives each frame its own flat
// colour and its own delay, so a test can tell from an output frame's pixel which source frame it
// shows, and from its delay which frames it stands for. The expected results follow one order: the
// range selects, the step merges delays, playback reorders, and the speed scales last. Summing
// delays ties the levels together, as stepping must not change the time spanned.
int32_t Sum(const std::vector<int32_t>& delays)
{
    return std::accumulate(delays.begin(), delays.end(), 0);
}

TEST(FrameTiming, AStepKeepsTheDurationOfTheFramesItStandsFor)
{
    // The delays all differ, so a sum that takes in a wrong neighbour shows up in the result.
    const std::vector<int32_t> delays = {10, 20, 30, 40, 50, 60, 70};
    struct Row
    {
        const char* name;
        FrameSpan span;
        int32_t step;
        std::vector<int32_t> kept;
    };
    // A kept frame takes the delays of the skipped ones after it, up to the next kept frame or the
    // end of the span. With step 2 over all seven: 10+20=30, 30+40=70, 50+60=110, and the last 70
    // alone. A span of 5 to 9 finds just frames 5 and 6, giving 60+70=130.
    const Row rows[] = {
        {"EveryFrame", {0, 6}, 1, {10, 20, 30, 40, 50, 60, 70}},
        {"EveryOther", {0, 6}, 2, {30, 70, 110, 70}},
        {"EveryThird", {0, 6}, 3, {60, 150, 70}},
        {"StepInsideARange", {2, 5}, 2, {70, 110}},
        {"StepPastTheRange", {1, 6}, 10, {270}},
        {"OneFrame", {4, 4}, 3, {50}},
        // The decoder delivered fewer frames than it declared: those missing are not there.
        {"PastTheFramesDelivered", {5, 9}, 2, {130}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<int32_t> kept = SteppedDelays(delays, row.span, row.step);
        EXPECT_EQ(kept, row.kept);
        // KeptFrameCount is given the span and step but not the delays, so it can't know that
        // frames are missing. The two are compared only where the span ends inside the delivered
        // frames.
        if (row.span.last < int32_t(delays.size())) {
            EXPECT_EQ(KeptFrameCount(row.span, row.step), int32_t(kept.size()));
        }
        // The time the span really covers, stopping at the delivered frames as the row reaching to
        // 9 requires. The kept delays must add up to it whatever the step.
        int32_t spanned = 0;
        for (int32_t i = row.span.first; i <= row.span.last && i < int32_t(delays.size()); ++i)
            spanned += delays[size_t(i)];
        EXPECT_EQ(Sum(kept), spanned);
        // Indices 0 to 9 reach before, inside and after most spans. The step counts from the
        // span's first frame, not from frame 0: span 2 to 5 with step 2 keeps 2 and 4.
        for (int32_t i = 0; i < 10; ++i)
            EXPECT_EQ(KeepsFrame(row.span, row.step, i), i >= row.span.first &&
                                                             i <= row.span.last &&
                                                             (i - row.span.first) % row.step == 0)
                << i;
    }
    // A kept frame standing for many long frames holds at the longest a GIF says.
    EXPECT_EQ(SteppedDelays({60000, 60000, 5}, {0, 2}, 2), (std::vector<int32_t>{65535, 5}));
}

TEST(FrameTiming, PlaybackOrders)
{
    struct Row
    {
        const char* name;
        int32_t count;
        bool reverse;
        bool pingPong;
        std::vector<int32_t> order;
    };
    // Ping-pong plays neither turning point twice, so that the loop runs on smoothly: four frames
    // give 4 + 2 = 6 entries, three give 4, and two or one gain nothing. With reverse as well, the
    // run starts at the last frame and turns at the first.
    const Row rows[] = {
        {"Forward", 4, false, false, {0, 1, 2, 3}},
        {"Reversed", 4, true, false, {3, 2, 1, 0}},
        {"PingPongRepeatsNoEnd", 4, false, true, {0, 1, 2, 3, 2, 1}},
        {"ReversedPingPong", 4, true, true, {3, 2, 1, 0, 1, 2}},
        {"PingPongOfThree", 3, false, true, {0, 1, 2, 1}},
        {"PingPongOfTwo", 2, false, true, {0, 1}},
        {"PingPongOfOne", 1, false, true, {0}},
        {"ReversedOne", 1, true, false, {0}},
        {"None", 0, true, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PlaybackOrder(row.count, row.reverse, row.pingPong), row.order);
        // The length takes no reverse flag, since reversing changes the order but not the number
        // of entries. It has to agree with the order's real size, down to 0 for no frames.
        EXPECT_EQ(PlaybackLength(row.count, row.pingPong), int32_t(row.order.size()));
    }
}

TEST(FrameTiming, SpeedDividesRoundsAndHoldsAtTwo)
{
    struct Row
    {
        int32_t delay;
        double speed;
        int32_t scaled;
    };
    // The quotient is rounded to the nearest whole hundredth, halves upward: 25 / 1.5 = 16.67
    // gives 17, and 5 / 2 = 2.5 gives 3. The result is then held between 2 and 65535. The lower
    // bound applies even at speed 1, where 0 and 1 both become 2; the upper one stops 65535 / 0.1
    // from passing what a GIF's 16-bit delay can hold.
    const Row rows[] = {
        {10, 1, 10},         {0, 1, 2},     {1, 1, 2},          {10, 2, 5},    {5, 2, 3},
        {3, 2, 2},           {25, 1.5, 17}, {10, 3, 3},         {11, 3, 4},    {10, 0.3, 33},
        {15, 0.4, 38},       {2, 0.1, 20},  {7, 10, 2},         {100, 10, 10}, {65535, 0.1, 65535},
        {30000, 0.5, 60000}, {9, 1.001, 9}, {1000, 1.001, 999},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ScaleDelay(row.delay, row.speed), row.scaled) << row.delay << " at " << row.speed;
}

TEST(FrameTiming, PlanPlaybackReordersThenScales)
{
    // Reversed ping-pong over three frames visits 2, 1, 0, 1 with delays 30, 20, 10, 20, which
    // speed 2 halves to 15, 10, 5, 10. Frame 1 appears twice, each time with its own full share.
    const std::vector<TimedFrame> plan = PlanPlayback({10, 20, 30}, true, true, 2);
    // Stops the test on a wrong size, because the loop below indexes the two four-element arrays
    // by the plan's length.
    ASSERT_EQ(plan.size(), 4u);
    const int32_t frames[] = {2, 1, 0, 1};
    const int32_t delays[] = {15, 10, 5, 10};
    for (size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(plan[i].frame, frames[i]) << i;
        EXPECT_EQ(plan[i].delay, delays[i]) << i;
    }
}

TEST(FrameTiming, RangesAgainstTheAnimation)
{
    struct Row
    {
        const char* name;
        FrameRange range;
        int32_t frameCount;
        FrameSpan span;  // when accepted
        const char* why; // the reason refused, "" when accepted
    };
    // Both ends are inclusive, and an open end resolves to frame 0 or to frameCount - 1. In the
    // messages an open end is left blank, so a range with no start and an end of 1 reads "-1".
    const Row rows[] = {
        {"Whole", {}, 10, {0, 9}, ""},
        {"FromFive", {5, kOpenEnd}, 10, {5, 9}, ""},
        {"ToThree", {kOpenEnd, 3}, 10, {0, 3}, ""},
        {"LastFrameOnly", {9, 9}, 10, {9, 9}, ""},
        {"AStill", {0, 0}, 1, {0, 0}, ""},
        {"StartPastTheEnd",
         {10, kOpenEnd},
         10,
         {},
         "the frame range 10- lies outside the animation: it has 10 frames (0 to 9)"},
        {"EndPastTheEnd",
         {3, 10},
         10,
         {},
         "the frame range 3-10 lies outside the animation: it has 10 frames (0 to 9)"},
        {"PastAStill",
         {kOpenEnd, 1},
         1,
         {},
         "the frame range -1 lies outside the animation: it has 1 frame (0 to 0)"},
        {"Empty",
         {5, 2},
         10,
         {},
         "the frame range 5-2 is empty: its first frame comes after its last"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // No accepted row expects -5, so an end that the function failed to write would be
        // noticed.
        FrameSpan span{-5, -5};
        EXPECT_EQ(ResolveFrameRange(row.range, row.frameCount, &span), row.why);
        // The span has a meaning only when the range was accepted, so refused rows are checked for
        // their reason alone.
        if (*row.why == '\0') {
            EXPECT_EQ(span.first, row.span.first);
            EXPECT_EQ(span.last, row.span.last);
        }
    }
}

TEST(FrameTiming, LongNumbersAreRefusedForTheirSizeNotTheirForm)
{
    // A number of many digits is a value past the option's range: the reason says so rather
    // than asking for the form the person gave.
    FrameRange range;
    int32_t count = 0;
    double speed = 0;
    // The parsers run while this table is being built, all writing to the same three variables.
    // The checks after the loop therefore cover every refusal in it at once.
    const struct
    {
        const char* name;
        std::string problem;
        const char* says;
    } rows[] = {
        {"RangeEnd", ParseFrameRange("0-99999999999", &range), "reaches past any animation"},
        {"RangeStart", ParseFrameRange("99999999999-", &range), "reaches past any animation"},
        {"Step", ParseFrameStep("99999999999", &count), "is too large"},
        {"SpeedJustBelow", ParseSpeed("0.0999999999999999", &speed), "is out of range"},
        {"SpeedPastDouble", ParseSpeed("1" + std::string(400, '0'), &speed), "is out of range"},
        {"SpeedBelowDouble", ParseSpeed("0." + std::string(400, '0') + "1", &speed),
         "is out of range"},
        {"Loop", ParseLoop("99999999999", &count), "from 0 to 65535"},
    };
    // A distinctive part of each message is looked for rather than the whole, as the point is
    // which kind of reason is given. The long speeds lie beyond a double at either end: about
    // 1e400, and 1e-401, which would otherwise turn into infinity and zero.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(row.problem.find(row.says), std::string::npos) << row.problem;
    }
    // Still the values they were declared with, so none of the refused texts left a partial result
    // behind.
    EXPECT_EQ(range.first, kOpenEnd);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(speed, 0);
}

TEST(FrameTiming, OptionTexts)
{
    struct RangeRow
    {
        const char* text;
        bool ok;
        FrameRange range;
    };
    for (const RangeRow& row :
         {RangeRow{"5-20", true, {5, 20}}, RangeRow{"5-", true, {5, kOpenEnd}},
          RangeRow{"-20", true, {kOpenEnd, 20}}, RangeRow{"0-0", true, {0, 0}},
          RangeRow{"007-8", true, {7, 8}}, RangeRow{"-", false, {}}, RangeRow{"5", false, {}},
          RangeRow{"20-5", false, {}}, RangeRow{"1-2-3", false, {}}, RangeRow{"a-b", false, {}},
          RangeRow{" 1-2", false, {}}, RangeRow{"1-9999999999", false, {}},
          RangeRow{"", false, {}}}) {
        SCOPED_TRACE(row.text);
        // Starts at 1-1, which no accepted row holds, so a refusal that altered either end would
        // be seen.
        FrameRange range{1, 1};
        const std::string problem = ParseFrameRange(row.text, &range);
        EXPECT_EQ(problem.empty(), row.ok) << problem;
        EXPECT_EQ(range.first, row.ok ? row.range.first : 1);
        EXPECT_EQ(range.last, row.ok ? row.range.last : 1);
        if (row.ok) {
            // An accepted range must print back as it was typed. The one exception is "007-8",
            // whose leading zeros are lost; among the accepted texts it alone has '0' as its
            // second character, and the condition picks it out by that.
            EXPECT_EQ(FrameRangeText(range), row.text[1] == '0' ? "7-8" : row.text);
        }
    }
    // A range open at both ends means the whole animation and prints as nothing, not as a lone
    // "-", which the parser refuses.
    EXPECT_EQ(FrameRangeText(FrameRange{}), "");

    struct NumberRow
    {
        const char* text;
        bool ok;
        double value;
    };
    // One checker serves steps, loop counts and speeds by holding values as double, which is exact
    // for the integers used here. A refused text must leave the -1, and a reason must stay on one
    // line.
    const auto check = [](const char* what, const std::vector<NumberRow>& rows, auto parse) {
        for (const NumberRow& row : rows) {
            SCOPED_TRACE(std::string(what) + " " + row.text);
            double value = -1;
            const std::string problem = parse(row.text, &value);
            EXPECT_EQ(problem.empty(), row.ok) << problem;
            EXPECT_EQ(problem.find('\n'), std::string::npos);
            EXPECT_EQ(value, row.ok ? row.value : -1);
        }
    };
    // Fits an int32_t parser to the checker's double. The number is copied out whether or not the
    // text was accepted, so a parser that wrote to it while refusing would fail the -1 check.
    const auto asInt = [](auto parse) {
        return [parse](const std::string& text, double* value) {
            int32_t n = -1;
            const std::string problem = parse(text, &n);
            *value = n;
            return problem;
        };
    };
    // A step may have at most nine digits: 999999999 passes and 1000000000 does not, though it
    // would still fit an int32_t.
    check("step",
          {{"1", true, 1},
           {"2", true, 2},
           {"300", true, 300},
           {"999999999", true, 999999999},
           {"1000000000", false, 0},
           {"0", false, 0},
           {"-1", false, 0},
           {"1.5", false, 0},
           {"two", false, 0},
           {"", false, 0}},
          asInt([](const std::string& t, int32_t* n) { return ParseFrameStep(t, n); }));
    // "forever" is another way to write 0, and its case matters. The upper bound is 65535, the
    // largest count the GIF loop extension's two bytes can hold.
    check("loop",
          {{"0", true, 0},
           {"forever", true, 0},
           {"3", true, 3},
           {"65535", true, 65535},
           {"65536", false, 0},
           {"-1", false, 0},
           {"Forever", false, 0},
           {"", false, 0}},
          asInt([](const std::string& t, int32_t* n) { return ParseLoop(t, n); }));
    // Both bounds, 0.1 and 10, are themselves allowed. Only plain decimals count as a speed:
    // exponents, "inf" and "nan" are refused even though the C library's number parsing would
    // accept them, while a missing digit on one side of the point is fine.
    check("speed",
          {{"2", true, 2},
           {"0.5", true, 0.5},
           {"0.1", true, 0.1},
           {"10", true, 10},
           {"10.0", true, 10},
           {".5", true, 0.5},
           {"1.", true, 1},
           {"0.09", false, 0},
           {"10.01", false, 0},
           {"0", false, 0},
           {"-2", false, 0},
           {"1e1", false, 0},
           {"inf", false, 0},
           {"nan", false, 0},
           {"1.2.3", false, 0},
           {".", false, 0},
           {" 2", false, 0},
           {"", false, 0}},
          [](const std::string& t, double* v) {
              *v = -1;
              double speed = -1;
              const std::string problem = ParseSpeed(t, &speed);
              if (problem.empty())
                  *v = speed;
              return problem;
          });
}

// A 4 x 4 animation of seven whole-screen frames, frame i filled with colour i and lasting
// 10 * (i + 1) hundredths, after a loop extension of loopCount (none for kNoLoopCount).
constexpr int kFrames = 7;
// Eight colours of three bytes each, of which the frames use the first seven. Those seven differ
// from one another by a full 255 in at least one channel, so the small tolerance in FrameColour
// can't mistake one for another.
const std::vector<uint8_t> kColours = {255, 0, 0,   0, 255, 0,   0, 0, 255, 255, 255, 0,
                                       255, 0, 255, 0, 255, 255, 0, 0, 0,   255, 255, 255};

std::vector<uint8_t> SevenFrames(int32_t loopCount)
{
    gif::GifBuilder b(4, 4, 3, kColours);
    // The count is stored low byte first, so 3 is written as 3, 0. The block stands ahead of the
    // frames, and leaving it out altogether is how a GIF says that it has no loop count.
    if (loopCount != kNoLoopCount)
        b.Raw({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1,
               uint8_t(loopCount), uint8_t(loopCount >> 8), 0});
    for (int i = 0; i < kFrames; ++i) {
        // Pixels are given as digits naming palette entries, with bars between the rows: frame 2
        // is "2222" four times and lasts 30 hundredths.
        const std::string row(4, char('0' + i));
        b.GraphicControl(1, uint16_t(10 * (i + 1)))
            .Image(0, 0, row + "|" + row + "|" + row + "|" + row);
    }
    return b.Trailer().Build();
}

// Which of the seven colours a fitted frame shows.
int FrameColour(const RgbaImage& image)
{
    // Each source frame is one flat colour, so a single pixel is enough to recognise it. The
    // middle one keeps clear of the edges, where fitting may add background or blend. A difference
    // of 2 per channel is let through for rounding of colours on the way.
    const uint8_t* p = image.Row(image.height / 2) + size_t(image.width / 2) * 4;
    for (int i = 0; i < kFrames; ++i)
        if (std::abs(p[0] - kColours[size_t(i) * 3]) <= 2 &&
            std::abs(p[1] - kColours[size_t(i) * 3 + 1]) <= 2 &&
            std::abs(p[2] - kColours[size_t(i) * 3 + 2]) <= 2)
            return i;
    // No row expects -1, so a frame of an unknown colour makes the comparison of shown frames fail
    // instead of passing for one of the seven.
    return -1;
}

struct AnimationRow
{
    const char* name;
    FrameRange frames;
    int32_t step;
    bool reverse;
    bool pingPong;
    double speed;
    std::vector<int> shown; // the source frame each output frame shows
    std::vector<int32_t> delays;
};

// In the row RangeStepReversed, span 1 to 5 with step 2 keeps frames 1, 3 and 5 with delays
// 20+30=50, 40+50=90 and 60, and reversing then gives 60, 90, 50. In StepThenSpeed the merged
// delays 30, 70, 110, 70 are divided by 4 into 7.5, 17.5, 27.5, 17.5 and round up to 8, 18, 28,
// 18.
const AnimationRow kAnimationRows[] = {
    {"Unchanged", {}, 1, false, false, 1, {0, 1, 2, 3, 4, 5, 6}, {10, 20, 30, 40, 50, 60, 70}},
    {"Range", {2, 5}, 1, false, false, 1, {2, 3, 4, 5}, {30, 40, 50, 60}},
    {"RangeToTheEnd", {5, kOpenEnd}, 1, false, false, 1, {5, 6}, {60, 70}},
    {"EveryThird", {}, 3, false, false, 1, {0, 3, 6}, {60, 150, 70}},
    {"RangeStepReversed", {1, 5}, 2, true, false, 1, {5, 3, 1}, {60, 90, 50}},
    {"PingPong", {kOpenEnd, 3}, 1, false, true, 1, {0, 1, 2, 3, 2, 1}, {10, 20, 30, 40, 30, 20}},
    {"ReversedPingPong", {0, 2}, 1, true, true, 1, {2, 1, 0, 1}, {30, 20, 10, 20}},
    {"TwiceAsFast", {0, 2}, 1, false, false, 2, {0, 1, 2}, {5, 10, 15}},
    {"StepThenSpeed", {}, 2, false, false, 4, {0, 2, 4, 6}, {8, 18, 28, 18}},
};

TEST(ImportTiming, FramesAndDelaysOfHandMadeAnimations)
{
    const std::vector<uint8_t> gif = SevenFrames(0);
    for (const AnimationRow& row : kAnimationRows) {
        SCOPED_TRACE(row.name);
        ImportOptions options;
        options.platform = ImportPlatform::PocketPC;
        options.frames = row.frames;
        options.frameStep = row.step;
        options.reverse = row.reverse;
        options.pingPong = row.pingPong;
        options.speed = row.speed;
        // The fitted frames are examined before any GIF is written, so a fault in timing can be
        // told from one in encoding.
        const FittedPicture fitted = FitPicture(gif.data(), gif.size(), options);
        ASSERT_TRUE(fitted.info.Ok()) << fitted.info.reason;
        std::vector<int> shown;
        std::vector<int32_t> delays;
        for (const RgbaFrame& frame : fitted.frames) {
            shown.push_back(FrameColour(frame.image));
            delays.push_back(frame.delay);
        }
        EXPECT_EQ(shown, row.shown);
        EXPECT_EQ(delays, row.delays);
        // The duration is that of the playback, not of the source: the ping-pong row counts its
        // repeated frames and comes to 150 hundredths.
        EXPECT_EQ(fitted.info.duration, Sum(row.delays));

        // The import writes the same frames: read back, each shows its colour for its delay.
        const ImportResult imported = ImportPicture(gif.data(), gif.size(), options);
        ASSERT_TRUE(imported.Ok()) << imported.reason;
        // The source's frame count is reported in full even when the range and step leave most of
        // it out.
        EXPECT_EQ(imported.framesIn, kFrames);
        EXPECT_EQ(imported.framesOut, int32_t(row.shown.size()));
        EXPECT_EQ(imported.duration, Sum(row.delays));
        const convert_test::CRecordingSink decoded = convert_test::DecodeAll(imported.gif);
        // The loop below indexes the expected lists by the decoded count, so a mismatch has to end
        // the row here.
        ASSERT_EQ(decoded.frames.size(), row.shown.size());
        for (size_t i = 0; i < decoded.frames.size(); ++i) {
            EXPECT_EQ(FrameColour(decoded.frames[i].image), row.shown[i]) << i;
            EXPECT_EQ(decoded.frames[i].delay, row.delays[i]) << i;
        }
    }
}

TEST(ImportTiming, TheLoopCountGivenOrTheSources)
{
    struct Row
    {
        const char* name;
        int32_t source;
        // An optional rather than a plain number, because 0 is a real choice (forever) and must be
        // able to override a source that says 3. When empty, the source's own count is carried
        // over, or its lack of one.
        std::optional<int32_t> loop;
        int32_t written;
    };
    const Row rows[] = {
        {"SourceForever", 0, std::nullopt, 0},
        {"SourceThrice", 3, std::nullopt, 3},
        {"SourceOnce", kNoLoopCount, std::nullopt, kNoLoopCount},
        {"GivenForever", 3, 0, 0},
        {"GivenOverNone", kNoLoopCount, 5, 5},
        {"GivenLargest", 0, 65535, 65535},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> gif = SevenFrames(row.source);
        ImportOptions options;
        options.loop = row.loop;
        const ImportResult result = ImportPicture(gif.data(), gif.size(), options);
        ASSERT_TRUE(result.Ok()) << result.reason;
        EXPECT_EQ(result.loopCount, row.written);
        // The count is read back from the written bytes as well, since the result's field alone
        // would not show that the extension reached the file.
        EXPECT_EQ(ReadGifLoopCount(result.gif.data(), result.gif.size()), row.written);
    }
    // One frame kept is a still: it has no loop to write.
    const std::vector<uint8_t> gif = SevenFrames(3);
    ImportOptions one;
    one.frames = FrameRange{4, 4};
    // Neither the source's 3 nor this explicit 2 survives once a single frame is left.
    one.loop = 2;
    const ImportResult still = ImportPicture(gif.data(), gif.size(), one);
    ASSERT_TRUE(still.Ok()) << still.reason;
    EXPECT_EQ(still.framesOut, 1);
    EXPECT_EQ(still.loopCount, kNoLoopCount);
}

TEST(ImportTiming, SkippedFramesStillDrawIntoTheKeptOnes)
{
    // Frame 1, skipped by the step, paints six colours that frame 2, kept, still shows; frame 2
    // itself changes one pixel.
    gif::GifBuilder b(8, 8, 3, kColours);
    b.GraphicControl(1, 10).Image(0, 0,
                                  "00000000|00000000|00000000|00000000|00000000|00000000|"
                                  "00000000|00000000");
    b.GraphicControl(1, 10).Image(0, 0, "112233|112233|445566|445566");
    b.GraphicControl(1, 10).Image(7, 7, "6");
    const std::vector<uint8_t> gif = b.Trailer().Build();
    ImportOptions options;
    options.frameStep = 2;
    const ImportResult result = ImportPicture(gif.data(), gif.size(), options);
    ASSERT_TRUE(result.Ok()) << result.reason;
    // The kept frames show colour 0 from frame 0 and colours 1 to 6 from the skipped frame, seven
    // in all, which happens to equal kFrames. Without the skipped frame's drawing, the source
    // would offer just colours 0 and 6. More are allowed, as scaling may blend neighbours.
    EXPECT_GE(result.colors, kFrames);
    EXPECT_EQ(result.framesOut, 2);
    // Frame 0 also carries the skipped frame's time, 10 + 10 = 20, and frame 2 adds its own 10.
    EXPECT_EQ(result.duration, 30);
}

TEST(ImportTiming, AKeptFrameShowsWhatTheFramesSkippedBeforeItDrew)
{
    // Frame 1 (skipped) draws a patch at the top left, frame 2 (kept) one at the bottom right:
    // the kept frame is fitted with both, as the whole import fits it.
    gif::GifBuilder b(8, 8, 3, kColours);
    b.GraphicControl(1, 10).Image(0, 0,
                                  "00000000|00000000|00000000|00000000|00000000|00000000|"
                                  "00000000|00000000");
    b.GraphicControl(1, 10).Image(0, 0, "11|11");
    b.GraphicControl(1, 10).Image(6, 6, "22|22");
    const std::vector<uint8_t> gif = b.Trailer().Build();
    ImportOptions options;
    const FittedPicture whole = FitPicture(gif.data(), gif.size(), options);
    options.frameStep = 2;
    const FittedPicture stepped = FitPicture(gif.data(), gif.size(), options);
    ASSERT_TRUE(whole.info.Ok() && stepped.info.Ok()) << whole.info.reason << stepped.info.reason;
    ASSERT_EQ(whole.frames.size(), 3u);
    ASSERT_EQ(stepped.frames.size(), 2u);
    // The second stepped frame is source frame 2, so it is held against index 2 of the full
    // import, pixel for pixel.
    EXPECT_TRUE(stepped.frames[1].image.pixels == whole.frames[2].image.pixels);
    // Shows that the match above means something: frames 1 and 2 do differ once fitted, so a kept
    // frame that missed the last patch could not pass.
    EXPECT_FALSE(stepped.frames[1].image.pixels == whole.frames[1].image.pixels);
}

TEST(ImportTiming, OnlyTheKeptFramesAreFitted)
{
    // Each fitted frame is reported as read; the frames outside the range and between the steps
    // are decoded but never fitted, so never reported.
    const std::vector<uint8_t> gif = SevenFrames(0);
    ImportOptions options;
    options.frames = FrameRange{1, kOpenEnd};
    options.frameStep = 2;
    std::vector<std::pair<int32_t, int32_t>> reads;
    options.progress = [&reads](ImportStage stage, int32_t done, int32_t total) {
        // Later stages report through the same callback, so they are filtered out here. Returning
        // true lets the import go on.
        if (stage == ImportStage::Reading)
            reads.emplace_back(done, total);
        return true;
    };
    const FittedPicture fitted = FitPicture(gif.data(), gif.size(), options);
    ASSERT_TRUE(fitted.info.Ok()) << fitted.info.reason;
    EXPECT_EQ(fitted.info.framesKept, 3);
    // The range 1 to 6 with step 2 keeps frames 1, 3 and 5, so the total is 3 from the first
    // report on, not 7. The opening report of 0 comes before any frame has been fitted.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 3}, {1, 3}, {2, 3}, {3, 3}};
    EXPECT_EQ(reads, expected);
}

TEST(ImportTiming, RefusedBeforeAnyFrameIsFitted)
{
    const std::vector<uint8_t> gif = SevenFrames(0);
    struct Row
    {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing. Each
        // one changes a single option, leaving the others at their defaults, so the reason can
        // come from that option alone.
        void (*set)(ImportOptions*);
        const char* reason;
    };
    // The range row can be judged only against the animation's frame count, since 5-7 is well
    // formed by itself; the other values are out of bounds for any picture.
    const Row rows[] = {
        {"RangePastTheEnd",
         [](ImportOptions* o) {
             o->frames = FrameRange{5, 7};
         },
         "the frame range 5-7 lies outside the animation: it has 7 frames (0 to 6)"},
        {"StepZero", [](ImportOptions* o) { o->frameStep = 0; },
         "the frame step must be 1 or more, not 0"},
        {"SpeedTooHigh", [](ImportOptions* o) { o->speed = 10.5; },
         "the speed must be from 0.1 to 10, not 10.5"},
        {"RotationNotAQuarter", [](ImportOptions* o) { o->turn.rotate = 45; },
         "the rotation must be 0, 90, 180 or 270 degrees, not 45"},
        {"LoopTooLarge", [](ImportOptions* o) { o->loop = 70000; },
         "the loop count must be 0 to 65535, not 70000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImportOptions options;
        row.set(&options);
        int fitted = 0;
        options.progress = [&fitted](ImportStage stage, int32_t done, int32_t) {
            // Adds 1 for each report of a finished frame. A report with done at 0 merely opens the
            // stage and is not counted.
            fitted += stage == ImportStage::Reading && done > 0;
            return true;
        };
        const ImportResult result = ImportPicture(gif.data(), gif.size(), options);
        EXPECT_FALSE(result.Ok());
        EXPECT_EQ(result.problem, ImportProblem::BadOption);
        EXPECT_EQ(result.reason, row.reason);
        // A refusal must leave no partial output, and the zero count below confirms that it came
        // before any fitting.
        EXPECT_TRUE(result.gif.empty());
        EXPECT_EQ(fitted, 0);
    }
}
} // namespace
