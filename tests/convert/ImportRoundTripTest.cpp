// Imported GIFs read back: through our reader and through giflib they give the frames, delays
// and loop count the input showed; the window's loader takes them as a template picture.
#include "ConvertTestUtil.h"
#include "convert/GifEncode.h"
#include "convert/Import.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"
#include "support/GifBuilder.h"
#include "support/GiflibMemory.h"
#include "support/RowNames.h"

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

namespace {
using convert_test::DecodeAll;
using convert_test::DecodeWithGiflib;
using convert_test::kPalette;

// The round trip compares pixels one for one after an import for PocketPC, so the inputs must
// already have the size that platform imports to; any other size would be scaled and no longer
// match.
constexpr uint16_t kWidth = 218;
constexpr uint16_t kHeight = 172;

// Builds the NETSCAPE2.0 application extension that carries a GIF's loop count. The 11 is the
// length of the name and must match its characters, the 3 is the length of the data after it, and
// the 0 ends the block. The count goes low byte first: 300 would be stored as 44, 1. A count of 0
// means loop forever.
gif::Bytes LoopBlock(uint16_t count)
{
    return {0x21,
            0xFF,
            11,
            'N',
            'E',
            'T',
            'S',
            'C',
            'A',
            'P',
            'E',
            '2',
            '.',
            '0',
            3,
            1,
            uint8_t(count & 0xFF),
            uint8_t(count >> 8),
            0};
}

// A frame of index f(x, y) over a rectangle.
template <class F>
gif::ImageSpec Rect(uint16_t left, uint16_t top, uint16_t width, uint16_t height, F f)
{
    // f gets coordinates relative to the rectangle, not to the screen: in a frame placed at (100,
    // 20), f(0, 0) gives the pixel at screen position (100, 20).
    gif::ImageSpec image;
    image.left = left;
    image.top = top;
    image.width = width;
    image.height = height;
    // Rows are the outer loop because GIF pixels are stored row by row from the top; this leaves
    // exactly width * height indices.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels.push_back(static_cast<uint8_t>(f(x, y)));
    return image;
}

struct AnimationCase
{
    const char* name;
    gif::Bytes gif;
    int32_t loop;
    // Transparency that changes from frame to frame: the import lays the frames over white, or
    // over the settle colour given.
    bool settled = false;
    std::optional<SettleColour> settle = std::nullopt;
};

std::vector<AnimationCase> Animations()
{
    const auto stripes = [](int x, int y) { return (x / 10 + y / 7) % 3; };
    std::vector<AnimationCase> cases;
    {
        gif::GifBuilder b(kWidth, kHeight, 2, kPalette);
        b.Raw(LoopBlock(0)).GraphicControl(1, 5).Image(Rect(0, 0, kWidth, kHeight, stripes));
        b.GraphicControl(1, 1).Image(Rect(50, 60, 40, 30, [](int, int) { return 3; }));
        b.GraphicControl(1, 30, 3).Image(
            Rect(100, 20, 20, 20, [](int x, int) { return x % 2 == 0 ? 1 : 3; }));
        cases.push_back({"OpaqueWithOffsetFrames", b.Trailer().Build(), 0});
    }
    {
        // Transparency that comes back: a hole in the first frame, a patch that is cleared
        // again (disposal 2), then a frame over the cleared screen. No frame of the import
        // clears anything, so the patch's place becomes white; the rest of the hole, which no
        // frame draws, stays transparent.
        gif::GifBuilder b(kWidth, kHeight, 2, kPalette);
        b.Raw(LoopBlock(3)).GraphicControl(1, 10, 3);
        b.Image(Rect(0, 0, kWidth, kHeight, [&](int x, int y) {
            return x > 80 && x < 140 && y > 40 && y < 120 ? 3 : stripes(x, y);
        }));
        b.GraphicControl(2, 10).Image(Rect(90, 50, 30, 30, [](int, int) { return 2; }));
        b.GraphicControl(1, 10).Image(Rect(10, 10, 20, 20, [](int, int) { return 1; }));
        b.GraphicControl(1, 10).Image(Rect(10, 10, 20, 20, [](int, int) { return 1; }));
        const gif::Bytes comesBack = b.Trailer().Build();
        cases.push_back({"TransparencyThatComesBack", comesBack, 3, true});
        cases.push_back({"TransparencyThatComesBackOverAColour", comesBack, 3, true,
                         SettleColour{0x20, 0x90, 0x40}});
    }
    {
        // Two hundred colours far apart in the first frame; later frames touch a few of them,
        // which a local colour table of their own stores in shorter codes.
        gif::Bytes palette;
        for (int i = 0; i < 256; ++i)
            palette.insert(palette.end(), {uint8_t(i * 37), uint8_t(i * 91), uint8_t(i)});
        gif::GifBuilder b(kWidth, kHeight, 8, palette);
        b.Raw(LoopBlock(0)).GraphicControl(1, 10);
        b.Image(
            Rect(0, 0, kWidth, kHeight, [](int x, int y) { return (x / 6 + y / 6 * 7) % 200; }));
        b.GraphicControl(1, 10).Image(Rect(30, 40, 50, 20, [](int x, int) { return x % 3; }));
        b.GraphicControl(1, 10).Image(Rect(100, 90, 20, 30, [](int, int y) { return 5 + y % 2; }));
        cases.push_back({"ManyColoursThenFew", b.Trailer().Build(), 0});
    }
    return cases;
}

class ImportRoundTrip : public ::testing::TestWithParam<AnimationCase>
{
};

TEST_P(ImportRoundTrip, ReadersAgreeWithTheInput)
{
    const AnimationCase& c = GetParam();
    const auto input = DecodeAll(c.gif);
    ImportOptions options;
    options.platform = ImportPlatform::PocketPC;
    if (c.settle)
        options.settle = *c.settle;
    const ImportResult result = ImportPicture(c.gif.data(), c.gif.size(), options);
    ASSERT_TRUE(result.Ok()) << result.reason;
    EXPECT_EQ(result.inputFormat, FormatGif);
    EXPECT_EQ(result.framesIn, static_cast<int32_t>(input.frames.size()));
    EXPECT_EQ(result.loopCount, c.loop);
    ImportOptions oneThread = options;
    oneThread.threads = 1;
    EXPECT_TRUE(ImportPicture(c.gif.data(), c.gif.size(), oneThread).gif == result.gif);

    EXPECT_EQ(result.settled, c.settled);
    // Frames that repeat the one before are merged, their delays added up.
    // Settled: a pixel that an earlier frame drew is white (or the settle colour) where a later
    // one leaves it transparent; before it is first drawn it stays transparent.
    const SettleColour settle = c.settle.value_or(SettleColour{});
    const uint8_t settled[4] = {settle.red, settle.green, settle.blue, 255};
    std::vector<bool> drawn(input.frames.front().image.pixels.size() / 4, false);
    std::vector<RgbaFrame> expected;
    for (RgbaFrame f : input.frames) {
        for (size_t i = 0; i < drawn.size(); ++i) {
            drawn[i] = drawn[i] || f.image.pixels[4 * i + 3] != 0;
            if (c.settled && drawn[i] && f.image.pixels[4 * i + 3] == 0)
                std::copy_n(settled, 4, f.image.pixels.begin() + ptrdiff_t(4 * i));
        }
        if (!expected.empty() && expected.back().image.pixels == f.image.pixels)
            expected.back().delay += f.delay;
        else
            expected.push_back(f);
    }
    EXPECT_EQ(result.framesOut, static_cast<int32_t>(expected.size()));

    const auto ours = DecodeAll(result.gif);
    const auto theirs = DecodeWithGiflib(result.gif);
    ASSERT_EQ(theirs.error, 0);
    EXPECT_EQ(ours.header.loopCount, c.loop);
    EXPECT_EQ(theirs.loopCount, c.loop);
    ASSERT_EQ(ours.frames.size(), expected.size());
    ASSERT_EQ(theirs.frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const int32_t delay = std::max(expected[i].delay, 2);
        EXPECT_EQ(ours.frames[i].delay, delay);
        EXPECT_EQ(theirs.frames[i].delay, delay);
        EXPECT_TRUE(ours.frames[i].image.pixels == expected[i].image.pixels);
        EXPECT_TRUE(theirs.frames[i].image.pixels == expected[i].image.pixels);
    }
}

TEST(GifEncodeDelays, RepeatsMergeOnlyWhileTheDelayFitsItsSixteenBits)
{
    // Three equal frames: the first two together would last 800 seconds, past the 655.35 a
    // frame's delay can hold, so the second stays a frame of its own and takes in the third.
    IndexedFrames in;
    in.width = 4;
    in.height = 2;
    in.palette = {{0, 0, 0}, {255, 255, 255}};
    in.frames.assign(3, std::vector<uint8_t>{0, 1, 0, 1, 1, 0, 1, 0});
    in.delays = {40000, 40000, 10};
    const auto decoded = DecodeAll(EncodeGif(in, 0).bytes);
    ASSERT_EQ(decoded.frames.size(), 2u);
    EXPECT_EQ(decoded.frames[0].delay, 40000);
    EXPECT_EQ(decoded.frames[1].delay, 40010);
}

TEST(ImportRoundTripTables, FramesOfFewColoursGetALocalTable)
{
    const std::vector<AnimationCase> cases = Animations();
    const auto many = std::find_if(cases.begin(), cases.end(), [](const AnimationCase& c) {
        return std::string(c.name) == "ManyColoursThenFew";
    });
    ASSERT_NE(many, cases.end());
    const ImportResult result = ImportPicture(many->gif.data(), many->gif.size(), {});
    ASSERT_TRUE(result.Ok()) << result.reason;
    gif::GiflibMemoryInput input{result.gif.data(), result.gif.size(), 0};
    int error = 0;
    GifFileType* file = gif::OpenWithGiflib(&input, &error);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(DGifSlurp(file), GIF_OK);
    ASSERT_EQ(file->ImageCount, 3);
    EXPECT_EQ(file->SavedImages[0].ImageDesc.ColorMap, nullptr);
    for (int i = 1; i < 3; ++i) {
        const ColorMapObject* local = file->SavedImages[i].ImageDesc.ColorMap;
        ASSERT_NE(local, nullptr) << i;
        EXPECT_LE(local->ColorCount, 8) << i;
    }
    DGifCloseFile(file, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Animations, ImportRoundTrip, ::testing::ValuesIn(Animations()), RowName());

// What the window's Load GIF reads: a GIF of the platform's size with every frame decoding.
void ExpectLoadable(const std::vector<uint8_t>& gif, int32_t width, int32_t height)
{
    CAutoImageReader reader;
    CFrameSet set;
    const CFrameArray owner = LoadFramesFromMemory(reader, gif.data(), gif.size(), &set);
    EXPECT_EQ(set.format, FormatGif);
    EXPECT_EQ(set.width, width);
    EXPECT_EQ(set.height, height);
    EXPECT_GE(owner.Count(), 1);
}

TEST(ImportWorkingLight, AGreyPictureIsScaledNearerItsStoredValues)
{
    // A checkerboard halved: of black and white, grey, it becomes 135 (a tenth of the way to
    // linear light); of black and a white tinted by one step, 159 (near half way).
    for (const uint8_t blue : {255, 254}) {
        SCOPED_TRACE(blue);
        RgbaImage board;
        board.width = 2 * kWidth;
        board.height = 2 * kHeight;
        for (int y = 0; y < board.height; ++y)
            for (int x = 0; x < board.width; ++x) {
                const uint8_t v = (x + y) % 2 == 0 ? 255 : 0;
                board.pixels.insert(board.pixels.end(), {v, v, uint8_t(v == 255 ? blue : 0), 255});
            }
        const std::vector<uint8_t> png = convert_test::EncodePng(board, "rgba8");
        ImportOptions options;
        options.platform = ImportPlatform::PocketPC;
        const ImportResult result = ImportPicture(png.data(), png.size(), options);
        ASSERT_TRUE(result.Ok()) << result.reason;
        const convert_test::GiflibFrames read = DecodeWithGiflib(result.gif);
        ASSERT_EQ(read.frames.size(), 1u);
        const uint8_t* middle = read.frames[0].image.Row(kHeight / 2) + size_t(kWidth / 2) * 4;
        EXPECT_NEAR(middle[0], blue == 255 ? 135 : 159, 1);
    }
}

TEST(ImportResultGif, IsAPlatformSizedGifForEveryPlatformAndMode)
{
    RgbaImage photo;
    photo.width = 300;
    photo.height = 120;
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x)
            photo.pixels.insert(photo.pixels.end(),
                                {uint8_t(x * 255 / 299), uint8_t(y * 2), uint8_t(x ^ y), 255});
    const std::vector<uint8_t> png = convert_test::EncodePng(photo, "rgba8");
    for (const ImportPlatform platform : {ImportPlatform::PocketPC, ImportPlatform::SmartPhone})
        for (const FitMode mode : {FitMode::Fill, FitMode::Fit, FitMode::Stretch}) {
            SCOPED_TRACE(std::string(ImportPlatformName(platform)) + " " + FitModeName(mode));
            ImportOptions options;
            options.platform = platform;
            options.mode = mode;
            const ImportResult result = ImportPicture(png.data(), png.size(), options);
            ASSERT_TRUE(result.Ok()) << result.reason;
            EXPECT_EQ(result.platform, platform);
            EXPECT_EQ(result.framesOut, 1);
            // Fit leaves transparent bands beside a wide picture; the others cover the screen.
            EXPECT_EQ(result.transparent, mode == FitMode::Fit);
            ExpectLoadable(result.gif, ImportWidth(platform), ImportHeight(platform));
        }
}
} // namespace
