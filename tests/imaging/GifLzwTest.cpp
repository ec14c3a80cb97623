// The LZW decoder, driven through whole tiny GIFs built in code.
#include "imaging/GifTestUtil.h"
#include "support/RowNames.h"

#include <gtest/gtest.h>

using gif::Bytes;
using gif::GifBuilder;
using gif::ImageSpec;
using gif::Indices;
using gif::LzwCodeWriter;
using giftest::DecodeBytes;
using giftest::Failure;

namespace {

// A 2-colour-bit screen with one w x h frame whose data is given.
Bytes OneFrame(uint16_t w, uint16_t h, const ImageSpec& recipe, int transparent = -1)
{
    GifBuilder b(w, h, 2);
    if (transparent >= 0)
        b.GraphicControl(0, 0, transparent);
    ImageSpec s = recipe;
    s.width = w;
    s.height = h;
    return b.Image(s).Trailer().Build();
}

ImageSpec Pixels(const std::string& rows, gif::LzwOptions lzw = {})
{
    ImageSpec s;
    s.pixels = Indices(rows);
    s.lzw = lzw;
    return s;
}

ImageSpec Codes(const std::function<void(LzwCodeWriter&)>& write, int codeSize = 2,
                bool terminator = true)
{
    LzwCodeWriter w(codeSize);
    write(w);
    ImageSpec s;
    s.codeSize = codeSize;
    s.rawData = w.Finish();
    s.terminator = terminator;
    return s;
}

struct Case
{
    const char* name;
    uint16_t width;
    uint16_t height;
    ImageSpec recipe;
    const char* expected; // rows of the decoded frame, or null when it must fail
    Failure failure;
    int transparent = -1;
};

JOV_PRINT_ROW_NAME(Case)

class GifLzwCases : public testing::TestWithParam<Case>
{
};

// By the whole-frame decoder and by the row decoder alike.
TEST_P(GifLzwCases, DecodesAsExpected)
{
    const Case& c = GetParam();
    const Bytes file = OneFrame(c.width, c.height, c.recipe, c.transparent);
    for (const bool rowByRow : {false, true}) {
        SCOPED_TRACE(rowByRow ? "row by row" : "whole frame");
        giftest::Decoded d;
        const Failure f = giftest::Catch([&] { d = DecodeBytes(file, {}, rowByRow); });
        if (c.expected == nullptr) {
            EXPECT_EQ(f, c.failure) << Describe(f);
            continue;
        }
        ASSERT_EQ(f, Failure{}) << Describe(f);
        EXPECT_EQ(d.Text(), c.expected);
    }
}

const gif::LzwOptions kNoLeadingClear{false};
const gif::LzwOptions kClearEveryCode{true, true, true, 0, 1};
const gif::LzwOptions kClearEveryThree{true, true, true, 0, 3};
const gif::LzwOptions kNoEndCode{true, false};

const Case kCases[] = {
    {"Plain", 4, 2, Pixels("0123|3210"), "0123|3210", {}},
    {"NoLeadingClear", 4, 2, Pixels("0123|3210", kNoLeadingClear), "0123|3210", {}},
    // "0000000": codes 0, 6 (=00, defined by the code itself), 7 (=000, likewise), 0.
    {"Kwkwk", 7, 1, Pixels("0000000"), "0000000", {}},
    {"KwkwkHandMade",
     3,
     1,
     Codes([](LzwCodeWriter& w) {
         w.Clear();
         w.Data(1);
         w.Data(6); // the entry being defined: 1 + its own first pixel
         w.End();
     }),
     "111",
     {}},
    {"StringSpillsIntoNextRows", 1, 5, Pixels("0|0|0|0|0"), "0|0|0|0|0", {}},
    {"ClearAfterEveryCode", 4, 2, Pixels("0000|1111", kClearEveryCode), "0000|1111", {}},
    {"ClearMidRow", 5, 2, Pixels("01010|10101", kClearEveryThree), "01010|10101", {}},
    // A minimum code size of 9 has literals up to 511; each stands for its low 8 bits.
    {"LiteralsAbove255",
     4,
     1,
     Codes(
         [](LzwCodeWriter& w) {
             w.Clear();
             w.Data(260);
             w.Data(2);
             w.Data(514); // 260 then 2: pixels 4 and 2
             w.End();
         },
         9),
     "4242",
     {}},
    {"SeveralClearsInARow",
     3,
     1,
     Codes([](LzwCodeWriter& w) {
         w.Clear();
         w.Clear();
         w.Data(2);
         w.Clear();
         w.Clear();
         w.Data(1);
         w.Data(3);
         w.End();
     }),
     "213",
     {}},
    {"EndCodeMidRowFillsZero",
     4,
     2,
     Codes([](LzwCodeWriter& w) {
         w.Clear();
         w.Data(1);
         w.Data(2);
         w.End();
     }),
     "1200|0000",
     {}},
    {"EndCodeMidRowFillsTransparent",
     4,
     2,
     Codes([](LzwCodeWriter& w) {
         w.Clear();
         w.Data(1);
         w.Data(2);
         w.End();
     }),
     "1233|3333",
     {},
     3},
    {"TerminatorWithoutEndCode", 3, 2, Pixels("12", kNoEndCode), "120|000", {}},
    // The end code is followed by more codes in the same sub-block: they are never read.
    {"CodesAfterEndCodeIgnored",
     2,
     2,
     Codes([](LzwCodeWriter& w) {
         w.Clear();
         w.Data(1);
         w.End();
         w.Data(2);
         w.Data(2);
         w.Data(2);
     }),
     "10|00",
     {}},
    {"TerminatorCutsACode",
     4,
     1,
     Codes([](LzwCodeWriter& w) {
         w.Clear();
         w.Data(3);
         w.RawCode(1, 1); // one bit of a code, then padding up to the byte
     }),
     "3000",
     {}},
    {"CodeBeyondNextEntry", 4, 1, Codes([](LzwCodeWriter& w) {
         w.Clear();
         w.Data(1);
         w.Data(7); // only entry 6 can be referred to here
         w.End();
     }),
     nullptr, giftest::kBadCode},
    // Entry 7 was defined before the clear and is still in the table, but no longer readable.
    {"CodeDefinedBeforeAClear", 6, 1, Codes([](LzwCodeWriter& w) {
         w.Clear();
         w.Data(1);
         w.Data(2);
         w.Data(3); // defines 6 (12) and 7 (23)
         w.Clear();
         w.Data(1);
         w.Data(7);
         w.End();
     }),
     nullptr, giftest::kBadCode},
    {"StringCodeFirstAfterClear", 4, 1, Codes([](LzwCodeWriter& w) {
         w.Clear();
         w.Data(6);
         w.End();
     }),
     nullptr, giftest::kBadCode},
    {"StringCodeFirstWithoutClear", 4, 1, Codes([](LzwCodeWriter& w) {
         w.Data(6);
         w.End();
     }),
     nullptr, giftest::kBadCode},
};

INSTANTIATE_TEST_SUITE_P(Lzw, GifLzwCases, testing::ValuesIn(kCases), RowName());

TEST(GifLzw, MinimumCodeSizeAboveElevenFailsBeforeReadingCodes)
{
    for (const int size : {12, 13, 255}) {
        SCOPED_TRACE(size);
        ImageSpec recipe = Pixels("0123");
        recipe.writtenCodeSize = size;
        const Failure f = giftest::Catch([&] { DecodeBytes(OneFrame(4, 1, recipe)); });
        EXPECT_EQ(f, giftest::kBadCode) << Describe(f);
    }
}

TEST(GifLzw, MinimumCodeSizeZeroUsesTheScreenTableBits)
{
    // The screen declares 3 table bits without a table; the data is coded at size 3.
    GifBuilder b(4, 1, 0, {}, 0, "GIF89a", 2);
    ImageSpec recipe;
    recipe.width = 4;
    recipe.height = 1;
    recipe.writtenCodeSize = 0;
    recipe.rawData = gif::LzwEncode(Indices("7516"), 3);
    const Bytes file = b.Image(recipe).Trailer().Build();
    EXPECT_EQ(DecodeBytes(file).Text(), "7516");
}

// Every code size from 1 to 11, with pictures large enough to fill the table several times, as
// a fresh table per clear and as a full table kept without clearing (deferred clear).
TEST(GifLzw, RoundTripsEveryCodeSizeAndTableStrategy)
{
    struct Strategy
    {
        const char* name;
        gif::LzwOptions options;
    };
    const Strategy strategies[] = {
        {"clear_when_full", {}},
        {"no_leading_clear", {false}},
        {"deferred_clear_never", {true, true, false, 0}},
        {"deferred_clear_after_300", {true, true, false, 300}},
    };
    gif::Random random(7);
    for (int codeSize = 1; codeSize <= 11; ++codeSize) {
        const int colours = std::min(1 << codeSize, 256);
        for (const Strategy& s : strategies) {
            for (const gif::Content content : {gif::Content::Noise, gif::Content::Photo}) {
                SCOPED_TRACE(std::string(s.name) + " code size " + std::to_string(codeSize));
                const uint16_t w = 97;
                const uint16_t h = 131;
                ImageSpec recipe;
                recipe.width = w;
                recipe.height = h;
                recipe.codeSize = codeSize;
                recipe.lzw = s.options;
                recipe.pixels = gif::MakePixels(w, h, colours, content, random);
                recipe.subBlockSizes = {static_cast<size_t>(1 + random.Below(255))};
                const Bytes file = GifBuilder(w, h, 8).Image(recipe).Trailer().Build();
                const giftest::Decoded d = DecodeBytes(file);
                ASSERT_EQ(d.width, w);
                for (int y = 0; y < h; ++y) {
                    ASSERT_EQ(0, std::memcmp(&d.pixels[static_cast<size_t>(y * d.stride)],
                                             &recipe.pixels[static_cast<size_t>(y * w)], w))
                        << "row " << y;
                }
            }
        }
    }
}

TEST(GifLzw, SubBlockSplitsDoNotChangeThePixels)
{
    gif::Random random(3);
    const Bytes pixels = gif::MakePixels(40, 30, 16, gif::Content::Photo, random);
    for (const std::vector<size_t>& sizes :
         {std::vector<size_t>{1}, {2}, {7}, {8}, {9}, {254}, {255}, {3, 200, 1, 255}}) {
        SCOPED_TRACE(sizes.front());
        ImageSpec recipe;
        recipe.width = 40;
        recipe.height = 30;
        recipe.pixels = pixels;
        recipe.subBlockSizes = sizes;
        const giftest::Decoded d =
            DecodeBytes(GifBuilder(40, 30, 4).Image(recipe).Trailer().Build());
        EXPECT_EQ(d.Text(), gif::IndexText(pixels.data(), 40, 30, 40));
    }
}

TEST(GifLzw, TerminatorBeforeEndCodeDoesNotReadTheNextBlock)
{
    // Frame 0's data stops at its terminator (no end code); frame 1 follows at once and must
    // still be found and decoded intact.
    ImageSpec first;
    first.width = 4;
    first.height = 2;
    first.pixels = Indices("123");
    first.lzw.endCode = false;
    const Bytes file = GifBuilder(4, 2, 2).Image(first).Image(0, 0, "3210|0123").Trailer().Build();
    EXPECT_EQ(DecodeBytes(file, {0}).Text(), "1230|0000");
    EXPECT_EQ(DecodeBytes(file, {1}).Text(), "3210|0123");
}

TEST(GifLzw, DataEndingInTheSourceIsEndOfData)
{
    const Bytes whole = OneFrame(8, 8, Pixels(std::string(64, '1')));
    // Cut inside the image data: the size byte promises more than the source holds.
    const Bytes cut(whole.begin(), whole.end() - 3);
    const Failure f = giftest::Catch([&] { DecodeBytes(cut); });
    EXPECT_EQ(f.code, IDS_ERR_END_OF_DATA);
}

} // namespace
