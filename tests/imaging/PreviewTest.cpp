// Preview loading and the proportional fit.
#include "imaging/ZepException.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/ImageReader.h"
#include "imaging/render/DibSurface.h"
#include "imaging/sources/ByteSource.h"
#include "support/FakeReader.h"
#include "support/GifBuilder.h"
#include "support/LibraryError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {
// The side that needs the stronger reduction gets the maximum, and the other follows in
// proportion, rounded up. 100 x 200 into 160 x 120 is bound by its height, so the width becomes
// 100 * 120 / 200 = 60. Rounding up also keeps thin pictures visible: 3 * 100 / 1000 becomes 1,
// not 0.
TEST(FitSizeTest, KeepsProportions)
{
    struct Row
    {
        const char* name;
        // With force at 0, a source that already fits keeps its size; with 1 it is enlarged until
        // one side reaches the maximum.
        int maxWidth, maxHeight, sourceWidth, sourceHeight, force;
        SIZE expected;
    } rows[] = {
        {"small picture is never enlarged", 100, 100, 50, 40, 0, {50, 40}},
        {"exact fit", 100, 100, 100, 100, 0, {100, 100}},
        {"wide picture", 100, 100, 400, 200, 0, {100, 50}},
        {"tall picture", 100, 100, 200, 400, 0, {50, 100}},
        {"thin picture keeps one column", 100, 100, 3, 1000, 0, {1, 100}},
        {"flat picture keeps one row", 100, 100, 1000, 3, 0, {100, 1}},
        {"forced enlargement", 100, 100, 50, 40, 1, {100, 80}},
        {"tie uses the width", 100, 50, 200, 100, 0, {100, 50}},
        {"other side rounds up", 100, 100, 300, 100, 0, {100, 34}},
        {"one side too large", 160, 120, 100, 200, 0, {60, 120}},
        // 150000 x 100000 does not fit in 32 bits.
        {"large products", 100000, 100000, 200000, 150000, 0, {100000, 75000}},
        {"large tall products", 100000, 100000, 150000, 200000, 0, {75000, 100000}},
        {"zero source width", 100, 100, 0, 50, 0, {0, 0}},
        {"zero source height", 100, 100, 50, 0, 1, {0, 0}},
        {"negative source", 100, 100, -4, 50, 0, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starting from -7 shows that FitSize writes both sides even for an empty or negative
        // source, where the result is 0 x 0.
        SIZE out{-7, -7};
        FitSize(row.maxWidth, row.maxHeight, row.sourceWidth, row.sourceHeight, &out, row.force);
        EXPECT_EQ(out.cx, row.expected.cx);
        EXPECT_EQ(out.cy, row.expected.cy);
    }
}

class PreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source.Open(kBytes, sizeof kBytes);
        FakeFrame first;
        // 400 x 200 pixels, placed away from the origin so that a mix-up between the frame's
        // corner and its size would show.
        first.rect = RECT{10, 20, 410, 220};
        first.transparent = 5;
        first.fill = 9;
        FakeFrame second;
        // The second frame differs in size, so previewing it by mistake would give an 8 x 8
        // surface.
        second.rect = RECT{0, 0, 8, 8};
        reader.frames = {first, second};
    }

    static constexpr uint8_t kBytes[4] = {1, 2, 3, 4};
    CMemorySource source;
    CFakeReader reader;
    CDibSurface surface;
};

TEST_F(PreviewTest, TheFirstFrameIsFittedIntoTheMaximum)
{
    ASSERT_FALSE(
        CatchLibraryError([&] { reader.LoadPreview(&source, &surface, 100, 100); }).raised);
    EXPECT_EQ(surface.Width(), 100);
    EXPECT_EQ(surface.Height(), 50);
    EXPECT_EQ(surface.Transparent(), 5u);
    // The last pixel of the last row carries the fill value, so the decode reached the far corner
    // of the 100 x 50 surface.
    EXPECT_EQ(surface.Row(49)[99], 9);
    ASSERT_EQ(reader.decodes.size(), 1u);
    EXPECT_EQ(reader.decodes[0].index, 0);
    // Previews ask for quick decoding.
    EXPECT_EQ(reader.decodes[0].quick, 1);
    // The region is the full frame in its own coordinates, offset included, not a rectangle moved
    // to the origin.
    EXPECT_EQ(reader.decodes[0].record.region, (RECT{10, 20, 410, 220}));
    EXPECT_FALSE(reader.open);
    // A memory source has no name: the thumbnail path is never taken and the position stays.
    EXPECT_EQ(source.GetPosition(), 0u);
}

TEST_F(PreviewTest, AFailureEmptiesTheSurfaceAndClosesTheReader)
{
    struct Row
    {
        const char* name;
        FakeFailure failure;
        int32_t frameCountOverride;
        ExpectedError expected;
    } rows[] = {
        {"open fails",
         FakeFailure::Open,
         CFakeReader::kFollowFrames,
         {IDS_ERR_BAD_DATA, kFakeModule, kFakeContext}},
        {"no frames", FakeFailure::None, 0, {IDS_ERR_NO_FRAMES, kModuleDecode, 72}},
        {"description fails",
         FakeFailure::GetFrameInfo,
         CFakeReader::kFollowFrames,
         {IDS_ERR_BAD_DATA, kFakeModule, kFakeContext}},
        {"decoding fails",
         FakeFailure::DecodeFrame,
         CFakeReader::kFollowFrames,
         {IDS_ERR_BAD_DATA, kFakeModule, kFakeContext}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reader.failure = row.failure;
        // Makes the frame failures hit index 0, the one frame a preview asks for.
        reader.failIndex = 0;
        // An override of 0 makes an otherwise working reader report no frames, so that error comes
        // from LoadPreview itself rather than from the fake.
        reader.frameCountOverride = row.frameCountOverride;
        // Gives the surface content before each case, so finding it empty afterwards shows that
        // LoadPreview cleared it.
        surface.Create(4, 4, 3, true);
        EXPECT_TRUE(
            Matches(CatchLibraryError([&] { reader.LoadPreview(&source, &surface, 50, 50); }),
                    row.expected));
        EXPECT_TRUE(surface.IsEmpty());
        EXPECT_FALSE(reader.open);
    }
}

TEST_F(PreviewTest, FilePreviewRefusesBadArgumentsBeforeTouchingTheFile)
{
    // This file does not exist, so if it were opened before the arguments were checked, a file
    // error would appear in place of the bad-argument one.
    const char* missing = "no-such-picture.jpg";
    struct Row
    {
        const char* name;
        const char* fileName;
        bool withSurface;
        int maxWidth, maxHeight;
    } rows[] = {
        {"no name", nullptr, true, 10, 10},     {"empty name", "", true, 10, 10},
        {"no surface", missing, false, 10, 10}, {"zero width", missing, true, 0, 10},
        {"zero height", missing, true, 10, 0},  {"negative maximum", missing, true, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CDibSurface* target = row.withSurface ? &surface : nullptr;
        EXPECT_TRUE(Matches(CatchLibraryError([&] {
                                reader.LoadPreviewFromFile(row.fileName, target, row.maxWidth,
                                                           row.maxHeight);
                            }),
                            {IDS_ERR_BAD_ARGUMENT, kModuleDecode, 35}));
    }
    // With valid arguments the same name does produce the file error, which confirms that the
    // cases above stopped earlier.
    EXPECT_TRUE(CatchLibraryError([&] {
                    reader.LoadPreviewFromFile(missing, &surface, 10, 10);
                }).fileError);
    // In none of these calls, the one with the missing file included, did the reader's Open run.
    EXPECT_EQ(reader.opens, 0);
}
TEST(GifPreviewTest, AGifFileGivesItsFirstFrameFittedIntoTheMaximum)
{
    // Uniform 2 x 2 blocks, so the halved picture is exact; the second frame would show as 1s.
    const gif::Bytes file = gif::GifBuilder(8, 4, 2)
                                .Image(0, 0, "00112233|00112233|33221100|33221100")
                                .Image(0, 0, "11111111|11111111|11111111|11111111")
                                .Trailer()
                                .Build();
    const TempDir dir;
    const std::string path = dir.Write("two.gif", file);
    CAutoImageReader reader;
    CDibSurface surface;
    // 8 x 4 fitted into 4 x 4 is bound by its width and becomes 4 x 2, so each 2 x 2 block shrinks
    // to one pixel.
    const LibraryError error =
        CatchLibraryError([&] { reader.LoadPreviewFromFile(path.c_str(), &surface, 4, 4); });
    ASSERT_FALSE(error.raised) << error;
    ASSERT_EQ(surface.Width(), 4);
    ASSERT_EQ(surface.Height(), 2);
    EXPECT_EQ(gif::IndexText(surface.Bits(), 4, 2, surface.Stride()), "0123|3210");
    // The pixels stay palette indexes, one byte each, which is what lets IndexText compare them
    // directly.
    EXPECT_EQ(surface.BytesPerPixel(), 1);

    // The reader is closed again: the same reader previews a second time.
    ASSERT_FALSE(CatchLibraryError([&] {
                     // The larger maximum must not enlarge the picture: it comes back at its own 8
                     // x 4, and the surface left from the first preview takes the new size.
                     reader.LoadPreviewFromFile(path.c_str(), &surface, 100, 100);
                 }).raised);
    EXPECT_EQ(surface.Width(), 8);
    EXPECT_EQ(gif::IndexText(surface.Bits(), 8, 4, surface.Stride()),
              "00112233|00112233|33221100|33221100");
}
} // namespace
