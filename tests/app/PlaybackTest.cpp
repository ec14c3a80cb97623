// One playback model: every frame of an imported animation, as the preview plays it, shows the
// same pixels as a GIF player that honours the disposal methods shows them, for animations that
// move, shrink, uncover what lay beneath or keep transparent bands, cut or not.
#include "template/Playback.h"

#include "app/PictureLoading.h"
#include "app/PreviewRenderer.h"
#include "convert/Import.h"
#include "support/GifBuilder.h"
#include "support/GiflibComposite.h"
#include "support/RowNames.h"

#include <gtest/gtest.h>

namespace {
// Red, green, blue, white; index 3 is transparent where a frame says so.
const gif::Bytes kPalette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

gif::ImageSpec Block(uint16_t left, uint16_t top, uint16_t width, uint16_t height, uint8_t index)
{
    gif::ImageSpec image;
    image.left = left;
    image.top = top;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * height, index);
    return image;
}

gif::ImageSpec Stripes(uint16_t width, uint16_t height)
{
    gif::ImageSpec image = Block(0, 0, width, height, 0);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = uint8_t((i % width / 8 + i / width / 5) % 3);
    return image;
}

struct PlaybackCase
{
    const char* name;
    gif::Bytes gif;
    FitMode mode;
    bool cut;
};

std::vector<PlaybackCase> Cases()
{
    std::vector<PlaybackCase> cases;
    {
        // Each position cleared after it is shown: the sprite moves over nothing.
        gif::GifBuilder b(218, 172, 2, kPalette);
        for (const uint16_t left : {0, 40, 80, 120})
            b.GraphicControl(2, 10, 3).Image(Block(left, 60, 30, 30, 0));
        const gif::Bytes bytes = b.Trailer().Build();
        cases.push_back({"MovingSpriteOnTransparent", bytes, FitMode::Fill, true});
        cases.push_back({"MovingSpriteNotCut", bytes, FitMode::Fill, false});
    }
    {
        gif::GifBuilder b(218, 172, 2, kPalette);
        b.GraphicControl(2, 10, 3).Image(Block(50, 30, 120, 110, 1));
        b.GraphicControl(2, 10, 3).Image(Block(80, 60, 60, 50, 1));
        b.GraphicControl(2, 10, 3).Image(Block(100, 80, 20, 10, 1));
        cases.push_back({"ShrinkingShape", b.Trailer().Build(), FitMode::Fill, true});
    }
    {
        // A block over an opaque background, taken away again (restore to previous).
        gif::GifBuilder b(218, 172, 2, kPalette);
        b.GraphicControl(1, 10).Image(Stripes(218, 172));
        b.GraphicControl(3, 10).Image(Block(10, 20, 70, 60, 2));
        b.GraphicControl(1, 10).Image(Block(200, 150, 4, 4, 2));
        cases.push_back({"FrameUncoversTheBackground", b.Trailer().Build(), FitMode::Fill, true});
    }
    {
        // A wide picture fitted whole: transparent bands above and below in every frame.
        gif::GifBuilder b(300, 100, 2, kPalette);
        b.GraphicControl(1, 10).Image(Stripes(300, 100));
        b.GraphicControl(1, 10).Image(Block(100, 20, 80, 60, 2));
        cases.push_back({"MotionBetweenTransparentBands", b.Trailer().Build(), FitMode::Fit, true});
    }
    return cases;
}

class Playback : public ::testing::TestWithParam<PlaybackCase>
{
};

TEST_P(Playback, ThePreviewShowsWhatAGifPlayerShowsInEveryFrame)
{
    const PlaybackCase& c = GetParam();
    ImportOptions options;
    options.platform = ImportPlatform::PocketPC;
    options.mode = c.mode;
    options.cut = c.cut;
    const ImportResult result = ImportPicture(c.gif.data(), c.gif.size(), options);
    ASSERT_TRUE(result.Ok()) << result.reason;
    ASSERT_GT(result.framesOut, 1);

    const gif::GiflibScreens player = gif::CompositeWithGiflib(result.gif);
    ASSERT_EQ(player.error, 0);
    for (const int disposal : player.disposals)
        EXPECT_EQ(disposal, kTemplateDisposal);
    GifLoad loaded = ReadGifBytes(result.gif);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded.value->frames.Count(), static_cast<int32_t>(player.screens.size()));

    PreviewState state = PlayingStateOf(*loaded.value); // no outline
    state.background = 0xFFFFFF;
    CPreviewPicture picture;
    for (int32_t f = 0; f < state.frameCount; ++f) {
        SCOPED_TRACE(f);
        state.frameIndex = f;
        RenderPreview(state, nullptr, &picture);
        const std::vector<uint8_t>& screen = player.screens[size_t(f)];
        for (int32_t y = 0; y < player.height; ++y)
            for (int32_t x = 0; x < player.width; ++x) {
                // The player's screen over the preview's white background.
                const uint8_t* p = &screen[size_t(y * player.width + x) * 4];
                const uint32_t shown =
                    p[3] == 0 ? 0xFFFFFFu : uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                ASSERT_EQ(picture.PixelAt(x, y), shown) << x << ", " << y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Animations, Playback, ::testing::ValuesIn(Cases()), RowName());

} // namespace
