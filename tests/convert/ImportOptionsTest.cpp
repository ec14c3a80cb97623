// The import's switches and refusals: the alpha threshold, the colour count, dithering, the
// changed rectangle of later frames, and the reasons for input that cannot be imported.
#include "ConvertTestUtil.h"
#include "convert/GifEncode.h"
#include "convert/Import.h"
#include "convert/Quantize.h"
#include "support/GifBuilder.h"
#include "support/GiflibMemory.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <set>

#include <gtest/gtest.h>

namespace {
using convert_test::DecodeAll;
using convert_test::PictureOf;

// The platform is set so that the picture's shape does not choose it. Tests that sample positions
// or count changes per row rely on the 218 x 172 output this gives.
ImportResult Import(const std::vector<uint8_t>& bytes, int colors = 256, bool dither = true)
{
    ImportOptions options;
    options.platform = ImportPlatform::PocketPC;
    options.colors = colors;
    options.dither = dither;
    return ImportPicture(bytes.data(), bytes.size(), options);
}

// The reference points into the sink, which must outlive it: callers that keep it hold the sink in
// a variable first, the others use it within one expression. EXPECT does not stop the test, so
// at() throws on an empty list instead of reading past it.
const RgbaImage& OnlyFrame(const convert_test::CRecordingSink& sink)
{
    EXPECT_EQ(sink.frames.size(), 1u);
    return sink.frames.at(0).image;
}

TEST(ImportAlpha, BelowHalfIsTransparentFromHalfOpaque)
{
    // Six bands of red at alphas 0, 64, 127, 128, 200, 255.
    static const uint8_t kAlphas[] = {0, 64, 127, 128, 200, 255};
    const RgbaImage bands = PictureOf(218, 172, [](int32_t x, int32_t) -> uint32_t {
        return 0xFF000000u | kAlphas[x * 6 / 218];
    });
    const ImportResult result = Import(convert_test::EncodePng(bands, "rgba8"));
    ASSERT_TRUE(result.Ok()) << result.reason;
    EXPECT_TRUE(result.transparent);
    const auto decoded = DecodeAll(result.gif);
    const RgbaImage& out = OnlyFrame(decoded);
    for (int band = 0; band < 6; ++band) {
        const uint8_t* p = out.Row(86) + size_t(band * 218 / 6 + 10) * 4;
        SCOPED_TRACE(int(kAlphas[band]));
        EXPECT_EQ(p[3], kAlphas[band] < 128 ? 0 : 255);
        if (p[3] == 255) {
            EXPECT_EQ(p[0], 255);
        }
    }
}

TEST(ImportAlpha, AThresholdedPixelIsOpaqueWithItsColourOrClearedWhole)
{
    RgbaImage image;
    image.width = 5;
    image.height = 1;
    image.pixels = {10, 20, 30, 127, 10, 20, 30, 128, 255, 255, 255, 0, 1, 2, 3, 255, 9, 8, 7, 200};
    ThresholdAlpha(&image);
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 10, 20,  30, 255, 0, 0,
                                           0, 0, 1, 2, 3,  255, 9,  8,   7, 255};
    EXPECT_EQ(image.pixels, expected);
}

// Alpha is left out of the key, so a transparent pixel would count with whatever colour is stored
// under it. The picture tested this way is opaque.
std::set<uint32_t> ColoursOf(const RgbaImage& image)
{
    std::set<uint32_t> colours;
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        colours.insert(uint32_t(image.pixels[i]) << 16 | image.pixels[i + 1] << 8 |
                       image.pixels[i + 2]);
    return colours;
}

TEST(ImportColours, AtMostTheCountAsked)
{
    const RgbaImage photo = PictureOf(218, 172, [](int32_t x, int32_t y) -> uint32_t {
        return uint32_t(x) << 24 | uint32_t(y) << 16 | uint32_t((x * y) & 255) << 8 | 255;
    });
    const std::vector<uint8_t> png = convert_test::EncodePng(photo, "rgba8");
    for (const int colors : {2, 3, 16, 256}) {
        SCOPED_TRACE(colors);
        const ImportResult result = Import(png, colors);
        ASSERT_TRUE(result.Ok()) << result.reason;
        EXPECT_LE(result.colors, colors);
        EXPECT_LE(ColoursOf(OnlyFrame(DecodeAll(result.gif))).size(), size_t(colors));
    }
    for (const int colors : {0, 1, 257}) {
        const ImportResult result = Import(png, colors);
        EXPECT_FALSE(result.Ok());
        EXPECT_NE(result.reason.find("colours must be 2 to 256"), std::string::npos);
    }
}

// How often neighbouring pixels of a row differ, over the whole picture.
size_t ColourChanges(const RgbaImage& image)
{
    size_t changes = 0;
    // Starts at the second column, as each pixel is compared with the one on its left. Three bytes
    // are compared, so a change of alpha alone does not count.
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 1; x < image.width; ++x)
            changes += std::memcmp(image.Row(y) + 4 * x, image.Row(y) + 4 * (x - 1), 3) != 0;
    return changes;
}

TEST(ImportColours, DitheringMixesNeighboursAndNoDitherGivesBands)
{
    const RgbaImage ramp = PictureOf(218, 172, [](int32_t x, int32_t) -> uint32_t {
        const uint32_t v = uint32_t(x * 255 / 217);
        return v << 24 | v << 16 | v << 8 | 255;
    });
    const std::vector<uint8_t> png = convert_test::EncodePng(ramp, "rgb8");
    const ImportResult banded = Import(png, 4, false);
    const ImportResult dithered = Import(png, 4, true);
    ASSERT_TRUE(banded.Ok() && dithered.Ok());
    // Without dithering each row steps through at most four bands: three changes a row.
    EXPECT_LE(ColourChanges(OnlyFrame(DecodeAll(banded.gif))), size_t(3 * 172));
    EXPECT_GT(ColourChanges(OnlyFrame(DecodeAll(dithered.gif))), size_t(20 * 172));
}

TEST(ImportColours, WithoutDitherEachPixelTakesTheNearestEntry)
{
    // Many colours on few entries, so most pixels lie between entries; the distance weighs the
    // squared differences of red, green and blue 2, 4 and 3, and that of luma (BT.601, in
    // thousandths) 10 in a million.
    const RgbaImage photo = PictureOf(96, 64, [](int32_t x, int32_t y) -> uint32_t {
        const uint32_t noise = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 26;
        return uint32_t(x * 2 + noise) << 24 | uint32_t(y * 3) << 16 |
               uint32_t((x * y + noise * 4) & 255) << 8 | 255;
    });
    for (const int colors : {7, 40, 256}) {
        SCOPED_TRACE(colors);
        std::vector<RgbaFrame> frames = {{photo, 0}};
        QuantizeOptions quantize;
        quantize.colors = colors;
        quantize.dither = false;
        const IndexedFrames indexed = QuantizeFrames(frames, quantize);
        const auto distance = [](const std::array<uint8_t, 3>& e, const uint8_t* p) {
            const int64_t dr = e[0] - p[0], dg = e[1] - p[1], db = e[2] - p[2];
            const int64_t luma = 299 * dr + 587 * dg + 114 * db;
            return 2 * dr * dr + 4 * dg * dg + 3 * db * db + luma * luma * 10 / 1000000;
        };
        size_t wrong = 0;
        for (int32_t i = 0; i < photo.width * photo.height; ++i) {
            const uint8_t* p = photo.pixels.data() + 4 * size_t(i);
            int64_t nearest = int64_t(1) << 40;
            for (const auto& e : indexed.palette)
                nearest = std::min(nearest, distance(e, p));
            wrong += distance(indexed.palette[indexed.frames[0][size_t(i)]], p) != nearest;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(ImportAnimation, AnEntryIsKeptForTransparencyOnlyWhereFramesRepeatPixels)
{
    // Opaque frames of more than 256 colours: the same frame twice, or every pixel changed (the
    // frame mirrored, so that one palette suits both as well as their own would).
    const auto photo = [](int32_t x, int32_t y) -> uint32_t {
        return uint32_t(x) << 24 | uint32_t(y) << 16 | uint32_t((x * y) & 255) << 8 | 255;
    };
    const RgbaImage first = PictureOf(64, 48, photo);
    const RgbaImage changed = PictureOf(64, 48, [](int32_t x, int32_t y) -> uint32_t {
        return uint32_t(63 - x) << 24 | uint32_t(y) << 16 | uint32_t(((63 - x) * y) & 255) << 8 |
               255;
    });
    for (const bool repeats : {true, false}) {
        SCOPED_TRACE(repeats);
        std::vector<RgbaFrame> frames = {{first, 10}, {repeats ? first : changed, 10}};
        QuantizeOptions quantize;
        quantize.reserveTransparent = true;
        const IndexedFrames indexed = QuantizeFrames(frames, quantize);
        ASSERT_TRUE(indexed.locals.empty());
        EXPECT_EQ(indexed.transparent >= 0, repeats);
        EXPECT_EQ(indexed.palette.size(), 256u);
    }
}

TEST(ImportAnimation, ALongAnimationsPaletteReachesEveryRow)
{
    // 40 frames at the import's size, far more pixels than the palette search takes: greys and
    // blues of many shades, and one row of red, the same in every frame.
    const RgbaImage frame = PictureOf(218, 172, [](int32_t x, int32_t y) -> uint32_t {
        const uint32_t v = uint32_t(x + y) & 255;
        return y == 1 ? 0xFF0000FF : v << 24 | v << 16 | ((v + uint32_t(x)) & 255) << 8 | 255;
    });
    std::vector<RgbaFrame> frames(40, RgbaFrame{frame, 10});
    const IndexedFrames indexed = QuantizeFrames(frames, QuantizeOptions{});
    // Frames of their own palettes would make up for a shared one that lacks the red.
    EXPECT_TRUE(indexed.locals.empty());
    const auto& red = indexed.palette[indexed.frames[0][218 + 100]];
    EXPECT_GE(red[0], 240);
    EXPECT_LE(red[1], 16);
    EXPECT_LE(red[2], 16);
}

TEST(ImportAnimation, TheFewPixelsALaterFrameChangesReachThePalette)
{
    // Greys and blues of many shades, then the same with a short run of red in one row: the
    // palette search takes only the changed pixels of that frame, packed into rows of their own
    // (21 of them, so the last packed row is filled up).
    const RgbaImage first = PictureOf(218, 172, [](int32_t x, int32_t y) -> uint32_t {
        const uint32_t v = uint32_t(x + y) & 255;
        return v << 24 | v << 16 | ((v + uint32_t(x)) & 255) << 8 | 255;
    });
    RgbaImage second = first;
    for (int32_t x = 100; x < 121; ++x)
        std::memcpy(second.Row(40) + 4 * x, "\xff\x00\x00\xff", 4);
    std::vector<RgbaFrame> frames = {{first, 10}, {second, 10}};
    const IndexedFrames indexed = QuantizeFrames(frames, QuantizeOptions{});
    ASSERT_TRUE(indexed.locals.empty());
    const auto& red = indexed.palette[indexed.frames[1][40 * 218 + 110]];
    EXPECT_GE(red[0], 200);
    EXPECT_LE(red[1], 40);
    EXPECT_LE(red[2], 40);
}

TEST(ImportAnimation, LaterFramesKeepOnlyTheChangedRectangle)
{
    // A dithered photo-like first frame, then the same with a 20 x 10 square changed.
    const auto photo = [](int32_t x, int32_t y) -> uint32_t {
        return uint32_t(x) << 24 | uint32_t(y) << 16 | uint32_t((x * y) & 255) << 8 | 255;
    };
    const RgbaImage first = PictureOf(218, 172, photo);
    RgbaImage second = first;
    for (int32_t y = 100; y < 110; ++y)
        for (int32_t x = 30; x < 50; ++x)
            std::memcpy(second.Row(y) + 4 * x, "\xff\xff\xff\xff", 4);
    // As a GIF input the frames would be quantized already; a WebP-like RGBA sequence is what
    // the sink gives, so import through the pipeline's pieces: two fitted frames.
    std::vector<RgbaFrame> frames = {{first, 10}, {second, 10}};
    QuantizeOptions quantize;
    quantize.reserveTransparent = true;
    const IndexedFrames indexed = QuantizeFrames(frames, quantize);
    const EncodedGif gif = EncodeGif(indexed, 0);
    gif::GiflibMemoryInput input{gif.bytes.data(), gif.bytes.size(), 0};
    int error = 0;
    GifFileType* file = gif::OpenWithGiflib(&input, &error);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(DGifSlurp(file), GIF_OK);
    ASSERT_EQ(file->ImageCount, 2);
    const GifImageDesc& d = file->SavedImages[1].ImageDesc;
    EXPECT_GE(d.Left, 28);
    EXPECT_LE(d.Left + d.Width, 52);
    EXPECT_GE(d.Top, 98);
    EXPECT_LE(d.Top + d.Height, 112);
    DGifCloseFile(file, nullptr);
}

TEST(ImportRefusal, NamesTheReasonAndWritesNothing)
{
    const RgbaImage small = PictureOf(40, 30, [](int32_t, int32_t) -> uint32_t { return ~0u; });
    const std::vector<uint8_t> png = convert_test::EncodePng(small, "rgba8");
    std::vector<uint8_t> cut(png.begin(), png.begin() + 60);
    // A GIF whose logical screen is 65535 x 65535.
    const gif::Bytes huge = gif::GifBuilder(65535, 65535, 1).Image(0, 0, "1").Trailer().Build();
    // Twenty thousand one-pixel frames on a 1000 x 1000 screen: past the work limit.
    gif::GifBuilder many(1000, 1000, 1);
    for (int i = 0; i < 20000; ++i)
        many.Image(0, 0, "1");
    const gif::Bytes manyFrames = many.Trailer().Build();
    struct Row
    {
        const char* name;
        std::vector<uint8_t> bytes;
        std::optional<CropRect> crop;
        const char* reason;
        ImportProblem problem;
    };
    const Row rows[] = {
        {"Empty", {}, std::nullopt, "the file is empty", ImportProblem::NotAPicture},
        {"NotAPicture",
         {'h', 'e', 'l', 'l', 'o'},
         std::nullopt,
         "not a picture",
         ImportProblem::NotAPicture},
        {"TruncatedPng", cut, std::nullopt, "the PNG does not decode", ImportProblem::Damaged},
        {"CropPastTheRight", png, CropRect{10, 0, 31, 30}, "lies outside the 40x30 picture",
         ImportProblem::BadOption},
        {"CropNegative", png, CropRect{-1, 0, 10, 10}, "lies outside", ImportProblem::BadOption},
        {"CropEmpty", png, CropRect{0, 0, 0, 10}, "is empty", ImportProblem::BadOption},
        {"HugeScreen", huge, std::nullopt, "too large to import", ImportProblem::TooLarge},
        {"TooManyFrames", manyFrames, std::nullopt, "too large to import", ImportProblem::TooLarge},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ImportOptions options;
        options.crop = r.crop;
        const ImportResult result = ImportPicture(r.bytes.data(), r.bytes.size(), options);
        EXPECT_FALSE(result.Ok());
        EXPECT_TRUE(result.gif.empty());
        EXPECT_EQ(result.problem, r.problem);
        EXPECT_NE(result.reason.find(r.reason), std::string::npos) << result.reason;
    }
}

TEST(ImportProgress, ReportsEachFrameAndCancels)
{
    gif::GifBuilder b(20, 10, 1);
    for (int i = 0; i < 5; ++i)
        b.GraphicControl(1, 10).Image(0, 0, i % 2 == 0 ? "1" : "0");
    const gif::Bytes gif = b.Trailer().Build();
    std::vector<int32_t> seen;
    ImportOptions options;
    options.progress = [&](ImportStage stage, int32_t done, int32_t total) {
        if (stage == ImportStage::Reading) {
            EXPECT_EQ(total, 5);
            seen.push_back(done);
        }
        return done < 3;
    };
    const ImportResult result = ImportPicture(gif.data(), gif.size(), options);
    EXPECT_FALSE(result.Ok());
    EXPECT_TRUE(result.Cancelled());
    EXPECT_EQ(result.problem, ImportProblem::Cancelled);
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3}));
}
} // namespace

namespace {
TEST(ImportLossy, NearColoursMergeWithinTheToleranceAndTransparencyStaysExact)
{
    // A grey and a colour of its lightness 2 apart (in LossyDistance) in random order on the
    // left, the grey and one a step lighter (14 apart) on the right, a far colour and
    // transparent pixels in stripes; the transparent entry once far from every colour, once
    // beside the first two (where the lossy search would take it for a near colour, or a
    // transparent pixel for one).
    const std::array<uint8_t, 3> grey{100, 100, 100};
    const std::array<uint8_t, 3> hue{104, 98, 100};
    const std::array<uint8_t, 3> lighter{101, 101, 101};
    EXPECT_NEAR(LossyDistance(grey, hue), 2.0, 0.1);
    EXPECT_GT(LossyDistance(grey, lighter), 14.0);
    EXPECT_DOUBLE_EQ(LossyDistance(hue, grey), LossyDistance(grey, hue));
    for (const std::array<uint8_t, 3> clear :
         {std::array<uint8_t, 3>{0, 0, 0}, std::array<uint8_t, 3>{102, 99, 100}}) {
        SCOPED_TRACE(int(clear[0]));
        IndexedFrames in;
        in.width = 64;
        in.height = 32;
        in.palette = {grey, hue, lighter, {250, 10, 10}, clear};
        in.transparent = 4;
        gif::Random random(7);
        std::vector<uint8_t> frame;
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) {
                const uint8_t other = x < in.width / 2 ? 1 : 2;
                frame.push_back(x % 16 == 0   ? 4
                                : x % 16 == 1 ? 3
                                              : uint8_t(random.Below(2) == 0 ? 0 : other));
            }
        in.frames = {frame};
        in.delays = {0};
        const EncodedGif exact = EncodeGif(in, kNoLoopCount, 0);
        const EncodedGif lossy = EncodeGif(in, kNoLoopCount, 4);
        EXPECT_LT(lossy.bytes.size() * 10, exact.bytes.size() * 9); // at least a tenth smaller
        for (const EncodedGif* gif : {&exact, &lossy}) {
            const auto decoded = DecodeAll(gif->bytes);
            const RgbaImage& image = OnlyFrame(decoded);
            size_t moved = 0;
            for (size_t i = 0; i < frame.size(); ++i) {
                const uint8_t* p = image.pixels.data() + 4 * i;
                if (frame[i] == 4) {
                    ASSERT_EQ(p[3], 0) << i;
                    continue;
                }
                ASSERT_EQ(p[3], 255) << i;
                const std::array<uint8_t, 3> got{p[0], p[1], p[2]};
                const double d = LossyDistance(got, in.palette[frame[i]]);
                ASSERT_LE(d, gif == &exact ? 0.0 : 4.0) << i;
                moved += d > 0 ? 1 : 0;
            }
            EXPECT_EQ(moved > 0, gif == &lossy);
        }
    }
}
} // namespace

namespace {
// The picture's fitted frame (alpha thresholded) beside the GIF's decoded one, imported without
// lossy compression.
struct FittedAndImported
{
    ImportResult result;
    RgbaImage fitted;
    RgbaImage imported;
};

FittedAndImported FitAndImport(const RgbaImage& picture, int colors, const Background& background)
{
    const std::vector<uint8_t> png = convert_test::EncodePng(picture, "rgba8");
    ImportOptions options;
    options.platform = ImportPlatform::PocketPC;
    options.colors = colors;
    options.background = background;
    options.lossyTolerance = 0;
    FittedAndImported out;
    FittedPicture fitted = FitPicture(png.data(), png.size(), options);
    EXPECT_TRUE(fitted.info.Ok()) << fitted.info.reason;
    if (fitted.frames.size() == 1) {
        out.fitted = fitted.frames[0].image;
        ThresholdAlpha(&out.fitted);
    }
    out.result = ImportPicture(png.data(), png.size(), options);
    EXPECT_TRUE(out.result.Ok()) << out.result.reason;
    if (out.result.Ok())
        out.imported = OnlyFrame(DecodeAll(out.result.gif));
    return out;
}

uint32_t Circles(int32_t x, int32_t y)
{
    // Salmon and khaki discs on white.
    const auto inside = [&](int cx, int cy) {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) < 1600;
    };
    return inside(60, 86) ? 0xFA8072FFu : inside(150, 86) ? 0xF0E68CFFu : 0xFFFFFFFFu;
}

TEST(ImportColours, FramesOfNoMoreColoursThanAllowedKeepThemExactly)
{
    Background white;
    white.transparent = false;
    white.red = white.green = white.blue = 255;
    struct Row
    {
        const char* name;
        RgbaImage picture;
        int colors;
        Background background;
        size_t entries; // in the palette written, the transparent one included
    };
    const Row rows[] = {
        {"TwoCirclesAtTheirSize", PictureOf(218, 172, Circles), 256, {}, 3},
        // Black strokes on transparency, reduced onto white: a few hundred greys at most, each
        // kept, none turned a colour.
        {"BlackTextReducedOntoWhite",
         PictureOf(654, 516,
                   [](int32_t x, int32_t y) -> uint32_t {
                       return (x / 9 + y / 13) % 5 == 0 && (y / 40) % 2 == 0 ? 0x000000FFu : 0;
                   }),
         256, white, 0},
        {"AsManyColoursAsAllowed", PictureOf(218, 172, Circles), 3, {}, 3},
        {"TransparentBesideTwoColours",
         PictureOf(218, 172,
                   [](int32_t x, int32_t y) -> uint32_t {
                       return Circles(x, y) == 0xFFFFFFFFu ? 0 : Circles(x, y);
                   }),
         3,
         {},
         3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FittedAndImported out = FitAndImport(row.picture, row.colors, row.background);
        if (row.entries != 0) {
            EXPECT_EQ(size_t(out.result.colors), row.entries);
        }
        EXPECT_EQ(ColoursOf(out.imported), ColoursOf(out.fitted));
        EXPECT_TRUE(out.imported.pixels == out.fitted.pixels);
    }

    // Past the allowed count, the whole budget goes to libimagequant.
    const RgbaImage many = PictureOf(2400, 2, [](int32_t x, int32_t y) -> uint32_t {
        return uint32_t(x * 2 + y) * 0x9E3779B1u | 0xFF;
    });
    const ImportResult full = Import(convert_test::EncodePng(many, "rgb8"));
    ASSERT_TRUE(full.Ok()) << full.reason;
    EXPECT_GT(full.colors, 250);
    const FittedAndImported three = FitAndImport(PictureOf(218, 172, Circles), 2, {});
    EXPECT_EQ(three.result.colors, 2);
}

TEST(ImportColours, TransparencyHasItsEntryWhateverTheBudget)
{
    // A 32 x 32 icon of four flat colours on transparency, and a photo with soft alpha.
    const RgbaImage icon = PictureOf(32, 32, [](int32_t x, int32_t y) -> uint32_t {
        static const uint32_t kColours[] = {0xD02020FFu, 0x20A020FFu, 0x2020D0FFu, 0xF0F0F0FFu};
        const int dx = x - 16, dy = y - 16;
        return dx * dx + dy * dy >= 200 ? 0 : kColours[(x / 8 + y / 8) % 4];
    });
    const RgbaImage soft = PictureOf(300, 200, [](int32_t x, int32_t y) -> uint32_t {
        return uint32_t(x) << 24 | uint32_t(y) << 16 | uint32_t((x * y) & 255) << 8 |
               uint32_t((x + y) * 255 / 500);
    });
    struct Row
    {
        const char* name;
        const RgbaImage* picture;
        int colors;
    };
    const Row rows[] = {
        {"FlatIcon", &icon, 256},     {"FlatIconTwoColours", &icon, 2}, {"SoftAlphaTwo", &soft, 2},
        {"SoftAlphaThree", &soft, 3}, {"SoftAlphaAll", &soft, 256},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FittedAndImported out = FitAndImport(*row.picture, row.colors, {});
        ASSERT_TRUE(out.result.Ok());
        EXPECT_TRUE(out.result.transparent);
        EXPECT_LE(out.result.colors, row.colors);
        ASSERT_EQ(out.imported.pixels.size(), out.fitted.pixels.size());
        size_t wrongAlpha = 0;
        for (size_t i = 3; i < out.fitted.pixels.size(); i += 4)
            wrongAlpha += out.imported.pixels[i] != out.fitted.pixels[i];
        EXPECT_EQ(wrongAlpha, 0u);
    }
}
} // namespace

namespace {
TEST(ImportLossy, AnEnlargedPictureTakesTheToleranceGivenAndNoToleranceStaysExact)
{
    // A ramp with a little noise of hue (more red, less green, the lightness nearly the same)
    // on a small picture, enlarged more than five times.
    const RgbaImage noise = PictureOf(40, 32, [](int32_t x, int32_t y) -> uint32_t {
        const uint32_t v = uint32_t(x * 3 + y * 2) + 8;
        const uint32_t n = uint32_t(x * 2654435761u ^ y * 40503u) >> 28;
        return (v + n) << 24 | (v - n / 2) << 16 | v << 8 | 0xFF;
    });
    const std::vector<uint8_t> png = convert_test::EncodePng(noise, "rgb8");
    const auto import = [&](double tolerance) {
        ImportOptions options;
        options.platform = ImportPlatform::PocketPC;
        options.lossyTolerance = tolerance;
        const ImportResult result = ImportPicture(png.data(), png.size(), options);
        EXPECT_TRUE(result.Ok()) << result.reason;
        return result.gif;
    };
    const std::vector<uint8_t> exact = import(0);
    const std::vector<uint8_t> lossy = import(kDefaultLossyTolerance);
    EXPECT_LT(lossy.size(), exact.size());
    // Pixels move, never further than the tolerance: the palette is the same, only the entries
    // chosen differ.
    const auto wanted = DecodeAll(exact);
    const RgbaImage& want = OnlyFrame(wanted);
    const auto decoded = DecodeAll(lossy);
    const RgbaImage& got = OnlyFrame(decoded);
    ASSERT_EQ(got.pixels.size(), want.pixels.size());
    double furthest = 0;
    for (size_t i = 0; i < got.pixels.size(); i += 4) {
        const std::array<uint8_t, 3> a{got.pixels[i], got.pixels[i + 1], got.pixels[i + 2]};
        const std::array<uint8_t, 3> b{want.pixels[i], want.pixels[i + 1], want.pixels[i + 2]};
        furthest = std::max(furthest, LossyDistance(a, b));
    }
    EXPECT_GT(furthest, 0.0);
    EXPECT_LE(furthest, kDefaultLossyTolerance);
    EXPECT_FALSE(import(kDefaultLossyTolerance + 4) == lossy); // a larger one is kept
}
} // namespace
