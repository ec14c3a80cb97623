// The import within a number of bytes: the likeness measure, and the search over colours, loss
// and frame step that uses it.
#include "convert/SizeSearch.h"

#include "ConvertTestUtil.h"
#include "convert/Import.h"
#include "convert/Likeness.h"
#include "support/GifBuilder.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {
using convert_test::DecodeAll;
using convert_test::PictureOf;

uint32_t Noise(int32_t x, int32_t y)
{
    return (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 27;
}

// A photo-like still: gradients, a product pattern and fine noise.
RgbaImage Photo(int32_t w, int32_t h)
{
    return PictureOf(w, h, [](int32_t x, int32_t y) -> uint32_t {
        return uint32_t(x / 2 + Noise(x, y)) << 24 | uint32_t(y * 3 / 4) << 16 |
               uint32_t(((x * y) >> 6) & 255) << 8 | 255;
    });
}

TEST(PictureLikeness, FallsAsPicturesDiffer)
{
    const RgbaImage photo = Photo(64, 48);
    RgbaImage noisy = photo;
    for (size_t i = 0; i < noisy.pixels.size(); i += 4)
        noisy.pixels[i + 1] = uint8_t(std::min(255, noisy.pixels[i + 1] + int(i / 4 % 7)));
    RgbaImage inverted = photo;
    for (size_t i = 0; i < inverted.pixels.size(); i += 4)
        for (size_t k = 0; k < 3; ++k)
            inverted.pixels[i + k] = uint8_t(255 - inverted.pixels[i + k]);
    const RgbaImage grey =
        PictureOf(64, 48, [](int32_t, int32_t) -> uint32_t { return 0x808080FF; });
    const RgbaImage clear =
        PictureOf(64, 48, [](int32_t, int32_t) -> uint32_t { return 0x12345600; });

    EXPECT_NEAR(PictureLikeness(photo, photo), 1.0, 1e-6);
    const double slight = PictureLikeness(photo, noisy);
    EXPECT_LT(slight, 1.0);
    EXPECT_GT(slight, 0.8);
    EXPECT_LT(PictureLikeness(photo, inverted), 0.3);
    // Both laid over mid grey: a transparent pixel is that grey, whatever colour it holds.
    EXPECT_NEAR(PictureLikeness(grey, clear), 1.0, 1e-6);
}

// Twelve frames of a smooth ramp under fine noise that changes from frame to frame: every frame
// costs its own bytes, yet each looks much like the one before.
gif::Bytes ShimmeringAnimation()
{
    gif::Bytes palette;
    for (int i = 0; i < 256; ++i)
        palette.insert(palette.end(), {uint8_t(i), uint8_t(64 + i / 2), uint8_t(255 - i)});
    gif::GifBuilder animation(100, 80, 8, palette);
    gif::Random random(7);
    for (int f = 0; f < 12; ++f) {
        gif::ImageSpec frame;
        frame.width = 100;
        frame.height = 80;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x)
                frame.pixels.push_back(uint8_t(x * 2 + y / 2 + int(random.Below(9))));
        animation.GraphicControl(1, 5).Image(frame);
    }
    return animation.Trailer().Build();
}

struct Budgeted
{
    uint64_t maxBytes;
    ImportResult result;
};

// Imports picture at each budget, largest first; the first budget is the plain import's size.
std::vector<Budgeted> ImportAtBudgets(const std::vector<uint8_t>& picture,
                                      const std::vector<double>& fractions)
{
    ImportOptions options;
    options.platform = ImportPlatform::PocketPC;
    const ImportResult plain = ImportPicture(picture.data(), picture.size(), options);
    EXPECT_TRUE(plain.Ok()) << plain.reason;
    std::vector<Budgeted> out;
    for (const double fraction : fractions) {
        options.maxBytes = uint64_t(double(plain.gif.size()) * fraction);
        out.push_back(
            Budgeted{options.maxBytes, ImportPicture(picture.data(), picture.size(), options)});
        if (fraction == 1.0) {
            EXPECT_TRUE(out.back().result.gif == plain.gif); // nothing to search for
        }
    }
    return out;
}

TEST(ImportMaxBytes, TheBestLookingGifWithinEachBudget)
{
    const std::vector<uint8_t> still = convert_test::EncodePng(Photo(436, 344), "rgb8");
    const gif::Bytes animation = ShimmeringAnimation();
    struct Row
    {
        const char* name;
        const std::vector<uint8_t>* picture;
        std::vector<double> fractions; // of the plain import's bytes, largest first
    };
    const Row rows[] = {
        {"Still", &still, {1.0, 0.8, 0.5, 0.25, 0.1}},
        {"Animation", &animation, {1.0, 0.5, 0.2, 0.08}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<Budgeted> results = ImportAtBudgets(*row.picture, row.fractions);
        double looks = 2.0;
        int32_t largestStep = 1;
        for (const Budgeted& b : results) {
            SCOPED_TRACE(b.maxBytes);
            const ImportResult& r = b.result;
            ASSERT_TRUE(r.Ok()) << r.reason;
            EXPECT_LE(r.gif.size(), b.maxBytes);
            EXPECT_GT(r.sizeTrials, 0);
            EXPECT_LE(r.sizeTrials, kMaxSizeTrials + 1); // the choice made again at most once
            // A larger budget never looks worse.
            EXPECT_LE(r.likeness, looks);
            looks = r.likeness;
            // The GIF plays as the picture did: fewer frames, each as long as those it stands
            // for.
            const auto decoded = DecodeAll(r.gif);
            EXPECT_EQ(int32_t(decoded.frames.size()), r.framesOut);
            if (row.picture == &animation) {
                int32_t total = 0;
                for (const RgbaFrame& f : decoded.frames)
                    total += f.delay;
                EXPECT_EQ(total, 60);
                EXPECT_EQ(r.framesOut, (12 + r.frameStep - 1) / r.frameStep);
            }
            largestStep = std::max(largestStep, r.frameStep);
        }
        EXPECT_GT(results.back().result.likeness, 0.3);
        if (row.picture == &animation) {
            EXPECT_GT(largestStep, 1); // its frames look alike: dropping some costs least
        }
    }
}

TEST(ImportMaxBytes, NoneFitsNamesTheSmallestSize)
{
    const std::vector<uint8_t> still = convert_test::EncodePng(Photo(436, 344), "rgb8");
    ImportOptions options;
    options.platform = ImportPlatform::PocketPC;
    options.maxBytes = 100;
    const ImportResult none = ImportPicture(still.data(), still.size(), options);
    EXPECT_FALSE(none.Ok());
    EXPECT_EQ(none.problem, ImportProblem::DoesNotFit);
    EXPECT_EQ(
        none.reason.rfind("no GIF of at most 100 bytes was reached (the smallest made is ", 0), 0u)
        << none.reason;
    // The smallest is found at once: the most colours, then the fewest.
    EXPECT_EQ(none.sizeTrials, 2);
}

TEST(ImportMaxBytes, TheSearchReportsProgressAndCancels)
{
    const gif::Bytes animation = ShimmeringAnimation();
    ImportOptions options;
    options.platform = ImportPlatform::PocketPC;
    options.maxBytes = 4096;
    int reported = 0;
    options.progress = [&](ImportStage stage, int32_t done, int32_t total) {
        if (stage != ImportStage::Reducing || done == 0)
            return true;
        EXPECT_EQ(total, kMaxSizeTrials);
        EXPECT_EQ(done, reported + 1);
        reported = done;
        return done < 3;
    };
    const ImportResult r = ImportPicture(animation.data(), animation.size(), options);
    EXPECT_TRUE(r.Cancelled());
    EXPECT_EQ(reported, 3);
}

TEST(ImportMaxBytes, ACutGifIsMadeAgainAlike)
{
    const std::vector<uint8_t> still = convert_test::EncodePng(Photo(436, 344), "rgb8");
    ImportOptions options;
    options.platform = ImportPlatform::PocketPC;
    options.cut = true;
    options.maxBytes = 12 * 1024;
    const ImportResult r = ImportPicture(still.data(), still.size(), options);
    ASSERT_TRUE(r.Ok()) << r.reason;
    ASSERT_NE(r.reduced, nullptr);
    EXPECT_EQ(r.reduced->lossyTolerance, r.lossyTolerance);
    const ImportGif again = MakeImportGif(*r.reduced, r.window);
    ASSERT_TRUE(again.ok) << again.reason;
    EXPECT_TRUE(again.gif == r.gif);
}
} // namespace
