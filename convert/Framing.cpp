// The turn of a picture as one of the eight EXIF orientations, so that one routine (the one that
// shows a JPEG upright) turns every picture.
#include "convert/Framing.h"

#include "convert/ExifOrientation.h"

#include <array>
#include <utility>

bool IsQuarterTurn(int32_t rotate) noexcept
{
    return rotate == 0 || rotate == 90 || rotate == 180 || rotate == 270;
}

int TurnOrientation(const PictureTurn& turn) noexcept
{
    if (!IsQuarterTurn(turn.rotate))
        return 1;
    // By rotation (0, 90, 180, 270) and then by the mirrors (none, horizontal, vertical, both):
    // the orientation whose display of the stored picture is the same. Mirroring both ways is
    // a half turn; a quarter turn then a horizontal mirror is the transpose (5).
    static constexpr std::array<std::array<int, 4>, 4> kOrientation = {{
        {1, 2, 4, 3},
        {6, 5, 7, 8},
        {3, 4, 2, 1},
        {8, 7, 5, 6},
    }};
    const int mirrors = (turn.flipHorizontal ? 1 : 0) + (turn.flipVertical ? 2 : 0);
    return kOrientation[static_cast<size_t>(turn.rotate / 90)][static_cast<size_t>(mirrors)];
}

void TurnedSize(const PictureTurn& turn, int32_t width, int32_t height, int32_t* turnedWidth,
                int32_t* turnedHeight) noexcept
{
    const bool swaps = OrientationSwapsAxes(TurnOrientation(turn));
    *turnedWidth = swaps ? height : width;
    *turnedHeight = swaps ? width : height;
}

RgbaImage TurnPicture(const RgbaImage& picture, const PictureTurn& turn)
{
    return ApplyOrientation(picture, TurnOrientation(turn));
}

namespace {
// A rectangle of the picture as shown, back in the stored picture's coordinates
// (storedWidth x storedHeight), by the mapping ApplyOrientation reads pixels with.
void UnturnRect(const Orientation& o, double storedWidth, double storedHeight, double* x, double* y,
                double* w, double* h) noexcept
{
    if (o.transposed) {
        std::swap(*x, *y);
        std::swap(*w, *h);
    }
    if (o.mirrorU)
        *x = storedWidth - *x - *w;
    if (o.mirrorV)
        *y = storedHeight - *y - *h;
}
} // namespace

FitPlan UnturnedFitPlan(const FitPlan& plan, const PictureTurn& turn, int32_t storedWidth,
                        int32_t storedHeight) noexcept
{
    const Orientation& o = OrientationForExifTag(TurnOrientation(turn));
    FitPlan out = plan;
    if (o.transposed)
        std::swap(out.outWidth, out.outHeight);
    UnturnRect(o, storedWidth, storedHeight, &out.srcX, &out.srcY, &out.srcW, &out.srcH);
    double x = plan.dest.left;
    double y = plan.dest.top;
    double w = RectWidth(plan.dest);
    double h = RectHeight(plan.dest);
    UnturnRect(o, out.outWidth, out.outHeight, &x, &y, &w, &h);
    // Whole output pixels in, whole pixels out.
    out.dest = RECT{int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h)};
    return out;
}

std::string ParseRotation(const std::string& text, int32_t* rotate)
{
    for (const int32_t quarter : {0, 90, 180, 270})
        if (text == std::to_string(quarter)) {
            *rotate = quarter;
            return std::string();
        }
    return "\"" + text + "\" is not a rotation: give 90, 180 or 270 (degrees clockwise)";
}

std::string ParseFlip(const std::string& text, PictureTurn* turn)
{
    for (const int mirrors : {1, 2, 3}) {
        PictureTurn candidate = *turn;
        candidate.flipHorizontal = (mirrors & 1) != 0;
        candidate.flipVertical = (mirrors & 2) != 0;
        if (text == FlipName(candidate)) {
            *turn = candidate;
            return std::string();
        }
    }
    return "\"" + text + "\" is not a flip: give horizontal, vertical or both";
}

const char* FlipName(const PictureTurn& turn) noexcept
{
    if (turn.flipHorizontal && turn.flipVertical)
        return "both";
    if (turn.flipHorizontal)
        return "horizontal";
    return turn.flipVertical ? "vertical" : "";
}
