// Turning a picture before it is cropped and fitted: every rotation with every mirror on a small
// picture of no symmetry, and a crop judged in the turned picture's pixels.
#include "convert/Framing.h"

#include "ConvertTestUtil.h"
#include "convert/Import.h"
#include "support/RowNames.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {
using convert_test::CanvasFromText;
using convert_test::CanvasText;

struct TurnRow
{
    const char* name;
    PictureTurn turn;
    const char* shown; // the 3 x 2 picture "rgb|wwr" as it shows turned
};
JOV_PRINT_ROW_NAME(TurnRow)

const TurnRow kTurns[] = {
    {"None", {0, false, false}, "rgb|wwr"},
    {"FlipHorizontal", {0, true, false}, "bgr|rww"},
    {"FlipVertical", {0, false, true}, "wwr|rgb"},
    {"FlipBothIsAHalfTurn", {0, true, true}, "rww|bgr"},
    {"Rotate90", {90, false, false}, "wr|wg|rb"},
    {"Rotate90FlipHorizontal", {90, true, false}, "rw|gw|br"},
    {"Rotate90FlipVertical", {90, false, true}, "rb|wg|wr"},
    {"Rotate90FlipBoth", {90, true, true}, "br|gw|rw"},
    {"Rotate180", {180, false, false}, "rww|bgr"},
    {"Rotate180FlipHorizontal", {180, true, false}, "wwr|rgb"},
    {"Rotate180FlipVertical", {180, false, true}, "bgr|rww"},
    {"Rotate180FlipBoth", {180, true, true}, "rgb|wwr"},
    {"Rotate270", {270, false, false}, "br|gw|rw"},
    {"Rotate270FlipHorizontal", {270, true, false}, "rb|wg|wr"},
    {"Rotate270FlipVertical", {270, false, true}, "rw|gw|br"},
    {"Rotate270FlipBoth", {270, true, true}, "wr|wg|rb"},
};

class PictureTurns : public ::testing::TestWithParam<TurnRow>
{
};

TEST_P(PictureTurns, RotateThenMirrorAsSeen)
{
    const TurnRow& row = GetParam();
    const RgbaImage turned = TurnPicture(CanvasFromText("rgb|wwr"), row.turn);
    EXPECT_EQ(CanvasText(turned), row.shown);
    int32_t w = 0, h = 0;
    TurnedSize(row.turn, 3, 2, &w, &h);
    EXPECT_EQ(w, turned.width);
    EXPECT_EQ(h, turned.height);
}

INSTANTIATE_TEST_SUITE_P(All, PictureTurns, ::testing::ValuesIn(kTurns), RowName());

// A 40 x 20 picture of four 20 x 10 quadrants: red, green over blue, white.
RgbaImage Quadrants()
{
    std::string rows;
    for (int y = 0; y < 20; ++y) {
        if (y > 0)
            rows += '|';
        rows += std::string(20, y < 10 ? 'r' : 'b') + std::string(20, y < 10 ? 'g' : 'w');
    }
    return CanvasFromText(rows);
}

// The letter of the fitted pixel, within a step or two of one of the four colours.
char LetterAt(const RgbaImage& image, int32_t x, int32_t y)
{
    const uint8_t* p = image.Row(y) + size_t(x) * 4;
    const char* letters = "rgbw";
    for (int i = 0; i < 4; ++i) {
        const uint8_t* c = &convert_test::kPalette[size_t(i) * 3];
        if (std::abs(p[0] - c[0]) <= 2 && std::abs(p[1] - c[1]) <= 2 &&
            std::abs(p[2] - c[2]) <= 2 && p[3] == 255)
            return letters[i];
    }
    return '?';
}

TEST(ImportFramingOrder, TheCropIsTakenFromTheTurnedPicture)
{
    const std::vector<uint8_t> png = convert_test::EncodePng(Quadrants(), "rgba8");
    struct Row
    {
        const char* name;
        PictureTurn turn;
        CropRect crop;
        char colour; // all the fitted picture shows
    };
    const Row rows[] = {
        {"Unturned", {0, false, false}, {30, 0, 10, 10}, 'g'},
        // Turned, the picture is 20 x 40; a crop reaching below y 20 exists only so.
        {"Rotate90TopLeft", {90, false, false}, {0, 0, 10, 20}, 'b'},
        {"Rotate90BottomRight", {90, false, false}, {10, 20, 10, 20}, 'g'},
        {"Rotate90FlipHorizontal", {90, true, false}, {0, 0, 10, 20}, 'r'},
        {"Rotate180", {180, false, false}, {0, 0, 20, 10}, 'w'},
        {"Rotate270", {270, false, false}, {0, 0, 10, 20}, 'g'},
        {"FlipVertical", {0, false, true}, {0, 0, 20, 10}, 'b'},
    };
    // Also with a canvas limit so low that a still is fitted row by row as it is decoded (which
    // a turned still cannot be).
    for (const bool rowByRow : {false, true})
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (rowByRow ? " row by row" : ""));
            ImportOptions options;
            if (rowByRow)
                options.limits.maxCanvasBytes = 8000;
            options.platform = ImportPlatform::PocketPC;
            options.mode = FitMode::Stretch;
            options.turn = row.turn;
            options.crop = row.crop;
            const FittedPicture fitted = FitPicture(png.data(), png.size(), options);
            ASSERT_TRUE(fitted.info.Ok()) << fitted.info.reason;
            ASSERT_EQ(fitted.frames.size(), 1u);
            const RgbaImage& out = fitted.frames[0].image;
            // Three source pixels inside the crop's edges, where the filter reaches no pixel
            // beyond it.
            for (const auto& [x, y] : {std::pair{109, 86}, {80, 60}, {140, 110}, {80, 110}})
                EXPECT_EQ(LetterAt(out, x, y), row.colour) << x << "," << y;
        }

    ImportOptions outside;
    outside.turn.rotate = 90;
    outside.crop = CropRect{0, 0, 40, 20}; // the whole picture unturned
    const ImportResult refused = ImportPicture(png.data(), png.size(), outside);
    EXPECT_FALSE(refused.Ok());
    EXPECT_EQ(refused.problem, ImportProblem::BadOption);
    EXPECT_EQ(refused.reason, "the crop 0,0,40,20 lies outside the 20x40 picture");
}

TEST(ImportFramingOrder, AQuarterTurnChoosesThePlatformByTheTurnedShape)
{
    // 2:1 is nearer Pocket PC's shape; turned, 1:2 is nearer SmartPhone's.
    const std::vector<uint8_t> png = convert_test::EncodePng(Quadrants(), "rgba8");
    for (const int32_t rotate : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotate);
        ImportOptions options;
        options.turn.rotate = rotate;
        const ImportResult result = ImportPicture(png.data(), png.size(), options);
        ASSERT_TRUE(result.Ok()) << result.reason;
        EXPECT_EQ(result.platform,
                  rotate % 180 == 0 ? ImportPlatform::PocketPC : ImportPlatform::SmartPhone);
    }
}

TEST(FramingText, RotationAndFlip)
{
    struct Row
    {
        const char* text;
        bool ok;
        int32_t rotate;
    };
    for (const Row& row : {Row{"90", true, 90}, Row{"180", true, 180}, Row{"270", true, 270},
                           Row{"0", true, 0}, Row{"45", false, 7}, Row{"360", false, 7},
                           Row{"-90", false, 7}, Row{"90 ", false, 7}, Row{"", false, 7}}) {
        SCOPED_TRACE(row.text);
        int32_t rotate = 7;
        const std::string problem = ParseRotation(row.text, &rotate);
        EXPECT_EQ(problem.empty(), row.ok) << problem;
        EXPECT_EQ(rotate, row.rotate);
    }
    for (const char* text : {"horizontal", "vertical", "both"}) {
        PictureTurn turn{90, false, false};
        EXPECT_EQ(ParseFlip(text, &turn), "");
        EXPECT_STREQ(FlipName(turn), text);
        EXPECT_EQ(turn.rotate, 90);
    }
    PictureTurn turn{0, true, false};
    EXPECT_EQ(ParseFlip("sideways", &turn),
              "\"sideways\" is not a flip: give horizontal, vertical or both");
    EXPECT_TRUE(turn.flipHorizontal);
}
} // namespace
