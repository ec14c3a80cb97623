// Rendering the preview picture: the background fill, the sample photo in the window when
// merging, the current frame through the compositor, and the window's 2-pixel outline.
#include "app/PreviewRenderer.h"

#include "app/PictureLoading.h"
#include "imaging/render/DibSurface.h"
#include "imaging/render/Frame.h"
#include "template/Platforms.h"
#include "template/Playback.h"

#include <algorithm>
#include <cstring>

namespace {

const RECT kWholePicture{0, 0, kPreviewWidth, kPreviewHeight};

void SetPixelColour(uint8_t* p, uint32_t colour)
{
    p[0] = static_cast<uint8_t>(colour >> 16);
    p[1] = static_cast<uint8_t>(colour >> 8);
    p[2] = static_cast<uint8_t>(colour);
}

// Fills r, clipped to clip, with a solid colour: the first row pixel by pixel, the others
// copied from it.
void FillRect(CPreviewPicture* picture, RECT r, const RECT& clip, uint32_t colour)
{
    if (!IntersectRect(&r, &r, &clip))
        return;
    const size_t left = static_cast<size_t>(r.left) * 3;
    const size_t bytes = static_cast<size_t>(r.right - r.left) * 3;
    uint8_t* first = picture->Bits() + kPreviewStride * static_cast<size_t>(r.top) + left;
    for (size_t x = 0; x < bytes; x += 3)
        SetPixelColour(first + x, colour);
    for (int32_t y = r.top + 1; y < r.bottom; ++y)
        std::memcpy(picture->Bits() + kPreviewStride * static_cast<size_t>(y) + left, first, bytes);
}

// The window's outline, clipped to the picture.
void OutlineWindow(CPreviewPicture* picture, const RECT& window, uint32_t colour)
{
    const WindowOutline outline = OutlineOfWindow(window);
    for (size_t i = 0; i < outline.count; ++i)
        FillRect(picture, outline.lines[i], kWholePicture, colour);
}

// The whole sample photo stretched onto the window, nearest neighbour, as a plain copy through
// its palette. The buffer is placed so that destination space starts at the window's corner.
void StretchPhoto(const CDibSurface* photo, CPreviewPicture* picture, const RECT& window)
{
    if (photo == nullptr)
        return;
    const RECT placed{-window.left, -window.top, kPreviewWidth - window.left,
                      kPreviewHeight - window.top};
    const SIZE extent{window.right - window.left, window.bottom - window.top};
    photo->Draw(&placed, picture->Bits(), 0, nullptr, &extent, 0, nullptr, nullptr, nullptr);
}

// One frame at its place in the template image, one preview pixel per frame pixel; its
// transparent pixels leave what lies beneath.
void DrawFrame(const CFrame& frame, const SIZE& image, CPreviewPicture* picture)
{
    const RECT dstRect{0, 0, image.cx, image.cy};
    const POINT offset{frame.rect.left, frame.rect.top};
    frame.surface.Draw(&dstRect, picture->Bits(), kPreviewWidth - image.cx, &frame.rect, nullptr, 0,
                       &offset, &frame.rect, &image);
}

} // namespace

WindowOutline OutlineOfWindow(const RECT& window)
{
    WindowOutline outline;
    RECT r = window;
    for (int ring = 0; ring < 2 && r.right > r.left && r.bottom > r.top; ++ring) {
        outline.lines[outline.count++] = RECT{r.left, r.top, r.right, r.top + 1};
        outline.lines[outline.count++] = RECT{r.left, r.bottom - 1, r.right, r.bottom};
        outline.lines[outline.count++] = RECT{r.left, r.top, r.left + 1, r.bottom};
        outline.lines[outline.count++] = RECT{r.right - 1, r.top, r.right, r.bottom};
        InflateRect(&r, -1, -1);
    }
    return outline;
}

SIZE PreviewImageSize(bool pocketPC)
{
    const PlatformSpec& platform = PlatformFor(pocketPC);
    return SIZE{platform.width, platform.height};
}

CPreviewPicture::CPreviewPicture()
    : m_bits(kPreviewStride * kPreviewHeight, 0)
{}

uint32_t CPreviewPicture::PixelAt(int32_t x, int32_t y) const noexcept
{
    const uint8_t* p = Row(y) + static_cast<size_t>(x) * 3;
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

int32_t RenderPreview(const PreviewState& state, const CDibSurface* samplePhoto,
                      CPreviewPicture* picture)
{
    const SIZE image = PreviewImageSize(state.pocketPC);
    RECT window;
    SetRect(&window, state.x, state.y, static_cast<int32_t>(int64_t{state.x} + state.w),
            static_cast<int32_t>(int64_t{state.y} + state.h));

    const bool haveFrames = state.frames != nullptr && state.frameCount > 0;
    int32_t index = 0;
    if (haveFrames)
        index = std::clamp(state.frameIndex, 0, state.frameCount - 1);

    if (FrameClearsPicture(index)) {
        FillRect(picture, kWholePicture, kWholePicture, state.background);
        if (state.merge)
            StretchPhoto(samplePhoto, picture, window);
    }
    if (haveFrames && state.frames[index] != nullptr)
        DrawFrame(*state.frames[index], image, picture);
    // Playing needs frames; without them the outline shows whenever the photo does not.
    if (!state.merge && !(haveFrames && state.playing))
        OutlineWindow(picture, window, state.foreground);
    return index;
}

PreviewState PlayingStateOf(const LoadedPicture& picture)
{
    PreviewState state;
    state.frames = picture.frames.Get();
    state.frameCount = picture.frames.Count();
    state.pocketPC = picture.platform->code == kPlatformPocketPC;
    state.playing = true;
    return state;
}
