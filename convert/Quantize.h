// Colour reduction of all the frames of a picture to one palette (chosen by libimagequant), so
// an animation does not flicker between palettes.
#pragma once

#include "convert/Canvas.h"
#include "convert/Parallel.h"

#include <array>
#include <cstdint>
#include <vector>

// Alpha below this makes a pixel transparent; from it up the pixel is opaque.
constexpr uint8_t kAlphaThreshold = 128;

// The palette sizes an import may ask for, the transparent entry included: a GIF's colour table
// holds 2 to 256 entries.
constexpr int kMinColors = 2;
constexpr int kMaxColors = 256;

struct QuantizeOptions
{
    int colors = kMaxColors; // kMinColors to kMaxColors, the transparent entry included
    bool dither = true;
    // Keep one palette entry free for a transparent index even when no pixel is transparent, so
    // the encoder can mark unchanged pixels of later frames.
    bool reserveTransparent = false;
    // Keep an entry for the transparent index whatever the pixels are: a window is cut into the
    // frames afterwards. With 2 colours that leaves one opaque entry.
    bool keepTransparent = false;
    // The frames are a picture enlarged (twice or more along both axes): smooth between its
    // own pixels, they take a quicker palette search.
    bool enlarged = false;
    // The frames are a video clip's: their colours are counted at 7 bits a channel, which halves
    // the palette search over a clip's noise-dithered samples.
    bool video = false;
    unsigned threads = kMaxImportThreads; // the most the frames are remapped on
};

// A palette of one frame's own, and its transparent index (-1 for none).
struct FramePalette
{
    std::vector<std::array<uint8_t, 3>> colours; // 1 to 256 entries
    int32_t transparent = -1;
};

// The frames as palette indices.
struct IndexedFrames
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<std::array<uint8_t, 3>> palette; // 1 to 256 entries
    int32_t transparent = -1;                    // the transparent index, -1 for none
    std::vector<std::vector<uint8_t>> frames;    // width * height indices each
    std::vector<int32_t> delays;
    // Empty when every frame's indices are into palette. Otherwise one palette for each frame,
    // its indices into that one; palette and transparent are then the first frame's.
    std::vector<FramePalette> locals;
    // The share of a lossy tolerance these palettes take (EncodeGif): below 1 where the frames'
    // own palettes hold their colours closer together than one shared palette would.
    double lossyScale = 1;
};

// Every pixel's alpha becomes 0 (below kAlphaThreshold, colour cleared too) or 255, in place.
void ThresholdAlpha(RgbaImage* image);

// Reduces frames (all of one size; their alpha thresholded in place first) to at most
// options.colors entries. When the frames hold no more distinct opaque colours than the entries
// left beside a transparent one (where one is needed), those colours are the palette and every
// pixel keeps its colour; otherwise libimagequant chooses the palette with the whole budget. A
// pixel that is transparent gets the transparent index, whatever the budget; one that is not
// never does. Where a later frame repeats the frame before it pixel for pixel, it repeats
// its index too, so dithering does not make still parts of an animation shimmer. The frames are
// remapped on a few threads; the result does not depend on how many. An animation whose colours
// move so that one palette would leave its frames clearly further from their pixels than palettes
// of their own, and whose later frames change most of their pixels, gets those (locals), each
// with a transparent entry, and a lossyScale to their spacing. Raises CConvertException*
// (ImportProblem::NotReduced) when libimagequant fails.
IndexedFrames QuantizeFrames(std::vector<RgbaFrame>& frames, const QuantizeOptions& options);
