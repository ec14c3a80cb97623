// The transparent window cut through an imported picture: every pixel inside it transparent in
// every frame (and nothing else made transparent), the result saying where, the GIF made again at
// another window as an import there makes it, and an animation's transparency settled so that no
// frame has to clear what an earlier one drew.
#include "ConvertTestUtil.h"
#include "convert/Import.h"
#include "convert/TemplateFrames.h"
#include "support/GifBuilder.h"
#include "support/GiflibComposite.h"
#include "support/RowNames.h"

#include <optional>

#include <gtest/gtest.h>

namespace {
using convert_test::CanvasFromText;
using convert_test::CanvasText;

// An opaque 300 x 200 still with a smooth pattern, as PNG.
std::vector<uint8_t> OpaqueStill()
{
    RgbaImage image;
    image.width = 300;
    image.height = 200;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels.insert(image.pixels.end(),
                                {uint8_t(x * 255 / 299), uint8_t(y), uint8_t(x ^ y), 255});
    return convert_test::EncodePng(image, "rgba8");
}

// Three opaque 218 x 172 frames: stripes, then a block moving across them.
std::vector<uint8_t> OpaqueAnimation()
{
    gif::GifBuilder b(218, 172, 2, convert_test::kPalette);
    gif::ImageSpec whole;
    whole.width = 218;
    whole.height = 172;
    for (int y = 0; y < 172; ++y)
        for (int x = 0; x < 218; ++x)
            whole.pixels.push_back(uint8_t((x / 9 + y / 7) % 3));
    b.GraphicControl(1, 10).Image(whole);
    for (const uint16_t left : {70, 120}) {
        gif::ImageSpec block;
        block.left = left;
        block.top = 60;
        block.width = 30;
        block.height = 30;
        block.pixels.assign(30 * 30, 3);
        b.GraphicControl(1, 10).Image(block);
    }
    return b.Trailer().Build();
}

struct CutCase
{
    const char* name;
    std::vector<uint8_t> picture;
    FitMode mode;
    bool cut;
    std::optional<TransparentWindow> window;
    int colors;
    TransparentWindow expected;
    size_t frames;
};

std::vector<CutCase> CutCases()
{
    const TransparentWindow centred{79, 46, 60, 80};
    return {
        {"StillAtTheDefaultWindow", OpaqueStill(), FitMode::Fill, true, std::nullopt, 256, centred,
         1},
        {"StillAtAGivenWindow", OpaqueStill(), FitMode::Fill, true,
         TransparentWindow{0, 0, 10, 172}, 256, TransparentWindow{0, 0, 10, 172}, 1},
        {"StillOfTwoColours", OpaqueStill(), FitMode::Fill, true, std::nullopt, 2, centred, 1},
        {"StillNotCut", OpaqueStill(), FitMode::Fill, false, std::nullopt, 256, centred, 1},
        {"FittedStillWithBands", OpaqueStill(), FitMode::Fit, true,
         TransparentWindow{150, 100, 68, 72}, 256, TransparentWindow{150, 100, 68, 72}, 1},
        {"Animation", OpaqueAnimation(), FitMode::Fill, true, TransparentWindow{0, 0, 60, 80}, 256,
         TransparentWindow{0, 0, 60, 80}, 3},
        {"AnimationNotCut", OpaqueAnimation(), FitMode::Fill, false, std::nullopt, 256, centred, 3},
    };
}

class ImportCut : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(ImportCut, EveryWindowPixelIsTransparentInEveryFrameAndNoOtherChanges)
{
    const CutCase& c = GetParam();
    ImportOptions options;
    options.platform = ImportPlatform::PocketPC;
    options.mode = c.mode;
    options.colors = c.colors;
    options.cut = c.cut;
    options.window = c.window;
    const ImportResult result = ImportPicture(c.picture.data(), c.picture.size(), options);
    ASSERT_TRUE(result.Ok()) << result.reason;
    EXPECT_EQ(result.window, c.expected);
    EXPECT_EQ(result.cut, c.cut);
    EXPECT_EQ(result.reduced != nullptr, c.cut);
    EXPECT_LE(result.colors, c.colors);
    ImportOptions whole = options;
    whole.cut = false;
    const auto uncut =
        gif::CompositeWithGiflib(ImportPicture(c.picture.data(), c.picture.size(), whole).gif);
    const auto screens = gif::CompositeWithGiflib(result.gif);
    ASSERT_EQ(screens.error, 0);
    ASSERT_EQ(screens.screens.size(), c.frames);
    ASSERT_EQ(uncut.screens.size(), c.frames);
    const TransparentWindow& w = c.expected;
    for (size_t f = 0; f < c.frames; ++f)
        for (int y = 0; y < screens.height; ++y)
            for (int x = 0; x < screens.width; ++x) {
                const size_t i = (size_t(y) * size_t(screens.width) + size_t(x)) * 4 + 3;
                const bool inside = x >= w.x && x < w.x + w.w && y >= w.y && y < w.y + w.h;
                const uint8_t expected = c.cut && inside ? 0 : uncut.screens[f][i];
                ASSERT_EQ(screens.screens[f][i], expected)
                    << "frame " << f << " at " << x << ", " << y;
            }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ImportCut, ::testing::ValuesIn(CutCases()), RowName());

TEST(ImportCutWindow, OutsideTheImageIsRefusedWithItsReason)
{
    const std::vector<uint8_t> still = OpaqueStill();
    ImportOptions options;
    options.platform = ImportPlatform::SmartPhone;
    options.cut = true;
    options.window = TransparentWindow{150, 0, 60, 80};
    const ImportResult result = ImportPicture(still.data(), still.size(), options);
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.problem, ImportProblem::WindowOutside);
    EXPECT_EQ(result.reason, "the window 150,0,60,80 does not fit the 176x180 SmartPhone image: "
                             "X + W is 210, more than 176");
    EXPECT_TRUE(result.gif.empty());
    EXPECT_EQ(result.reduced, nullptr);
}

TEST(ImportCutWindow, MadeAgainAtAnotherWindowAsAnImportThereMakesIt)
{
    for (const std::vector<uint8_t>& picture : {OpaqueStill(), OpaqueAnimation()}) {
        ImportOptions options;
        options.platform = ImportPlatform::PocketPC;
        options.cut = true;
        const ImportResult first = ImportPicture(picture.data(), picture.size(), options);
        ASSERT_TRUE(first.Ok()) << first.reason;
        ASSERT_NE(first.reduced, nullptr);
        const TransparentWindow moved{5, 90, 40, 82};
        options.window = moved;
        const ImportResult there = ImportPicture(picture.data(), picture.size(), options);
        ASSERT_TRUE(there.Ok()) << there.reason;
        const ImportGif again = MakeImportGif(*first.reduced, moved);
        ASSERT_TRUE(again.ok) << again.reason;
        EXPECT_TRUE(again.gif == there.gif);
        EXPECT_EQ(again.frames, there.framesOut);
        EXPECT_TRUE(MakeImportGif(*first.reduced, first.window).gif == first.gif);

        const ImportGif outside = MakeImportGif(*first.reduced, TransparentWindow{200, 0, 60, 80});
        EXPECT_FALSE(outside.ok);
        EXPECT_EQ(outside.reason, "the window 200,0,60,80 does not lie inside the 218x172 picture");
        EXPECT_TRUE(outside.gif.empty());
    }
}

// Frames as rows of letters (r, g, b, w; '.' transparent), and back after settling.
// Only a pixel that a frame leaves transparent after an earlier one drew it is laid over white,
// and only from the frame that first draws it; those no frame draws stay transparent.
TEST(SettleTransparency, LaysOverWhiteOnlyWhatWouldHaveToBeCleared)
{
    struct Row
    {
        const char* name;
        std::vector<std::string> frames;
        bool settled;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"MovingSprite", {"r..|...", "...|..r"}, true, {"r..|...", "w..|..r"}},
        {"SpriteThatComesAndGoes",
         {"...|...", ".r.|...", "...|..g", "...|..."},
         true,
         {"...|...", ".r.|...", ".w.|..g", ".w.|..w"}},
        {"GrowingShape", {"rg.|...", "gr.|.r."}, false, {"rg.|...", "gr.|.r."}},
        {"ShrinkingShape", {"rrr|rrr", ".r.|..."}, true, {"rrr|rrr", "wrw|www"}},
        {"StillHolesStay", {"r..|g..", "g..|r.."}, false, {"r..|g..", "g..|r.."}},
        {"OneFrame", {"r..|..."}, false, {"r..|..."}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<RgbaFrame> frames;
        for (const std::string& text : r.frames)
            frames.push_back(RgbaFrame{CanvasFromText(text), 10});
        EXPECT_EQ(SettleTransparency(&frames), r.settled);
        for (size_t f = 0; f < frames.size(); ++f)
            EXPECT_EQ(CanvasText(frames[f].image), r.expected[f]) << f;
    }
    // Soft edges are blended over white before the alpha threshold could drop them.
    std::vector<RgbaFrame> soft(2, RgbaFrame{CanvasFromText("r."), 10});
    soft[0].image.pixels[7] = 255;
    soft[0].image.pixels[4] = 0;
    soft[1].image.pixels[3] = 64;
    ASSERT_TRUE(SettleTransparency(&soft));
    const std::vector<uint8_t> blended = {255, 191, 191, 255, 255, 255, 255, 255};
    EXPECT_EQ(soft[1].image.pixels, blended);
}
} // namespace
