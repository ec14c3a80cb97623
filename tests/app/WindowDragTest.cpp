// Dragging and nudging the transparent window: which handle a pointer grips, where a drag leaves
// the window, and that every change reaches the document through the edits' own rules.
#include "app/WindowDrag.h"

#include "AppFixtures.h"
#include "support/RowNames.h"

#include <ostream>

// Failures show rectangles as rectangles.
static void PrintTo(const RECT& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {
// Right and bottom are exclusive: the window is 139 - 79 = 60 wide and 126 - 46 = 80 high, and its
// last pixel is (138, 125).
constexpr RECT kStart{79, 46, 139, 126}; // the start-up window on Pocket PC

// A pointer position against a window, with the handle it should grip and the cursor that handle
// should show.
struct HitCase
{
    const char* name;
    RECT window;
    int32_t x, y;
    DragHandle handle;
    DragCursor cursor;
};

// The cases pin both ends of the grip bands. On the left edge at 79, the grip runs from 76 to 81:
// three pixels outside and three inside. On the right, 138 is the last pixel inside and 141 the
// last that still grips. A corner needs the pointer within the bands of both its edges, so (76,
// 130) grips nothing: its x suits the left edge, but 129 is already past the bottom grip.
TEST(WindowDragHitTest, GripsInsideOutsideEdgesAndCorners)
{
    using H = DragHandle;
    using C = DragCursor;
    // One pixel, at (10, 10). With inside bands three pixels deep it could only be resized, never
    // moved, so a window this small must give up its inside grips.
    const RECT tiny{10, 10, 11, 11};
    // Covers the whole 218 x 172 image, so no pixel of the image lies outside it and the inside
    // grips are the only ones in reach.
    const RECT full{0, 0, 218, 172};
    const HitCase cases[] = {
        {"Middle", kStart, 100, 80, H::Move, C::SizeAll},
        {"LeftEdgePixel", kStart, 79, 80, H::Left, C::SizeHorizontal},
        {"LeftGripInside", kStart, 81, 80, H::Left, C::SizeHorizontal},
        {"JustPastLeftGripInside", kStart, 82, 80, H::Move, C::SizeAll},
        {"LeftGripOutside", kStart, 76, 80, H::Left, C::SizeHorizontal},
        {"PastLeftGrip", kStart, 75, 80, H::None, C::Arrow},
        {"RightEdgePixel", kStart, 138, 80, H::Right, C::SizeHorizontal},
        {"RightGripOutside", kStart, 141, 80, H::Right, C::SizeHorizontal},
        {"PastRightGrip", kStart, 142, 80, H::None, C::Arrow},
        {"TopEdgePixel", kStart, 100, 46, H::Top, C::SizeVertical},
        {"TopGripOutside", kStart, 100, 43, H::Top, C::SizeVertical},
        {"PastTopGrip", kStart, 100, 42, H::None, C::Arrow},
        {"BottomEdgePixel", kStart, 100, 125, H::Bottom, C::SizeVertical},
        {"PastBottomGrip", kStart, 100, 129, H::None, C::Arrow},
        {"TopLeftOutside", kStart, 77, 44, H::TopLeft, C::SizeDiagonalDown},
        {"TopRightInside", kStart, 138, 46, H::TopRight, C::SizeDiagonalUp},
        {"BottomLeftInside", kStart, 79, 125, H::BottomLeft, C::SizeDiagonalUp},
        {"BottomRightOutside", kStart, 140, 127, H::BottomRight, C::SizeDiagonalDown},
        {"BesideTheWindowNotLevelWithIt", kStart, 76, 130, H::None, C::Arrow},
        {"FarAway", kStart, 0, 0, H::None, C::Arrow},
        // A one-pixel window keeps its one pixel for moving; its edges grip from outside.
        {"TinyInside", tiny, 10, 10, H::Move, C::SizeAll},
        {"TinyLeft", tiny, 9, 10, H::Left, C::SizeHorizontal},
        {"TinyRight", tiny, 11, 10, H::Right, C::SizeHorizontal},
        {"TinyTop", tiny, 10, 8, H::Top, C::SizeVertical},
        {"TinyBottomRight", tiny, 13, 13, H::BottomRight, C::SizeDiagonalDown},
        // A window filling the image can still be gripped by its edges from inside.
        {"FullLeftEdge", full, 0, 80, H::Left, C::SizeHorizontal},
        {"FullBottomRight", full, 217, 171, H::BottomRight, C::SizeDiagonalDown},
        {"FullMiddle", full, 100, 80, H::Move, C::SizeAll},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DragHandle handle = HitTestWindow(c.window, c.x, c.y);
        EXPECT_EQ(handle, c.handle);
        // The cursor is derived from the handle just returned, so a wrong handle usually fails
        // both checks. Opposite corners share one diagonal cursor.
        EXPECT_EQ(CursorForHandle(handle), c.cursor);
    }
}

// A start window, the handle held and the pointer's distance from the press, with the window that
// should result.
struct DragCase
{
    const char* name;
    RECT start;
    DragHandle handle;
    // 64 bits wide, so that a row can pass distances far beyond any 32-bit coordinate and show
    // that they clamp instead of wrapping.
    int64_t dx, dy;
    RECT expected;
};

JOV_PRINT_ROW_NAME(DragCase)

// Pocket PC, 218 x 172.
const DragCase kDragCases[] = {
    {"MoveRightDown", kStart, DragHandle::Move, 10, 5, {89, 51, 149, 131}},
    {"MoveStopsAtTopLeft", kStart, DragHandle::Move, -1000, -1000, {0, 0, 60, 80}},
    {"MoveStopsAtBottomRight", kStart, DragHandle::Move, 1000, 1000, {158, 92, 218, 172}},
    {"MoveHugeDeltaDoesNotWrap",
     kStart,
     DragHandle::Move,
     INT64_MAX / 2,
     INT64_MIN / 2,
     {158, 0, 218, 80}},
    {"LeftOut", kStart, DragHandle::Left, -10, 7, {69, 46, 139, 126}},
    {"LeftStopsAtBorder", kStart, DragHandle::Left, -1000, 0, {0, 46, 139, 126}},
    {"LeftStopsOnePixelBeforeRight", kStart, DragHandle::Left, 1000, 0, {138, 46, 139, 126}},
    {"RightIn", kStart, DragHandle::Right, -20, 7, {79, 46, 119, 126}},
    {"RightStopsAtBorder", kStart, DragHandle::Right, 1000, 0, {79, 46, 218, 126}},
    {"RightStopsOnePixelAfterLeft", kStart, DragHandle::Right, -1000, 0, {79, 46, 80, 126}},
    {"TopUp", kStart, DragHandle::Top, 7, -6, {79, 40, 139, 126}},
    {"TopStopsOnePixelAboveBottom", kStart, DragHandle::Top, 0, 1000, {79, 125, 139, 126}},
    {"BottomStopsAtBorder", kStart, DragHandle::Bottom, 0, 1000, {79, 46, 139, 172}},
    {"BottomStopsOnePixelBelowTop", kStart, DragHandle::Bottom, 0, -1000, {79, 46, 139, 47}},
    {"TopLeftOut", kStart, DragHandle::TopLeft, -5, -6, {74, 40, 139, 126}},
    {"TopRightClamped", kStart, DragHandle::TopRight, 1000, 1000, {79, 125, 218, 126}},
    {"BottomLeftClamped", kStart, DragHandle::BottomLeft, -1000, -1000, {0, 46, 139, 47}},
    {"BottomRightIn", kStart, DragHandle::BottomRight, -59, -79, {79, 46, 80, 47}},
    {"NoHandleNoChange", kStart, DragHandle::None, 5, 5, kStart},
};

class Drags : public ::testing::TestWithParam<DragCase>
{
};

// A move keeps the size, so a 60 x 80 window stops at left 218 - 60 = 158 and top 172 - 80 = 92. A
// resize moves only the edges its handle holds and ignores the other axis: dragging Left by (-10,
// 7) changes 79 to 69 and leaves the top at 46. A held edge stops one pixel short of the opposite
// one, so Left pushed far right ends at 138 against the right edge at 139.
TEST_P(Drags, FollowThePointerInsideTheImage)
{
    const DragCase& c = GetParam();
    const RECT r = DraggedWindow(c.start, c.handle, c.dx, c.dy, 218, 172);
    EXPECT_EQ(r, c.expected);
    // Checked apart from the expected rectangle, so a row whose expectation itself left the image
    // would fail too.
    EXPECT_TRUE(IsWindowInside(r.left, r.top, RectWidth(r), RectHeight(r), 218, 172));
}

INSTANTIATE_TEST_SUITE_P(WindowDrag, Drags, ::testing::ValuesIn(kDragCases), RowName());

// A document opened from a template with a given window: Modified is clear, the edits show it.
class DragDocumentTest : public DocumentTest
{
protected:
    // Can be called several times in one test. It ends with Modified clear, so a later Modified
    // can only come from the drag or nudge under test.
    void OpenWithWindow(const RECT& r, int frames = 1)
    {
        // Queued only when the document has changes; otherwise no question is asked and the answer
        // would wait for some later one.
        if (doc.IsModified())
            requests.answers.push_back(Answer::No); // the question before the next Open
        OpenTemplate(File("t.jov", TemplateBuilder()
                                       .Header()
                                       .Platform(2)
                                       .Window(r.left, r.top, r.right, r.bottom)
                                       .Record(2, MakeGif(218, 172, frames))
                                       .End()
                                       .Data()));
        ASSERT_EQ(doc.WindowRect(), r);
        ASSERT_FALSE(doc.IsModified());
    }
    void ExpectEditsShowTheWindow()
    {
        // The edits hold X, Y, width and height, not the four edges: for kStart they read 79, 46,
        // 60, 80.
        EXPECT_EQ(requests.edits,
                  (std::array<std::string, 4>{std::to_string(doc.X()), std::to_string(doc.Y()),
                                              std::to_string(doc.W()), std::to_string(doc.H())}));
    }

    // Works on the fixture's own document and scripted window, so its effects can be read from
    // both.
    CWindowDrag drag{doc, requests};
};

TEST_F(DragDocumentTest, ADragGoesThroughTheEditsAndMarksTheDocumentModified)
{
    OpenWithWindow(kStart);
    ASSERT_TRUE(drag.Begin(100, 80));
    EXPECT_EQ(drag.Handle(), DragHandle::Move);
    // Opening may already have redrawn the preview, so only the increase during the drag counts.
    const int redraws = requests.redraws;
    // The pointer is (10, 5) from the press, which takes the left from 79 to 89 and the top from
    // 46 to 51.
    EXPECT_TRUE(drag.Update(110, 85));
    EXPECT_EQ(doc.WindowRect(), (RECT{89, 51, 149, 131}));
    ExpectEditsShowTheWindow();
    EXPECT_GT(requests.redraws, redraws);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(requests.controls.saveEnabled);

    // Measured from the press, not from the last position: back to the start.
    EXPECT_TRUE(drag.Update(100, 80));
    EXPECT_EQ(doc.WindowRect(), kStart);
    // The pointer has not moved since the last update, so the window is unchanged and the result
    // is false.
    EXPECT_FALSE(drag.Update(100, 80));
    drag.End();
    // After End the same call must do nothing, although (0, 0) would have pulled the window to the
    // top left corner.
    EXPECT_FALSE(drag.Update(0, 0));
    EXPECT_EQ(doc.WindowRect(), kStart);
}

// Each of these needs its two fields set in the right order: the other order passes through a
// window the edits refuse (X + W past the border, or W after X shrinking it to nothing).
TEST_F(DragDocumentTest, ResizingAgainstTheBorderSetsTheFieldsInAnAcceptedOrder)
{
    // In the first row X goes from 158 to 188 and W from 60 to 30. Setting X first would pass
    // through 188 + 60 = 248, beyond 218, so W must shrink first. Outward from the corner it is
    // the reverse: W 218 at X 158 would not fit, so X must drop to 0 first.
    const struct
    {
        const char* name;
        RECT start;
        // Press and release points; the drag distance is their difference. In the last row it is
        // (-180, 70): X stops at 0, and Y stays at 92 because the window already touches the
        // bottom.
        int32_t pressX, pressY, toX, toY;
        RECT expected;
    } cases[] = {
        {"LeftEdgeInwardAtRightBorder",
         {158, 92, 218, 172},
         158,
         130,
         188,
         130,
         {188, 92, 218, 172}},
        {"TopLeftInwardOnFullImage", {0, 0, 218, 172}, 0, 0, 100, 150, {100, 150, 218, 172}},
        {"TopLeftOutwardFromCorner", {158, 92, 218, 172}, 158, 92, 0, 0, {0, 0, 218, 172}},
        {"LeftEdgePastTheRightSide", {100, 10, 110, 20}, 100, 15, 200, 15, {109, 10, 110, 20}},
        {"MoveAlongTheBottomBorder", {158, 92, 218, 172}, 180, 130, 0, 200, {0, 92, 60, 172}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWithWindow(c.start);
        ASSERT_TRUE(drag.Begin(c.pressX, c.pressY));
        drag.Update(c.toX, c.toY);
        drag.End();
        EXPECT_EQ(doc.WindowRect(), c.expected);
        // Compares the edits with the document as well, since the fields are set one at a time and
        // each must have been accepted.
        ExpectEditsShowTheWindow();
        EXPECT_TRUE(doc.IsModified());
    }
}

TEST_F(DragDocumentTest, ArrowNudgesStopAtTheBorder)
{
    OpenWithWindow({5, 90, 65, 170});
    // The small step is one pixel, taking the left from 5 to 6.
    EXPECT_TRUE(drag.Nudge(kNudgeStep, 0));
    EXPECT_EQ(doc.WindowRect(), (RECT{6, 90, 66, 170}));
    EXPECT_TRUE(doc.IsModified());
    // Each axis is clamped on its own: the left goes from 6 to 0, while the top has only 2 pixels
    // left before 172 - 80 = 92.
    EXPECT_TRUE(drag.Nudge(-kNudgeLargeStep, kNudgeLargeStep)); // stops at 0 and at 172
    EXPECT_EQ(doc.WindowRect(), (RECT{0, 92, 60, 172}));
    ExpectEditsShowTheWindow();

    // Opened afresh at both borders to clear Modified, so the check below shows that a nudge
    // without effect does not set it.
    OpenWithWindow({0, 92, 60, 172});
    EXPECT_FALSE(drag.Nudge(-kNudgeStep, kNudgeLargeStep)); // already at both borders
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DragDocumentTest, WithoutADocumentTheWindowMovesButNothingIsModified)
{
    // No template is opened here, so the window is still the start-up one and x = 79 is its left
    // edge.
    ASSERT_TRUE(drag.Begin(79, 80));
    EXPECT_EQ(drag.Handle(), DragHandle::Left);
    EXPECT_TRUE(drag.Update(69, 80));
    EXPECT_EQ(doc.WindowRect(), (RECT{69, 46, 139, 126}));
    ExpectEditsShowTheWindow();
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DragDocumentTest, NothingMovesWhilePlaying)
{
    OpenWithWindow(kStart, 3);
    // Begun before playing starts, so the drag is live when TogglePlay runs.
    ASSERT_TRUE(drag.Begin(100, 80));
    doc.TogglePlay();
    ASSERT_TRUE(doc.IsPlaying());
    EXPECT_FALSE(drag.Update(120, 80)); // playing began mid-drag: the drag ends
    EXPECT_FALSE(drag.IsDragging());
    // The same point gripped Move a moment ago; while playing, nothing can be gripped.
    EXPECT_EQ(drag.HitTest(100, 80), DragHandle::None);
    EXPECT_FALSE(drag.Begin(100, 80));
    EXPECT_FALSE(drag.Nudge(1, 0));
    EXPECT_EQ(doc.WindowRect(), kStart);
    EXPECT_FALSE(doc.IsModified());

    // Stopping makes the window movable again, and the nudge starts from the untouched 79.
    doc.TogglePlay();
    EXPECT_TRUE(drag.Nudge(1, 0));
    EXPECT_EQ(doc.X(), 80);
}

// Built by hand instead of through the fixture, so the document is constructed but nothing has run
// its start-up. The window already has its start position and must keep it.
TEST(WindowDragStartUp, NothingMovesBeforeStartUpEnds)
{
    CScriptedRequests requests;
    CTemplateDocument doc(requests);
    // Has to be set before any callback, because the scripted window reads the caption and control
    // state through this pointer.
    requests.document = &doc;
    CWindowDrag drag(doc, requests);
    EXPECT_FALSE(drag.Begin(100, 80));
    EXPECT_FALSE(drag.Nudge(1, 1));
    EXPECT_EQ(doc.WindowRect(), kStart);
}
} // namespace
