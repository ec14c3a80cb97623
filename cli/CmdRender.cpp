// jovtool render: the preview picture of a template file or a GIF, as the window shows it, as an
// 8-bit RGB PNG of the template image's size. The file is loaded by the window's own rules and
// rendered by the window's own renderer; --frame N plays frames 0 to N over one another.
#include "app/PreviewRenderer.h"
#include "app/SamplePhoto.h"
#include "app/TemplateDocument.h"
#include "app/WindowRequests.h"
#include "cli/CliCommon.h"
#include "cli/CliSupport.h"
#include "cli/Command.h"
#include "imaging/render/DibSurface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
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
    bool haveWindow = false;
    std::string windowText;
    int64_t window[4] = {0, 0, 0, 0};
};

// "RRGGBB" in hex to 0x00BBGGRR.
bool ParseColour(const std::string& text, uint32_t* colour)
{
    if (text.size() != 6)
        return false;
    for (char c : text)
        if (std::strchr("0123456789abcdefABCDEF", c) == nullptr)
            return false;
    const uint32_t rgb = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    *colour = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    return true;
}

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

// 0 on success, else the exit status after the message.
int ParseOptions(const std::vector<std::string>& args, RenderOptions* o)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takesValue =
            a == "-o" || a == "--frame" || a == "--fg" || a == "--bg" || a == "--window";
        if (takesValue && i + 1 >= args.size())
            return UsageError("option " + a + " needs a value");
        if (a == "-o") {
            o->output = args[++i];
        } else if (a == "--frame") {
            if (!ParseFrame(args[++i], &o->frame))
                return UsageError("--frame takes a frame number (0, 1, ...)");
        } else if (a == "--fg" || a == "--bg") {
            if (!ParseColour(args[++i], a == "--fg" ? &o->foreground : &o->background))
                return UsageError(a + " takes a colour as RRGGBB in hex");
        } else if (a == "--window") {
            o->windowText = args[++i];
            o->haveWindow = true;
            if (!ParseWindowOption(o->windowText, o->window))
                return UsageError("--window takes X,Y,W,H (four whole numbers)");
        } else if (a == "--merge") {
            o->merge = true;
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("unknown option '" + a + "'");
        } else if (o->input.empty()) {
            o->input = a;
        } else {
            return UsageError("more than one file given");
        }
    }
    if (o->input.empty())
        return UsageError("no template file or GIF given");
    if (o->output.empty())
        return UsageError("no output file given (-o OUT.png)");
    return 0;
}

// GIF streams start with their signature; anything else is taken for a template file. A file
// that cannot be read goes the GIF way, whose message names the failure to open it.
bool LooksLikeGif(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char signature[3] = {0, 0, 0};
    if (!in.read(signature, sizeof signature))
        return true;
    return std::memcmp(signature, "GIF", 3) == 0;
}

// Loads the file as the window's Load GIF or Open does. A GIF gets the sample photo's size
// centred; a template keeps its own window, fitted to its platform.
bool LoadDocument(const RenderOptions& o, CHeadlessRequests* requests, CTemplateDocument* doc)
{
    requests->openPath = o.input;
    const bool gif = LooksLikeGif(o.input);
    if (gif)
        doc->OnLoadGif();
    else
        doc->OnOpenTemplate();
    if (!doc->HasFrames()) {
        std::fputs(requests->errors.c_str(), stderr);
        return false;
    }
    if (gif) {
        const TransparentWindow window = DefaultWindow(doc->Platform());
        const std::string refusal = doc->TrySetWindow(window.x, window.y, window.w, window.h);
        return refusal.empty();
    }
    return true;
}

// The top-left image-sized part of the picture, blue-green-red turned into red-green-blue.
std::vector<uint8_t> ImagePixels(const CPreviewPicture& picture, SIZE image)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(image.cx) * image.cy * 3);
    uint8_t* out = rgb.data();
    for (int32_t y = 0; y < image.cy; ++y) {
        const uint8_t* in = picture.Row(y);
        for (int32_t x = 0; x < image.cx; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return rgb;
}

int RunRender(const std::vector<std::string>& args)
{
    RenderOptions o;
    if (const int status = ParseOptions(args, &o))
        return status;

    CHeadlessRequests requests;
    CTemplateDocument doc(requests);
    if (!LoadDocument(o, &requests, &doc))
        return kExitFailure;
    if (o.haveWindow) {
        const std::string refusal =
            doc.TrySetWindow(o.window[0], o.window[1], o.window[2], o.window[3]);
        if (!refusal.empty()) {
            std::fprintf(stderr, "jovtool: the window %s %s\n", o.windowText.c_str(),
                         refusal.c_str());
            return kExitFailure;
        }
    }
    if (o.frame >= doc.FrameCount())
        return UsageError("--frame " + std::to_string(o.frame) + ": " + o.input + " has " +
                          std::to_string(doc.FrameCount()) + " frame(s)");

    CDibSurface photo;
    if (o.merge && !LoadSamplePhoto(&photo))
        return FileError(o.input, "cannot decode the built-in sample photo");

    PreviewState state = doc.GetPreviewState();
    state.merge = o.merge;
    state.foreground = o.foreground;
    state.background = o.background;
    // Playing draws frames 0, 1, ... over one another without the outline; frame 0 alone is
    // the stopped picture.
    state.playing = o.frame > 0;
    CPreviewPicture picture;
    for (int32_t i = 0; i <= o.frame; ++i) {
        state.frameIndex = i;
        RenderPreview(state, &photo, &picture);
    }

    const SIZE image = PreviewImageSize(state.pocketPC);
    std::string error;
    if (!WritePng(o.output, image.cx, image.cy, 3, ImagePixels(picture, image).data(), &error))
        return FileError(o.output, error);
    return kExitOk;
}

const CCommandRegistration kRender(
    {"render",
     "render FILE -o OUT.png [--frame N] [--merge] [--fg RRGGBB] [--bg RRGGBB] [--window X,Y,W,H]",
     "write the preview picture of a template file or a GIF as the window shows it", RunRender});

} // namespace
