// `jovtool thumbnail IMAGE -o OUT.png [--max WxH] [--json]`: the one-surface preview of a picture,
// fitted into the maximum size (160 x 120 unless given), written as a PNG. A JPEG file with an
// EXIF thumbnail is previewed from the thumbnail; --json says whether that happened.
#include "cli/CliSupport.h"
#include "cli/Command.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/ExifThumbnail.h"
#include "imaging/render/DibSurface.h"
#include "imaging/sources/ByteSource.h"
#include "platform/Exception.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultMaxWidth = 160;
constexpr int kDefaultMaxHeight = 120;
constexpr long kLargestMaximum = 65535;

struct ThumbnailUse
{
    bool used = false;
    uint32_t offset = 0;
    uint32_t length = 0;
};

// "WxH" with both sides whole numbers from 1 to 65535.
bool ParseMaximum(const std::string& text, int* width, int* height)
{
    const size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size())
        return false;
    long sides[2] = {0, 0};
    const std::string parts[2] = {text.substr(0, x), text.substr(x + 1)};
    for (int i = 0; i < 2; ++i) {
        for (const char c : parts[i]) {
            if (c < '0' || c > '9')
                return false;
            sides[i] = sides[i] * 10 + (c - '0');
            if (sides[i] > kLargestMaximum)
                return false;
        }
        if (sides[i] < 1)
            return false;
    }
    *width = static_cast<int>(sides[0]);
    *height = static_cast<int>(sides[1]);
    return true;
}

// Whether the preview will come from an EXIF thumbnail: the same question preview loading asks
// (a JPEG file whose locator finds a thumbnail that starts inside the file).
ThumbnailUse FindThumbnail(const std::string& image)
{
    ThumbnailUse use;
    CByteSource* raw = nullptr;
    OpenFileSource(image.c_str(), &raw);
    const std::unique_ptr<CByteSource> source(raw);
    if (DetectFormat(source.get()) != FormatJpeg)
        return use;
    CExifThumbnail locator;
    use.used = locator.Locate(image.c_str(), &use.offset, &use.length) == 1 &&
               use.offset < source->GetLength();
    return use;
}

std::string ThumbnailJson(const std::string& image, const std::string& output,
                          const CDibSurface& surface, const ThumbnailUse& use)
{
    std::string json = "{\"image\": " + JsonString(image) + ", \"output\": " + JsonString(output) +
                       ", \"width\": " + std::to_string(surface.Width()) +
                       ", \"height\": " + std::to_string(surface.Height()) +
                       ", \"exifThumbnail\": " + (use.used ? "true" : "false");
    if (use.used)
        json += ", \"thumbnailOffset\": " + std::to_string(use.offset) +
                ", \"thumbnailLength\": " + std::to_string(use.length);
    else
        json += ", \"thumbnailOffset\": null, \"thumbnailLength\": null";
    return json + "}\n";
}

int RunThumbnail(const std::vector<std::string>& args)
{
    std::string image;
    std::string output;
    int maxWidth = kDefaultMaxWidth;
    int maxHeight = kDefaultMaxHeight;
    bool json = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size())
                return UsageError("thumbnail: -o needs a file name");
            output = args[++i];
        } else if (args[i] == "--max") {
            if (i + 1 >= args.size() || !ParseMaximum(args[i + 1], &maxWidth, &maxHeight))
                return UsageError("thumbnail: --max needs WxH, each from 1 to 65535");
            ++i;
        } else if (args[i] == "--json") {
            json = true;
        } else if (!args[i].empty() && args[i][0] == '-') {
            return UsageError("thumbnail: unknown option '" + args[i] + "'");
        } else if (image.empty()) {
            image = args[i];
        } else {
            return UsageError("thumbnail: more than one image given");
        }
    }
    if (image.empty() || output.empty())
        return UsageError("thumbnail: usage is 'thumbnail IMAGE -o OUT.png [--max WxH] [--json]'");

    CDibSurface surface;
    ThumbnailUse use;
    try {
        use = FindThumbnail(image);
        CAutoImageReader reader;
        reader.LoadPreviewFromFile(image.c_str(), &surface, maxWidth, maxHeight);
    } catch (CException* e) {
        const ExceptionPtr owner(e);
        return FileError(image, DescribeException(e));
    }
    if (surface.IsEmpty())
        return FileError(image, "the picture has no pixels to preview");
    std::string error;
    const std::vector<uint8_t> rgba = SurfaceToRgba(surface);
    if (!WritePng(output, surface.Width(), surface.Height(), 4, rgba.data(), &error))
        return FileError(output, error);
    if (json)
        std::fputs(ThumbnailJson(image, output, surface, use).c_str(), stdout);
    return kExitOk;
}

const CCommandRegistration
    kThumbnail({"thumbnail", "thumbnail IMAGE -o OUT.png [--max WxH] [--json]",
                "write a preview fitted into WxH (default 160x120) as PNG", &RunThumbnail});
} // namespace
