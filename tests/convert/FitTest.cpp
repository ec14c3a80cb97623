// Fitting: where each mode puts the picture (sizes and crop rectangles), which platform a shape
// picks, the resampler's light and alpha handling, and an animation's frames fitted on threads.
#include "convert/Fit.h"

#include "convert/FrameFitter.h"
#include "convert/Import.h"
#include "support/RowNames.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace {
struct PlanCase
{
    const char* name;
    int32_t width, height;
    CropRect region;
    int32_t outW, outH;
    FitMode mode;
    double srcX, srcY, srcW, srcH;
    RECT dest;
};

const PlanCase kPlans[] = {
    {"FillSameShapeUsesAll",
     436,
     344,
     {0, 0, 436, 344},
     218,
     172,
     FitMode::Fill,
     0,
     0,
     436,
     344,
     {0, 0, 218, 172}},
    {"FillWideCropsTheSidesEvenly",
     1000,
     172,
     {0, 0, 1000, 172},
     218,
     172,
     FitMode::Fill,
     391,
     0,
     218,
     172,
     {0, 0, 218, 172}},
    {"FillTallCropsTopAndBottom",
     218,
     1000,
     {0, 0, 218, 1000},
     218,
     172,
     FitMode::Fill,
     0,
     414,
     218,
     172,
     {0, 0, 218, 172}},
    // 400 x 100 scaled by 1.72 covers 218 x 172 with 126.7 x 100 of it, cut at the exact centre.
    {"FillCropsAtTheExactCentre",
     400,
     100,
     {0, 0, 400, 100},
     218,
     172,
     FitMode::Fill,
     (400 - 218 / 1.72) / 2,
     0,
     218 / 1.72,
     100,
     {0, 0, 218, 172}},
    {"FillWithinACrop",
     1000,
     1000,
     {100, 200, 436, 344},
     218,
     172,
     FitMode::Fill,
     100,
     200,
     436,
     344,
     {0, 0, 218, 172}},
    {"FitWideLeavesBandsAboveAndBelow",
     436,
     100,
     {0, 0, 436, 100},
     218,
     172,
     FitMode::Fit,
     0,
     0,
     436,
     100,
     {0, 61, 218, 111}},
    {"FitTallLeavesBandsAtTheSides",
     100,
     360,
     {0, 0, 100, 360},
     176,
     180,
     FitMode::Fit,
     0,
     0,
     100,
     360,
     {63, 0, 113, 180}},
    {"FitEnlargesASmallPicture",
     10,
     10,
     {0, 0, 10, 10},
     218,
     172,
     FitMode::Fit,
     0,
     0,
     10,
     10,
     {23, 0, 195, 172}},
    // 11 x 10 scaled by 17.2 is 189 x 172: 29 pixels over, 14 left of it and 15 right.
    {"FitOddMarginPutsTheSpareColumnRight",
     11,
     10,
     {0, 0, 11, 10},
     218,
     172,
     FitMode::Fit,
     0,
     0,
     11,
     10,
     {14, 0, 203, 172}},
    // 20 x 9 scaled by 8.8 is 176 x 79.2, taken as 79 rows: 101 rows over, 50 above and 51 below.
    {"FitOddMarginPutsTheSpareRowBelow",
     20,
     9,
     {0, 0, 20, 9},
     176,
     180,
     FitMode::Fit,
     0,
     0,
     20,
     9,
     {0, 50, 176, 129}},
    // 100 x 400 scaled by 2.18 covers 218 x 172 with 100 x 78.9 of it, cut at the exact centre.
    {"FillTallCropsAtTheExactCentre",
     100,
     400,
     {0, 0, 100, 400},
     218,
     172,
     FitMode::Fill,
     0,
     (400 - 172 / 2.18) / 2,
     100,
     172 / 2.18,
     {0, 0, 218, 172}},
    {"StretchUsesTheWholeRegion",
     50,
     400,
     {5, 6, 40, 300},
     176,
     180,
     FitMode::Stretch,
     5,
     6,
     40,
     300,
     {0, 0, 176, 180}},
};

class FitPlanning : public ::testing::TestWithParam<PlanCase>
{
};

TEST_P(FitPlanning, SourceRectangleAndDestination)
{
    const PlanCase& c = GetParam();
    const FitPlan plan = PlanFit(c.width, c.height, c.region, c.outW, c.outH, c.mode);
    EXPECT_EQ(plan.outWidth, c.outW);
    EXPECT_EQ(plan.outHeight, c.outH);
    EXPECT_NEAR(plan.srcX, c.srcX, 1e-9);
    EXPECT_NEAR(plan.srcY, c.srcY, 1e-9);
    EXPECT_NEAR(plan.srcW, c.srcW, 1e-9);
    EXPECT_NEAR(plan.srcH, c.srcH, 1e-9);
    EXPECT_EQ(plan.dest.left, c.dest.left);
    EXPECT_EQ(plan.dest.top, c.dest.top);
    EXPECT_EQ(plan.dest.right, c.dest.right);
    EXPECT_EQ(plan.dest.bottom, c.dest.bottom);
}

INSTANTIATE_TEST_SUITE_P(Modes, FitPlanning, ::testing::ValuesIn(kPlans), RowName());

TEST(ImportPlatformChoice, TheCloserShapeWins)
{
    struct Row
    {
        int64_t w, h;
        ImportPlatform expected;
    };
    for (const Row& r :
         {Row{218, 172, ImportPlatform::PocketPC}, Row{176, 180, ImportPlatform::SmartPhone},
          Row{4000, 3000, ImportPlatform::PocketPC}, Row{3000, 4000, ImportPlatform::SmartPhone},
          Row{1000, 1000, ImportPlatform::SmartPhone}, Row{1000, 900, ImportPlatform::SmartPhone},
          Row{1000, 870, ImportPlatform::PocketPC}}) {
        SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h));
        EXPECT_EQ(ChooseImportPlatform(r.w, r.h), r.expected);
    }
}

// pixel(x, y, c) gives channel c of the pixel at x, y.
template <class Pixel> RgbaImage Pattern(int32_t w, int32_t h, Pixel pixel)
{
    RgbaImage image;
    image.width = w;
    image.height = h;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                image.pixels.push_back(pixel(x, y, c));
    return image;
}

// The pixels at least three from every edge, where the filter reads no repeated edge pixel.
template <class Check> void ForInterior(const RgbaImage& image, Check check)
{
    for (int32_t y = 3; y < image.height - 3; ++y)
        for (int32_t x = 3; x < image.width - 3; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            check(image.Row(y) + size_t(x) * 4);
        }
}

RgbaImage Halve(const RgbaImage& in, const Background& background = {})
{
    const CropRect all{0, 0, in.width, in.height};
    const FitPlan plan =
        PlanFit(in.width, in.height, all, in.width / 2, in.height / 2, FitMode::Stretch);
    return CResampler(plan, in.width, in.height, in.width, in.height, background).Resample(in);
}

TEST(Resampler, AveragesInWorkingValues)
{
    // Black and white pixels in a checkerboard halve to the grey of half the working value
    // (0.55 of the stored value and 0.45 of the light: 159), between the numeric middle (128)
    // that averaging the stored values gives and the grey of half the light (188).
    const RgbaImage board = Pattern(64, 64, [](int32_t x, int32_t y, int c) -> uint8_t {
        return c == 3 || (x + y) % 2 == 0 ? 255 : 0;
    });
    const RgbaImage half = Halve(board);
    ForInterior(half, [](const uint8_t* p) {
        ASSERT_NEAR(p[0], 159, 1);
        ASSERT_EQ(p[3], 255);
    });
    // A reduction by 12, where blocks of pixels are averaged before the filter, the same.
    const RgbaImage big = Pattern(768, 768, [](int32_t x, int32_t y, int c) -> uint8_t {
        return c == 3 || (x + y) % 2 == 0 ? 255 : 0;
    });
    const FitPlan plan = PlanFit(768, 768, CropRect{0, 0, 768, 768}, 64, 64, FitMode::Stretch);
    const RgbaImage small = CResampler(plan, 768, 768, 768, 768, {}).Resample(big);
    ForInterior(small, [](const uint8_t* p) { ASSERT_NEAR(p[0], 159, 1); });
}

TEST(Resampler, NearTheStoredValuesAveragesNearTheirMiddle)
{
    // A tenth of the way to linear light: the checkerboard halves to 135, just above the
    // stored values' middle.
    const RgbaImage board = Pattern(64, 64, [](int32_t x, int32_t y, int c) -> uint8_t {
        return c == 3 || (x + y) % 2 == 0 ? 255 : 0;
    });
    const FitPlan plan = PlanFit(64, 64, CropRect{0, 0, 64, 64}, 32, 32, FitMode::Stretch);
    const RgbaImage half =
        CResampler(plan, 64, 64, 64, 64, {}, WorkingLight::NearStored).Resample(board);
    ForInterior(half, [](const uint8_t* p) { ASSERT_NEAR(p[0], 135, 1); });
}

struct LightCase
{
    const char* name;
    uint8_t (*pixel)(int32_t x, int32_t y, int c);
    WorkingLight expected;
};

uint8_t Noise(int32_t x, int32_t y, int c)
{
    return static_cast<uint8_t>((x * 73 + y * 151 + c * 29) * 2654435761u >> 24);
}

const LightCase kLights[] = {
    {"GreyNoise",
     [](int32_t x, int32_t y, int c) -> uint8_t { return c == 3 ? 255 : Noise(x, y, 0); },
     WorkingLight::NearStored},
    {"ColourNoise",
     [](int32_t x, int32_t y, int c) -> uint8_t { return c == 3 ? 255 : Noise(x, y, c); },
     WorkingLight::Balanced},
    {"GreyButOnePixel",
     [](int32_t x, int32_t y, int c) -> uint8_t {
         return c == 3 ? 255 : Noise(x, y, 0) ^ (x == 50 && y == 70 && c == 2 ? 1 : 0);
     },
     WorkingLight::Balanced},
    // Colour under transparent pixels is no colour of the picture.
    {"GreyUnderColouredTransparency",
     [](int32_t x, int32_t y, int c) -> uint8_t {
         const bool opaque = x % 3 != 0;
         return c == 3 ? (opaque ? 255 : 0) : opaque ? Noise(x, y, 0) : Noise(x, y, c);
     },
     WorkingLight::NearStored},
    // Blocks of flat colour: seven in eight neighbouring pairs alike.
    {"FlatBlocks",
     [](int32_t x, int32_t y, int c) -> uint8_t { return c == 3 ? 255 : Noise(x / 8, y / 8, c); },
     WorkingLight::NearStored},
    {"HalfFlat",
     [](int32_t x, int32_t y, int c) -> uint8_t {
         return c == 3 ? 255 : y % 2 == 0 ? Noise(0, y, c) : Noise(x, y, c);
     },
     WorkingLight::Balanced},
    // A transparent background is flat, but none of the picture's pairs.
    {"NoiseOnTransparency",
     [](int32_t x, int32_t y, int c) -> uint8_t {
         const bool opaque = x < 20;
         return c == 3 ? (opaque ? 255 : 0) : opaque ? Noise(x, y, c) : 0;
     },
     WorkingLight::Balanced},
};

class WorkingLightChoice : public ::testing::TestWithParam<LightCase>
{
};

TEST_P(WorkingLightChoice, GreyPicturesAndFlatDrawingsStayNearTheStoredValues)
{
    EXPECT_EQ(ChooseWorkingLight(Pattern(120, 90, GetParam().pixel)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Pictures, WorkingLightChoice, ::testing::ValuesIn(kLights), RowName());

TEST(Resampler, TransparentPixelsLendNoColour)
{
    // Opaque white beside transparent black: half coverage, and the colour stays white.
    const RgbaImage stripes =
        Pattern(64, 64, [](int32_t x, int32_t, int) -> uint8_t { return x % 2 == 0 ? 255 : 0; });
    const RgbaImage half = Halve(stripes);
    ForInterior(half, [](const uint8_t* p) {
        ASSERT_EQ(p[0], 255);
        ASSERT_NEAR(p[3], 128, 1);
    });
    // Over a background colour the coverage mixes with it in working values, opaque.
    Background blue;
    blue.transparent = false;
    blue.blue = 255;
    const RgbaImage over = Halve(stripes, blue);
    ForInterior(over, [](const uint8_t* p) {
        ASSERT_NEAR(p[0], 159, 1);
        ASSERT_EQ(p[2], 255);
        ASSERT_EQ(p[3], 255);
    });
}

TEST(Resampler, SameSizeKeepsEveryPixelAndFlatColourStaysFlat)
{
    const RgbaImage noise = Pattern(40, 30, [](int32_t x, int32_t y, int c) -> uint8_t {
        // Premultiplied alpha keeps no colour under a transparent pixel: those are black here.
        const bool opaque = (x * 7 + y) % 3 != 0;
        return static_cast<uint8_t>(c == 3 ? opaque * 255 : opaque * (x * 31 + y * 17 + c * 5));
    });
    const CropRect all{0, 0, 40, 30};
    const FitPlan same = PlanFit(40, 30, all, 40, 30, FitMode::Fill);
    EXPECT_TRUE(CResampler(same, 40, 30, 40, 30, {}).Resample(noise).pixels == noise.pixels);

    const RgbaImage flat = Pattern(300, 200, [](int32_t, int32_t, int c) -> uint8_t {
        return static_cast<uint8_t>(c == 3 ? 255 : 40 + 60 * c);
    });
    const FitPlan reduce = PlanFit(300, 200, CropRect{0, 0, 300, 200}, 218, 172, FitMode::Fill);
    const RgbaImage out = CResampler(reduce, 300, 200, 300, 200, {}).Resample(flat);
    for (size_t i = 0; i < out.pixels.size(); ++i)
        ASSERT_EQ(out.pixels[i], flat.pixels[i % 4]) << i;
}

TEST(Resampler, ACanvasDecodedAtAFractionScalesByItExactly)
{
    // A 201-pixel-wide picture, black then white from column 150, decoded at 1/2: 101 pixels
    // (libjpeg rounds up), the last covering one column of the picture. Fitted back to 201
    // pixels, the edge stays between output pixels 149 and 150, where the same canvas scaled
    // by the ratio of the sizes (101/201) would move it 0.7 of a pixel to the left.
    const RgbaImage half = Pattern(
        101, 2, [](int32_t x, int32_t, int c) -> uint8_t { return c == 3 || x >= 75 ? 255 : 0; });
    const FitPlan plan = PlanFit(201, 3, CropRect{0, 0, 201, 3}, 201, 3, FitMode::Stretch);
    const RgbaImage out = CResampler(plan, 201, 3, 101, 2, {}).Resample(half);
    const auto working = [&out](int32_t x) {
        const double v = out.Row(1)[x * 4] / 255.0;
        return 0.55 * v + 0.45 * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    };
    EXPECT_NEAR(working(149) + working(150), 1.0, 0.05);
    EXPECT_LT(working(147), 0.05);
    EXPECT_GT(working(152), 0.95);
    EXPECT_EQ(out.Row(1)[200 * 4], 255);
}

TEST(Resampler, RowsSharedAmongThreadsOrHandedOverOneByOneGiveTheSamePixels)
{
    // A reduction with block averaging, one whose last block of rows is short, one without, an
    // enlargement of a crop and a fit with borders over a colour: every count of bands (up to
    // more bands than output rows), and the canvas handed over row by row, give the same pixels.
    const RgbaImage noise = Pattern(300, 200, [](int32_t x, int32_t y, int c) -> uint8_t {
        return static_cast<uint8_t>(c == 3 ? (x * 3 + y) % 7 * 40 : (x * 37 + y * 11) ^ (c * 85));
    });
    Background grey;
    grey.transparent = false;
    grey.red = grey.green = grey.blue = 128;
    const CropRect all{0, 0, 300, 200};
    const struct
    {
        const char* name;
        FitPlan plan;
        Background background;
    } rows[] = {
        {"BlocksAveraged", PlanFit(300, 200, all, 37, 29, FitMode::Fill), {}},
        {"ShortLastBlock", PlanFit(300, 200, all, 41, 7, FitMode::Stretch), {}},
        {"Reduced", PlanFit(300, 200, all, 218, 172, FitMode::Fill), {}},
        {"Enlarged", PlanFit(300, 200, CropRect{100, 50, 20, 30}, 176, 180, FitMode::Fill), {}},
        {"FitOverColour", PlanFit(300, 200, all, 176, 180, FitMode::Fit), grey},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CResampler resampler(row.plan, 300, 200, 300, 200, row.background);
        const RgbaImage one = resampler.Resample(noise);
        for (const unsigned threads : {2u, 3u, 8u, 500u})
            EXPECT_TRUE(resampler.Resample(noise, threads).pixels == one.pixels) << threads;
        CRowFitter rows(resampler);
        for (int32_t y = 0; y < noise.height; ++y)
            rows.AddRow(noise.Row(y));
        EXPECT_TRUE(rows.Finish().pixels == one.pixels);
    }
}

// Feeds canvases to a fitter as a decoder does (one canvas, overwritten after each frame) and
// takes the fitted frames as they come.
// *atOnce tells whether every frame could be taken as soon as its Add returned (fitted on the
// calling thread, not queued). With taking, each canvas goes in by Take, and whatever pixels it
// leaves behind are overwritten before the next, as a decoder reusing them does.
std::vector<RgbaFrame> FitAll(CFrameFitter* fitter, const std::vector<RgbaImage>& canvases,
                              bool* atOnce = nullptr, bool taking = false,
                              const std::vector<RECT>* mayDiffer = nullptr)
{
    std::vector<RgbaFrame> fitted;
    RgbaFrame frame;
    RgbaImage canvas;
    bool each = true;
    for (size_t k = 0; k < canvases.size(); ++k) {
        canvas = canvases[k];
        if (taking)
            fitter->Take(&canvas, static_cast<int32_t>(k));
        else if (mayDiffer != nullptr)
            fitter->Add(canvas, static_cast<int32_t>(k), (*mayDiffer)[k]);
        else
            fitter->Add(canvas, static_cast<int32_t>(k));
        std::fill(canvas.pixels.begin(), canvas.pixels.end(), uint8_t(0x5A));
        const size_t before = fitted.size();
        while (fitter->Next(&frame, false))
            fitted.push_back(std::move(frame));
        each = each && fitted.size() == before + 1;
    }
    if (atOnce != nullptr)
        *atOnce = each;
    while (fitter->Next(&frame, true))
        fitted.push_back(std::move(frame));
    return fitted;
}

TEST(FrameFitter, SameFramesInOrderOnOneThreadAndOnSeveral)
{
    // Frames unlike one another, the canvas halving part way (as a reduced decode would give):
    // each fitted frame is what a fresh resampler makes of its canvas, in order, however many
    // threads share the work and whichever resampler, reused, fits it, the canvases copied or
    // taken.
    const int32_t frames = 24;
    const FitPlan plan = PlanFit(90, 60, CropRect{0, 0, 90, 60}, 37, 29, FitMode::Fill);
    std::vector<RgbaImage> canvases;
    std::vector<RgbaImage> expected;
    for (int32_t i = 0; i < frames; ++i) {
        const int32_t scale = i < 16 ? 1 : 2;
        canvases.push_back(
            Pattern(90 / scale, 60 / scale, [i](int32_t x, int32_t y, int c) -> uint8_t {
                return static_cast<uint8_t>(c == 3 ? (x + y + i) % 5 * 60 : x * 13 + y * 7 * i + c);
            }));
        const RgbaImage& c = canvases.back();
        expected.push_back(CResampler(plan, 90, 60, c.width, c.height, {}).Resample(c));
    }
    for (const bool taking : {false, true})
        for (const unsigned threads : {1u, 3u, 8u}) {
            SCOPED_TRACE(testing::Message() << threads << (taking ? " taking" : " copying"));
            CFrameFitter fitter(plan, 90, 60, {}, frames, threads);
            bool atOnce = false;
            const std::vector<RgbaFrame> fitted = FitAll(&fitter, canvases, &atOnce, taking);
            if (threads == 1) {
                EXPECT_TRUE(atOnce); // no worker: each frame is fitted within its Add
            }
            ASSERT_EQ(fitted.size(), canvases.size());
            for (size_t k = 0; k < fitted.size(); ++k) {
                EXPECT_EQ(fitted[k].delay, static_cast<int32_t>(k));
                EXPECT_TRUE(fitted[k].image.pixels == expected[k].pixels) << "frame " << k;
            }
        }
}

// A sprite moving over still scenery, a frame that repeats the one before and a frame that
// changes one corner pixel: only the output pixels that read a changed pixel are fitted again,
// and every frame is what a fresh resampler makes of its whole canvas, enlarged, reduced
// (through block averages too) or fitted over a background, on one thread and on several.
TEST(FrameFitter, AFrameThatChangesInPartIsFittedAsAWholeOne)
{
    struct Row
    {
        const char* name;
        int32_t outWidth, outHeight;
        FitMode mode;
        Background background;
    };
    const Row rows[] = {
        {"Reduced", 37, 29, FitMode::Fill, {}},
        {"BlockAveraged", 8, 6, FitMode::Fill, {}},
        {"EnlargedOverABackground", 150, 170, FitMode::Fit, Background{false, 10, 200, 30}},
    };
    const auto scenery = [](int32_t x, int32_t y, int c) -> uint8_t {
        return static_cast<uint8_t>(c == 3 ? (x < 30 ? 0 : 255) : x * 13 + y * 7 + c * 50);
    };
    std::vector<RgbaImage> canvases;
    for (int32_t i = 0; i < 6; ++i)
        canvases.push_back(Pattern(90, 60, [&](int32_t x, int32_t y, int c) -> uint8_t {
            const bool sprite = x >= 10 + 9 * i && x < 15 + 9 * i && y >= 20 && y < 24;
            return sprite ? uint8_t(c == 3 ? 255 : 40 * c + i) : scenery(x, y, c);
        }));
    canvases.push_back(canvases.back());
    canvases.push_back(canvases.back());
    canvases.back().pixels[0] ^= 0x80;
    // A decoder's word on where each canvas may differ from the one before: the tightest there is.
    std::vector<RECT> mayDiffer{RECT{0, 0, 90, 60}};
    for (size_t k = 1; k < canvases.size(); ++k) {
        RECT r{0, 0, 0, 0};
        for (int32_t y = 0; y < 60; ++y)
            for (int32_t x = 0; x < 90; ++x)
                if (std::memcmp(canvases[k].Row(y) + 4 * x, canvases[k - 1].Row(y) + 4 * x, 4) !=
                    0) {
                    const RECT pixel{x, y, x + 1, y + 1};
                    UnionRect(&r, &r, &pixel);
                }
        mayDiffer.push_back(r);
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FitPlan plan =
            PlanFit(90, 60, CropRect{0, 0, 90, 60}, row.outWidth, row.outHeight, row.mode);
        for (const unsigned threads : {1u, 4u})
            for (const bool told : {false, true}) {
                SCOPED_TRACE(testing::Message() << threads << (told ? " told" : ""));
                CFrameFitter fitter(plan, 90, 60, row.background, int32_t(canvases.size()),
                                    threads);
                const std::vector<RgbaFrame> fitted =
                    FitAll(&fitter, canvases, nullptr, false, told ? &mayDiffer : nullptr);
                ASSERT_EQ(fitted.size(), canvases.size());
                for (size_t k = 0; k < fitted.size(); ++k) {
                    const RgbaImage whole =
                        CResampler(plan, 90, 60, 90, 60, row.background).Resample(canvases[k]);
                    EXPECT_TRUE(fitted[k].image.pixels == whole.pixels) << "frame " << k;
                }
            }
    }
}

TEST(FrameFitter, ALargeCanvasIsFittedWithoutCopies)
{
    // A canvas of more than half the queue's budget leaves no room for a second copy: no thread
    // starts and the frames are fitted in place.
    const int32_t side = 2049;
    static_assert(uint64_t(side) * side * 4 > kFitQueueBytes / 2, "the canvas fills the budget");
    RgbaImage canvas;
    canvas.width = side;
    canvas.height = side;
    canvas.pixels.assign(size_t(side) * side * 4, 200);
    const FitPlan plan = PlanFit(side, side, CropRect{0, 0, side, side}, 8, 8, FitMode::Fill);
    CFrameFitter fitter(plan, side, side, {}, 2, 8);
    bool atOnce = false;
    const std::vector<RgbaFrame> fitted = FitAll(&fitter, {canvas, canvas}, &atOnce);
    EXPECT_TRUE(atOnce);
    ASSERT_EQ(fitted.size(), 2u);
    EXPECT_TRUE(fitted[1].image.pixels == std::vector<uint8_t>(8 * 8 * 4, 200));
}
} // namespace
