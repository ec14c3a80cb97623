// Importing a picture: any GIF, PNG, JPEG, BMP or WebP, still or animated, of any size, made
// into the GIF a template stores (218 x 172 for Pocket PC, 176 x 180 for SmartPhone): read and
// composited, fitted in linear light, reduced to one palette, encoded with only what changes
// from frame to frame. The window's Load GIF and jovtool check accept every GIF made here.
//
// Both entry points return a result rather than raising: ok, or the one-line reason the picture
// could not be imported (for the caller to show beside the file's name). Nothing is printed and
// nothing is written anywhere.
#pragma once

#include "convert/Canvas.h"
#include "convert/ConvertError.h"
#include "convert/Fit.h"
#include "convert/ImportLimits.h"
#include "convert/Parallel.h"
#include "convert/PictureDecoder.h"
#include "template/Platforms.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class ImportPlatform
{
    Auto, // the platform whose shape is closer to the picture's (or the crop's)
    PocketPC,
    SmartPhone,
};

// The platform's row in the one platform table; null for Auto.
const PlatformSpec* ImportPlatformSpec(ImportPlatform platform) noexcept;
// The template image's size of a platform (Auto has none: 0 x 0).
int32_t ImportWidth(ImportPlatform platform) noexcept;
int32_t ImportHeight(ImportPlatform platform) noexcept;
// The platform Auto picks for a picture (or crop) of width x height.
ImportPlatform ChooseImportPlatform(int64_t width, int64_t height) noexcept;

// Where an import stands, for a progress display.
enum class ImportStage
{
    Reading, // done frames read and fitted of total
    Reducing,
    Writing,
};

// Colours are whole steps apart, so a tolerance lets through the pairs whose squared distance
// is at most its square: 3.2 takes a step of (3, 1, 0) and not one of (3, 1, 1), the finest
// setting above 3 (on the import benchmark's smooth gradient animation, a GIF 0.6% smaller for
// no loss of likeness).
constexpr double kDefaultLossyTolerance = 3.2;
// The tolerances, when there is one, for a still picture and for one enlarged at least twice
// along both axes; the larger of the option's and these is taken. A still does not shimmer
// where a step differs from one frame to the next, and its palette, all spent on one picture,
// has few entries within 3 of one another: at 5, the benchmark's photos are 1 to 8% smaller and
// all but as like their pictures. Each pixel of an enlarged picture becomes a block of near-equal
// output pixels, where a larger step is not seen and the GIF's compression gains the most (on
// the benchmark's enlarged animations, up to a quarter of the GIF; a step more costs the most
// enlarged of them visible likeness).
constexpr double kStillLossyTolerance = 5.0;
constexpr double kEnlargedLossyTolerance = 8.25;

struct ImportOptions
{
    ImportPlatform platform = ImportPlatform::Auto;
    FitMode mode = FitMode::Fill;
    Background background;        // transparent unless a colour is given
    std::optional<CropRect> crop; // in the picture's pixels as shown (after EXIF orientation)
    int colors = 256;             // 2 to 256
    bool dither = true;
    // How far (in 8-bit RGB) a pixel's colour may move where that lets the GIF's compression
    // continue a string; 0 keeps every pixel exactly as reduced. The default is below what the
    // eye tells apart next to a dithered neighbour.
    double lossyTolerance = kDefaultLossyTolerance;
    ImportLimits limits = kImportLimits;
    // The most threads a stage of the import runs on (fitting, remapping, encoding), the calling
    // one among them; 1 runs it all on the calling thread. The GIF is the same for any count.
    unsigned threads = kMaxImportThreads;
    // Called as the import goes on; returning false cancels it (the result says "cancelled").
    std::function<bool(ImportStage stage, int32_t done, int32_t total)> progress;
};

struct ImportResult
{
    bool ok = false;
    bool cancelled = false;
    ImportProblem problem = ImportProblem::None;
    std::string reason;     // why not, when not ok: one line, without the file's name
    std::string diagnostic; // the image library's numbers when it raised the failure

    std::vector<uint8_t> gif;
    ImportPlatform platform = ImportPlatform::Auto; // the one chosen, never Auto once ok
    int32_t width = 0;
    int32_t height = 0;
    PictureFormat inputFormat = PictureFormat::Unknown;
    int32_t inputWidth = 0; // as shown
    int32_t inputHeight = 0;
    int32_t framesIn = 0;
    int32_t framesOut = 0;
    int32_t colors = 0; // palette entries written, the transparent one included
    bool transparent = false;
    int32_t loopCount = kNoLoopCount;
};

ImportResult ImportPicture(const uint8_t* data, size_t size, const ImportOptions& options);
ImportResult ImportPictureFile(const std::string& path, const ImportOptions& options);

// The picture fitted but not yet reduced, for a live preview: the frames as RGBA at the
// platform's size with their delays. ok and reason as for an import; gif stays empty.
struct FittedPicture
{
    ImportResult info;
    std::vector<RgbaFrame> frames;
};
FittedPicture FitPicture(const uint8_t* data, size_t size, const ImportOptions& options);

// "pocket-pc" / "smartphone" / "auto", and back; false for any other text.
const char* ImportPlatformName(ImportPlatform platform) noexcept;
bool ParseImportPlatform(const std::string& text, ImportPlatform* out);
// "fill" / "fit" / "stretch", and back.
const char* FitModeName(FitMode mode) noexcept;
bool ParseFitMode(const std::string& text, FitMode* out);
