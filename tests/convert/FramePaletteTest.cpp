// Palettes of their own for the frames of an animation whose colours move: chosen only where
// one palette would cost likeness, and written so that the GIF plays the frames' colours alike
// in our decoder and in a player that honours disposal, window cut or not, on any thread count.
#include "ConvertTestUtil.h"
#include "convert/GifEncode.h"
#include "convert/Quantize.h"
#include "convert/TemplateFrames.h"
#include "support/GiflibComposite.h"

#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

namespace {
using convert_test::DecodeAll;

constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 32;

// Frames of many colours each. With moving, every frame lies in a hue of its own (red, green,
// blue, yellow), so one palette for all must spread over all four; otherwise every frame shows
// the same colours, shifted along the rows.
std::vector<RgbaFrame> Frames(bool moving, int count = 4)
{
    std::vector<RgbaFrame> frames;
    for (int f = 0; f < count; ++f) {
        RgbaFrame frame;
        frame.delay = 10;
        frame.image.width = kWidth;
        frame.image.height = kHeight;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const int hue = moving ? f % 4 : 0;
                const int shift = moving ? 0 : f * 5;
                const auto a = uint8_t(((x + shift) % kWidth) * 5);
                const auto b = uint8_t(y * 7);
                const uint8_t rgb[4][3] = {{uint8_t(200 + a / 5), a, b},
                                           {a, uint8_t(200 + a / 5), b},
                                           {a, b, uint8_t(200 + a / 5)},
                                           {uint8_t(200 + a / 5), uint8_t(200 + b / 5), a}};
                frame.image.pixels.insert(frame.image.pixels.end(),
                                          {rgb[hue][0], rgb[hue][1], rgb[hue][2], 255});
            }
        frames.push_back(frame);
    }
    return frames;
}

// Smooth ramps through a third of the hues along the rows, darker down the columns, turned a
// twelfth of the way round the hues from one frame to the next: each frame's colours lie close
// together, while the frames together hold far more than one palette. From stillRow down every
// frame shows the first one. Each frame's ramp spans arc of the hues' circle.
std::vector<RgbaFrame> TurningRamp(int32_t stillRow = kHeight, double arc = 0.5)
{
    constexpr double kPi = 3.14159265358979;
    std::vector<RgbaFrame> frames;
    for (int f = 0; f < 12; ++f) {
        RgbaFrame frame;
        frame.delay = 10;
        frame.image.width = kWidth;
        frame.image.height = kHeight;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const int step = y < stillRow ? f : 0;
                const double phase = arc * (y * kWidth + x) / (kWidth * kHeight) + step / 12.0;
                for (const double third : {0.0, 1.0 / 3, 2.0 / 3})
                    frame.image.pixels.push_back(uint8_t(
                        std::lround(255 * (0.5 + 0.45 * std::cos(2 * kPi * (phase + third))))));
                frame.image.pixels.push_back(255);
            }
        frames.push_back(frame);
    }
    return frames;
}

// The colour frame f gives pixel i, or nothing where it is transparent.
std::array<int, 4> Shown(const IndexedFrames& in, size_t f, size_t i)
{
    const auto& palette = in.locals.empty() ? in.palette : in.locals[f].colours;
    const int t = in.locals.empty() ? in.transparent : in.locals[f].transparent;
    const uint8_t k = in.frames[f][i];
    if (k == t)
        return {0, 0, 0, 0};
    return {palette[k][0], palette[k][1], palette[k][2], 255};
}

TEST(FramePalettes, TakenOnlyWhereTheColoursMove)
{
    // 20 frames: a few are tried first, and all take their own once those gain.
    for (const auto& [moving, count] : {std::pair{false, 4}, {true, 4}, {false, 20}, {true, 20}}) {
        SCOPED_TRACE(testing::Message() << moving << " " << count);
        std::vector<RgbaFrame> frames = Frames(moving, count);
        QuantizeOptions options;
        options.colors = 64;
        options.reserveTransparent = true;
        const IndexedFrames indexed = QuantizeFrames(frames, options);
        EXPECT_EQ(indexed.locals.size(), moving ? frames.size() : 0u);
        for (const FramePalette& own : indexed.locals) {
            EXPECT_GE(own.colours.size(), 32u);
            EXPECT_LE(own.colours.size(), 64u);
            ASSERT_GE(own.transparent, 0);
            ASSERT_LT(size_t(own.transparent), own.colours.size());
        }
        if (moving) {
            EXPECT_EQ(indexed.palette, indexed.locals[0].colours);
            EXPECT_EQ(indexed.transparent, indexed.locals[0].transparent);
        }
    }
}

TEST(FramePalettes, TakenWhereTheyClearlyGainAndFewPixelsRepeat)
{
    // The turning ramp's frames change everywhere, and one palette, small as its error is
    // (under 2 a pixel), leaves them nearly twice as far as their own do when each frame spans
    // half the hues: these are taken, their entries closer together than the shared palette's,
    // so the lossy tolerance shrinks. Spanning 0.7 of them they gain less (about 1.4), yet
    // enough, on the eight frames tried as on all twelve; spanning 0.9, about a tenth, too little.
    // Held still from the eighth row down, the frames repeat three quarters of their pixels,
    // which one palette lets the encoder leave out: one is kept.
    struct Case
    {
        int32_t stillRow;
        double arc;
        bool own;
    };
    for (const Case& c : {Case{kHeight, 0.5, true}, Case{kHeight, 0.7, true},
                          Case{kHeight, 0.9, false}, Case{kHeight / 4, 0.5, false}}) {
        SCOPED_TRACE(testing::Message() << c.stillRow << " " << c.arc);
        std::vector<RgbaFrame> frames = TurningRamp(c.stillRow, c.arc);
        QuantizeOptions options;
        options.reserveTransparent = true;
        const IndexedFrames indexed = QuantizeFrames(frames, options);
        EXPECT_EQ(indexed.locals.size(), c.own ? frames.size() : 0u);
        if (c.own) {
            EXPECT_GT(indexed.lossyScale, 0.0);
            EXPECT_LT(indexed.lossyScale, 0.9);
        } else {
            EXPECT_EQ(indexed.lossyScale, 1.0);
        }
    }
}

TEST(FramePalettes, TheEncoderScalesTheLossyToleranceToThem)
{
    std::vector<RgbaFrame> frames = TurningRamp();
    IndexedFrames scaled = QuantizeFrames(frames, QuantizeOptions{});
    ASSERT_FALSE(scaled.locals.empty());
    ASSERT_LT(scaled.lossyScale, 1.0);
    IndexedFrames plain = scaled;
    plain.lossyScale = 1;
    const double tolerance = 24;
    const std::vector<uint8_t> gif = EncodeGif(scaled, 0, tolerance, 1).bytes;
    EXPECT_EQ(gif, EncodeGif(plain, 0, tolerance * scaled.lossyScale, 1).bytes);
    EXPECT_NE(gif, EncodeGif(plain, 0, tolerance, 1).bytes);
}

TEST(FramePalettes, PlayTheFramesColoursCutOrNotInBothDecodersOnAnyThreadCount)
{
    std::vector<RgbaFrame> frames = Frames(true);
    // A still band across the bottom: later frames repeat it, which the encoder may leave
    // transparent only where the colour shown (not the index) stays the same.
    for (RgbaFrame& frame : frames)
        for (int32_t y = kHeight - 6; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                uint8_t* p = frame.image.Row(y) + 4 * x;
                p[0] = uint8_t(x * 5);
                p[1] = 128;
                p[2] = uint8_t(255 - x * 5);
            }
    QuantizeOptions options;
    options.keepTransparent = true;
    IndexedFrames indexed = QuantizeFrames(frames, options);
    ASSERT_EQ(indexed.locals.size(), frames.size());
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut);
        IndexedFrames in = indexed;
        const TransparentWindow window{10, 4, 12, 9};
        if (cut)
            CutWindow(window, &in);
        const EncodedGif gif = EncodeGif(in, 0, 0, 1);
        for (const unsigned threads : {2u, 6u})
            EXPECT_EQ(EncodeGif(in, 0, 0, threads).bytes, gif.bytes) << threads;
        const auto ours = DecodeAll(gif.bytes);
        const auto giflib = gif::CompositeWithGiflib(gif.bytes);
        ASSERT_EQ(giflib.error, 0);
        ASSERT_EQ(ours.frames.size(), frames.size());
        ASSERT_EQ(giflib.screens.size(), frames.size());
        for (size_t f = 0; f < frames.size(); ++f)
            for (size_t i = 0; i < in.frames[f].size(); ++i) {
                const std::array<int, 4> want = Shown(in, f, i);
                const uint8_t* a = &ours.frames[f].image.pixels[i * 4];
                const uint8_t* b = &giflib.screens[f][i * 4];
                const int32_t x = int32_t(i) % kWidth;
                const int32_t y = int32_t(i) / kWidth;
                const bool inside = x >= window.x && x < window.x + window.w && y >= window.y &&
                                    y < window.y + window.h;
                ASSERT_EQ(want[3] == 0, cut && inside) << f << " " << i;
                ASSERT_EQ(a[3], want[3]) << f << " " << i;
                ASSERT_EQ(b[3], want[3]) << f << " " << i;
                if (want[3] == 0)
                    continue;
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(a[c], want[size_t(c)]) << f << " " << i;
                    ASSERT_EQ(b[c], want[size_t(c)]) << f << " " << i;
                }
            }
    }
}
} // namespace
