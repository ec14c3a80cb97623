// The preview picture: fill, outline, sample photo, frames at their place with transparency, and
// animations that build on the frames before. Every test checks the whole 220 x 180 buffer
// against the picture it expects, so a stray write anywhere shows.
#include "app/PreviewRenderer.h"

#include "app/SamplePhoto.h"
#include "imaging/render/DibSurface.h"
#include "imaging/render/Frame.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

// Palette entry i: red i, green 100 + i, blue 200 - i. As 0x00BBGGRR:
uint32_t TestColour(int i)
{
    return uint32_t(200 - i) << 16 | uint32_t(100 + i) << 8 | uint32_t(i);
}

// A 1-byte surface of the digits in rows, with the test palette.
void FillIndexed(CDibSurface* s, const std::vector<std::string>& rows,
                 uint32_t transparent = kNoTransparency)
{
    s->Create(int32_t(rows[0].size()), int32_t(rows.size()), 1, false);
    for (int i = 0; i < 256; ++i)
        s->Palette()->entries[i] = PaletteEntry{uint8_t(i), uint8_t(100 + i), uint8_t(200 - i), 0};
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            s->Row(int32_t(y))[x] = uint8_t(rows[y][x] - '0');
    s->SetTransparent(transparent);
}

std::unique_ptr<CFrame> MakeFrame(int32_t left, int32_t top, const std::vector<std::string>& rows,
                                  uint32_t transparent = kNoTransparency)
{
    auto frame = std::make_unique<CFrame>();
    FillIndexed(&frame->surface, rows, transparent);
    frame->rect = RECT{left, top, left + frame->surface.Width(), top + frame->surface.Height()};
    frame->region = frame->rect;
    return frame;
}

// Whether (x, y) lies in the 2-pixel band along the inside of the window.
bool InOutline(const PreviewState& s, int32_t x, int32_t y)
{
    if (x < s.x || y < s.y || x >= s.x + s.w || y >= s.y + s.h)
        return false;
    const int32_t edge = std::min({x - s.x, s.x + s.w - 1 - x, y - s.y, s.y + s.h - 1 - y});
    return edge < 2;
}

// Compares the whole buffer with expected(x, y) and reports the first difference.
void ExpectPicture(const CPreviewPicture& picture,
                   const std::function<uint32_t(int32_t, int32_t)>& expected)
{
    int mismatches = 0;
    std::string first;
    for (int32_t y = 0; y < kPreviewHeight; ++y) {
        for (int32_t x = 0; x < kPreviewWidth; ++x) {
            const uint32_t want = expected(x, y);
            const uint32_t got = picture.PixelAt(x, y);
            if (want != got && mismatches++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): got %06X, want %06X", x, y, got, want);
                first = text;
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "first at " << first;
}

TEST(PreviewRendererTest, StartStateIsWhiteWithTheBlackOutline)
{
    CPreviewPicture picture;
    const PreviewState state;
    EXPECT_EQ(RenderPreview(state, nullptr, &picture), 0);
    ExpectPicture(picture,
                  [&](int32_t x, int32_t y) { return InOutline(state, x, y) ? kBlack : kWhite; });
    // The corners of the 60 x 80 window at (79, 46).
    EXPECT_EQ(picture.PixelAt(79, 46), kBlack);
    EXPECT_EQ(picture.PixelAt(138, 125), kBlack);
    EXPECT_EQ(picture.PixelAt(81, 48), kWhite);
    EXPECT_EQ(picture.PixelAt(139, 126), kWhite);
}

TEST(PreviewRendererTest, MergeStretchesThePhotoWithoutOutline)
{
    CDibSurface photo;
    FillIndexed(&photo, {"123", "456", "789", "012"});
    CPreviewPicture picture;
    PreviewState state;
    state.merge = true;
    state.background = 0x123456;
    RenderPreview(state, &photo, &picture);
    const char* digits = "123456789012";
    ExpectPicture(picture, [&](int32_t x, int32_t y) {
        if (x < state.x || y < state.y || x >= state.x + state.w || y >= state.y + state.h)
            return state.background;
        // Nearest neighbour: the 3 x 4 photo over the 60 x 80 window.
        const int32_t col = (x - state.x) * 3 / state.w;
        const int32_t row = (y - state.y) * 4 / state.h;
        return TestColour(digits[row * 3 + col] - '0');
    });
}

// The built-in photo decodes to 60 x 80 palette indices drawn without transparency; a window of
// twice its size doubles every pixel.
TEST(PreviewRendererTest, SamplePhotoStretchesIntoALargerWindow)
{
    CDibSurface photo;
    ASSERT_TRUE(LoadSamplePhoto(&photo));
    ASSERT_EQ(photo.Width(), kSamplePhotoWidth);
    ASSERT_EQ(photo.Height(), kSamplePhotoHeight);
    ASSERT_EQ(photo.BytesPerPixel(), 1);
    EXPECT_EQ(photo.Transparent(), kNoTransparency);

    CPreviewPicture picture;
    PreviewState state;
    state.merge = true;
    state.x = 10;
    state.y = 5;
    state.w = 120;
    state.h = 160;
    RenderPreview(state, &photo, &picture);
    ExpectPicture(picture, [&](int32_t x, int32_t y) {
        if (x < 10 || y < 5 || x >= 130 || y >= 165)
            return kWhite;
        const PaletteEntry& e = photo.Palette()->entries[photo.Row((y - 5) / 2)[(x - 10) / 2]];
        return uint32_t(e.blue) << 16 | uint32_t(e.green) << 8 | e.red;
    });
}

TEST(PreviewRendererTest, TransparentIndexShowsTheBackground)
{
    auto frame = MakeFrame(10, 20, {"0120", "3003"}, 0);
    CFrame* frames[] = {frame.get()};
    CPreviewPicture picture;
    PreviewState state;
    state.frames = frames;
    state.frameCount = 1;
    state.background = 0x00FF00;
    RenderPreview(state, nullptr, &picture);
    const std::vector<std::string> rows = {"0120", "3003"};
    ExpectPicture(picture, [&](int32_t x, int32_t y) {
        if (InOutline(state, x, y))
            return kBlack;
        if (x >= 10 && x < 14 && y >= 20 && y < 22 && rows[y - 20][x - 10] != '0')
            return TestColour(rows[y - 20][x - 10] - '0');
        return state.background;
    });
}

// Frame 0 clears the picture; frame 1 lands on what frame 0 left, its transparent pixels showing
// frame 0 beneath. While playing there is no outline.
TEST(PreviewRendererTest, LaterFramesAccumulateOverEarlierOnes)
{
    auto first = MakeFrame(0, 0, {"1111", "1111", "1111"});
    auto second = MakeFrame(2, 1, {"202", "222"}, 0);
    CFrame* frames[] = {first.get(), second.get()};
    CPreviewPicture picture;
    PreviewState state;
    state.frames = frames;
    state.frameCount = 2;
    state.playing = true;
    EXPECT_EQ(RenderPreview(state, nullptr, &picture), 0);
    state.frameIndex = 1;
    EXPECT_EQ(RenderPreview(state, nullptr, &picture), 1);
    const std::vector<std::string> expected = {"1111.", "11212", "11222"};
    ExpectPicture(picture, [&](int32_t x, int32_t y) {
        if (y < 3 && x < 5 && expected[y][x] != '.')
            return TestColour(expected[y][x] - '0');
        return kWhite;
    });

    // An index past the last frame draws the last one, and says so.
    state.frameIndex = 7;
    EXPECT_EQ(RenderPreview(state, nullptr, &picture), 1);
}

// SmartPhone rows still have 220 pixels: the frame is placed by the stride, and nothing is drawn
// past the image's 176 columns even where the frame reaches beyond them.
TEST(PreviewRendererTest, SmartPhoneUsesTheWideRowSurplus)
{
    auto frame = MakeFrame(172, 177, {"123456", "234567", "345678"});
    CFrame* frames[] = {frame.get()};
    CPreviewPicture picture;
    PreviewState state;
    state.frames = frames;
    state.frameCount = 1;
    state.pocketPC = false;
    state.x = 58;
    state.y = 50;
    RenderPreview(state, nullptr, &picture);
    ExpectPicture(picture, [&](int32_t x, int32_t y) {
        if (InOutline(state, x, y))
            return kBlack;
        if (x >= 172 && x < 176 && y >= 177)
            return TestColour(1 + (x - 172) + (y - 177));
        return kWhite;
    });
}

TEST(PreviewRendererTest, TinyWindowsGetAClippedOutline)
{
    struct Case
    {
        const char* name;
        int32_t x, y, w, h;
    };
    const Case cases[] = {
        {"width 1", 10, 10, 1, 80},     {"width 2", 10, 10, 2, 80}, {"height 1", 0, 171, 60, 1},
        {"1 x 1 corner", 217, 0, 1, 1}, {"3 x 3", 100, 100, 3, 3},  {"5 x 5", 100, 100, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPreviewPicture picture;
        PreviewState state;
        state.x = c.x;
        state.y = c.y;
        state.w = c.w;
        state.h = c.h;
        RenderPreview(state, nullptr, &picture);
        ExpectPicture(picture, [&](int32_t x, int32_t y) {
            return InOutline(state, x, y) ? kBlack : kWhite;
        });
    }
}

} // namespace
