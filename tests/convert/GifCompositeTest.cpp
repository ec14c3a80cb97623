// GIF input: frames composited onto the logical screen by each disposal method, transparency and
// offset frames, checked against hand-made GIFs; the loop count read from the NETSCAPE block.
#include "ConvertTestUtil.h"
#include "support/GifBuilder.h"
#include "support/RowNames.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {
using convert_test::CanvasText;
using convert_test::DecodeAll;
using convert_test::kPalette;

// One image of a hand-made GIF: graphic control (none when disposal is kNoControl), then an
// image of index digits (0 r, 1 g, 2 b, 3 w).
constexpr int kNoControl = -1;

struct FrameRecipe
{
    // Applied only when the next frame is made, so a frame's own expected canvas still shows it in
    // full. In the cases below 1 leaves the image, 2 clears its rectangle to transparent, 3 puts
    // back what lay beneath, and the undefined 5 acts like 1.
    int disposal;
    uint16_t delay;
    // Palette index that leaves the canvas untouched, or -1 for none. With 3, the row "1313" over
    // red shows as "grgr".
    int transparent;
    uint16_t left;
    uint16_t top;
    // Rows of digits parted by '|'. They alone give the image its size, as the recipe has no width
    // or height.
    const char* rows;
};

struct CompositeCase
{
    const char* name;
    std::vector<FrameRecipe> frames;
    std::vector<std::string> expected; // the canvas of each frame shown, '.' transparent
    std::vector<int32_t> delays = {};  // of each frame shown; the recipes' own when empty
};
JOV_PRINT_ROW_NAME(CompositeCase)

gif::Bytes BuildGif(const std::vector<FrameRecipe>& frames)
{
    gif::GifBuilder builder(4, 2, 2, kPalette);
    for (const FrameRecipe& f : frames) {
        // Without a control block the recipe's delay and transparent index are never written, so
        // those fields mean nothing for such an image.
        if (f.disposal != kNoControl)
            builder.GraphicControl(f.disposal, f.delay, f.transparent);
        builder.Image(f.left, f.top, f.rows);
    }
    return builder.Trailer().Build();
}

// In RestoreToBackgroundClearsToTransparent the second image paints columns 1 and 2 of the top row
// green. Its disposal 2 empties them before the third image draws, giving "r..r|brrr". In
// TileJoinsTheFrameAfterIt four images make three frames: an image without control is drawn
// together with the controlled one after it, whose delay of 7 counts, and the last, with none
// after it, is shown alone for 10.
const CompositeCase kCases[] = {
    {"DisposalNoneLeavesTheFrame",
     {{1, 5, -1, 0, 0, "0000|0000"}, {1, 5, -1, 1, 0, "12"}},
     {"rrrr|rrrr", "rgbr|rrrr"}},
    {"TransparentIndexShowsWhatLiesBeneath",
     {{1, 5, -1, 0, 0, "0000|0000"}, {1, 5, 3, 0, 0, "1313|3232"}},
     {"rrrr|rrrr", "grgr|rbrb"}},
    {"RestoreToBackgroundClearsToTransparent",
     {{1, 5, -1, 0, 0, "0000|0000"}, {2, 5, -1, 1, 0, "11"}, {1, 5, -1, 0, 1, "2"}},
     {"rrrr|rrrr", "rggr|rrrr", "r..r|brrr"}},
    {"RestoreToPreviousPutsBackTheCanvas",
     {{1, 5, -1, 0, 0, "0000|0000"}, {3, 5, -1, 1, 0, "11|11"}, {1, 5, -1, 3, 1, "2"}},
     {"rrrr|rrrr", "rggr|rggr", "rrrr|rrrb"}},
    {"RestoreToPreviousOfTheFirstFrameLeavesItTransparent",
     {{3, 5, -1, 0, 0, "0000|0000"}, {1, 5, -1, 0, 0, "1"}},
     {"rrrr|rrrr", "g...|...."}},
    {"OffsetFramePastTheScreenIsClipped",
     {{1, 5, -1, 0, 0, "0000|0000"}, {1, 5, -1, 3, 1, "22|22"}},
     {"rrrr|rrrr", "rrrr|rrrb"}},
    {"ScreenStartsTransparent", {{1, 5, -1, 1, 0, "1"}}, {".g..|...."}},
    {"UndefinedDisposalLeavesTheFrame",
     {{5, 5, -1, 0, 0, "0000|0000"}, {1, 5, -1, 0, 0, "1"}},
     {"rrrr|rrrr", "grrr|rrrr"}},
    {"ImagesWithoutControlAreTilesOfOneFrame",
     {{kNoControl, 0, -1, 0, 0, "00"},
      {kNoControl, 0, -1, 2, 0, "11"},
      {kNoControl, 0, -1, 0, 1, "22"},
      {kNoControl, 0, -1, 2, 1, "33"}},
     {"rrgg|bbww"},
     {10}},
    {"TileJoinsTheFrameAfterIt",
     {{1, 5, -1, 0, 0, "0000|0000"},
      {kNoControl, 0, -1, 0, 0, "1"},
      {1, 7, -1, 3, 1, "2"},
      {kNoControl, 0, -1, 1, 1, "3"}},
     {"rrrr|rrrr", "grrr|rrrb", "grrr|rwrb"},
     {5, 7, 10}},
    {"ShortDelaysPlayAsBrowsersPlayThem",
     {{1, 0, -1, 0, 0, "0000|0000"}, {1, 1, -1, 0, 0, "1"}, {1, 2, -1, 0, 0, "2"}},
     {"rrrr|rrrr", "grrr|rrrr", "brrr|rrrr"},
     {10, 10, 2}},
};

class GifComposite : public ::testing::TestWithParam<CompositeCase>
{
};

TEST_P(GifComposite, CanvasAfterEachFrame)
{
    const CompositeCase& c = GetParam();
    const auto sink = DecodeAll(BuildGif(c.frames));
    EXPECT_EQ(sink.header.format, FormatGif);
    // Counts frames shown, not images stored: four tiles without control count as one.
    EXPECT_EQ(sink.header.frameCount, static_cast<int32_t>(c.expected.size()));
    ASSERT_EQ(sink.frames.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_EQ(CanvasText(sink.frames[i].image), c.expected[i]) << "frame " << i;
        // Falling back to the recipe at the same index works only while every image is a frame of
        // its own, so a case with tiles has to list its delays.
        EXPECT_EQ(sink.frames[i].delay, c.delays.empty() ? c.frames[i].delay : c.delays[i]);
    }
}

// The changed rectangle must cover what the previous frame's disposal altered as well as the new
// image. A rectangle larger than needed passes, since pixels inside it are not compared.
TEST_P(GifComposite, EveryPixelOutsideTheChangedRectangleIsAsBefore)
{
    const auto sink = DecodeAll(BuildGif(GetParam().frames));
    ASSERT_EQ(sink.changes.size(), sink.frames.size());
    for (size_t i = 0; i < sink.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const RgbaImage& canvas = sink.frames[i].image;
        ASSERT_TRUE(sink.changes[i].has_value());
        const RECT changed = *sink.changes[i];
        // The first frame has no predecessor to compare with, so its rectangle must be the whole
        // canvas.
        if (i == 0) {
            EXPECT_TRUE(changed == (RECT{0, 0, canvas.width, canvas.height}));
            continue;
        }
        for (int32_t y = 0; y < canvas.height; ++y)
            for (int32_t x = 0; x < canvas.width; ++x) {
                const uint8_t* now = canvas.Row(y) + x * 4;
                const uint8_t* before = sink.frames[i - 1].image.Row(y) + x * 4;
                // PtInRect leaves out the right and bottom edges, so a rectangle from 1 to 3 holds
                // columns 1 and 2.
                if (!PtInRect(&changed, POINT{x, y})) {
                    EXPECT_EQ(std::memcmp(now, before, 4), 0) << x << "," << y;
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Disposals, GifComposite, ::testing::ValuesIn(kCases), RowName());

gif::Bytes LoopBlock(uint16_t count)
{
    // Each sub-block starts with its length: 11 for the name, 3 for the data, whose first byte 1
    // marks a loop count. The caller writes the extension's two introducer bytes.
    gif::Bytes b = {11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1};
    // Low byte first: 40000 is 0x9C40, stored as 0x40, 0x9C.
    b.push_back(static_cast<uint8_t>(count & 0xFF));
    b.push_back(static_cast<uint8_t>(count >> 8));
    // A sub-block of length zero ends the extension.
    b.push_back(0);
    return b;
}

TEST(GifLoopCount, ReadFromTheApplicationExtension)
{
    struct Row
    {
        const char* name;
        int loop; // -1: no extension
        int32_t expected;
    };
    // 40000 does not fit a signed 16-bit value, so a count read as signed would come out negative.
    for (const Row& row : {Row{"none", -1, kNoLoopCount}, Row{"forever", 0, 0}, Row{"five", 5, 5},
                           Row{"large", 40000, 40000}}) {
        SCOPED_TRACE(row.name);
        gif::GifBuilder builder(4, 2, 2, kPalette);
        if (row.loop >= 0)
            builder.Raw({0x21, 0xFF}).Raw(LoopBlock(static_cast<uint16_t>(row.loop)));
        builder.Comment("x").Image(0, 0, "0000|0000").Image(0, 0, "1");
        const gif::Bytes bytes = builder.Trailer().Build();
        EXPECT_EQ(ReadGifLoopCount(bytes.data(), bytes.size()), row.expected);
        // The count is read in two ways, by the function alone and by a full decode, and both must
        // agree.
        EXPECT_EQ(DecodeAll(bytes).header.loopCount, row.expected);
    }
}

TEST(GifLoopCount, EveryPrefixOfTheStreamIsSafe)
{
    gif::GifBuilder builder(4, 2, 2, kPalette);
    builder.Raw({0x21, 0xFF}).Raw(LoopBlock(3)).Image(0, 0, "0000|0000");
    const gif::Bytes bytes = builder.Trailer().Build();
    // Stops one byte short of the whole stream. A cut stream may yield no count, but never one
    // above the 3 written.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_LE(ReadGifLoopCount(bytes.data(), n), 3) << n;
}
} // namespace
