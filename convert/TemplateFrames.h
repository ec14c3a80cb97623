// The two steps that make an import's frames a working template under the one playback model
// (template/Playback.h): transparency settled so that no pixel ever has to be cleared again, and
// the transparent window cut through every frame.
#pragma once

#include "convert/Canvas.h"
#include "convert/Quantize.h"
#include "template/Platforms.h"

#include <vector>

// The colour beneath an animation's transparent parts when they have to be laid over one: white,
// the preview's own background, so the picture looks there as it looked before.
constexpr uint8_t kSettledRed = 255;
constexpr uint8_t kSettledGreen = 255;
constexpr uint8_t kSettledBlue = 255;

// When some pixel is transparent (alpha below kAlphaThreshold) in one frame and opaque in
// another, a frame would have to clear what an earlier one drew, which the playback model never
// does: every pixel that is opaque in some frame is then laid over the settled colour in every
// frame (alpha blended, made opaque). Pixels transparent in every frame (the background around a
// moving sprite, a fitted picture's transparent bands, a still's holes) stay transparent, since
// no frame draws them. Returns whether the frames were laid over the colour.
bool SettleTransparency(std::vector<RgbaFrame>* frames);

// Every pixel inside window (clipped to the frames) becomes the transparent index in every
// frame. The frames must have a transparent entry.
void CutWindow(const TransparentWindow& window, IndexedFrames* frames);
