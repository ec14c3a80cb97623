// The bitmap reader on tiny files built in code: header layouts, bit depths, palettes,
// resolutions, top-down rows, clipping and scaling, and the failures with their numbers.
#include "imaging/readers/BmpReader.h"

#include "imaging/Limits.h"
#include "imaging/ZepException.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"
#include "support/BmpBuilder.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// A 3 x 2 picture at 8 bits: rows of 3 bytes need 1 padding byte each.
BmpSpec Pal8Picture()
{
    BmpSpec recipe;
    recipe.width = 3;
    recipe.height = 2;
    recipe.bitsPerPixel = 8;
    recipe.palette = TestPalette(4);
    recipe.colorsUsed = 4;
    recipe.pixels = PackIndexRows({"012", "321"}, 8);
    return recipe;
}

TEST(BmpReaderTest, HeaderLayoutsDecodeTheSamePicture)
{
    struct Row
    {
        const char* name;
        uint32_t headerSize;
    };
    const Row rows[] = {{"core", 12}, {"info", 40}, {"os2v2", 64}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BmpSpec recipe = Pal8Picture();
        recipe.headerSize = row.headerSize;
        recipe.headerFill = 0xA5; // bytes 40 to 63 of the longer header are ignored
        if (row.headerSize == 12)
            recipe.palette = TestPalette(256); // the core header has no colours-used field
        CBmpReader reader;
        const DecodedPicture picture = DecodeInto(reader, BuildBmp(recipe));
        EXPECT_EQ(picture.Indices(), "012|321");
        EXPECT_EQ(picture.info.format, FormatBmp);
        EXPECT_EQ(picture.info.width, 3);
        EXPECT_EQ(picture.info.height, 2);
        EXPECT_EQ(picture.info.bitsPerPixel, 8);
        EXPECT_EQ(picture.info.frameCount, 1);
        EXPECT_EQ(picture.info.background, 0xFFFFFFFFu);
        EXPECT_EQ(picture.palette.version, kPaletteVersion);
        EXPECT_EQ(picture.palette.count, row.headerSize == 12 ? 256 : 4);
        EXPECT_EQ(picture.info.palette.count, picture.palette.count);
        // Entry 3 of TestPalette: red 3, green 252, blue 1.
        EXPECT_EQ(picture.palette.entries[3].red, 3);
        EXPECT_EQ(picture.palette.entries[3].green, 252);
        EXPECT_EQ(picture.palette.entries[3].blue, 1);
        EXPECT_EQ(picture.palette.entries[3].flags, 0);
    }
}

TEST(BmpReaderTest, CorePaletteIsReadAsThreeByteEntriesFromByte26)
{
    BmpSpec recipe = Pal8Picture();
    recipe.headerSize = 12;
    recipe.palette = TestPalette(256);
    const std::vector<uint8_t> file = BuildBmp(recipe);
    ASSERT_EQ(file[26 + 3 * 200 + 2], 200); // red of entry 200, stored third
    CBmpReader reader;
    const DecodedPicture picture = DecodeInto(reader, file);
    EXPECT_EQ(picture.info.palette.entries[200].red, 200);
    EXPECT_EQ(picture.info.palette.entries[200].green, 55);
    EXPECT_EQ(picture.info.resolutionX, -1);
}

TEST(BmpReaderTest, BadHeadersFailWithTheirNumbers)
{
    struct Row
    {
        const char* name;
        void (*change)(BmpSpec&, std::vector<uint8_t>&); // on the BmpSpec, then on the file
        const char* error;
    };
    const Row rows[] = {
        {"signature",
         [](BmpSpec&, std::vector<uint8_t>& f) {
             if (!f.empty())
                 f[1] = 'A';
         },
         "46024 38001:137:613"},
        {"core planes 2",
         [](BmpSpec& s, std::vector<uint8_t>&) { s.headerSize = 12, s.planes = 2; },
         "46024 38001:137:632"},
        {"core width 0", [](BmpSpec& s, std::vector<uint8_t>&) { s.headerSize = 12, s.width = 0; },
         "46024 38001:137:632"},
        {"core depth 0",
         [](BmpSpec& s, std::vector<uint8_t>&) { s.headerSize = 12, s.bitsPerPixel = 0; },
         "46024 38001:137:632"},
        {"info planes 0", [](BmpSpec& s, std::vector<uint8_t>&) { s.planes = 0; },
         "46024 38001:137:653"},
        {"info width 0", [](BmpSpec& s, std::vector<uint8_t>&) { s.width = 0; },
         "46024 38001:137:653"},
        {"info height 0", [](BmpSpec& s, std::vector<uint8_t>&) { s.height = 0; },
         "46024 38001:137:653"},
        {"info depth 0", [](BmpSpec& s, std::vector<uint8_t>&) { s.bitsPerPixel = 0; },
         "46024 38001:137:653"},
        {"negative width", [](BmpSpec& s, std::vector<uint8_t>&) { s.width = -3; },
         "46024 38001:137:653"},
        {"height INT32_MIN", [](BmpSpec& s, std::vector<uint8_t>&) { s.height = INT32_MIN; },
         "46024 38001:137:653"},
        {"v2 header 52", [](BmpSpec& s, std::vector<uint8_t>&) { s.headerSize = 52; },
         "46024 38001:137:669"},
        {"v3 header 56", [](BmpSpec& s, std::vector<uint8_t>&) { s.headerSize = 56; },
         "46024 38001:137:669"},
        {"v4 header 108", [](BmpSpec& s, std::vector<uint8_t>&) { s.headerSize = 108; },
         "46024 38001:137:669"},
        {"v5 header 124", [](BmpSpec& s, std::vector<uint8_t>&) { s.headerSize = 124; },
         "46024 38001:137:669"},
        {"depth 3 at decoding", [](BmpSpec& s, std::vector<uint8_t>&) { s.bitsPerPixel = 3; },
         "46024 38001:76:172"},
        {"depth 64 at decoding", [](BmpSpec& s, std::vector<uint8_t>&) { s.bitsPerPixel = 64; },
         "46024 38001:76:172"},
        {"pixels cut short",
         [](BmpSpec&, std::vector<uint8_t>& f) {
             if (!f.empty())
                 f.pop_back();
         },
         "46023 750:0:11"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BmpSpec recipe = Pal8Picture();
        std::vector<uint8_t> file;
        row.change(recipe, file);
        file = BuildBmp(recipe);
        row.change(recipe, file);
        CBmpReader reader;
        EXPECT_EQ(ErrorOf(reader, file), row.error);
    }
}

TEST(BmpReaderTest, UnsupportedDepthOpens)
{
    BmpSpec recipe = Pal8Picture();
    recipe.bitsPerPixel = 3;
    const std::vector<uint8_t> file = BuildBmp(recipe);
    CMemorySource source;
    source.Open(file.data(), static_cast<uint32_t>(file.size()));
    CBmpReader reader;
    ImageInfo info{};
    EXPECT_NO_THROW(reader.Open(&source, &info));
    EXPECT_EQ(info.bitsPerPixel, 3);
    EXPECT_EQ(info.palette.count, 4);
}

// Every depth on a 3-pixel row, so each has its own padding.
TEST(BmpReaderTest, DepthsUnpackToIndicesOrBlueGreenRed)
{
    struct Row
    {
        const char* name;
        uint16_t bitsPerPixel;
        uint32_t compression;
        std::vector<uint32_t> masks;
        std::vector<uint8_t> storedRow; // one row, without padding
        std::vector<uint8_t> expected;  // the decoded row
    };
    const Row rows[] = {
        {"1 bit, top bit leftmost", 1, 0, {}, {0xA0}, {1, 0, 1}},
        {"2 bits", 2, 0, {}, {0x1B}, {0, 1, 2}},
        {"4 bits, high nibble left", 4, 0, {}, {0x4F, 0x70}, {4, 15, 7}},
        {"4 bits ignore no compression bits", 4, 0, {}, {0x12, 0x30}, {1, 2, 3}},
        {"8 bits", 8, 0, {}, {9, 200, 3}, {9, 200, 3}},
        {"1 bit ignores compression", 1, 1, {}, {0x60}, {0, 1, 1}},
        {"16 bits 5-5-5 full white",
         16,
         0,
         {},
         {0xFF, 0x7F, 0x00, 0x00, 0x1F, 0x00},
         {0xF8, 0xF8, 0xF8, 0, 0, 0, 0xF8, 0, 0}},
        {"16 bits 5-5-5 channels",
         16,
         0,
         {},
         {0x00, 0x7C, 0xE0, 0x03, 0x01, 0x00},
         {0, 0, 0xF8, 0, 0xF8, 0, 8, 0, 0}},
        {"16 bits 5-6-5 full white",
         16,
         3,
         {0xF800, 0x7E0, 0x1F},
         {0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07},
         {0xF8, 0xF8, 0xF8, 0, 0, 0xF8, 0, 0xF8, 0}},
        {"16 bits 5-6-5 drops the low green bit",
         16,
         3,
         {0xF800, 0x7E0, 0x1F},
         {0x20, 0x00, 0x40, 0x00, 0x00, 0x00},
         {0, 0, 0, 0, 8, 0, 0, 0, 0}},
        {"16 bits other masks are 5-5-5",
         16,
         3,
         {0x7C00, 0x3E0, 0x1F},
         {0xFF, 0x7F, 0, 0, 0, 0},
         {0xF8, 0xF8, 0xF8, 0, 0, 0, 0, 0, 0}},
        {"24 bits", 24, 0, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"32 bits drop the fourth byte",
         32,
         0,
         {},
         {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4, 5, 6, 7, 8},
         {0x10, 0x20, 0x30, 1, 2, 3, 5, 6, 7}},
        {"32 bits ignore bit fields",
         32,
         3,
         {},
         {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4, 5, 6, 7, 8},
         {0x10, 0x20, 0x30, 1, 2, 3, 5, 6, 7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BmpSpec recipe;
        recipe.width = 3;
        recipe.height = 2;
        recipe.bitsPerPixel = row.bitsPerPixel;
        recipe.compression = row.compression;
        recipe.masks = row.masks;
        if (row.bitsPerPixel <= 8)
            recipe.palette = TestPalette(1 << row.bitsPerPixel);
        std::vector<uint8_t> zeros(row.storedRow.size(), 0);
        recipe.pixels = PackByteRows({row.storedRow, zeros});
        CBmpReader reader;
        const DecodedPicture picture = DecodeInto(reader, BuildBmp(recipe));
        std::vector<uint8_t> expected = row.expected;
        expected.resize(expected.size() * 2, 0);
        EXPECT_EQ(picture.pixels, expected);
        EXPECT_EQ(picture.bytesPerPixel, row.bitsPerPixel <= 8 ? 1 : 3);
    }
}

TEST(BmpReaderTest, ColoursUsedChoosesThePaletteSize)
{
    struct Row
    {
        const char* name;
        uint16_t bitsPerPixel;
        uint32_t colorsUsed;
        int expectedCount;
    };
    const Row rows[] = {
        {"0 means full at 4 bits", 4, 0, 16},
        {"300 is too many", 4, 300, 16},
        {"2 entries", 4, 2, 2},
        {"256 at 8 bits", 8, 256, 256},
        {"257 at 8 bits", 8, 257, 256},
        {"negative", 4, 0xFF000006u, 16},
        {"1 at 1 bit", 1, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BmpSpec recipe;
        recipe.width = 1;
        recipe.bitsPerPixel = row.bitsPerPixel;
        recipe.colorsUsed = row.colorsUsed;
        recipe.palette = TestPalette(row.expectedCount);
        recipe.pixels = PackIndexRows({"0"}, row.bitsPerPixel);
        CBmpReader reader;
        const DecodedPicture picture = DecodeInto(reader, BuildBmp(recipe));
        EXPECT_EQ(picture.info.palette.count, row.expectedCount);
        EXPECT_EQ(picture.palette.count, row.expectedCount);
        const int last = row.expectedCount - 1;
        EXPECT_EQ(picture.palette.entries[last].red, last);
        EXPECT_EQ(picture.palette.entries[last].green, 255 - last);
    }
}

TEST(BmpReaderTest, ResolutionNeedsBothDensities)
{
    struct Row
    {
        const char* name;
        int32_t x, y;
        int32_t dpiX, dpiY;
    };
    const Row rows[] = {
        {"500 per metre is 13 dpi", 500, 500, 13, 13},
        {"2835 per metre is 72 dpi", 2835, 3780, 72, 96},
        {"x unknown", 0, 500, -1, -1},
        {"y unknown", 500, 0, -1, -1},
        {"negative rounds toward zero", -500, 500, -12, 13},
        {"absurd density", INT32_MAX, 1, 54546085, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BmpSpec recipe = Pal8Picture();
        recipe.pixelsPerMetreX = row.x;
        recipe.pixelsPerMetreY = row.y;
        CBmpReader reader;
        const DecodedPicture picture = DecodeInto(reader, BuildBmp(recipe));
        EXPECT_EQ(picture.info.resolutionX, row.dpiX);
        EXPECT_EQ(picture.info.resolutionY, row.dpiY);
    }
}

TEST(BmpReaderTest, FrameInfoDescribesTheWholePicture)
{
    BmpSpec recipe = Pal8Picture();
    recipe.height = -2;
    const std::vector<uint8_t> file = BuildBmp(recipe);
    CMemorySource source;
    source.Open(file.data(), static_cast<uint32_t>(file.size()));
    CBmpReader reader;
    reader.Open(&source, nullptr);
    FrameInfo frame{};
    frame.transparent = -1;
    frame.delay = 7;
    reader.GetFrameInfo(&source, &frame, 5);
    EXPECT_EQ(frame.rect, (RECT{0, 0, 3, 2}));
    EXPECT_EQ(frame.bytesPerPixel, 1);
    EXPECT_EQ(frame.delay, 0);
    EXPECT_EQ(frame.transparent, -1);
    reader.Close();
    reader.GetFrameInfo(&source, &frame, 0);
    EXPECT_EQ(frame.rect, (RECT{0, 0, 0, 0}));
}

TEST(BmpReaderTest, TopDownRowsAreStoredInReadingOrder)
{
    for (uint16_t depth : {uint16_t{4}, uint16_t{8}}) {
        SCOPED_TRACE(depth);
        BmpSpec recipe;
        recipe.width = 3;
        recipe.height = -3;
        recipe.bitsPerPixel = depth;
        recipe.palette = TestPalette(16);
        recipe.colorsUsed = 16;
        recipe.pixels = PackIndexRows({"123", "456", "789"}, depth, /*topDown=*/true);
        CBmpReader reader;
        DecodedPicture picture = DecodeInto(reader, BuildBmp(recipe));
        EXPECT_EQ(picture.Indices(), "123|456|789");
        EXPECT_EQ(picture.info.height, 3);
        const RECT middle{1, 1, 3, 2};
        picture = DecodeInto(reader, BuildBmp(recipe), &middle, 4, 2);
        EXPECT_EQ(picture.Indices(), "5566|5566");
    }
}

// A 4 x 4 picture whose pixel at (x, y) is 4y + x.
BmpSpec Grid4()
{
    BmpSpec recipe;
    recipe.width = 4;
    recipe.height = 4;
    recipe.palette = TestPalette(16);
    recipe.colorsUsed = 16;
    recipe.pixels = PackIndexRows({"0123", "4567", "89AB", "CDEF"}, 8);
    return recipe;
}

TEST(BmpReaderTest, RegionIsClippedAndScaledByNearestNeighbour)
{
    struct Row
    {
        const char* name;
        RECT region;
        int32_t surfaceWidth, surfaceHeight;
        const char* expected;
    };
    const Row rows[] = {
        {"whole", {0, 0, 4, 4}, 4, 4, "0123|4567|89AB|CDEF"},
        {"centre", {1, 1, 3, 3}, 2, 2, "56|9A"},
        {"region past the edges is clipped", {2, -5, 9, 2}, 2, 2, "23|67"},
        {"doubled", {0, 0, 2, 2}, 4, 4, "0011|0011|4455|4455"},
        {"halved", {0, 0, 4, 4}, 2, 2, "02|8A"},
        {"wider only", {0, 3, 4, 4}, 8, 1, "CCDDEEFF"},
        {"one column stretched", {3, 0, 4, 4}, 1, 3, "3|7|B"},
        {"full width, rows dropped", {0, 1, 4, 4}, 4, 2, "4567|89AB"},
        {"three from four", {0, 0, 4, 4}, 3, 3, "012|456|89A"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CBmpReader reader;
        const DecodedPicture picture =
            DecodeInto(reader, BuildBmp(Grid4()), &row.region, row.surfaceWidth, row.surfaceHeight);
        EXPECT_EQ(picture.Indices(), row.expected);
    }
}

TEST(BmpReaderTest, ColourRegionIsScaledPixelByPixel)
{
    BmpSpec recipe;
    recipe.width = 2;
    recipe.height = 2;
    recipe.bitsPerPixel = 24;
    recipe.pixels = PackByteRows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    const RECT right{1, 0, 2, 2};
    CBmpReader reader;
    const DecodedPicture picture = DecodeInto(reader, BuildBmp(recipe), &right, 2, 1);
    EXPECT_EQ(picture.pixels, (std::vector<uint8_t>{4, 5, 6, 4, 5, 6}));
}

TEST(BmpReaderTest, RegionOutsideThePictureReadsNothing)
{
    BmpSpec recipe = Grid4();
    std::vector<uint8_t> file = BuildBmp(recipe);
    file.resize(file.size() - recipe.pixels.size()); // no pixel data at all
    const RECT outside{4, 0, 8, 4};
    CBmpReader reader;
    const DecodedPicture picture = DecodeInto(reader, file, &outside, 4, 4);
    EXPECT_EQ(picture.Indices(), "****|****|****|****"); // untouched
}

// Only the stored rows the region needs are read: a file cut right after them still decodes.
TEST(BmpReaderTest, RowsBeyondTheRegionAreNeverRead)
{
    struct Row
    {
        const char* name;
        bool topDown;
        RECT region;
        const char* expected;
    };
    const Row rows[] = {
        {"bottom half of a bottom-up file", false, {0, 2, 4, 4}, "89AB|CDEF"},
        {"top half of a top-down file", true, {0, 0, 4, 2}, "0123|4567"},
        {"middle of a top-down file", true, {1, 1, 3, 2}, "56"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BmpSpec recipe = Grid4();
        recipe.height = row.topDown ? -4 : 4;
        recipe.pixels = PackIndexRows({"0123", "4567", "89AB", "CDEF"}, 8, row.topDown);
        std::vector<uint8_t> file = BuildBmp(recipe);
        file.resize(file.size() - 8); // the last two stored rows are gone
        CBmpReader reader;
        const int32_t w = row.region.right - row.region.left;
        const int32_t h = row.region.bottom - row.region.top;
        EXPECT_EQ(DecodeInto(reader, file, &row.region, w, h).Indices(), row.expected);
    }
}

TEST(BmpReaderTest, RowBufferObeysTheSurfaceLimit)
{
    BmpSpec recipe = Pal8Picture();
    recipe.width = INT32_MAX; // the pixel data is far too short, but the row buffer comes first
    const std::vector<uint8_t> file = BuildBmp(recipe);
    const RECT corner{0, 0, 2, 2};
    DecodeLimits limits;
    limits.maxSurfaceBytes = 1 << 20;
    const CDecodeLimitScope lowered(limits);
    CBmpReader reader;
    EXPECT_EQ(ErrorOf(reader, file, &corner, 2, 2), "46040 38001:76:106");
}

// Skipping the 2^30 rows below the top row of 4-byte rows: the 2^32 bytes to skip must fail as
// data that ends, not wrap around to a skip of nothing.
TEST(BmpReaderTest, HugeRowSkipFailsAsEndOfData)
{
    BmpSpec recipe;
    recipe.width = 1;
    recipe.height = (1 << 30) + 1;
    recipe.bitsPerPixel = 24;
    recipe.pixels.assign(64, 7);
    const RECT topRow{0, 0, 1, 1};
    CBmpReader reader;
    EXPECT_EQ(ErrorOf(reader, BuildBmp(recipe), &topRow), "46023 750:0:11");
}

TEST(BmpReaderTest, SurfaceOfTheWrongPixelSizeIsRefused)
{
    const std::vector<uint8_t> file = BuildBmp(Pal8Picture());
    CMemorySource source;
    source.Open(file.data(), static_cast<uint32_t>(file.size()));
    CBmpReader reader;
    reader.Open(&source, nullptr);
    FrameInfo frame{};
    reader.GetFrameInfo(&source, &frame, 0);
    uint8_t surface[4 * 2 * 3] = {};
    frame.region = frame.rect;
    frame.bits = surface;
    frame.rowPad = 1;
    frame.surfaceWidth = 3;
    frame.surfaceHeight = 2;
    frame.bytesPerPixel = 3;
    try {
        reader.DecodeFrame(&source, &frame, 0, 0);
        ADD_FAILURE() << "no exception";
    } catch (CZEPException* e) {
        EXPECT_EQ(e->GetCode(), IDS_ERR_BAD_ARGUMENT);
        e->Delete();
    }
}

// Every prefix of small valid files either decodes or fails with a library error.
TEST(BmpReaderTest, EveryPrefixDecodesOrFailsCleanly)
{
    BmpSpec rle;
    rle.width = 5;
    rle.height = 3;
    rle.compression = 1;
    rle.palette = TestPalette(4);
    rle.colorsUsed = 4;
    rle.pixels = {3, 1, 0, 3, 1, 2, 3, 0, 0, 2, 1, 1, 0, 0, 0, 1};
    BmpSpec colour;
    colour.width = 3;
    colour.height = -2;
    colour.bitsPerPixel = 16;
    colour.compression = 3;
    colour.masks = {0xF800, 0x7E0, 0x1F};
    colour.pixels = PackByteRows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}, true);
    BmpSpec core = Pal8Picture();
    core.headerSize = 12;
    core.palette = TestPalette(256);
    for (const BmpSpec& recipe : {Pal8Picture(), rle, colour, core}) {
        const std::vector<uint8_t> file = BuildBmp(recipe);
        for (size_t n = 1; n <= file.size(); ++n) {
            const std::vector<uint8_t> prefix(file.begin(), file.begin() + n);
            CBmpReader reader;
            const std::string error = ErrorOf(reader, prefix);
            EXPECT_TRUE(error == "none" || error.substr(0, 6) == "46023 ") << n << ": " << error;
        }
    }
}

// Through the reader the application uses: LoadFrames clips and scales while decoding, and a
// top-down file reports its height as a positive number.
TEST(BmpReaderTest, LoadFramesClipsAndScales)
{
    BmpSpec recipe = Grid4();
    recipe.height = -4;
    recipe.pixels = PackIndexRows({"0123", "4567", "89AB", "CDEF"}, 8, /*topDown=*/true);
    const std::vector<uint8_t> file = BuildBmp(recipe);
    CAutoImageReader reader;
    CFrameSet set;
    const SIZE doubled{8, 8};
    const RECT clip{1, 2, 3, 4};
    const CFrameArray owner =
        LoadFramesFromMemory(reader, file.data(), file.size(), &set, &doubled, &clip);
    ASSERT_EQ(owner.Count(), 1);
    EXPECT_EQ(set.format, FormatBmp);
    EXPECT_EQ(set.height, 4);
    EXPECT_EQ(set.colorCount, 256);
    const CDibSurface& surface = owner[0]->surface;
    ASSERT_EQ(surface.Width(), 4);
    ASSERT_EQ(surface.Height(), 4);
    std::string rows;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            rows += "0123456789ABCDEF"[surface.Row(y)[x]];
    EXPECT_EQ(rows, "99AA99AADDEEDDEE");
    EXPECT_EQ(owner[0]->region, clip);
    EXPECT_EQ(surface.Palette()->count, 16);
    EXPECT_EQ(surface.Palette()->entries[15].red, 15);
}

} // namespace
