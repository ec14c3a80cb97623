// Decoding GIF frames into surface memory: clipping, scaling, interlacing, cut-short data, and
// the whole road through the format-detecting reader and LoadFrames.
#include "imaging/GifTestUtil.h"
#include "imaging/Limits.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "support/RowNames.h"

#include <gtest/gtest.h>

using gif::Bytes;
using gif::GifBuilder;
using gif::ImageSpec;
using gif::Indices;
using giftest::DecodeBytes;
using giftest::Failure;

namespace {

// A 4 x 3 frame at (2, 1) on a 8 x 6 screen.
Bytes Frame4x3(bool interlaced)
{
    // The frame covers screen columns 2 to 5 and rows 1 to 3. Its twelve pixels have different
    // values, so a wrong row or column shows in the decoded text. The highest value, b, is 11,
    // which is why the file needs a palette of 4 bits.
    ImageSpec recipe;
    recipe.left = 2;
    recipe.top = 1;
    recipe.width = 4;
    recipe.height = 3;
    recipe.interlaced = interlaced;
    recipe.pixels = Indices("0123|4567|89ab");
    return GifBuilder(8, 6, 4).Image(recipe).Trailer().Build();
}

struct PlaceCase
{
    const char* name;
    // In screen coordinates, not relative to the frame, with right and bottom exclusive. It may
    // reach past the frame.
    RECT region;
    // The surface that the part of the region inside the frame is stretched or shrunk to fill.
    SIZE size;
    const char* expected;
};

JOV_PRINT_ROW_NAME(PlaceCase)

class GifPlaceCases : public testing::TestWithParam<PlaceCase>
{
};

// The same expected text must come out of the progressive and the interlaced file, so the table
// states the mapping once and row order cannot affect it.
TEST_P(GifPlaceCases, ClipsAndScalesBothRowOrders)
{
    const PlaceCase& c = GetParam();
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
        const giftest::Decoded d = DecodeBytes(Frame4x3(interlaced), {0, &c.region, &c.size});
        EXPECT_EQ(d.Text(), c.expected);
    }
}

// Worked from the frame at (2, 1): ClippedLeftTop starts at screen (3, 2), which is frame pixel
// (1, 1), and leaves 3 x 2 pixels, "567|9ab". OddStretch maps four columns to five by x * 4 / 5,
// giving columns 0, 0, 1, 2, 3, and three rows to four by y * 3 / 4, giving rows 0, 0, 1, 2.
const PlaceCase kPlaceCases[] = {
    {"OwnSize", {2, 1, 6, 4}, {4, 3}, "0123|4567|89ab"},
    {"ScreenRegionDrawsTheFramePart", {0, 0, 8, 6}, {4, 3}, "0123|4567|89ab"},
    {"ClippedLeftTop", {3, 2, 8, 6}, {3, 2}, "567|9ab"},
    {"ClippedRightBottom", {0, 0, 4, 3}, {2, 2}, "01|45"},
    {"SinglePixel", {4, 3, 5, 4}, {1, 1}, "a"},
    {"TwiceAsWide", {2, 1, 6, 4}, {8, 3}, "00112233|44556677|8899aabb"},
    {"HalfAsHigh", {2, 1, 6, 4}, {4, 1}, "0123"},
    {"TwiceAsHigh", {2, 1, 6, 4}, {4, 6}, "0123|0123|4567|4567|89ab|89ab"},
    {"ThreeRowsToTwo", {2, 1, 6, 4}, {4, 2}, "0123|4567"},
    {"ShrunkBothWays", {2, 1, 6, 4}, {2, 2}, "02|46"},
    {"OddStretch", {2, 1, 6, 4}, {5, 4}, "00123|00123|44567|889ab"},
};

INSTANTIATE_TEST_SUITE_P(Place, GifPlaceCases, testing::ValuesIn(kPlaceCases), RowName());

TEST(GifDecode, RegionMissingTheFrameDrawsAndReadsNothing)
{
    // The frame's data is invalid: any attempt to decode it would fail.
    ImageSpec recipe;
    recipe.left = 2;
    recipe.top = 1;
    recipe.width = 4;
    recipe.height = 3;
    recipe.rawData = {0xFF, 0xFF, 0xFF};
    const Bytes file = GifBuilder(8, 6, 2).Image(recipe).Trailer().Build();
    // The first three regions touch the frame's left, right and bottom edges without sharing a
    // pixel, since right and bottom are exclusive. The fourth has no width, and the fifth is
    // inverted, with right below left and bottom below top.
    for (const RECT region : {RECT{0, 0, 2, 6}, RECT{6, 0, 8, 6}, RECT{0, 4, 8, 6},
                              RECT{3, 2, 3, 4}, RECT{5, 3, 2, 2}}) {
        giftest::Decoded d;
        const SIZE size{2, 2};
        EXPECT_EQ(giftest::Catch([&] { d = DecodeBytes(file, {0, &region, &size}); }), Failure{});
        EXPECT_EQ(d.Text(), "##|##"); // untouched
    }
}

// The mapping of frame pixels to surface pixels for random frames, clips and surface sizes,
// checked against the rule itself: surface (x, y) shows frame (x0 + x * cw / dw, y0 + y * ch / dh).
TEST(GifDecode, RandomClipsAndScalesFollowTheNearestNeighbourRule)
{
    gif::Random random(11);
    for (int round = 0; round < 300; ++round) {
        const uint16_t fw = static_cast<uint16_t>(1 + random.Below(40));
        const uint16_t fh = static_cast<uint16_t>(1 + random.Below(40));
        ImageSpec recipe;
        // An offset of at most 4 plus a side of at most 40 keeps the frame inside the 50 x 50
        // screen.
        recipe.left = static_cast<uint16_t>(random.Below(5));
        recipe.top = static_cast<uint16_t>(random.Below(5));
        recipe.width = fw;
        recipe.height = fh;
        recipe.interlaced = random.Below(2) == 1;
        recipe.pixels = gif::MakePixels(fw, fh, 16, gif::Content::Noise, random);
        const Bytes file = GifBuilder(50, 50, 4).Image(recipe).Trailer().Build();

        // The top left corner is picked inside the frame, so at least one pixel is left after
        // clipping. The right and bottom edges chosen below may run past the frame.
        const int32_t left = recipe.left + static_cast<int32_t>(random.Below(fw));
        const int32_t top = recipe.top + static_cast<int32_t>(random.Below(fh));
        const RECT region{left, top, left + 1 + static_cast<int32_t>(random.Below(45)),
                          top + 1 + static_cast<int32_t>(random.Below(45))};
        const SIZE size{1 + static_cast<int32_t>(random.Below(70)),
                        1 + static_cast<int32_t>(random.Below(70))};
        SCOPED_TRACE("round " + std::to_string(round));
        const giftest::Decoded d = DecodeBytes(file, {0, &region, &size});

        // The clip's origin in frame coordinates, followed by the size of what remains of the
        // region inside the frame. That size is at least 1 x 1, because the corner lies in the
        // frame.
        const int64_t x0 = left - recipe.left;
        const int64_t y0 = top - recipe.top;
        const int64_t cw = std::min<int64_t>(region.right, recipe.left + fw) - left;
        const int64_t ch = std::min<int64_t>(region.bottom, recipe.top + fh) - top;
        for (int64_t y = 0; y < size.cy; ++y) {
            for (int64_t x = 0; x < size.cx; ++x) {
                // Multiplying before dividing keeps the fraction until the final rounding down. As
                // x is at most size.cx - 1, the result is at most x0 + cw - 1 and stays inside the
                // clip. With cw = 3 and a surface 2 wide, x = 1 gives 3 / 2 = 1.
                const int64_t fx = x0 + x * cw / size.cx;
                const int64_t fy = y0 + y * ch / size.cy;
                // Surface rows are stepped by their stride, which can be more than the width,
                // while the recipe's rows are packed at fw pixels.
                ASSERT_EQ(d.pixels[static_cast<size_t>(y * d.stride + x)],
                          recipe.pixels[static_cast<size_t>(fy * fw + fx)])
                    << "at " << x << "," << y;
            }
        }
    }
}

TEST(GifDecode, InterlacedEqualsProgressiveForEveryHeight)
{
    gif::Random random(5);
    // The interlace passes start at rows 0, 4, 2 and 1, so small heights leave some of them empty:
    // height 1 has just the first pass, and the second needs at least 5 rows. At height 19 the
    // first pass holds rows 0, 8 and 16.
    for (uint16_t h = 1; h <= 19; ++h) {
        SCOPED_TRACE(h);
        ImageSpec recipe;
        recipe.width = 3;
        recipe.height = h;
        recipe.pixels = gif::MakePixels(3, h, 4, gif::Content::Noise, random);
        const Bytes plain = GifBuilder(3, h, 2).Image(recipe).Build();
        // The recipe's pixels stay in display order and the builder rearranges them for storage,
        // so one expected text serves both files.
        recipe.interlaced = true;
        const Bytes interlaced = GifBuilder(3, h, 2).Image(recipe).Build();
        const std::string expected = gif::IndexText(recipe.pixels.data(), 3, h, 3);
        EXPECT_EQ(DecodeBytes(plain).Text(), expected);
        EXPECT_EQ(DecodeBytes(interlaced).Text(), expected);
    }
}

// Data ending early (end code, or the terminator without one): every pixel not supplied gets
// the transparent index when the frame has one, else 0 -- also when scaled and interlaced.
TEST(GifDecode, PixelsTheDataDoesNotSupplyGetTheFillIndex)
{
    struct Row
    {
        const char* name;
        bool interlaced;
        // -1 writes no graphic control block, so the frame has no transparent index and the fill
        // is 0.
        int transparent;
        bool endCode;
        const char* expected;
    };
    // Four pixels at width 3 supply one full stored row and one pixel of the next. With
    // transparent index 2 that gives "123", then "1" followed by two fill pixels, then two rows of
    // fill.
    const Row rows[] = {
        {"progressive_fill_zero", false, -1, true, "123|100|000|000"},
        {"progressive_fill_transparent", false, 2, true, "123|122|222|222"},
        {"progressive_terminator_only", false, 2, false, "123|122|222|222"},
        // Storage rows 0, 2, 1, 3: the first two stored rows are rows 0 and 2.
        {"interlaced_fill_transparent", true, 3, true, "123|333|133|333"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ImageSpec recipe;
        recipe.width = 3;
        recipe.height = 4;
        recipe.interlaced = r.interlaced;
        recipe.storageOrder = true; // the four given pixels as they are
        recipe.pixels = Indices("1231");
        recipe.lzw.endCode = r.endCode;
        GifBuilder b(3, 4, 2);
        if (r.transparent >= 0)
            b.GraphicControl(0, 0, r.transparent);
        const Bytes file = b.Image(recipe).Trailer().Build();
        EXPECT_EQ(DecodeBytes(file).Text(), r.expected);
        // Scaled twice as wide: the fill follows the same rule.
        const RECT region{0, 0, 3, 4};
        const SIZE size{6, 4};
        const std::string wide = DecodeBytes(file, {0, &region, &size}).Text();
        std::string doubled;
        // Doubles the pixels but not the row separators: "123|100" becomes "112233|110000".
        for (const char ch : std::string(r.expected))
            doubled += ch == '|' ? std::string("|") : std::string(2, ch);
        EXPECT_EQ(wide, doubled);
    }
}

TEST(GifDecode, ProgressiveFrameStopsAtTheLastRowNeeded)
{
    // Rows 0 and 1 are good; an invalid code follows. Decoding the top half succeeds.
    gif::LzwCodeWriter w(2);
    w.Clear();
    for (const uint8_t v : Indices("0123|3210"))
        w.Data(v);
    // With 2-bit pixels, 4 is the clear code and 5 the end code, so new entries start at 6. Eight
    // pixel codes after the clear add seven entries, 6 to 12. Code 13 would still be legal, as the
    // entry about to be made; 15 is beyond it.
    w.Data(15); // the table only reaches entry 12 here
    ImageSpec recipe;
    recipe.width = 4;
    recipe.height = 4;
    recipe.codeSize = 2;
    recipe.rawData = w.Finish();
    const Bytes file = GifBuilder(4, 4, 2).Image(recipe).Trailer().Build();
    // Needs rows 0 and 1 alone, so a progressive decode can stop before it reaches the bad code.
    // Decoding the whole frame below must run into it.
    const RECT top{0, 0, 4, 2};
    const SIZE size{4, 2};
    EXPECT_EQ(DecodeBytes(file, {0, &top, &size}).Text(), "0123|3210");
    const Failure whole = giftest::Catch([&] { DecodeBytes(file); });
    EXPECT_EQ(whole, giftest::kBadCode) << Describe(whole);
}

TEST(GifDecode, HugeDeclaredFrameWithLittleDataDecodesACornerAtOnce)
{
    for (const bool interlaced : {false, true}) {
        ImageSpec recipe;
        recipe.width = 65535;
        recipe.height = 65535;
        recipe.interlaced = interlaced;
        recipe.pixels = Indices("1111");
        const Bytes file = GifBuilder(65535, 65535, 2).Image(recipe).Trailer().Build();
        const RECT corner{0, 0, 4, 2};
        const SIZE size{4, 2};
        // The last four columns of the last two rows. No data reaches them and the frame has no
        // transparent index, so they show 0.
        const RECT bottom{65531, 65533, 65535, 65535};
        // Only four pixels are coded, and row 0 is stored first in either order: the same
        // corner both times, the rest left at 0.
        EXPECT_EQ(DecodeBytes(file, {0, &corner, &size}).Text(), "1111|0000");
        EXPECT_EQ(DecodeBytes(file, {0, &bottom, &size}).Text(), "0000|0000");
    }
}

TEST(GifDecode, RowBufferObeysTheSurfaceLimit)
{
    // A clipped frame needs a row buffer of the frame's width; with the limit below that width
    // the decode fails before allocating.
    ImageSpec recipe;
    recipe.width = 300;
    recipe.height = 2;
    // Parentheses make 600 pixels of value 1, for 300 x 2; braces would make a list of two
    // elements.
    recipe.pixels = gif::Bytes(600, 1);
    const Bytes file = GifBuilder(300, 2, 1).Image(recipe).Trailer().Build();
    const RECT region{0, 0, 4, 2};
    const SIZE size{4, 2};
    DecodeLimits limits;
    // Below the 300 bytes of one frame row but well above what the 4 x 2 surface needs, so the row
    // buffer is what exceeds the limit.
    limits.maxSurfaceBytes = 200;
    // The lambda bounds the lowered limit: the scope object ends with it, and the same decode is
    // then repeated under the previous limits to show that the file itself is good.
    const Failure f = [&] {
        const CDecodeLimitScope lowered(limits);
        return giftest::Catch([&] { DecodeBytes(file, {0, &region, &size}); });
    }();
    EXPECT_EQ(f, (Failure{IDS_ERR_OUT_OF_MEMORY, kModuleGif, 63, 116})) << Describe(f);
    EXPECT_EQ(DecodeBytes(file, {0, &region, &size}).Text(), "1111|1111");
}

// Every prefix of a small but complete animation opens and decodes or fails with a library
// error; nothing else escapes, nothing crashes.
TEST(GifDecode, EveryPrefixDecodesOrFailsCleanly)
{
    ImageSpec second;
    second.left = 1;
    second.top = 1;
    second.width = 5;
    second.height = 9;
    second.interlaced = true;
    // Eight local colours, to match the pixel values 0 to 7 made below; the global palette has
    // four.
    second.localBits = 3;
    gif::Random random(2);
    second.pixels = gif::MakePixels(5, 9, 8, gif::Content::Noise, random);
    // Short sub-blocks put many block boundaries into the data, so the prefixes end before, on and
    // after them.
    second.subBlockSizes = {4};
    const Bytes file =
        GifBuilder(6, 10, 2)
            .Extension(0xFF, {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 1, 0, 0})
            .GraphicControl(2, 10, 1)
            .Image(0, 0, "0123|3210")
            .Comment("hello")
            .GraphicControl(1, 20)
            .Image(second)
            .Trailer()
            .Build();
    // The complete file must decode first, or the loop below could pass on a file that was broken
    // from the start.
    std::vector<giftest::Decoded> full;
    ASSERT_EQ(giftest::DecodeAll(file.data(), file.size(), &full), Failure{});
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[1].Text(), gif::IndexText(second.pixels.data(), 5, 9, 5));
    for (size_t n = 0; n < file.size(); ++n) {
        SCOPED_TRACE(n);
        const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        if (prefix.empty())
            continue; // a memory source refuses an empty block
        const Failure f = giftest::DecodeAll(prefix.data(), prefix.size());
        EXPECT_TRUE(f == Failure{} || f.code == IDS_ERR_END_OF_DATA || f.code == IDS_ERR_BAD_DATA)
            << Describe(f);
    }
}

class GifLoadFrames : public testing::Test
{
protected:
    // A failed load throws before the assignment, so frames keeps its earlier value, which is null
    // in a test that loads once. The tests of failing loads check for that.
    Failure Load(const Bytes& file, const SIZE* size = nullptr, const RECT* clip = nullptr)
    {
        return giftest::Catch([&] {
            frames = LoadFramesFromMemory(reader, file.data(), file.size(), &set, size, clip);
        });
    }
    std::string Pixels(int i) const
    {
        // Valid after a successful load, for i below set.frameCount. Passing the stride keeps row
        // padding out of the text.
        const CDibSurface& s = frames[i]->surface;
        return gif::IndexText(s.Bits(), static_cast<size_t>(s.Width()),
                              static_cast<size_t>(s.Height()), s.Stride());
    }

    CAutoImageReader reader;
    CFrameSet set;
    CFrameArray frames;
};

TEST_F(GifLoadFrames, EveryFrameGetsItsOwnSurfaceAndTiming)
{
    ImageSpec second;
    second.left = 1;
    second.top = 2;
    second.width = 2;
    second.height = 2;
    second.localBits = 1;
    // Red, then blue. Entry 1 having blue 255 shows below that the frame uses its own palette.
    second.localPalette = {255, 0, 0, 0, 0, 255};
    second.pixels = Indices("10|01");
    const Bytes file = GifBuilder(5, 4, 2, {}, 1)
                           .GraphicControl(2, 30, 3)
                           .Image(0, 0, "0123|3210")
                           .Image(second)
                           .Trailer()
                           .Build();
    ASSERT_EQ(Load(file), Failure{});
    ASSERT_EQ(set.frameCount, 2);
    EXPECT_EQ(set.width, 5);
    EXPECT_EQ(set.format, FormatGif);
    EXPECT_EQ(frames[0]->delay, 30);
    EXPECT_EQ(frames[0]->disposal, 2);
    EXPECT_EQ(frames[0]->surface.Transparent(), 3u);
    EXPECT_EQ(Pixels(0), "0123|3210");
    // Left, top, right, bottom: the 2 x 2 frame at (1, 2) ends before column 3 and row 4. With no
    // clip given, the region is the whole rectangle.
    EXPECT_EQ(frames[1]->rect, (RECT{1, 2, 3, 4}));
    EXPECT_EQ(frames[1]->region, frames[1]->rect);
    // The graphic control block applies to the first image alone, so the second frame gets the
    // default delay and no transparency.
    EXPECT_EQ(frames[1]->delay, 100);
    EXPECT_EQ(frames[1]->surface.Transparent(), kNoTransparency);
    EXPECT_EQ(Pixels(1), "10|01");
    EXPECT_EQ(frames[1]->surface.Palette()->count, 2);
    EXPECT_EQ(frames[1]->surface.Palette()->entries[1].blue, 255);
}

TEST_F(GifLoadFrames, TinyFileDeclaringAHugeFrameFailsAtOnce)
{
    // Unlike the corner decode above, a load needs a surface for the whole frame: 65535 x 65535
    // pixels at one byte each is 4294836225 bytes.
    ImageSpec recipe;
    recipe.width = 65535;
    recipe.height = 65535;
    recipe.pixels = Indices("1");
    const Bytes file = GifBuilder(65535, 65535, 1).Image(recipe).Trailer().Build();
    ASSERT_LT(file.size(), 50u);
    const Failure f = Load(file);
    EXPECT_EQ(f.code, IDS_ERR_OUT_OF_MEMORY) << Describe(f);
    EXPECT_EQ(frames.Get(), nullptr);
}

TEST_F(GifLoadFrames, SecondFrameCutShortFailsWholeLoadWithEndOfData)
{
    const Bytes whole = GifBuilder(8, 8, 2)
                            .Image(0, 0, "0123|3210")
                            .Image(0, 0, std::string(64, '1') + "|" + std::string(64, '2'))
                            .Build();
    // No trailer is written, so the last three bytes belong to the second frame and the file stops
    // in the middle of its image data.
    const Bytes cut(whole.begin(), whole.end() - 3);
    const Failure f = Load(cut);
    // Data closed by an end code or terminator is filled up, but a file that runs out before
    // either is an error. The first frame, though complete, is not handed out.
    EXPECT_EQ(f.code, IDS_ERR_END_OF_DATA) << Describe(f);
    EXPECT_EQ(frames.Get(), nullptr);
    EXPECT_EQ(set.frameCount, 0);
}

} // namespace
