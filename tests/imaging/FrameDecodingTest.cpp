// The shared frame-decoding operations, driven by a scripted reader: what each frame receives,
// how surfaces are sized, and that a failure at any step leaves nothing behind.
#include "imaging/Limits.h"
#include "imaging/ZepException.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"
#include "support/FakeReader.h"
#include "support/LibraryError.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
// A source for the fake reader, which never reads it.
class FrameDecodingTest : public ::testing::Test
{
protected:
    void SetUp() override { source.Open(kBytes, sizeof kBytes); }

    FakeFrame Frame(RECT rect, uint8_t fill = 1)
    {
        FakeFrame f;
        f.rect = rect;
        f.fill = fill;
        return f;
    }

    // Runs the unscaled load and returns the error as a value, so tests can compare it and then
    // still look at set, frames and reader. With neither size nor clip, frames keep their own size
    // and whole area.
    LibraryError Load(const SIZE* size = nullptr, const RECT* clip = nullptr)
    {
        return CatchLibraryError([&] { reader.LoadFrames(&source, &set, &frames, size, clip); });
    }
    LibraryError LoadScaled(int percent)
    {
        return CatchLibraryError([&] { reader.LoadFramesScaled(&source, &set, &frames, percent); });
    }
    // Call this after a successful load and keep the result while using frames: it takes over the
    // array, and frames remains a plain pointer to the same entries. The count is read from set at
    // the time of the call.
    CFrameArray Take() { return CFrameArray(frames, set.frameCount); }

    static constexpr uint8_t kBytes[4] = {1, 2, 3, 4};
    CMemorySource source;
    CFakeReader reader;
    CFrameSet set;
    CFrame** frames = reinterpret_cast<CFrame**>(&set); // anything but null: must be reset
};

TEST_F(FrameDecodingTest, EachFrameGetsItsOwnSurfaceTimingAndRegion)
{
    reader.image.width = 20;
    reader.image.height = 10;
    reader.image.reserved = 1;
    // The two frames differ in place, fill and depth, so a value that leaks from one frame into
    // the other shows up.
    reader.frames = {Frame({0, 0, 20, 10}, 4), Frame({3, 2, 8, 9}, 5)};
    reader.frames[1].delay = 250;
    reader.frames[1].disposal = 3;
    reader.frames[1].interlaced = 1;
    reader.frames[1].userInput = 1;
    reader.frames[1].transparent = 7;
    reader.frames[1].bytesPerPixel = 3;

    ASSERT_FALSE(Load().raised);
    const CFrameArray owned = Take();
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(set.format, FormatGif);
    EXPECT_EQ(set.width, 20);
    EXPECT_EQ(set.height, 10);
    EXPECT_EQ(set.frameCount, 2);
    EXPECT_EQ(set.colorCount, 256);
    EXPECT_EQ(set.background, 0x00FFFFFFu);
    EXPECT_EQ(set.reserved, 1);
    EXPECT_EQ(reader.opens, 1);
    // The one open has been matched by a close before LoadFrames returned.
    EXPECT_FALSE(reader.open);

    const CFrame& second = *frames[1];
    EXPECT_EQ(second.delay, 250);
    EXPECT_EQ(second.disposal, 3);
    EXPECT_EQ(second.interlaced, 1);
    EXPECT_EQ(second.userInput, 1);
    EXPECT_EQ(second.rect, (RECT{3, 2, 8, 9}));
    // Without a clip the region to decode is the whole frame rectangle, in image coordinates.
    EXPECT_EQ(second.region, second.rect);
    EXPECT_EQ(second.surface.Width(), 5);
    EXPECT_EQ(second.surface.Height(), 7);
    EXPECT_EQ(second.surface.BytesPerPixel(), 3);
    EXPECT_EQ(second.surface.Transparent(), 7u);
    // Last byte of the last row: the surface is 8 - 3 = 5 pixels wide at 3 bytes each, so offsets
    // run to 14, and 9 - 2 = 7 rows high.
    EXPECT_EQ(second.surface.Row(6)[14], 5);
    // The first frame sets no transparent colour, and the second frame's 7 must not reach it.
    EXPECT_EQ(frames[0]->surface.Transparent(), kNoTransparency);
    EXPECT_EQ(frames[0]->surface.Row(9)[19], 4);
    EXPECT_EQ(frames[0]->surface.Palette()->entries[1].blue, 30);

    // The reader was handed the surface it draws into, at quick 0.
    ASSERT_EQ(reader.decodes.size(), 2u);
    const FrameInfo& record = reader.decodes[1].record;
    EXPECT_EQ(reader.decodes[1].quick, 0);
    EXPECT_EQ(record.region, (RECT{3, 2, 8, 9}));
    EXPECT_EQ(record.surfaceWidth, 5);
    EXPECT_EQ(record.surfaceHeight, 7);
    EXPECT_EQ(record.rowPad, 3);
    EXPECT_EQ(record.bits, second.surface.Bits());
    // At 3 bytes per pixel the reader is given no palette; the one-byte first frame gets the
    // palette of its own surface, so what it writes there stays with the frame.
    EXPECT_EQ(record.palette, nullptr);
    EXPECT_EQ(reader.decodes[0].record.palette, frames[0]->surface.Palette());
}

// The count is 1 shifted by the depth, plus one for grayscale: 8 bits give 256, and 257 with the
// flag. At 32 bits the shift count wraps to 0, which leaves 1; callers see that value, so the row
// pins it.
TEST_F(FrameDecodingTest, ColorCountFollowsDepthAndGrayscale)
{
    struct Row
    {
        const char* name;
        int32_t bitsPerPixel;
        int32_t grayscale;
        int32_t colorCount;
    } rows[] = {
        {"one bit", 1, 0, 2},
        {"24 bits", 24, 0, 1 << 24},
        {"32 bits wrap to 1", 32, 0, 1},
        {"grayscale", 8, 1, 257},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reader.image.bitsPerPixel = row.bitsPerPixel;
        reader.image.grayscale = row.grayscale;
        reader.frames = {Frame({0, 0, 1, 1})};
        ASSERT_FALSE(Load().raised);
        // Releases each row's frames before the next load overwrites the pointer.
        const CFrameArray owned = Take();
        EXPECT_EQ(set.colorCount, row.colorCount);
    }
}

// Clip and rectangles are both in image coordinates, and each region is their intersection. {4, 6,
// 16, 16} cut by {2, 3, 8, 9} gives {4, 6, 8, 9}, a surface of 4 x 3. A frame without any overlap
// keeps its array entry, so indices still match the file's frames.
TEST_F(FrameDecodingTest, ClipGivesEachFrameItsPartAndEmptiesFramesOutsideIt)
{
    reader.frames = {Frame({0, 0, 10, 10}), Frame({12, 12, 16, 16}), Frame({4, 6, 16, 16})};
    const RECT clip{2, 3, 8, 9};
    ASSERT_FALSE(Load(nullptr, &clip).raised);
    const CFrameArray owned = Take();
    ASSERT_EQ(set.frameCount, 3);

    EXPECT_EQ(frames[0]->region, (RECT{2, 3, 8, 9}));
    EXPECT_EQ(frames[0]->surface.Width(), 6);
    EXPECT_EQ(frames[0]->surface.Height(), 6);
    // Wholly outside: the frame is there, with its rectangle, but holds nothing.
    ASSERT_NE(frames[1], nullptr);
    EXPECT_EQ(frames[1]->rect, (RECT{12, 12, 16, 16}));
    EXPECT_TRUE(frames[1]->surface.IsEmpty());
    EXPECT_EQ(frames[1]->region, (RECT{0, 0, 0, 0}));
    EXPECT_EQ(frames[2]->region, (RECT{4, 6, 8, 9}));
    EXPECT_EQ(frames[2]->surface.Width(), 4);
    EXPECT_EQ(frames[2]->surface.Height(), 3);
    // Two decodes for three frames: the empty one never reaches the reader.
    EXPECT_EQ(reader.decodes.size(), 2u);
}

// By percent, a side is side * percent / 100: 3 at 250 gives 7. By size, it is side * wanted /
// image side: 2 * 2 / 3 gives 1. Both truncate. An image side of 0 cannot be divided by, so the
// frame's side is kept, as in 6 x 10 becoming 6 x 5. If one side comes out negative, the whole
// surface is empty, even when the other side is positive.
TEST_F(FrameDecodingTest, SurfaceSizesFollowTheScale)
{
    struct Row
    {
        const char* name;
        int32_t imageWidth, imageHeight;
        RECT rect;
        bool byPercent;
        int percent;
        SIZE size;
        SIZE expected;
    } rows[] = {
        {"percent 50 of 3 truncates", 16, 16, {0, 0, 3, 5}, true, 50, {}, {1, 2}},
        {"percent 100 keeps the size", 16, 16, {2, 2, 9, 4}, true, 100, {}, {7, 2}},
        {"percent 250 enlarges", 16, 16, {0, 0, 3, 2}, true, 250, {}, {7, 5}},
        {"percent 0 empties", 16, 16, {0, 0, 3, 2}, true, 0, {}, {0, 0}},
        {"half size", 100, 50, {0, 0, 10, 10}, false, 0, {50, 25}, {5, 5}},
        {"ratio truncates", 3, 3, {0, 0, 2, 2}, false, 0, {2, 2}, {1, 1}},
        // 65535 x 40000 does not fit in 32 bits.
        {"wide products", 65535, 1, {0, 0, 65535, 1}, false, 0, {40000, 1}, {40000, 1}},
        {"zero image width keeps the width", 0, 10, {0, 0, 6, 10}, false, 0, {3, 5}, {6, 5}},
        {"zero image height keeps the height", 10, 0, {0, 0, 10, 4}, false, 0, {5, 9}, {5, 4}},
        {"negative size empties", 10, 10, {0, 0, 10, 10}, false, 0, {-5, 5}, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reader.image.width = row.imageWidth;
        reader.image.height = row.imageHeight;
        reader.frames = {Frame(row.rect)};
        const LibraryError error = row.byPercent ? LoadScaled(row.percent) : Load(&row.size);
        ASSERT_FALSE(error.raised) << error;
        const CFrameArray owned = Take();
        EXPECT_EQ(frames[0]->surface.Width(), row.expected.cx);
        // The region stays in unscaled image coordinates, whatever the size of the surface.
        // Testing the width is enough, since the table's empty results have both sides 0.
        EXPECT_EQ(frames[0]->surface.Height(), row.expected.cy);
        // A surface with nothing to hold is not handed to the reader.
        EXPECT_EQ(frames[0]->region, (row.expected.cx > 0 ? row.rect : RECT{0, 0, 0, 0}));
        EXPECT_EQ(frames[0]->rect, row.rect);
    }
}

// Errors raised by the reader must come through with the reader's own module and context, while a
// frame count of 0 or less is refused by the loading code itself. Where the failure strikes also
// decides how many finished frames have to be cleaned up: failIndex counts from 0, so 2 leaves two
// complete frames behind the failing one.
TEST_F(FrameDecodingTest, AFailureLeavesNothingBehind)
{
    struct Row
    {
        const char* name;
        FakeFailure failure;
        int failIndex;
        int32_t frameCountOverride;
        ExpectedError expected;
    } rows[] = {
        {"open fails",
         FakeFailure::Open,
         0,
         CFakeReader::kFollowFrames,
         {IDS_ERR_BAD_DATA, kFakeModule, kFakeContext}},
        {"third of five frames fails to decode",
         FakeFailure::DecodeFrame,
         2,
         CFakeReader::kFollowFrames,
         {IDS_ERR_BAD_DATA, kFakeModule, kFakeContext}},
        {"fourth frame fails to describe",
         FakeFailure::GetFrameInfo,
         3,
         CFakeReader::kFollowFrames,
         {IDS_ERR_BAD_DATA, kFakeModule, kFakeContext}},
        {"no frames", FakeFailure::None, 0, 0, {IDS_ERR_NO_FRAMES, kModuleDecode, 144}},
        {"negative frame count", FakeFailure::None, 0, -3, {IDS_ERR_NO_FRAMES, kModuleDecode, 144}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The reader is shared by all rows, so its counters and script are set anew each time;
        // otherwise the checks on opens would see earlier rows.
        reader.opens = 0;
        reader.decodes.clear();
        reader.failure = row.failure;
        reader.failIndex = row.failIndex;
        reader.frameCountOverride = row.frameCountOverride;
        reader.frames.assign(5, Frame({0, 0, 4, 4}));
        // Stale values on purpose: the checks below can pass only if the load resets the set and
        // the array pointer itself.
        set.width = 99;
        frames = reinterpret_cast<CFrame**>(&set);

        const LibraryError error = Load();
        EXPECT_TRUE(Matches(error, row.expected)) << error;
        // The frames made so far are deleted (LeakSanitizer watches that in the sanitizer build).
        EXPECT_EQ(frames, nullptr);
        EXPECT_EQ(set.frameCount, 0);
        EXPECT_EQ(set.width, 0);
        EXPECT_EQ(set.background, 0xFFFFFFFFu);
        // The attempt counts even when Open is the step that fails, and the reader must be closed
        // in that case too.
        EXPECT_EQ(reader.opens, 1);
        EXPECT_FALSE(reader.open);
    }
}

// The scaled load reports the same error under context 146 instead of 144, which tells a caller
// which of the two operations failed.
TEST_F(FrameDecodingTest, ScaledFailuresCarryTheirOwnContext)
{
    reader.frameCountOverride = 0;
    EXPECT_TRUE(Matches(LoadScaled(50), {IDS_ERR_NO_FRAMES, kModuleDecode, 146}));
    EXPECT_EQ(frames, nullptr);
    EXPECT_FALSE(reader.open);
}

// Pixels alone take 30000 of the 36000 bytes after three frames, and the fourth would bring them
// to 40000. The test relies on the overhead staying within 2000 bytes a frame, or the third would
// already be refused.
TEST_F(FrameDecodingTest, TheDecodeBudgetCoversAllFramesOfOneCall)
{
    // Four 100 x 100 one-byte frames take 40000 bytes of pixels (and some overhead each); allow
    // a little over three.
    const CDecodeLimitScope limits({kMaxSurfaceBytes, 36000});
    reader.frames.assign(4, Frame({0, 0, 100, 100}));
    EXPECT_TRUE(Matches(Load(), {IDS_ERR_OUT_OF_MEMORY, kModuleDecode, 144}));
    EXPECT_EQ(frames, nullptr);
    EXPECT_EQ(set.frameCount, 0);
    // Three frames were drawn before the fourth was refused, so the budget is charged frame by
    // frame and not for the whole file in advance.
    EXPECT_EQ(reader.decodes.size(), 3u);
    EXPECT_TRUE(Matches(LoadScaled(100), {IDS_ERR_OUT_OF_MEMORY, kModuleDecode, 146}));

    // Each call has its own budget: two frames pass, twice.
    reader.frames.assign(2, Frame({0, 0, 100, 100}));
    // If the budget carried over, the second round would reach 40000 bytes of pixels and fail.
    for (int call = 0; call < 2; ++call) {
        ASSERT_FALSE(Load().raised);
        const CFrameArray owned = Take();
    }
}

// A frame that asks for a mask is charged for it: 10000 bytes of pixels fit a budget of 15000,
// pixels and a mask of the same size do not.
TEST_F(FrameDecodingTest, TheDecodeBudgetChargesTheMaskToo)
{
    const CDecodeLimitScope limits({kMaxSurfaceBytes, 15000});
    reader.frames = {Frame({0, 0, 100, 100})};
    ASSERT_FALSE(Load().raised);
    {
        // The inner scope frees the first result before Load runs again and resets frames.
        const CFrameArray owned = Take();
    }
    // The decode list keeps growing across loads, so the second load is measured against this
    // count.
    const size_t decoded = reader.decodes.size();
    reader.frames[0].wantMask = 1;
    EXPECT_TRUE(Matches(Load(), {IDS_ERR_OUT_OF_MEMORY, kModuleDecode, 144, 1070}));
    EXPECT_EQ(frames, nullptr);
    EXPECT_EQ(reader.decodes.size(), decoded) << "refused before the surface was made";
}

// The budget of 1048576 bytes spread over 1000 frames leaves about 1048 bytes for each. The load
// fails only while the fixed charge for an empty frame is above that, so reducing the charge means
// adapting these numbers too.
TEST_F(FrameDecodingTest, ManyEmptyFramesStillCountAgainstTheBudget)
{
    // The reader describes nothing past its script: every frame is empty, yet each costs its
    // frame object and array entry.
    {
        // The scope ends with the block, so the request for a billion entries below meets the
        // normal limits and not this one.
        const CDecodeLimitScope limits({kMaxSurfaceBytes, 1 << 20});
        reader.frameCountOverride = 1000;
        EXPECT_TRUE(Matches(Load(), {IDS_ERR_OUT_OF_MEMORY, kModuleDecode, 144}));
        EXPECT_EQ(frames, nullptr);
        EXPECT_TRUE(reader.decodes.empty());
    }
    // An array of a billion entries is refused before it is allocated.
    reader.frameCountOverride = 1 << 30;
    EXPECT_TRUE(Matches(Load(), {IDS_ERR_OUT_OF_MEMORY, kModuleDecode, 144}));
    EXPECT_EQ(frames, nullptr);
}

// 65535 x 65535 is 4294836225, just under 2^32, so the product does not wrap and has to be caught
// by the surface limit. That error comes from the surface module, while the budget tests get
// theirs from the decoding module.
TEST_F(FrameDecodingTest, AHugeFrameFailsAtOnceAsASurface)
{
    // 65535 x 65535 pixels: past the surface limit, refused before anything is allocated.
    reader.image.width = 65535;
    reader.image.height = 65535;
    reader.frames = {Frame({0, 0, 65535, 65535})};
    EXPECT_TRUE(Matches(Load(), {IDS_ERR_OUT_OF_MEMORY, kModuleSurface, 122, 531}));
    EXPECT_EQ(frames, nullptr);
    EXPECT_TRUE(reader.decodes.empty());
    // Scaled past 32 bits, a frame cannot be a surface at all.
    const SIZE size{INT32_MAX, 1};
    reader.image.width = 2;
    reader.frames = {Frame({0, 0, 65535, 1})};
    // The width would be 65535 * INT32_MAX / 2, far beyond 32 bits, and must not be cut down to
    // something that looks valid. The image height is still 65535, so the scaled height is 1 * 1 /
    // 65535 = 0; the width has to be refused before the frame can pass as empty.
    EXPECT_TRUE(Matches(Load(&size), {IDS_ERR_OUT_OF_MEMORY, kModuleDecode, 144}));
}

// The reader may alter the frame record while it draws, and the loading code carries the changes
// over to the surface afterwards. Here it keeps a mask, gives one up, and narrows a surface from
// 10 to 3 columns.
TEST_F(FrameDecodingTest, WhatTheReaderChangesWhileDecodingIsApplied)
{
    reader.frames = {Frame({0, 0, 10, 6}), Frame({0, 0, 10, 6}), Frame({0, 0, 10, 6})};
    reader.frames[0].wantMask = 1;
    reader.frames[1].wantMask = 1;
    reader.frames[1].withdrawMask = true;
    reader.frames[2].resizeTo = SIZE{3, 6};
    ASSERT_FALSE(Load().raised);
    const CFrameArray owned = Take();
    EXPECT_NE(frames[0]->surface.MaskBits(), nullptr);
    // The mask is written in place: the reader received the address of the surface's own mask.
    EXPECT_EQ(reader.decodes[0].record.maskBits, frames[0]->surface.MaskBits());
    EXPECT_EQ(frames[1]->surface.MaskBits(), nullptr);
    EXPECT_EQ(frames[2]->surface.Width(), 3);
    EXPECT_EQ(frames[2]->surface.Height(), 6);
    // The last pixel of the smaller surface still has the fill value, so shrinking keeps what was
    // drawn.
    EXPECT_EQ(frames[2]->surface.Row(5)[2], 1);
}

// Shrinking is allowed but growing is not, because the surface was allocated for 4 x 4 and a fifth
// row would lie outside it. The first frame is complete by then and must be deleted along with the
// second.
TEST_F(FrameDecodingTest, AReaderThatGrowsTheSurfaceFails)
{
    reader.frames = {Frame({0, 0, 4, 4}), Frame({0, 0, 4, 4})};
    reader.frames[1].resizeTo = SIZE{4, 5};
    EXPECT_TRUE(Matches(Load(), {IDS_ERR_BAD_ARGUMENT, kModuleSurface, 122}));
    EXPECT_EQ(frames, nullptr);
    EXPECT_FALSE(reader.open);
}

// Each describing call opens and closes the reader by itself, so calls can follow one another in
// any order. The failures cover both sides of opening: GetFrameInfo fails on an open reader, Open
// fails before there is one.
TEST_F(FrameDecodingTest, DescribingClosesTheReaderAlsoOnFailure)
{
    ImageInfo info;
    InitImageInfo(&info);
    reader.frames = {Frame({1, 2, 3, 4})};
    ASSERT_FALSE(CatchLibraryError([&] { reader.ReadInfo(&source, &info); }).raised);
    EXPECT_EQ(info.frameCount, 1);
    EXPECT_FALSE(reader.open);

    FrameInfo frame;
    InitFrameInfo(&frame);
    ASSERT_FALSE(CatchLibraryError([&] { reader.ReadFrameInfo(&source, &frame, 0); }).raised);
    EXPECT_EQ(frame.rect, (RECT{1, 2, 3, 4}));
    EXPECT_FALSE(reader.open);

    reader.failure = FakeFailure::GetFrameInfo;
    EXPECT_TRUE(Matches(CatchLibraryError([&] { reader.ReadFrameInfo(&source, &frame, 0); }),
                        {IDS_ERR_BAD_DATA, kFakeModule, kFakeContext}));
    EXPECT_FALSE(reader.open);
    reader.failure = FakeFailure::Open;
    EXPECT_TRUE(Matches(CatchLibraryError([&] { reader.ReadInfo(&source, &info); }),
                        {IDS_ERR_BAD_DATA, kFakeModule, kFakeContext}));
    EXPECT_FALSE(reader.open);
}

TEST_F(FrameDecodingTest, FileVariantsRefuseBadArguments)
{
    ImageInfo info;
    InitImageInfo(&info);
    // With a file that does not exist, an argument error shows that the arguments are checked
    // before the file is opened; otherwise a file error would come first.
    const char* missing = "no-such-file.gif";
    struct Row
    {
        const char* name;
        std::function<void()> call;
        ExpectedError expected;
    } rows[] = {
        {"info without a name",
         [&] { reader.ReadInfoFromFile(nullptr, &info); },
         {IDS_ERR_BAD_ARGUMENT, kModuleDecode, 18}},
        {"info with an empty name",
         [&] { reader.ReadInfoFromFile("", &info); },
         {IDS_ERR_BAD_ARGUMENT, kModuleDecode, 18}},
        {"info without a record",
         [&] { reader.ReadInfoFromFile(missing, nullptr); },
         {IDS_ERR_BAD_ARGUMENT, kModuleDecode, 18}},
        {"frames without a name",
         [&] { reader.LoadFramesFromFile(nullptr, &set, &frames, nullptr, nullptr); },
         {IDS_ERR_BAD_ARGUMENT, kModuleDecode, 104}},
        {"frames with an empty name",
         [&] { reader.LoadFramesFromFile("", &set, &frames, nullptr, nullptr); },
         {IDS_ERR_BAD_ARGUMENT, kModuleDecode, 104}},
        {"frames without a set",
         [&] { reader.LoadFramesFromFile(missing, nullptr, &frames, nullptr, nullptr); },
         {IDS_ERR_BAD_ARGUMENT, kModuleDecode, 104}},
        {"frames without an array variable",
         [&] { reader.LoadFramesFromFile(missing, &set, nullptr, nullptr, nullptr); },
         {IDS_ERR_BAD_ARGUMENT, kModuleDecode, 104}},
        // A source holds 32-bit lengths: more bytes must not be read as their first ones.
        {"frames of more bytes than a source holds",
         [&] { LoadFramesFromMemory(reader, kBytes, size_t{kMaxSourceBytes} + 5, &set); },
         {IDS_ERR_BAD_ARGUMENT, kModuleDecode, 144}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(Matches(CatchLibraryError(row.call), row.expected));
    }
    // The fixture starts frames as a non-null pointer, so null here means that a refused call
    // cleared it. No open was counted, so the refusals come before the reader is touched.
    EXPECT_EQ(frames, nullptr);
    EXPECT_EQ(reader.opens, 0);
}

TEST_F(FrameDecodingTest, FileVariantsDecodeAFileAndReportAMissingOne)
{
    // The process id keeps test programs that run at the same time from sharing the file.
    const std::string path =
        ::testing::TempDir() + "frame-decoding-test-" + std::to_string(getpid()) + ".bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("some bytes", file);
    std::fclose(file);

    reader.frames = {Frame({0, 0, 2, 2})};
    ASSERT_FALSE(CatchLibraryError([&] {
                     reader.LoadFramesFromFile(path.c_str(), &set, &frames, nullptr, nullptr);
                 }).raised);
    const CFrameArray owned = Take();
    EXPECT_EQ(set.frameCount, 1);
    ImageInfo info;
    InitImageInfo(&info);
    EXPECT_FALSE(CatchLibraryError([&] { reader.ReadInfoFromFile(path.c_str(), &info); }).raised);
    EXPECT_EQ(info.frameCount, 1);
    // Deleting the file turns the same path into the missing one for the last part.
    std::remove(path.c_str());

    // Starts as a non-null pointer that must never be followed; the failed load has to clear it.
    CFrame** other = reinterpret_cast<CFrame**>(&info);
    const LibraryError missing = CatchLibraryError(
        [&] { reader.LoadFramesFromFile(path.c_str(), &set, &other, nullptr, nullptr); });
    // A missing file arrives as a file error, not as one of the library's own codes.
    EXPECT_TRUE(missing.fileError);
    EXPECT_EQ(other, nullptr);
    EXPECT_FALSE(reader.open);
}
} // namespace
