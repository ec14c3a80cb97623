// jovtool render: the preview picture of a template file or a GIF, as the window shows it, as an
// 8-bit RGB PNG of the template image's size. The file is loaded by the window's own rules and
// rendered by the window's own renderer; --frame N plays frames 0 to N over one another.
#include "app/FileKind.h"
#include "app/PictureLoading.h"
#include "app/PreviewRenderer.h"
#include "app/SamplePhoto.h"
#include "app/TemplateDocument.h"
#include "cli/CliCommon.h"
#include "cli/CliSupport.h"
#include "cli/Command.h"
#include "cli/PictureInput.h"
#include "cli/Report.h"
#include "imaging/render/DibSurface.h"
#include "platform/StringTable.h"
#include "template/Platforms.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct RenderOptions
{
    std::string input;
    std::string output;
    int64_t frame = 0;
    bool merge = false;
    uint32_t foreground = kDefaultForeground;
    uint32_t background = kDefaultBackground;
    std::optional<TypedRect> window; // as --window gives it
};

// "RRGGBB" in hex to 0x00BBGGRR.
bool ParseColour(const std::string& text, uint32_t* colour)
{
    // Exactly six characters, all hex digits, must be settled before strtoul, which would also
    // take a sign, leading spaces or "0x". Six digits also keep the value within 24 bits.
    if (text.size() != 6)
        return false;
    for (char c : text)
        if (std::strchr("0123456789abcdefABCDEF", c) == nullptr)
            return false;
    // Swaps the outer bytes and leaves green in place: "112233" is read as 0x112233 and stored as
    // 0x332211, with red in the lowest byte.
    const uint32_t rgb = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    *colour = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    return true;
}

// Takes digits only, so a sign is refused. The limit of 9 digits keeps the number at 999999999 or
// less, which fits the 32-bit counter of the loop in RunRender.
bool ParseFrame(const std::string& text, int64_t* frame)
{
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    *frame = std::atoll(text.c_str());
    return true;
}

// Fills *o from the command line; false with *failure for a bad option value.
bool ReadOptions(const CCommandLine& line, RenderOptions* o, Failure* failure)
{
    o->input = line.Operand(0);
    o->output = line.Value("-o");
    o->merge = line.Has("--merge");
    std::string problem;
    if (line.Has("--frame") && !ParseFrame(line.Value("--frame"), &o->frame))
        problem = "--frame takes a frame number (0, 1, ...)";
    else if (line.Has("--fg") && !ParseColour(line.Value("--fg"), &o->foreground))
        problem = "--fg takes a colour as RRGGBB in hex";
    else if (line.Has("--bg") && !ParseColour(line.Value("--bg"), &o->background))
        problem = "--bg takes a colour as RRGGBB in hex";
    else
        problem = ParseWindowOption(line, &o->window);
    if (!problem.empty())
        *failure = UsageFailure(problem);
    return problem.empty();
}

// The picture and the window the preview shows.
struct RenderInput
{
    // The window is kept beside the picture because --window may replace it, while the picture's
    // platform sets the limits it must keep to.
    LoadedPicture picture;
    TransparentWindow window;
};

// Reads the file as the window's Load GIF or Open does. A GIF gets the sample photo's size
// centred; a template keeps its own window, fitted to its platform.
bool ReadInput(const std::string& path, RenderInput* input, Failure* failure)
{
    if (!CheckInputFile(path, failure))
        return false;
    // A file that does not open as a template is read as a GIF, so a file of some other kind fails
    // with the GIF reader's error.
    if (OpensAsTemplate(path)) {
        TemplateLoad read = ReadTemplateFile(path);
        if (!read) {
            *failure = TemplateFailure(path, read.error);
            return false;
        }
        // The picture is moved first, and the platform is then read from its new place. After the
        // move, read.value->picture must not be used.
        input->picture = std::move(read.value->picture);
        input->window = FitWindow(read.value->window, *input->picture.platform);
        return true;
    }
    GifLoad read = ReadGifFile(path);
    if (!read) {
        *failure = GifFailure(path, read.error);
        return false;
    }
    input->picture = std::move(*read.value);
    // Needs the picture already in place, since the default window is worked out from its
    // platform.
    input->window = DefaultWindow(*input->picture.platform);
    return true;
}

// The window --window gives, when it lies inside the image.
bool ApplyWindowOption(const RenderOptions& o, RenderInput* input, Failure* failure)
{
    if (!o.window)
        return true;
    const std::string refusal =
        PlaceTypedWindow(*o.window, *input->picture.platform, &input->window);
    if (refusal.empty())
        return true;
    *failure = Failure{o.input, "window_does_not_fit", refusal, "", kExitUsage};
    return false;
}

// The top-left image-sized part of the picture, blue-green-red turned into red-green-blue.
std::vector<uint8_t> ImagePixels(const CPreviewPicture& picture, SIZE image)
{
    // The cast comes first so that the whole product is computed as size_t. An image of 218 x 172
    // needs 218 * 172 * 3 = 112488 bytes.
    std::vector<uint8_t> rgb(static_cast<size_t>(image.cx) * image.cy * 3);
    uint8_t* out = rgb.data();
    for (int32_t y = 0; y < image.cy; ++y) {
        // The row is looked up again for each line, so a picture whose rows are longer than the
        // image is still read correctly; the rest of the row is skipped.
        const uint8_t* in = picture.Row(y);
        for (int32_t x = 0; x < image.cx; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return rgb;
}

int RunRender(const CCommandLine& line)
{
    RenderOptions o;
    Failure failure;
    if (!ReadOptions(line, &o, &failure))
        return Fail(failure);

    RenderInput input;
    // The order is needed: the window option is checked against the platform that ReadInput finds,
    // and is not tried when reading fails.
    if (!ReadInput(o.input, &input, &failure) || !ApplyWindowOption(o, &input, &failure))
        return Fail(failure);
    const int32_t count = input.picture.frames.Count();
    // Frames count from 0, so with 3 frames --frame 2 is the last and --frame 3 is refused. This
    // also keeps frameIndex in the loop below the frame count.
    if (o.frame >= count) {
        return Fail(Failure{o.input, "frame_out_of_range",
                            FormatString("--frame %lld is past the last frame: the picture has "
                                         "%d frame%s (0 to %d)",
                                         static_cast<long long>(o.frame), count,
                                         count == 1 ? "" : "s", count - 1),
                            "", kExitUsage});
    }

    // Decoded only for --merge; otherwise the surface is passed to the renderer empty, with
    // state.merge false.
    CDibSurface photo;
    if (o.merge && !LoadSamplePhoto(&photo))
        return Fail(Failure{o.input, "no_sample_photo", "cannot decode the built-in sample photo",
                            "", kExitFailure});

    PreviewState state;
    state.frames = input.picture.frames.Get();
    state.frameCount = count;
    state.x = input.window.x;
    state.y = input.window.y;
    state.w = input.window.w;
    state.h = input.window.h;
    state.pocketPC = input.picture.platform->code == kPlatformPocketPC;
    state.merge = o.merge;
    state.foreground = o.foreground;
    state.background = o.background;
    // Playing draws frames 0, 1, ... over one another without the outline; frame 0 alone is
    // the stopped picture.
    state.playing = o.frame > 0;
    // One picture serves the whole loop. Creating it anew for each frame would lose what the
    // earlier frames left, which later ones are drawn over.
    CPreviewPicture picture;
    // The bound is inclusive: --frame 2 renders frames 0, 1 and 2, and the default 0 renders once.
    for (int32_t i = 0; i <= o.frame; ++i) {
        state.frameIndex = i;
        RenderPreview(state, &photo, &picture);
    }

    // Takes the size from the same flag the renderer was given, so the part cut out matches the
    // image that was drawn.
    const SIZE image = PreviewImageSize(state.pocketPC);
    std::string error;
    // The 3 is the number of bytes per pixel that ImagePixels produces. Its temporary vector lives
    // until the call returns, so the data pointer stays valid for the write.
    if (!WritePng(o.output, image.cx, image.cy, 3, ImagePixels(picture, image).data(), &error))
        return Fail(WriteFailure(o.output, error));
    return kExitOk;
}

const CCommandRegistration kRender(
    {"render",
     {"render FILE -o OUT.png [--frame N] [--merge] [--fg RRGGBB] [--bg RRGGBB] "
      "[--window X,Y,W,H]"},
     "write the preview picture of a template file or a GIF",
     "Writes the preview picture of a template file or of a GIF as the window shows it, as an "
     "8-bit RGB PNG of the template image's size (218 x 172 or 176 x 180): the background colour, "
     "the frame, and the window outlined 2 pixels wide in the foreground colour or, with --merge, "
     "filled with the built-in sample photo. The window is the template's own, or for a GIF the "
     "60 x 80 window centred in the image.",
     {"FILE"},
     {{"-o", "OUT.png", "the PNG file to write", true},
      {"--frame", "N",
       "the picture after playing frames 0 to N, each drawn over what the ones before left and, "
       "for N above 0, without the outline; N must be a frame of the picture (default 0)"},
      {"--merge", nullptr, "fill the window with the sample photo instead of outlining it"},
      {"--fg", "RRGGBB", "the outline colour in hex (default 000000, black)"},
      {"--bg", "RRGGBB", "the background colour in hex (default FFFFFF, white)"},
      {"--window", "X,Y,W,H",
       "the window instead of the file's own: left, top, width, height; it must lie inside the "
       "image"}},
     RunRender});

} // namespace
