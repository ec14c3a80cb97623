// How a template's frames play: the one playback model that the preview, jovtool render and the
// import all keep to.
//
// - Showing frame 0 starts from a cleared picture: the background colour, and the sample photo
//   (on the phone, the caller's photo) in the window.
// - Every later frame is drawn over what the frames before it left; its transparent pixels
//   leave what lies beneath. Nothing is ever cleared between frames, so a pixel that one frame
//   made opaque stays opaque until the animation starts over at frame 0.
//
// A GIF player that honours the GIF89a disposal methods plays a GIF the same way as long as no
// frame asks for "restore to background" (2) or "restore to previous" (3), no frame leaves a
// pixel transparent that an earlier frame made opaque, and the player clears the picture when it
// starts over (as web browsers do). The import writes only such GIFs: each frame with disposal
// kTemplateDisposal, each pixel outside the window transparent until the first frame that draws
// it and opaque from then on, the window's pixels transparent in every frame when it is cut.
// GIFs loaded as they are (Load GIF, Open) are shown by the same model, whatever disposal they
// ask for.
#pragma once

#include <cstdint>

// The disposal method the import writes for every frame: "do not dispose", the frame stays as
// it was drawn.
constexpr int kTemplateDisposal = 1;

// Whether showing the frame at index starts from a cleared picture rather than drawing over
// what the frames before it left.
constexpr bool FrameClearsPicture(int32_t index) noexcept
{
    return index == 0;
}
