// Rectangles: right and bottom exclusive; an empty intersection is (0,0,0,0) and false.
#include "platform/Rect.h"

#include "support/RowNames.h"

#include <climits>

#include <gtest/gtest.h>

namespace {
// Checks the rectangle helpers on plain coordinates, with no state shared between tests.
// Intersection runs as a parameterized test, one instance per row of a table, while union loops
// over a local table under SCOPED_TRACE. Both are also called with the destination as one of the
// inputs, so they must finish reading before they write.
struct IntersectCase
{
    const char* name;
    RECT a;
    RECT b;
    bool meets;
    RECT expected;
};

// The common part takes the larger left and top and the smaller right and bottom. For
// NegativeCoordinates that is max(-10, -5) = -5, max(-10, -20) = -10, min(0, 5) = 0 and min(0, -1)
// = -1.
const IntersectCase kIntersectCases[] = {
    {"Overlap", {0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}},
    {"Contained", {0, 0, 218, 172}, {79, 46, 139, 126}, true, {79, 46, 139, 126}},
    {"TouchingEdgesDoNotMeet", {0, 0, 10, 10}, {10, 0, 20, 10}, false, {0, 0, 0, 0}},
    {"TouchingBottomDoesNotMeet", {0, 0, 10, 10}, {0, 10, 10, 20}, false, {0, 0, 0, 0}},
    {"Apart", {0, 0, 5, 5}, {50, 50, 60, 60}, false, {0, 0, 0, 0}},
    {"EmptyInputMeetsNothing", {3, 3, 3, 8}, {0, 0, 10, 10}, false, {0, 0, 0, 0}},
    {"InvertedInputMeetsNothing", {8, 8, 2, 2}, {0, 0, 10, 10}, false, {0, 0, 0, 0}},
    {"OnePixel", {0, 0, 10, 10}, {9, 9, 30, 30}, true, {9, 9, 10, 10}},
    {"NegativeCoordinates", {-10, -10, 0, 0}, {-5, -20, 5, -1}, true, {-5, -10, 0, -1}},
};

class RectIntersect : public testing::TestWithParam<IntersectCase>
{
};

TEST_P(RectIntersect, GivesTheCommonPart)
{
    const IntersectCase& row = GetParam();
    // Filled with other values so that a miss must write the zeros itself.
    RECT dst = {1, 2, 3, 4};
    EXPECT_EQ(row.meets, IntersectRect(&dst, &row.a, &row.b));
    EXPECT_EQ(row.expected, dst);
    EXPECT_EQ(row.meets, IntersectRect(&dst, &row.b, &row.a)) << "symmetric";
    EXPECT_EQ(row.expected, dst);
}

JOV_PRINT_ROW_NAME(IntersectCase)

INSTANTIATE_TEST_SUITE_P(Table, RectIntersect, testing::ValuesIn(kIntersectCases), RowName());

TEST(Rect, IntersectMayWriteIntoAnInput)
{
    RECT a = {0, 0, 10, 10};
    const RECT b = {4, 4, 20, 20};
    EXPECT_TRUE(IntersectRect(&a, &a, &b));
    EXPECT_EQ((RECT{4, 4, 10, 10}), a);
}

// Plain minimums and maximums would be wrong for an empty input: {100, 100, 100, 120} with {3, 4,
// 5, 6} would give {3, 4, 100, 120} instead of {3, 4, 5, 6}.
TEST(Rect, UnionHoldsBothAndAnEmptyOneAddsNothing)
{
    const struct
    {
        const char* name;
        RECT a, b;
        bool any;
        RECT expected;
    } cases[] = {
        {"Apart", {0, 0, 5, 5}, {50, 40, 60, 60}, true, {0, 0, 60, 60}},
        {"Contained", {0, 0, 218, 172}, {79, 46, 139, 126}, true, {0, 0, 218, 172}},
        {"EmptyAddsNothingWhereverItLies", {100, 100, 100, 120}, {3, 4, 5, 6}, true, {3, 4, 5, 6}},
        {"InvertedAddsNothing", {8, 8, 2, 2}, {3, 4, 5, 6}, true, {3, 4, 5, 6}},
        {"BothEmpty", {8, 8, 2, 2}, {1, 1, 1, 1}, false, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RECT dst = {1, 2, 3, 4};
        EXPECT_EQ(UnionRect(&dst, &c.a, &c.b), c.any);
        EXPECT_EQ(dst, c.expected);
        RECT a = c.a; // into an input, the other way round
        EXPECT_EQ(UnionRect(&a, &c.b, &a), c.any);
        EXPECT_EQ(a, c.expected);
    }
}

TEST(Rect, PointInsideExcludesRightAndBottom)
{
    const RECT r = {2, 3, 5, 7};
    EXPECT_TRUE(PtInRect(&r, {2, 3}));
    EXPECT_TRUE(PtInRect(&r, {4, 6}));
    EXPECT_FALSE(PtInRect(&r, {5, 3}));
    EXPECT_FALSE(PtInRect(&r, {2, 7}));
    EXPECT_FALSE(PtInRect(&r, {1, 3}));
    EXPECT_FALSE(PtInRect(&r, {2, 2}));
}

TEST(Rect, OffsetAndInflateMoveEdges)
{
    RECT r;
    SetRect(&r, 1, 2, 3, 4);
    OffsetRect(&r, 10, -20);
    EXPECT_EQ((RECT{11, -18, 13, -16}), r);
    // Top moves from -18 to -17 and bottom from -16 to -17, so the rectangle is empty although it
    // is still 4 wide.
    InflateRect(&r, 1, -1);
    EXPECT_EQ((RECT{10, -17, 14, -17}), r);
    EXPECT_TRUE(IsRectEmpty(&r));
    // Extreme offsets wrap instead of overflowing (no undefined behaviour under UBSan).
    SetRect(&r, INT32_MAX, 0, INT32_MAX, 0);
    OffsetRect(&r, 1, 0);
    EXPECT_EQ(INT32_MIN, r.left);
    // This width is 2^32 - 1, which only a result wider than 32 bits can hold and still take the +
    // 1.
    EXPECT_EQ(int64_t{1} << 32, RectWidth(RECT{INT32_MIN, 0, INT32_MAX, 0}) + 1);
}
} // namespace
