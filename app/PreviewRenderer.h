// The preview picture: the template as the phone shows it, rendered off screen into a 24-bit
// buffer that the window only copies to the screen and jovtool writes to a file. No windowing
// here, so the window, the command line and the tests share one picture.
#pragma once

#include "platform/Rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class CDibSurface;
class CFrame;
struct LoadedPicture;

// The buffer is wide enough for Pocket PC (218, rounded up to a multiple of 4 so that 24-bit rows
// need no padding) and tall enough for SmartPhone.
constexpr int32_t kPreviewWidth = 220;
constexpr int32_t kPreviewHeight = 180;
constexpr size_t kPreviewStride = size_t{kPreviewWidth} * 3;

// The size of the template image: 218 x 172 for Pocket PC, 176 x 180 for SmartPhone.
SIZE PreviewImageSize(bool pocketPC);

// The window's 2-pixel outline as 1-pixel lines: along its edge and along the edge just inside,
// each only where the window is wide and high enough for it, so that a window 1 or 2 pixels wide
// never walks a negative size. The preview picture draws it, and the import dialog over its frame.
struct WindowOutline
{
    std::array<RECT, 8> lines{};
    size_t count = 0;
};
WindowOutline OutlineOfWindow(const RECT& window);

// What the preview shows, filled by the template document. frames is the document's frame array
// (frameCount entries) or null. The window X, Y, W, H is expected to lie inside the image size
// of the platform; the renderer clips to the buffer whatever it is given.
struct PreviewState
{
    CFrame* const* frames = nullptr;
    int32_t frameCount = 0;
    int32_t frameIndex = 0;
    int32_t x = 79;
    int32_t y = 46;
    int32_t w = 60;
    int32_t h = 80;
    bool merge = false;
    bool playing = false;
    bool pocketPC = true;
    uint32_t foreground = 0x000000; // 0x00BBGGRR
    uint32_t background = 0xFFFFFF; // 0x00BBGGRR
};

// The 220 x 180 picture, top-down rows of 660 bytes, blue-green-red. Made once at start-up (the
// constructor allocates; std::bad_alloc passes on); rendering never allocates.
class CPreviewPicture
{
public:
    CPreviewPicture();

    uint8_t* Bits() noexcept { return m_bits.data(); }
    const uint8_t* Bits() const noexcept { return m_bits.data(); }
    const uint8_t* Row(int32_t y) const noexcept
    {
        return m_bits.data() + kPreviewStride * static_cast<size_t>(y);
    }
    // The colour at (x, y) as 0x00BBGGRR.
    uint32_t PixelAt(int32_t x, int32_t y) const noexcept;

private:
    std::vector<uint8_t> m_bits;
};

// Draws state into picture by the one playback model (template/Playback.h): only frame 0 clears
// the picture, so the later frames of an animation land on what the earlier ones left, as they
// do while playing. samplePhoto (may be null) is
// stretched into the window when merging. Returns the frame index drawn: an index past the last
// frame draws the last one, and the caller stores that back; 0 when there are no frames.
int32_t RenderPreview(const PreviewState& state, const CDibSurface* samplePhoto,
                      CPreviewPicture* picture);

// The state that plays a loaded picture as a template: its frames on its platform's image,
// playing (no window outline), from frame 0; the other fields at their defaults.
PreviewState PlayingStateOf(const LoadedPicture& picture);
