// A clip's planes averaged in blocks: the rounded mean of each block, the partial blocks at the
// right and bottom edges, rows padded past their width, and a frame's planes reduced together.
#include "convert/ClipPlanes.h"

#include "support/RowNames.h"

#include <gtest/gtest.h>

namespace {

struct BlockRow
{
    const char* name;
    int32_t width;
    int32_t height;
    ptrdiff_t stride; // the padding after each row holds 255s, which no block may read
    int shiftX;
    int shiftY;
    std::vector<uint8_t> samples; // width a row
    std::vector<uint8_t> expected;
};

TEST(ClipPlanes, AveragesEachBlockRoundedWithPartialBlocksAtTheEdges)
{
    const BlockRow rows[] = {
        // (1 + 2 + 3 + 5) / 4 = 2.75 and (0 + 0 + 1 + 1) / 4 = 0.5: halves round up.
        {"TwoByTwo", 4, 2, 4, 1, 1, {1, 2, 0, 0, 3, 5, 1, 1}, {3, 1}},
        // Columns 5 and rows 3: the last column's blocks are one wide, the last row's one tall.
        {"OddSizes",
         5,
         3,
         5,
         1,
         1,
         {10, 20, 30, 40, 50, 30, 40, 50, 60, 70, 100, 100, 0, 1, 9},
         {25, 45, 60, 100, 1, 9}},
        {"FourAcross", 6, 1, 8, 2, 0, {4, 4, 4, 5, 200, 100}, {4, 150}},
        {"CopiedAsIs", 3, 2, 4, 0, 0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        // 64 samples of 255 and 0 alternating: 8160 / 64 = 127.5.
        {"EightByEight", 8, 8, 8, 3, 3, {}, {128}},
    };
    for (const BlockRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> samples = row.samples;
        if (samples.empty())
            for (int i = 0; i < row.width * row.height; ++i)
                samples.push_back(uint8_t((i + i / 8) % 2 == 0 ? 255 : 0));
        std::vector<uint8_t> padded(size_t(row.stride) * size_t(row.height), 255);
        for (int32_t y = 0; y < row.height; ++y)
            std::copy_n(samples.begin() + y * row.width, row.width,
                        padded.begin() + y * row.stride);
        std::vector<uint8_t> out(row.expected.size(), 77);
        std::vector<uint16_t> sums;
        const int32_t outWidth = (row.width + (1 << row.shiftX) - 1) >> row.shiftX;
        AveragePlaneBlocks(SamplePlane{padded.data(), row.stride, row.width, row.height},
                           row.shiftX, row.shiftY, out.data(), outWidth, &sums);
        EXPECT_EQ(out, row.expected);
    }
}

TEST(ClipPlanes, ReducesTheLumaChromaAndAlphaOfAFrameAlike)
{
    // A 6 x 3 frame in 4:2:0 (chroma 3 x 2) with alpha, reduced by 2: 3 x 2, chroma 2 x 1.
    const std::vector<uint8_t> luma = {0,  2,  4,  6,  8,  10, 20, 22, 24,
                                       26, 28, 30, 90, 90, 90, 90, 90, 90};
    const std::vector<uint8_t> chroma = {100, 110, 120, 130, 140, 151};
    const std::vector<uint8_t> alpha(18, 200);
    CPlaneReducer reducer;
    const CPlaneReducer::Layout layout{4, 1, 1};
    reducer.Reduce({SamplePlane{luma.data(), 6, 6, 3}, SamplePlane{chroma.data(), 3, 3, 2},
                    SamplePlane{chroma.data(), 3, 3, 2}, SamplePlane{alpha.data(), 6, 6, 3}},
                   layout, 1);
    EXPECT_EQ(reducer.Width(), 3);
    EXPECT_EQ(reducer.Height(), 2);
    ASSERT_EQ(reducer.Stride(0), 3);
    EXPECT_EQ(std::vector<uint8_t>(reducer.Plane(0), reducer.Plane(0) + 6),
              (std::vector<uint8_t>{11, 15, 19, 90, 90, 90}));
    ASSERT_EQ(reducer.Stride(1), 2);
    // (100 + 110 + 130 + 140) / 4 and (120 + 151) / 2.
    EXPECT_EQ(std::vector<uint8_t>(reducer.Plane(1), reducer.Plane(1) + 2),
              (std::vector<uint8_t>{120, 136}));
    EXPECT_EQ(reducer.Plane(3)[5], 200);

    // The same reducer, a frame without alpha: the alpha plane is gone.
    reducer.Reduce({SamplePlane{luma.data(), 6, 6, 3}, SamplePlane{chroma.data(), 3, 3, 2},
                    SamplePlane{chroma.data(), 3, 3, 2}, SamplePlane{}},
                   CPlaneReducer::Layout{3, 1, 1}, 1);
    EXPECT_EQ(reducer.Plane(3), nullptr);
}

} // namespace
