// Pixel blocks and the blocks kept for reuse: what a caller gets back is zero-filled unless it
// asked for the block as it is, and what is kept stays within its bounds.
#include "platform/PixelMemory.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {
bool AllZero(const uint8_t* block, size_t bytes)
{
    return std::all_of(block, block + bytes, [](uint8_t b) { return b == 0; });
}

TEST(PixelMemoryTest, AKeptBlockComesBackZeroedUnlessTakenAsItIs)
{
    ReleaseCachedPixels();
    const size_t bytes = kPixelCacheMinBytes + 3;
    PixelBlock block = AllocPixels(bytes);
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(AllZero(block.get(), bytes));
    std::memset(block.get(), 0xCD, bytes);
    const uint8_t* const first = block.get();
    block.reset();
    EXPECT_EQ(CachedPixelBytes(), bytes);

    // A block of another size does not take it.
    PixelBlock other = AllocPixels(bytes + 1);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other.get(), first);
    EXPECT_EQ(CachedPixelBytes(), bytes);

    block = AllocPixels(bytes);
    ASSERT_EQ(block.get(), first);
    EXPECT_TRUE(AllZero(block.get(), bytes));
    EXPECT_EQ(CachedPixelBytes(), 0u);

    std::memset(block.get(), 0xCD, bytes);
    block.reset();
    block = AllocPixelsUnfilled(bytes);
    ASSERT_EQ(block.get(), first);
    EXPECT_EQ(block[bytes - 1], 0xCD);
    block.reset();
    other.reset();
    ReleaseCachedPixels();
    EXPECT_EQ(CachedPixelBytes(), 0u);
}

TEST(PixelMemoryTest, SmallBlocksAreNotKeptAndTheKeptOnesStayWithinBounds)
{
    ReleaseCachedPixels();
    PixelBlock small = AllocPixels(kPixelCacheMinBytes - 1);
    ASSERT_NE(small, nullptr);
    small.reset();
    EXPECT_EQ(CachedPixelBytes(), 0u);
    EXPECT_EQ(AllocPixels(0), nullptr);
    EXPECT_EQ(AllocPixelsUnfilled(0), nullptr);

    // More blocks than are kept, then more bytes than are kept: the oldest go first.
    std::vector<PixelBlock> blocks;
    for (size_t i = 0; i < kPixelCacheBlocks + 4; ++i) {
        blocks.push_back(AllocPixelsUnfilled(kPixelCacheMinBytes));
        ASSERT_NE(blocks.back(), nullptr);
    }
    blocks.clear();
    EXPECT_EQ(CachedPixelBytes(), kPixelCacheBlocks * kPixelCacheMinBytes);
    const size_t large = kPixelCacheBytes / 2 + 1;
    for (int i = 0; i < 3; ++i) {
        blocks.push_back(AllocPixelsUnfilled(large));
        ASSERT_NE(blocks.back(), nullptr);
    }
    blocks.clear();
    EXPECT_EQ(CachedPixelBytes(), large);
    // A block past the whole bound is never kept.
    PixelBlock huge = AllocPixelsUnfilled(kPixelCacheBytes + 1);
    ASSERT_NE(huge, nullptr);
    huge.reset();
    EXPECT_EQ(CachedPixelBytes(), large);
    ReleaseCachedPixels();
    EXPECT_EQ(CachedPixelBytes(), 0u);
}
} // namespace
