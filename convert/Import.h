// Importing a picture: any GIF, PNG, JPEG, BMP or WebP, still or animated, of any size, or a
// few seconds of a video clip, made
// into the GIF a template stores (218 x 172 for Pocket PC, 176 x 180 for SmartPhone): read and
// composited, fitted (between the stored values and linear light), reduced to one palette, encoded
// with only what changes from frame to frame. The window's Load GIF and jovtool check accept every
// GIF made here.
//
// Both entry points return a result rather than raising: ok, or the one-line reason the picture
// could not be imported (for the caller to show beside the file's name). Nothing is printed and
// nothing is written anywhere.
#pragma once

#include "convert/Canvas.h"
#include "convert/ConvertError.h"
#include "convert/Fit.h"
#include "convert/Framing.h"
#include "convert/ImportLimits.h"
#include "convert/Parallel.h"
#include "convert/PictureDecoder.h"
#include "convert/Quantize.h"
#include "convert/TemplateFrames.h"
#include "convert/Timing.h"
#include "template/Platforms.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

// The lossy encoder's tolerance (LossyDistance): pixels change hue, hardly ever lightness. On
// the import benchmark, against none, the photos' GIFs are 2 to 6% smaller and a smooth wave
// animation's 9%, for under 0.0005 of SSIM on luma in the stored values and in linear light; a
// still and an animation alike. The change of hue shows in SSIM over the three channels: at 12
// a small photo enlarged lost 0.003 more there than at 10, photos 0.0005 to 0.001, for 1%
// fewer bytes (at 14 the photos were 1% smaller again, but the waves 0.0004 less like their
// picture in linear light, behind the peer closest there).
constexpr double kDefaultLossyTolerance = 10;

// What one import does. The steps run in a fixed order, whatever order the options were given
// in: the picture's own (EXIF) orientation, turn (rotate, then flip), crop, frame range, frame
// step, reverse / ping-pong, speed, then fit, colours and encode. Each option's text is parsed
// by ParseRotation, ParseFlip (Framing.h), ParseFrameRange, ParseFrameStep, ParseSpeed and
// ParseLoop (Timing.h); jovtool's options and --json keys have the same names (--frame-step,
// "frame_step"). The defaults change nothing.
struct ImportOptions
{
    ImportPlatform platform = ImportPlatform::Auto;
    FitMode mode = FitMode::Fill;
    Background background; // transparent unless a colour is given
    // Beneath a pixel that an animation leaves transparent after an earlier frame drew it, from
    // that frame on (SettleTransparency): white unless a colour is given.
    SettleColour settle;
    // Turns the picture as shown (after its EXIF orientation): rotate 0, 90, 180 or 270 degrees
    // clockwise, then mirror flipHorizontal / flipVertical as seen after rotating.
    PictureTurn turn;
    // In the picture's pixels as shown after its orientation and the turn: the part of the
    // turned picture to keep. It must lie inside it.
    std::optional<CropRect> crop;
    // The frames kept, 0-based, both ends included (an open end reaches the first or last
    // frame); a range past the last frame is refused. Frames outside are decoded (an animation
    // builds on its earlier frames) but never fitted.
    FrameRange frames;
    // Every frameStep-th frame of the range is kept (1 to any), each lasting as long as the
    // frames it stands for, so the duration stays; the frames between are not fitted.
    int32_t frameStep = 1;
    bool reverse = false;  // the kept frames played last to first
    bool pingPong = false; // played forward then back, the two end frames not repeated
    // kMinSpeed to kMaxSpeed: every delay divided by it, rounded to hundredths, never below
    // kShortestDelay (2 plays twice as fast).
    double speed = 1.0;
    // The loop extension's count (0 loops forever); without it the source's loop is kept.
    std::optional<int32_t> loop;
    int colors = kMaxColors; // kMinColors to kMaxColors
    bool dither = true;
    // How far (LossyDistance) a pixel's colour may move where that lets the GIF's compression
    // continue a string; 0 keeps every pixel exactly as reduced.
    double lossyTolerance = kDefaultLossyTolerance;
    ImportLimits limits = kImportLimits;
    // The most threads a stage of the import runs on (fitting, remapping, encoding), the calling
    // one among them; 1 runs it all on the calling thread. The GIF is the same for any count.
    unsigned threads = kMaxImportThreads;
    // The template's transparent window, in pixels of the platform's image; none: the 60 x 80
    // window centred (DefaultWindow) on the platform chosen. A window that does not lie inside
    // the image is refused (ImportProblem::WindowOutside).
    std::optional<TransparentWindow> window;
    // Cut the window through the picture: every pixel inside it is the transparent index in
    // every frame, so the photo beneath shows there. The palette then always keeps a transparent
    // entry (of the colours counted), and the result keeps what makes the GIF again with the
    // window elsewhere (ImportResult::reduced).
    bool cut = false;
    // The part of a video clip taken and its frame rate; ignored for pictures.
    ClipRange clip;
    // At most this many bytes of GIF (0: no limit): when the GIF made is larger, trial GIFs of
    // fewer colours, a larger lossy tolerance and, for an animation, fewer frames are made and
    // judged (SearchWithinBytes, convert/SizeSearch.h), the best-looking that fits taken; none
    // fitting fails (ImportProblem::DoesNotFit) naming the smallest size made.
    uint64_t maxBytes = 0;
    // Called as the import goes on; returning false cancels it (the result's problem is
    // ImportProblem::Cancelled).
    std::function<bool(ImportStage stage, int32_t done, int32_t total)> progress;
};

// An import fitted and reduced to its palette, before the window is cut: what its GIF is made
// from, kept so that the GIF can be made again with the window elsewhere (MakeImportGif). Shared
// and never changed once made, so copies of a result (or of a document holding one) are cheap.
struct ReducedPicture
{
    IndexedFrames frames; // a transparent entry always
    int32_t loopCount = kNoLoopCount;
    double lossyTolerance = 0; // the one the import settled on for this picture
    unsigned threads = kMaxImportThreads;
};

struct ImportResult
{
    // How the import ended: None once made, Cancelled when its progress callback stopped it,
    // otherwise the kind of refusal. A result not yet made reads as NotAPicture.
    ImportProblem problem = ImportProblem::NotAPicture;
    std::string reason;     // why not, when not ok: one line, without the file's name
    std::string diagnostic; // the image library's numbers when it raised the failure

    std::vector<uint8_t> gif;
    ImportPlatform platform = ImportPlatform::Auto; // the one chosen, never Auto once ok
    int32_t width = 0;
    int32_t height = 0;
    ImageFormat inputFormat = FormatUnknown;
    std::string inputContainer; // a clip's container ("mp4", "webm", "mov"...); empty otherwise
    int32_t inputWidth = 0;     // as shown
    int32_t inputHeight = 0;
    int32_t framesIn = 0;
    FrameSpan frames;       // the frame range kept, resolved against framesIn
    int32_t framesKept = 0; // of the range, after the frame step
    int32_t framesOut = 0;
    int32_t duration = 0; // the output's delays summed as they play, in hundredths
    int32_t colors = 0;   // palette entries written, the transparent one included
    bool transparent = false;
    int32_t loopCount = kNoLoopCount;
    // The window the GIF was made for (the one given, or the default on the platform chosen) and
    // whether it is cut through.
    TransparentWindow window;
    bool cut = false;
    // An animation in which a frame left transparent what an earlier one drew was laid over
    // the settle colour there, from the frame that first draws it (SettleTransparency in
    // convert/TemplateFrames.h).
    bool settled = false;
    // With a cut: what makes the GIF again (MakeImportGif); null otherwise.
    std::shared_ptr<const ReducedPicture> reduced;
    // What the picture lacked that did not stop the import (a JPEG or a video clip cut short),
    // one line each, for the caller to show beside the result.
    std::vector<std::string> warnings;
    // What the reduction settled on: the lossy tolerance used, and every how many frames one was
    // kept (1 unless maxBytes asked for fewer).
    double lossyTolerance = 0;
    int32_t frameStep = 1;
    // With maxBytes: the GIF's likeness to the fitted frames (CLikeness, 1 at best) and the trial
    // GIFs the search made.
    double likeness = 0;
    int32_t sizeTrials = 0;

    bool Ok() const noexcept { return problem == ImportProblem::None; }
    bool Cancelled() const noexcept { return problem == ImportProblem::Cancelled; }
};

// How a template's picture is made into a GIF under the one playback model (template/Playback.h):
// every frame left in place, never "restore"; an animation whose transparency changes from
// frame to frame laid over white where some frame draws, so that no frame has to clear what an
// earlier one drew; the window's pixels, when cut, transparent in every frame. The GIF then plays
// alike in the preview and in any GIF89a player.
ImportResult ImportPicture(const uint8_t* data, size_t size, const ImportOptions& options);
ImportResult ImportPictureFile(const std::string& path, const ImportOptions& options);

// The GIF of a reduced picture with the window cut at window: the bytes ImportPicture writes for
// the same picture and options with that window. ok false (and the reason) when the window does
// not lie inside the picture or giflib fails; nothing raises.
struct ImportGif
{
    bool ok = false;
    ImportProblem problem = ImportProblem::None; // the kind of failure when not ok
    std::string reason;
    std::vector<uint8_t> gif;
    int32_t frames = 0; // frames written
};
ImportGif MakeImportGif(const ReducedPicture& picture, const TransparentWindow& window);

// The picture fitted but not yet reduced, for a live preview: the frames as RGBA at the
// platform's size with their delays. problem and reason as for an import; gif stays empty.
struct FittedPicture
{
    ImportResult info;
    std::vector<RgbaFrame> frames;
};
FittedPicture FitPicture(const uint8_t* data, size_t size, const ImportOptions& options);

// "pocket-pc" / "smartphone" / "auto" (read back by ParsePlatformOption, OptionText.h).
const char* ImportPlatformName(ImportPlatform platform) noexcept;
// "fill" / "fit" / "stretch" (read back by ParseModeOption).
const char* FitModeName(FitMode mode) noexcept;
