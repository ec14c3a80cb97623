// The two steps that make an import's frames a working template under the one playback model
// (template/Playback.h): transparency settled so that no pixel ever has to be cleared again, and
// the transparent window cut through every frame.
#pragma once

#include "convert/Canvas.h"
#include "convert/Quantize.h"
#include "template/Platforms.h"

#include <vector>

// The colour beneath an animation's transparent parts when they have to be laid over one. White
// by default, the preview's own background, so the picture looks there as it looked before on
// it; the colour of the screen the template is shown on does best, since the picture showed
// that screen there.
struct SettleColour
{
    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
};

// When some frame leaves a pixel transparent (alpha below kAlphaThreshold) after an earlier frame
// made it opaque, it would have to clear what that frame drew, which the playback model never
// does: such a pixel is laid over colour (alpha blended, made opaque) from the first frame that
// draws it to the last. Until then it stays transparent, since showing frame 0 starts
// from a cleared picture; pixels that no frame draws (the sky around a moving sprite, a fitted
// picture's transparent bands, a still's holes) stay transparent throughout, and so does a pixel
// that only turns opaque and stays so. Returns whether any pixel was laid over the colour.
bool SettleTransparency(std::vector<RgbaFrame>* frames, SettleColour colour = SettleColour{});

// Every pixel inside window (clipped to the frames) becomes the transparent index in every
// frame. The frames must have a transparent entry.
void CutWindow(const TransparentWindow& window, IndexedFrames* frames);
