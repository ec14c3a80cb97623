// The import's crop rectangle dragged over the source picture: free for Fit and Stretch, in the
// platform's shape for Fill, always inside the picture.
#include "app/CropDrag.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace {

CropRect Crop(int64_t x, int64_t y, int64_t w, int64_t h)
{
    CropRect r;
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    return r;
}

std::string Text(const CropRect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
           std::to_string(r.h);
}

constexpr double kPocketShape = 218.0 / 172.0;

TEST(CropDrag, ResetCentresThePlatformsShapeOrTakesTheWholePicture)
{
    // At full height the width is 200 * 218 / 172 = 253.5, cut to 253 by the expected text; the
    // spare 147 columns put x at 73.
    EXPECT_EQ(Text(CentredCrop(400, 200, kPocketShape)), "73,0,253,200");
    EXPECT_EQ(Text(CentredCrop(100, 400, kPocketShape)), "0,160,100,79");
    // A shape of 0 means no fixed proportions, so the whole picture is taken.
    EXPECT_EQ(Text(CentredCrop(400, 200, 0)), "0,0,400,200");
    // One pixel of width in a 50:1 shape would leave no height at all; each side stays at least 1.
    EXPECT_EQ(Text(CentredCrop(1, 1, 50)), "0,0,1,1");
}

TEST(CropDrag, EachHandleMovesItsSidesWithinThePicture)
{
    // A 400 x 200 picture; the crop starts at 100, 50, 127 x 100.
    const CropRect start = Crop(100, 50, 127, 100);
    struct Row
    {
        const char* name;
        DragHandle handle;
        int64_t dx;
        int64_t dy;
        double aspect;
        const char* expected;
    };
    // The start's right and bottom edges are at 227 and 150. A free left edge therefore stops at
    // 226, one pixel wide. In the locked rows the shape decides the other side: 127 + 63 = 190
    // wide gives a height of 150, which just reaches the bottom at 200. A locked edge grows about
    // the middle: dragging Right is capped by the full height of 200, so y becomes 0 and the width
    // 253.
    const Row rows[] = {
        {"moved", DragHandle::Move, 10, -5, 0, "110,45,127,100"},
        {"moved past the corner", DragHandle::Move, 1000, 1000, kPocketShape, "273,100,127,100"},
        {"free right edge to the border", DragHandle::Right, 1000, 0, 0, "100,50,300,100"},
        {"free left edge past the right", DragHandle::Left, 1000, 0, 0, "226,50,1,100"},
        {"free corner", DragHandle::TopLeft, -20, -30, 0, "80,20,147,130"},
        {"locked corner grows in shape", DragHandle::BottomRight, 63, 0, kPocketShape,
         "100,50,190,150"},
        {"locked corner stops at the bottom", DragHandle::BottomRight, 1000, 1000, kPocketShape,
         "100,50,190,150"},
        {"locked top-left to the least", DragHandle::TopLeft, 1000, 1000, kPocketShape,
         "226,149,1,1"},
        {"locked edge keeps the middle", DragHandle::Right, 1000, 0, kPocketShape, "100,0,253,200"},
        {"locked bottom edge", DragHandle::Bottom, 0, -50, kPocketShape, "132,50,63,50"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CropRect r = DraggedCrop(start, row.handle, row.dx, row.dy, 400, 200, row.aspect);
        EXPECT_EQ(Text(r), row.expected);
        // These bounds hold for every row whatever its expected text, so a mistyped expectation
        // outside the picture cannot pass.
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_GE(r.w, 1);
        EXPECT_GE(r.h, 1);
        EXPECT_LE(r.x + r.w, 400);
        EXPECT_LE(r.y + r.h, 200);
        // Whole pixels distort the ratio of a tiny crop: the 1 x 1 row has ratio 1 against about
        // 1.267, so small results are exempt.
        if (row.aspect > 0 && r.w > 20) {
            EXPECT_NEAR(double(r.w) / double(r.h), row.aspect, 0.02);
        }
    }
}

} // namespace
