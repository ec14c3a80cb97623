// Turning a picture before it is cropped and fitted: a quarter-turn rotation and mirroring, as a
// person fixes a sideways photo or a mirrored clip. Both come after the picture's own (EXIF)
// orientation, so they turn what is shown, not what is stored.
#pragma once

#include "convert/Canvas.h"
#include "convert/Fit.h"

#include <cstdint>
#include <string>

// Rotation first (clockwise), then the mirrors, each as seen after the rotation: flipping
// horizontally swaps left and right of the picture as it then shows.
struct PictureTurn
{
    int32_t rotate = 0; // 0, 90, 180 or 270 degrees clockwise
    bool flipHorizontal = false;
    bool flipVertical = false;
};

// Whether rotate is one of 0, 90, 180, 270.
bool IsQuarterTurn(int32_t rotate) noexcept;

// The EXIF orientation (1 to 8) that shows a picture as turn turns it; 1 for no change (and for
// a rotation that is not a quarter turn).
int TurnOrientation(const PictureTurn& turn) noexcept;

// The size of a width x height picture once turned (the axes swap for 90 and 270).
void TurnedSize(const PictureTurn& turn, int32_t width, int32_t height, int32_t* turnedWidth,
                int32_t* turnedHeight) noexcept;

// The picture turned; the same picture when turn changes nothing.
RgbaImage TurnPicture(const RgbaImage& picture, const PictureTurn& turn);

// The plan for the picture as stored (storedWidth x storedHeight, before the turn) whose output,
// once turned, is what plan (for the turned picture) makes: the output's size, its destination
// and the source rectangle turned back. A large still is so fitted row by row as it is stored
// and only the small output turned. Resampling is separable and its filter symmetric, so the two
// ways agree but for float rounding and where averaged blocks of a large reduction fall.
FitPlan UnturnedFitPlan(const FitPlan& plan, const PictureTurn& turn, int32_t storedWidth,
                        int32_t storedHeight) noexcept;

// Parsing the texts a person gives (jovtool's options, the import dialog): "" with the value
// stored, or a one-line reason the text is refused (the value untouched).
// "90", "180" or "270" (clockwise; "0" for none).
std::string ParseRotation(const std::string& text, int32_t* rotate);
// "horizontal", "vertical" or "both" (the two mirrors together, a half turn); sets both of the
// turn's mirrors.
std::string ParseFlip(const std::string& text, PictureTurn* turn);
// "horizontal", "vertical", "both", or "" for none: the turn's mirrors as ParseFlip reads them.
const char* FlipName(const PictureTurn& turn) noexcept;
