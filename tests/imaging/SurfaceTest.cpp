// Bitmap surfaces: layout, the empty state, limits and shrinking; frames and frame sets.
#include "imaging/Limits.h"
#include "imaging/ZepException.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/DibSurface.h"
#include "imaging/render/Frame.h"
#include "support/LibraryError.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

namespace {
// Every pixel byte gets (x + 16 y) so a copy shows where each byte came from.
void FillPattern(CDibSurface* surface)
{
    // The count includes the padding pixels, so the pattern covers the padding too. Values wrap at
    // 256 through the cast to uint8_t, and a comparison has to cast the same way.
    const int32_t rowBytes = (surface->Width() + surface->RowPad()) * surface->BytesPerPixel();
    for (int32_t y = 0; y < surface->Height(); ++y)
        for (int32_t x = 0; x < rowBytes; ++x)
            surface->Row(y)[x] = static_cast<uint8_t>(x + 16 * y);
}

TEST(SurfaceTest, RowsArePaddedToFourPixels)
{
    // rowPad is in pixels and stride in bytes. For width 5 at 3 bytes per pixel, 3 pixels of
    // padding give (5 + 3) * 3 = 24 bytes.
    struct Row
    {
        const char* name;
        int32_t width;
        uint8_t bytesPerPixel;
        int32_t rowPad;
        size_t stride;
    } rows[] = {
        {"width 5, 1 byte", 5, 1, 3, 8},   {"width 5, 3 bytes", 5, 3, 3, 24},
        {"width 8, 1 byte", 8, 1, 0, 8},   {"width 1, 3 bytes", 1, 3, 3, 12},
        {"width 6, 3 bytes", 6, 3, 2, 24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CDibSurface surface;
        surface.Create(row.width, 3, row.bytesPerPixel, false);
        EXPECT_EQ(surface.Width(), row.width);
        EXPECT_EQ(surface.Height(), 3);
        EXPECT_EQ(surface.RowPad(), row.rowPad);
        EXPECT_EQ(surface.Stride(), row.stride);
        // Rows follow one another from the start of the block, one stride apart, and row 0 comes
        // first.
        EXPECT_EQ(surface.Row(2), surface.Bits() + 2 * row.stride);
        // PixelBytes needs no surface and counts the padding as well: width 5 at 1 byte gives 3
        // rows of 8, so 24 bytes and not 15.
        EXPECT_EQ(CDibSurface::PixelBytes(row.width, 3, row.bytesPerPixel), 3 * row.stride);
    }
}

TEST(SurfaceTest, ANewSurfaceIsZeroedAndOnlyOneByteSurfacesHaveAPalette)
{
    CDibSurface indexed;
    indexed.Create(5, 2, 1, true);
    ASSERT_NE(indexed.Palette(), nullptr);
    EXPECT_EQ(indexed.Palette()->version, 0x30);
    EXPECT_EQ(indexed.Palette()->count, 256);
    for (const PaletteEntry& e : indexed.Palette()->entries)
        ASSERT_TRUE(e.red == 0 && e.green == 0 && e.blue == 0 && e.flags == 0);
    // Width 5 pads to 8, so 2 rows take 16 bytes. The mask uses one byte per padded pixel and has
    // the same size here.
    for (size_t i = 0; i < 16; ++i) {
        ASSERT_EQ(indexed.Bits()[i], 0);
        ASSERT_EQ(indexed.MaskBits()[i], 0);
    }
    EXPECT_EQ(indexed.Transparent(), kNoTransparency);

    CDibSurface colour;
    colour.Create(5, 2, 3, false);
    // The palette follows from the depth, while the mask follows from the last argument of Create.
    EXPECT_EQ(colour.Palette(), nullptr);
    EXPECT_EQ(colour.MaskBits(), nullptr);
}

TEST(SurfaceTest, ASurfaceForAWriterOfEveryPixelStillHasZeroPaddingAndMask)
{
    // A kept block full of stale bytes is what such a surface gets first.
    ReleaseCachedPixels();
    const int32_t width = 1021; // 3 pixels of padding
    const int32_t height = 300;
    const size_t bytes = static_cast<size_t>(CDibSurface::PixelBytes(width, height, 1));
    // Smaller blocks are not kept when they are released. Without this check the surface might get
    // fresh memory, and the test would prove nothing about stale bytes.
    ASSERT_GE(bytes, kPixelCacheMinBytes);
    // Round 0 creates the surface without a mask, round 1 with one.
    for (int round = 0; round < 2; ++round) {
        {
            // The block goes back to the kept ones when this inner scope ends, still filled with
            // 0xCD. The request below is for the same number of bytes, which is what lets it be
            // reused.
            PixelBlock stale = AllocPixelsUnfilled(bytes);
            ASSERT_NE(stale, nullptr);
            std::memset(stale.get(), 0xCD, bytes);
        }
        CDibSurface s;
        const bool withMask = round == 1;
        // With PaddingOnly the caller has to write each pixel before reading it. The checks below
        // therefore look at the padding and the mask and leave the pixels alone.
        s.Create(width, height, 1, withMask, SurfaceFill::PaddingOnly);
        ASSERT_TRUE(s.HasBitmap());
        // The loop starts at the width, so it visits just columns 1021 to 1023 of each row.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = width; x < width + s.RowPad(); ++x)
                ASSERT_EQ(s.Row(y)[x], 0) << x << "," << y;
        // At 1 byte per pixel the mask is as large as the pixels, so the same byte count covers
        // it. It may not hold stale bytes, because PaddingOnly concerns the pixels alone.
        if (withMask) {
            ASSERT_NE(s.MaskBits(), nullptr);
            EXPECT_TRUE(
                std::all_of(s.MaskBits(), s.MaskBits() + bytes, [](uint8_t b) { return b == 0; }));
        }
    }
    // The kept blocks are shared by the whole process, so they are dropped here to keep them out
    // of later tests.
    ReleaseCachedPixels();
}

TEST(SurfaceTest, CreateReleasesWhatTheSurfaceHeld)
{
    CDibSurface surface;
    // The first Create supplies a mask, a palette and a transparent index. The second asks for
    // none of these, so whatever remained of them would come from the old surface.
    surface.Create(4, 4, 1, true);
    surface.SetTransparent(3);
    surface.Create(6, 2, 3, false);
    EXPECT_EQ(surface.Width(), 6);
    EXPECT_EQ(surface.BytesPerPixel(), 3);
    EXPECT_EQ(surface.MaskBits(), nullptr);
    EXPECT_EQ(surface.Palette(), nullptr);
    EXPECT_EQ(surface.Transparent(), kNoTransparency);
}

TEST(SurfaceTest, CreateWithoutExtentLeavesAnEmptySurface)
{
    // One side without extent is enough. INT32_MIN is in the table because its magnitude does not
    // fit in an int32_t, so code that negates a height would overflow on it.
    struct Row
    {
        const char* name;
        int32_t width, height;
        uint8_t bytesPerPixel;
    } rows[] = {
        {"zero width", 0, 10, 1},
        {"negative width", -3, 10, 3},
        {"zero height", 10, 0, 1},
        {"most negative height", 10, INT32_MIN, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CDibSurface surface;
        // The surface holds a bitmap first, so the checks below show that it was released and not
        // just never filled.
        surface.Create(8, 8, 1, true);
        // A missing extent is a valid request for an empty surface and raises nothing, unlike the
        // bad depths in the next test.
        EXPECT_FALSE(CatchLibraryError([&] {
                         surface.Create(row.width, row.height, row.bytesPerPixel, true);
                     }).raised);
        EXPECT_TRUE(surface.IsEmpty());
        EXPECT_EQ(surface.Width(), 0);
        EXPECT_EQ(surface.Height(), 0);
        EXPECT_EQ(surface.MaskBits(), nullptr);
        EXPECT_EQ(surface.Palette(), nullptr);
    }
}

TEST(SurfaceTest, CreateFailuresLeaveTheSurfaceEmpty)
{
    // The row with depth 2 and width 0 fixes the order of the checks: the depth is tested before
    // the extent, so it raises an error where a valid depth would give an empty surface. In the
    // last row the padding alone leaves the 32-bit range, as 2147483647 rounds up to 2147483648.
    struct Row
    {
        const char* name;
        int32_t width, height;
        uint8_t bytesPerPixel;
        ExpectedError expected;
    } rows[] = {
        {"depth 0", 4, 4, 0, {IDS_ERR_BAD_ARGUMENT, kModuleSurface, 122}},
        {"depth 2", 4, 4, 2, {IDS_ERR_BAD_ARGUMENT, kModuleSurface, 122}},
        {"depth 4", 4, 4, 4, {IDS_ERR_BAD_ARGUMENT, kModuleSurface, 122}},
        {"depth 2 without extent", 0, 4, 2, {IDS_ERR_BAD_ARGUMENT, kModuleSurface, 122}},
        // 4 GiB of pixels: refused from the 64-bit size, before any allocation.
        {"65535 x 65535", 65535, 65535, 1, {IDS_ERR_OUT_OF_MEMORY, kModuleSurface, 122, 531}},
        {"largest 32-bit extents",
         INT32_MAX,
         INT32_MAX,
         3,
         {IDS_ERR_OUT_OF_MEMORY, kModuleSurface, 122, 531}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CDibSurface surface;
        // Start from a filled surface: a failed Create must not leave the old bitmap behind.
        surface.Create(8, 8, 1, true);
        const LibraryError error = CatchLibraryError(
            [&] { surface.Create(row.width, row.height, row.bytesPerPixel, false); });
        EXPECT_TRUE(Matches(error, row.expected)) << error;
        EXPECT_TRUE(surface.IsEmpty());
        EXPECT_EQ(surface.Palette(), nullptr);
    }
}

TEST(SurfaceTest, TheSurfaceLimitCountsPaddedRows)
{
    // The first value limits the bytes of one surface, and the second stays at its usual maximum.
    // The lowered limits end with this scope.
    const CDecodeLimitScope lowered({64, kMaxDecodeBytes});
    CDibSurface surface;
    // 13 pixels pad to 16: 4 rows of 16 bytes fit exactly, 5 do not.
    EXPECT_FALSE(CatchLibraryError([&] { surface.Create(13, 4, 1, true); }).raised);
    // Five rows of 16 bytes make 80, above the limit of 64. The call before this one asked for a
    // mask as well and still passed at exactly 64, so the mask's bytes are not added to the pixels
    // for this limit.
    EXPECT_TRUE(Matches(CatchLibraryError([&] { surface.Create(13, 5, 1, false); }),
                        {IDS_ERR_OUT_OF_MEMORY, kModuleSurface, 122, 531}));
}

TEST(SurfaceTest, ResizeWithTheSameStrideOnlyChangesTheSizes)
{
    CDibSurface surface;
    // Width 7 pads by 1 and width 5 by 3, so both have rows of 8 pixels. No row has to move when
    // the surface shrinks.
    surface.Create(7, 6, 3, true);
    const uint8_t* bits = surface.Bits();
    const SIZE smaller{5, 2};
    surface.Resize(&smaller);
    EXPECT_EQ(surface.Width(), 5);
    EXPECT_EQ(surface.Height(), 2);
    EXPECT_EQ(surface.RowPad(), 3);
    // The same address shows that the pixels were neither copied nor reallocated, so pointers
    // taken before such a Resize stay usable.
    EXPECT_EQ(surface.Bits(), bits);
    EXPECT_NE(surface.MaskBits(), nullptr);
}

TEST(SurfaceTest, ResizeKeepsTheTopLeftPixelsAndTheMask)
{
    for (const uint8_t depth : {uint8_t{1}, uint8_t{3}}) {
        SCOPED_TRACE(depth);
        CDibSurface surface;
        // Width 10 pads to 12 pixels a row, and width 6 below pads to 8. The stride changes, so
        // the rows have to move closer together.
        surface.Create(10, 10, depth, true);
        surface.SetTransparent(4);
        FillPattern(&surface);
        // The mask has 12 * 10 bytes at either depth, since it holds one byte per pixel. Each byte
        // gets its own index, which later shows where it came from.
        for (int32_t i = 0; i < 12 * 10; ++i)
            surface.MaskBits()[i] = static_cast<uint8_t>(i);
        const PaletteRecord* palette = surface.Palette();

        const SIZE smaller{6, 4};
        surface.Resize(&smaller);
        ASSERT_EQ(surface.Width(), 6);
        ASSERT_EQ(surface.Height(), 4);
        EXPECT_EQ(surface.RowPad(), 2);
        EXPECT_EQ(surface.Stride(), 8u * depth);
        // The comparison runs over the full new row of 8 pixels. Columns 6 and 7 are padding now,
        // and they still carry what the old row held there.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8 * depth; ++x)
                ASSERT_EQ(surface.Row(y)[x], static_cast<uint8_t>(x + 16 * y)) << x << "," << y;
        // Mask rows were 12 bytes apart and are now 8 apart: the byte at index 8, the start of row
        // 1, must be the one from old index 12.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x)
                ASSERT_EQ(surface.MaskBits()[y * 8 + x], static_cast<uint8_t>(y * 12 + x));
        // The palette object itself is kept, not replaced by an equal one. At depth 3 both
        // pointers are null.
        EXPECT_EQ(surface.Palette(), palette);
        EXPECT_EQ(surface.Transparent(), 4u);
        EXPECT_EQ(surface.BytesPerPixel(), depth);
    }
}

TEST(SurfaceTest, ResizeRefusesToGrowAndChangesNothing)
{
    CDibSurface surface;
    surface.Create(6, 4, 1, false);
    const uint8_t* bits = surface.Bits();
    // Growing one side is enough to be refused. Width 7 would still fit the padded row of 8, so
    // the test is against the width and not the stride.
    for (const SIZE size : {SIZE{7, 4}, SIZE{6, 5}, SIZE{7, 5}}) {
        EXPECT_TRUE(Matches(CatchLibraryError([&] { surface.Resize(&size); }),
                            {IDS_ERR_BAD_ARGUMENT, kModuleSurface, 122}));
        EXPECT_EQ(surface.Width(), 6);
        EXPECT_EQ(surface.Height(), 4);
        EXPECT_EQ(surface.Bits(), bits);
    }
    // A null size is reported as an error as well.
    EXPECT_TRUE(CatchLibraryError([&] { surface.Resize(nullptr); }).raised);
}

// A width or height of 0 or less leaves what Destroy leaves, without an error.
TEST(SurfaceTest, ResizeToNothingLeavesTheEmptySurface)
{
    // One side of 0 or less is enough, whatever the other is. In the last size the height grows
    // from 4 to 9 and still no error comes, so emptiness is decided before growth is refused.
    for (const SIZE size : {SIZE{0, 4}, SIZE{6, 0}, SIZE{-1, 2}, SIZE{3, -5}, SIZE{-7, 9}}) {
        SCOPED_TRACE(testing::Message() << size.cx << " x " << size.cy);
        CDibSurface surface;
        surface.Create(6, 4, 1, true);
        surface.SetTransparent(2);
        EXPECT_FALSE(CatchLibraryError([&] { surface.Resize(&size); }).raised);
        EXPECT_TRUE(surface.IsEmpty());
        EXPECT_EQ(surface.Width(), 0);
        EXPECT_EQ(surface.Height(), 0);
        EXPECT_EQ(surface.RowPad(), 0);
        // Even the depth is forgotten, so a caller that needs it must read it before resizing to
        // nothing.
        EXPECT_EQ(surface.BytesPerPixel(), 0);
        EXPECT_EQ(surface.Bits(), nullptr);
        EXPECT_EQ(surface.MaskBits(), nullptr);
        EXPECT_EQ(surface.Palette(), nullptr);
        EXPECT_EQ(surface.Transparent(), kNoTransparency);
    }
}

TEST(SurfaceTest, DropMaskKeepsThePixels)
{
    CDibSurface surface;
    surface.Create(3, 3, 1, true);
    FillPattern(&surface);
    surface.DropMask();
    EXPECT_EQ(surface.MaskBits(), nullptr);
    // Byte 1 of row 2 was filled with 1 + 16 * 2 = 33.
    EXPECT_EQ(surface.Row(2)[1], 33);
    // Dropping a mask that is already gone is allowed.
    surface.DropMask();
}

TEST(SurfaceTest, FrameAndFrameSetStartInTheirResetState)
{
    const CFrame frame;
    EXPECT_EQ(frame.disposal, 1);
    EXPECT_EQ(frame.delay, 0);
    EXPECT_EQ(frame.rect, (RECT{0, 0, 0, 0}));
    EXPECT_EQ(frame.region, (RECT{0, 0, 0, 0}));
    EXPECT_TRUE(frame.surface.IsEmpty());

    CFrameSet set;
    // These start values are not zero, so zero-filling a frame set would not put it in its reset
    // state.
    EXPECT_EQ(set.spare1, -1);
    EXPECT_EQ(set.spare2, -1);
    EXPECT_EQ(set.background, 0xFFFFFFFFu);
    EXPECT_EQ(set.frameCount, 0);
    // Change the count and the buffer first, so that Clear has something to undo.
    set.frameCount = 3;
    set.buffer = std::make_unique<uint8_t[]>(16);
    set.Clear();
    EXPECT_EQ(set.frameCount, 0);
    EXPECT_EQ(set.buffer, nullptr);
}

TEST(SurfaceTest, FrameArrayOwnsAndHandsOverItsFrames)
{
    // make_unique value-initialises the array, so the entry that is not assigned below is null.
    auto array = std::make_unique<CFrame*[]>(3);
    array[0] = std::make_unique<CFrame>().release();
    array[2] = std::make_unique<CFrame>().release(); // a null entry in between is allowed
    // release gives up both the array and the frames in it, which makes the CFrameArray their
    // owner. The count has to match the array's length, as a raw pointer does not carry it.
    CFrameArray first(array.release(), 3);
    CFrameArray second(std::move(first));
    // The source of a move must let go of the pointer, or both objects would delete the same
    // frames.
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(first.Count(), 0);
    ASSERT_EQ(second.Count(), 3);
    EXPECT_EQ(second[1], nullptr);
    CFrameArray third;
    // Move assignment hands the frames over like the move constructor does.
    third = std::move(second);
    EXPECT_EQ(third.Count(), 3);
    third.Reset();
    EXPECT_EQ(third.Get(), nullptr);
}
} // namespace
