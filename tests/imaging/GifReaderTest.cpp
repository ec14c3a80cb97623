// The GIF reader's block scan, image description and frame descriptions.
#include "imaging/GifTestUtil.h"
#include "support/RowNames.h"

#include <gtest/gtest.h>

using gif::Bytes;
using gif::GifBuilder;
using giftest::Failure;

namespace {

// Builds small GIF files in memory, opens them through CGifReader and checks the outcome: frame
// count or error, image description, frame descriptions and the reader's state after reopening or
// closing. OpenBytes turns one open into a value that the scan table and the description tests
// compare, with Failure{} standing for success. The other tests drive the reader directly: they
// open a CMemorySource, call Open on the reader, then pass the same source again to GetFrameInfo
// or DecodeFrame.
struct Opened
{
    Failure failure;
    ImageInfo info{};
    int frames = 0;
};

Opened OpenBytes(const Bytes& bytes)
{
    Opened out;
    InitImageInfo(&out.info);
    out.failure = giftest::Catch([&] {
        CMemorySource source;
        source.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
        CGifReader reader;
        reader.Open(&source, &out.info);
        // Runs only when Open has returned, so a failed open leaves frames at 0.
        out.frames = reader.FrameCount();
    });
    return out;
}

Bytes WithSignature(const char* signature)
{
    return GifBuilder(2, 1, 1, {}, 0, signature).Image(0, 0, "01").Trailer().Build();
}

// The first argument is taken by value, so extending a shared constant such as kTwoFrames leaves
// the constant itself unchanged.
Bytes Append(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// These two constants must stay above the tables that use them, because objects at namespace scope
// in one file are initialised from top to bottom. Neither has a trailer, so a row can cut bytes
// off the end or append its own ending.
const Bytes kHeaderOnly = GifBuilder(2, 1, 1).Build();
const Bytes kTwoFrames = GifBuilder(2, 1, 1).Image(0, 0, "01").Image(0, 0, "10").Build();

struct ScanCase
{
    const char* name;
    Bytes file;
    int frames; // expected frame count when it opens
    // The default Failure{} means the file must open; anything else must match in all four fields.
    Failure failure;
};

JOV_PRINT_ROW_NAME(ScanCase)

class GifScanCases : public testing::TestWithParam<ScanCase>
{
};

TEST_P(GifScanCases, OpensOrFails)
{
    const ScanCase& c = GetParam();
    const Opened o = OpenBytes(c.file);
    EXPECT_EQ(o.failure, c.failure) << Describe(o.failure);
    // In a row that expects an error the frame count is only a filler and is not compared.
    if (c.failure == Failure{}) {
        EXPECT_EQ(o.frames, c.frames);
    }
}

// These three share code, module and context and differ only in line. Failure compares that field
// too, so a junk byte reported as a missing image (649 instead of 639) fails its row.
const Failure kBadSignature{IDS_ERR_BAD_DATA, kModuleGif, 33, 551};
const Failure kBadIntroducer{IDS_ERR_BAD_DATA, kModuleGif, 33, 639};
const Failure kNoImages{IDS_ERR_BAD_DATA, kModuleGif, 33, 649};

// What follows the header decides between error and success. Before the first image, an unknown
// byte is an error and so is running out of blocks. Once an image has been found, junk, a missing
// trailer or a cut extension just ends the scan and the frames found so far count. In
// TwoFramesThenJunk the 0x2C after 0x99 is an image introducer, yet the count stays 2: the scan
// stops at the junk and does not look for the next image.
const ScanCase kScanCases[] = {
    {"Gif87a", WithSignature("GIF87a"), 1, {}},
    {"Gif89a", WithSignature("GIF89a"), 1, {}},
    {"Gif88a", WithSignature("GIF88a"), 0, kBadSignature},
    {"Gif89b", WithSignature("GIF89b"), 0, kBadSignature},
    {"TrailerOnly", Append(kHeaderOnly, {0x3B}), 0, kNoImages},
    {"NothingAfterHeader", kHeaderOnly, 0, kNoImages},
    {"JunkBeforeAnyImage", Append(kHeaderOnly, {0x00}), 0, kBadIntroducer},
    {"CommentThenJunk", GifBuilder(2, 1, 1).Comment("x").Raw({0x42}).Build(), 0, kBadIntroducer},
    {"TwoFramesThenJunk", Append(kTwoFrames, {0x99, 0x2C, 0x01}), 2, {}},
    {"TwoFramesNoTrailer", kTwoFrames, 2, {}},
    {"BytesAfterTrailerIgnored", Append(Append(kTwoFrames, {0x3B}), kTwoFrames), 2, {}},
    // The second frame's data is cut short: it still counts as a frame.
    {"SecondFrameCutInItsData", Bytes(kTwoFrames.begin(), kTwoFrames.end() - 2), 2, {}},
    {"SecondFrameCutInItsDescriptor", Bytes(kTwoFrames.begin(), kTwoFrames.end() - 9), 2, {}},
    {"ExtensionCutShort",
     Append(GifBuilder(2, 1, 1).Image(0, 0, "01").Build(), {0x21, 0xFE, 9, 1}),
     1,
     {}},
    {"ScreenDescriptorCutShort",
     Bytes(kHeaderOnly.begin(), kHeaderOnly.begin() + 9),
     0,
     {IDS_ERR_END_OF_DATA, kModuleByteSource, 0, 11}},
    {"GlobalTableCutShort",
     Bytes(kHeaderOnly.begin(), kHeaderOnly.end() - 1),
     0,
     {IDS_ERR_END_OF_DATA, kModuleByteSource, 0, 11}},
};

INSTANTIATE_TEST_SUITE_P(Scan, GifScanCases, testing::ValuesIn(kScanCases), RowName());

TEST(GifReader, FillsTheImageDescription)
{
    // Four red, green, blue triples, which fill the table of 2 to the power 2 entries that the
    // builder is asked for below.
    const Bytes palette = {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3};
    const Bytes file =
        GifBuilder(300, 200, 2, palette, 2).Image(0, 0, "01").Image(0, 0, "10").Trailer().Build();
    const Opened o = OpenBytes(file);
    ASSERT_EQ(o.failure, Failure{});
    EXPECT_EQ(o.info.format, FormatGif);
    // The size comes from the screen descriptor: the frames hold a single row of two pixels.
    EXPECT_EQ(o.info.width, 300);
    EXPECT_EQ(o.info.height, 200);
    EXPECT_EQ(o.info.frameCount, 2);
    EXPECT_EQ(o.info.bitsPerPixel, 8);
    EXPECT_EQ(o.info.reserved, 1);
    EXPECT_EQ(o.info.grayscale, 0);
    EXPECT_EQ(o.info.resolutionX, -1);
    // Red is in the lowest byte: 70 is 0x46, 80 is 0x50 and 90 is 0x5A.
    EXPECT_EQ(o.info.background, 0x005A5046u); // entry 2: red 70, green 80, blue 90
    EXPECT_EQ(o.info.palette.version, 48);
    EXPECT_EQ(o.info.palette.count, 4);
    EXPECT_EQ(o.info.palette.entries[1].green, 50);
    EXPECT_EQ(o.info.palette.entries[3].blue, 3);
    EXPECT_EQ(o.info.palette.entries[3].flags, 0);
}

TEST(GifReader, BackgroundIsWhiteWithoutAUsableGlobalEntry)
{
    const Opened none = OpenBytes(GifBuilder(2, 1, 0).Image(0, 0, "01").Build());
    EXPECT_EQ(none.info.background, 0x00FFFFFFu);
    EXPECT_EQ(none.info.palette.count, 0);
    // Four bits give a table of 16 entries, so background index 200 points past its end and white
    // is used, as with no table at all.
    const Opened outside = OpenBytes(GifBuilder(2, 1, 4, {}, 200).Image(0, 0, "01").Build());
    EXPECT_EQ(outside.info.background, 0x00FFFFFFu);
    EXPECT_EQ(outside.info.palette.count, 16);
}

struct FrameCase
{
    const char* name;
    Bytes file;
    int index;
    int delay;
    int disposal;
    // Index of the transparent colour, or -1 when the frame has none.
    int transparent;
    int userInput;
};

JOV_PRINT_ROW_NAME(FrameCase)

class GifFrameInfoCases : public testing::TestWithParam<FrameCase>
{
};

TEST_P(GifFrameInfoCases, DescribesTheFrame)
{
    const FrameCase& c = GetParam();
    CMemorySource source;
    source.Open(c.file.data(), static_cast<uint32_t>(c.file.size()));
    CGifReader reader;
    // The image description is optional; null is passed where only the frames matter.
    reader.Open(&source, nullptr);
    FrameInfo f;
    InitFrameInfo(&f);
    reader.GetFrameInfo(&source, &f, c.index);
    EXPECT_EQ(f.delay, c.delay);
    EXPECT_EQ(f.disposal, c.disposal);
    EXPECT_EQ(f.transparent, c.transparent);
    EXPECT_EQ(f.userInput, c.userInput);
    // Both values hold for every row, including those whose frame has a transparent index.
    EXPECT_EQ(f.bytesPerPixel, 1);
    EXPECT_EQ(f.wantMask, 0);
}

// The expected columns run index, delay, disposal, transparent, userInput, whereas GraphicControl
// takes disposal before delay: GraphicControl(2, 7, 1, true) gives 7, 2, 1, 1. A frame without a
// control of its own gets 100, 0, -1, 0. A control survives comments and application extensions up
// to the next image, but a plain text block is itself drawn and consumes it. A later control
// replaces the earlier one whole: the transparent index 1 is gone, not merged.
const FrameCase kFrameCases[] = {
    {"NoGraphicControl", GifBuilder(2, 1).Image(0, 0, "01").Build(), 0, 100, 0, -1, 0},
    {"GraphicControl", GifBuilder(2, 1).GraphicControl(2, 7, 1, true).Image(0, 0, "01").Build(), 0,
     7, 2, 1, 1},
    {"DelayZeroStaysZero", GifBuilder(2, 1).GraphicControl(1, 0).Image(0, 0, "01").Build(), 0, 0, 1,
     -1, 0},
    {"TransparencyBitClear",
     GifBuilder(2, 1).GraphicControl(0, 5, -1, false, 1).Image(0, 0, "01").Build(), 0, 5, 0, -1, 0},
    {"CommentBetweenControlAndImage",
     GifBuilder(2, 1).GraphicControl(3, 9, 1).Comment("c").Image(0, 0, "01").Build(), 0, 9, 3, 1,
     0},
    {"LoopExtensionBetweenControlAndImage",
     GifBuilder(2, 1)
         .GraphicControl(3, 9, 1)
         .Extension(0xFF, {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'})
         .Image(0, 0, "01")
         .Build(),
     0, 9, 3, 1, 0},
    {"PlainTextUsesUpTheControl",
     GifBuilder(2, 1)
         .GraphicControl(3, 9, 1)
         .Raw({0x21, 0x01, 0x0C, 0, 0, 0, 0, 2, 0, 1, 0, 1, 1, 0, 1, 0x01, 'x', 0x00})
         .Image(0, 0, "01")
         .Build(),
     0, 100, 0, -1, 0},
    {"LaterControlReplacesEarlier",
     GifBuilder(2, 1).GraphicControl(3, 9, 1).GraphicControl(1, 4).Image(0, 0, "01").Build(), 0, 4,
     1, -1, 0},
    {"ControlUsedByOneFrameOnly",
     GifBuilder(2, 1).GraphicControl(3, 9, 1).Image(0, 0, "01").Image(0, 0, "10").Build(), 1, 100,
     0, -1, 0},
};

INSTANTIATE_TEST_SUITE_P(FrameInfo, GifFrameInfoCases, testing::ValuesIn(kFrameCases), RowName());

TEST(GifReader, FrameRectAndPalettes)
{
    gif::ImageSpec local;
    // Needs both bytes of the 16-bit field and lies far outside the 2 x 1 screen, so the rect
    // checked below shows that the position is not clipped.
    local.left = 4464;
    local.top = 3;
    local.width = 2;
    local.height = 1;
    local.localBits = 3;
    local.localPalette = {9, 8, 7};
    local.interlaced = true;
    local.pixels = gif::Indices("01");
    const Bytes file = GifBuilder(2, 1, 2, {1, 2, 3}).Image(local).Image(0, 0, "01").Build();
    CMemorySource source;
    source.Open(file.data(), static_cast<uint32_t>(file.size()));
    CGifReader reader;
    reader.Open(&source, nullptr);

    PaletteRecord palette{};
    FrameInfo f;
    InitFrameInfo(&f);
    f.palette = &palette;
    reader.GetFrameInfo(&source, &f, 0);
    // Right and bottom are exclusive: 4464 + 2 and 3 + 1.
    EXPECT_EQ(f.rect, (RECT{4464, 3, 4466, 4}));
    EXPECT_EQ(f.interlaced, 1);
    EXPECT_EQ(palette.version, 48);
    EXPECT_EQ(palette.count, 8);
    EXPECT_EQ(palette.entries[0].red, 9);
    EXPECT_EQ(palette.entries[0].blue, 7);

    // The same record is reused without a reset, so the second call must overwrite what the first
    // left: the interlace flag returns to 0 and the local table of 8 entries gives way to the
    // global one of 4.
    reader.GetFrameInfo(&source, &f, 1);
    EXPECT_EQ(f.interlaced, 0);
    EXPECT_EQ(palette.count, 4);
    EXPECT_EQ(palette.entries[0].red, 1);
}

TEST(GifReader, IndicesOutsideTheFramesLeaveTheRecordAlone)
{
    const Bytes file = GifBuilder(2, 1).Image(0, 0, "01").Build();
    CMemorySource source;
    source.Open(file.data(), static_cast<uint32_t>(file.size()));
    CGifReader reader;
    reader.Open(&source, nullptr);
    // The file has one frame, so 1 is the first index past the end.
    for (const int index : {1, 2, -1, INT32_MIN}) {
        SCOPED_TRACE(index);
        FrameInfo f;
        InitFrameInfo(&f);
        f.delay = 1234;
        uint8_t pixel = 0xEE;
        // Describes a complete 1 x 1 surface, so a decode that accepted the index would have
        // somewhere to write and would show up as a changed pixel.
        f.bits = &pixel;
        f.region = RECT{0, 0, 1, 1};
        f.surfaceWidth = f.surfaceHeight = 1;
        f.bytesPerPixel = 1;
        // Neither call is wrapped in Catch: a bad index must return quietly, and an exception
        // would fail the test.
        reader.GetFrameInfo(&source, &f, index);
        reader.DecodeFrame(&source, &f, index, 0);
        EXPECT_EQ(f.delay, 1234);
        EXPECT_EQ(pixel, 0xEE);
    }
}

TEST(GifReader, SecondOpenReplacesTheFirstAndCloseEmpties)
{
    const Bytes two = kTwoFrames;
    const Bytes one = GifBuilder(3, 1).Image(0, 0, "011").Build();
    CMemorySource a;
    a.Open(two.data(), static_cast<uint32_t>(two.size()));
    CMemorySource b;
    b.Open(one.data(), static_cast<uint32_t>(one.size()));
    CGifReader reader;
    reader.Close(); // harmless on a closed reader
    reader.Open(&a, nullptr);
    reader.Open(&b, nullptr);
    EXPECT_EQ(reader.FrameCount(), 1);
    // Three pixels can only come from the second file, so the decode shows that the frame
    // positions were replaced along with the count.
    EXPECT_EQ(giftest::DecodeFrame(reader, b, {0}).Text(), "011");
    reader.Close();
    EXPECT_EQ(reader.FrameCount(), 0);
    // A failed open leaves nothing behind either.
    const Bytes bad = WithSignature("GIF88a");
    CMemorySource c;
    c.Open(bad.data(), static_cast<uint32_t>(bad.size()));
    // Fills the reader with two frames first; on an already closed reader the final count of 0
    // would prove nothing.
    reader.Open(&a, nullptr);
    EXPECT_NE(giftest::Catch([&] { reader.Open(&c, nullptr); }), Failure{});
    EXPECT_EQ(reader.FrameCount(), 0);
}

} // namespace
