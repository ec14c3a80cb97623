// Run-length coded bitmaps: runs, absolute runs and escapes, the row rules for full rows, deltas
// and the end of bitmap, on both ways rows reach the surface (straight, and through the row
// buffer when the surface is scaled).
#include "imaging/readers/BmpReader.h"
#include "support/BmpBuilder.h"

#include <gtest/gtest.h>

namespace {

// Builds small run-length coded bitmaps in memory and compares what the reader draws with a
// picture written as text, one digit per pixel and '|' between rows. RleFile turns a case into a
// whole BMP file, DecodeInto runs it through a CBmpReader, and Indices gives the text to compare.
// One table of streams serves both the straight and the scaled decoding. The skipping test picks
// entries from that table by position, so new cases belong at its end.
struct RleCase
{
    const char* name;
    uint16_t bitsPerPixel;
    int32_t width;
    int32_t height; // negative: top-down
    std::vector<uint8_t> stream;
    const char* expected; // top row first
};

std::vector<uint8_t> RleFile(const RleCase& c, uint32_t compression = 0)
{
    BmpSpec recipe;
    recipe.width = c.width;
    recipe.height = c.height;
    recipe.bitsPerPixel = c.bitsPerPixel;
    // Zero selects the code that fits the depth: 1 at 8 bits per pixel, 2 otherwise. Other values
    // go into the file unchanged.
    recipe.compression = compression != 0 ? compression : (c.bitsPerPixel == 8 ? 1 : 2);
    recipe.colorsUsed = 16;
    recipe.palette = TestPalette(16);
    recipe.pixels = c.stream;
    return BuildBmp(recipe);
}

// The picture with every pixel doubled horizontally.
std::string Doubled(const std::string& picture)
{
    std::string out;
    for (char c : picture) {
        out += c;
        if (c != '|')
            out += c;
    }
    return out;
}

// Bottom-up streams begin with the bottom row, so the expected text lists the rows in reverse
// stream order. In "delta down", 1,1 draws one pixel, the delta 1,2 goes from column 1 to column 2
// and two rows up, and 2,2 draws there: 1000, 0000, 0022. Five absolute RLE4 pixels take three
// bytes plus one to reach an even count; three pixels take two bytes and need none.
const RleCase kCases[] = {
    {"RLE8 run", 8, 3, 1, {3, 5, 0, 1}, "555"},
    {"RLE8 absolute run with padding", 8, 3, 1, {0, 3, 1, 2, 3, 0, 0, 1}, "123"},
    {"RLE4 run alternates nibbles", 4, 5, 1, {5, 0x12, 0, 1}, "12121"},
    {"RLE4 absolute run with padding", 4, 5, 1, {0, 5, 0x12, 0x34, 0x50, 0, 0, 1}, "12345"},
    {"RLE4 absolute run of two bytes", 4, 3, 1, {0, 3, 0x12, 0x30, 0, 1}, "123"},
    {"run cut at the right edge", 8, 2, 2, {3, 5, 0, 0, 2, 6, 0, 1}, "66|55"},
    {"absolute run cut at the right edge", 8, 2, 1, {0, 3, 1, 2, 3, 0, 0, 1}, "12"},
    {"end of line after a full row belongs to it",
     8,
     2,
     3,
     {2, 1, 0, 0, 2, 2, 0, 0, 2, 3, 0, 1},
     "33|22|11"},
    {"early end of line leaves zeros", 8, 4, 2, {2, 7, 0, 0, 1, 8, 0, 1}, "8000|7700"},
    {"end of bitmap after a full row", 8, 2, 3, {2, 1, 0, 1}, "00|00|11"},
    {"end of bitmap mid-row", 8, 3, 2, {1, 5, 0, 1}, "000|500"},
    {"delta within the row", 8, 5, 1, {1, 1, 0, 2, 2, 0, 2, 3, 0, 1}, "10033"},
    {"delta down continues at its column",
     8,
     4,
     4,
     {1, 1, 0, 2, 1, 2, 2, 2, 0, 0, 4, 3, 0, 1},
     "3333|0022|0000|1000"},
    {"delta past the right edge fills the row",
     4,
     3,
     2,
     {1, 0x10, 0, 2, 9, 0, 0, 0, 3, 0x22, 0, 1},
     "222|100"},
    {"top-down rows", 8, 2, -3, {2, 1, 0, 0, 2, 2, 0, 0, 2, 3, 0, 1}, "11|22|33"},
    {"top-down delta goes down",
     4,
     2,
     -3,
     {1, 0x40, 0, 2, 0, 1, 1, 0x50, 0, 0, 2, 0x66, 0, 1},
     "40|05|66"},
};

TEST(BmpRleTest, RowsDecodeStraightAndThroughTheRowBuffer)
{
    for (const RleCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The sign of the height only gives the row order; the region needs the plain row count.
        const int32_t height = c.height < 0 ? -c.height : c.height;
        const RECT whole{0, 0, c.width, height};
        CBmpReader reader;
        EXPECT_EQ(DecodeInto(reader, RleFile(c)).Indices(), c.expected);
        // Only the width is scaled, so each digit appears twice while the number of rows stays the
        // same.
        EXPECT_EQ(DecodeInto(reader, RleFile(c), &whole, 2 * c.width, height).Indices(),
                  Doubled(c.expected));
    }
}

// Any non-zero compression selects run-length coding at 4 and 8 bits per pixel.
TEST(BmpRleTest, AnyCompressionValueMeansRunLength)
{
    const RleCase c{"", 8, 3, 1, {3, 5, 0, 1}, "555"};
    for (uint32_t compression : {1u, 2u, 3u, 77u}) {
        SCOPED_TRACE(compression);
        CBmpReader reader;
        EXPECT_EQ(DecodeInto(reader, RleFile(c, compression)).Indices(), "555");
    }
}

// Rows below (bottom-up) or above (top-down) the region are read in skip mode, deltas included.
TEST(BmpRleTest, SkippedRowsKeepTheDecoderInStep)
{
    struct Row
    {
        const char* name;
        int caseIndex;
        RECT region;
        const char* expected;
    };
    // caseIndex counts from 0 in kCases: 12 is "delta down", 14 "top-down rows" and 15 "top-down
    // delta". Right and bottom of a region are exclusive, so {1, 1, 4, 2} takes columns 1 to 3 of
    // the second row: 022 out of 0022.
    const Row rows[] = {
        {"top two rows over a delta", 12, {0, 0, 4, 2}, "3333|0022"},
        {"row a delta landed on", 12, {1, 1, 4, 2}, "022"},
        {"row a delta ended", 12, {0, 2, 4, 3}, "0000"},
        {"top-down bottom row", 14, {0, 2, 2, 3}, "33"},
        {"top-down past a delta", 15, {0, 1, 2, 3}, "05|66"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RleCase& c = kCases[row.caseIndex];
        CBmpReader reader;
        const DecodedPicture picture = DecodeInto(reader, RleFile(c), &row.region);
        EXPECT_EQ(picture.Indices(), row.expected);
    }
}

TEST(BmpRleTest, DataEndingEarlyIsEndOfData)
{
    // The streams stop between rows, inside an absolute run, after a run's count and inside a
    // delta; all must give the same error.
    const RleCase rows[] = {
        {"no end of bitmap", 8, 2, 3, {2, 1, 0, 0, 2, 2, 0, 0}, ""},
        {"absolute run cut", 8, 4, 1, {0, 4, 1, 2}, ""},
        {"run without its value", 4, 4, 1, {4}, ""},
        {"delta cut", 8, 4, 2, {0, 2, 1}, ""},
    };
    for (const RleCase& c : rows) {
        SCOPED_TRACE(c.name);
        CBmpReader reader;
        EXPECT_EQ(ErrorOf(reader, RleFile(c)), "46023 750:0:11");
    }
}

// After the end of bitmap nothing is read, so even INT32_MAX rows to skip cost nothing.
TEST(BmpRleTest, EndOfBitmapEndsEveryRemainingRow)
{
    const RleCase c{"", 8, 3, INT32_MAX, {1, 5, 0, 1}, ""};
    const RECT top{0, 0, 3, 2};
    CBmpReader reader;
    EXPECT_EQ(DecodeInto(reader, RleFile(c), &top).Indices(), "000|000");
    // This is the first row of the stream, so its one pixel shows, whereas the region at the top
    // lies INT32_MAX - 2 rows further on.
    const RECT bottom{0, INT32_MAX - 1, 3, INT32_MAX};
    EXPECT_EQ(DecodeInto(reader, RleFile(c), &bottom).Indices(), "500");
}

} // namespace
