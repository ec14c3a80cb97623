// `jovtool thumbnail IMAGE -o OUT.png [--max WxH] [--json]`: the one-surface preview of a picture,
// fitted into the maximum size (160 x 120 unless given), written as a PNG. A JPEG file with an
// EXIF thumbnail is previewed from the thumbnail; --json says whether that happened. A template
// file gives its GIF.
#include "cli/CliSupport.h"
#include "cli/Command.h"
#include "cli/PictureInput.h"
#include "cli/Report.h"
#include "cli/StandardStreams.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/ExifThumbnail.h"
#include "imaging/render/DibSurface.h"
#include "imaging/sources/ByteSource.h"
#include "platform/Exception.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Turns the command line into one small PNG and, on request, a JSON object about it. RunThumbnail
// checks the options first, then opens the picture, asks FindThumbnail where the preview will come
// from, lets the reader fill a surface within the maximum size and writes that surface out.
// Nothing passes from FindThumbnail to the reader: its answer only feeds ThumbnailJson, so the two
// have to decide by the same rule for the report to be true.
constexpr int kDefaultMaxWidth = 160;
constexpr int kDefaultMaxHeight = 120;
constexpr long kLargestMaximum = 65535;

// Offset and length count only while used is true: Locate may have filled them in for a thumbnail
// that was then turned down.
struct ThumbnailUse
{
    bool used = false;
    uint32_t offset = 0;
    uint32_t length = 0;
};

// "WxH" with both sides whole numbers from 1 to 65535.
bool ParseMaximum(const std::string& text, int* width, int* height)
{
    // Splits at the first x, so "1x2x3" leaves "2x3" as the second part and fails on its x; "x120"
    // and "160x" are refused here for an empty side.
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
            // Checked after every digit, so a long run of digits stops before it can overflow: the
            // largest value reached is 65535 * 10 + 9 = 655359.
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
    // Locate goes first: its offset is compared with the file length only once it has returned 1.
    // A thumbnail at offset 5000 in a 4000-byte file is not used.
    use.used = locator.Locate(image.c_str(), &use.offset, &use.length) == 1 &&
               use.offset < source->GetLength();
    return use;
}

std::string ThumbnailJson(const std::string& image, const std::string& output,
                          const CDibSurface& surface, const ThumbnailUse& use)
{
    std::string json = "{" + JsonNameMembers("image", ShownName(image)) + ", " +
                       JsonNameMembers("output", output) +
                       ", \"width\": " + std::to_string(surface.Width()) +
                       ", \"height\": " + std::to_string(surface.Height()) +
                       ", \"exif_thumbnail\": " + (use.used ? "true" : "false");
    // Both keys are printed either way, so the object has the same members with or without a
    // thumbnail.
    if (use.used)
        json += ", \"thumbnail_offset\": " + std::to_string(use.offset) +
                ", \"thumbnail_length\": " + std::to_string(use.length);
    else
        json += ", \"thumbnail_offset\": null, \"thumbnail_length\": null";
    return json + "}\n";
}

int RunThumbnail(const CCommandLine& line)
{
    const std::string& image = line.Operand(0);
    const std::string output = line.Value("-o");
    int maxWidth = kDefaultMaxWidth;
    int maxHeight = kDefaultMaxHeight;
    if (line.Has("--max") && !ParseMaximum(line.Value("--max"), &maxWidth, &maxHeight))
        return Fail(UsageFailure("--max takes WxH, each from 1 to 65535"));
    if (const std::string conflict = StandardOutputConflict(line); !conflict.empty())
        return Fail(UsageFailure(conflict));
    PictureInput input;
    Failure failure;
    if (!OpenPictureInput(image, &input, &failure))
        return Fail(failure);

    CDibSurface surface;
    ThumbnailUse use;
    try {
        // A template holds a GIF, which has no EXIF block.
        if (!input.fromTemplate)
            use = FindThumbnail(image);
        CAutoImageReader reader;
        // The source is a temporary that lasts until LoadPreview has returned.
        reader.LoadPreview(OpenPictureSource(input).get(), &surface, maxWidth, maxHeight);
    } catch (CException* e) {
        const ExceptionPtr owner(e);
        return Fail(ExceptionFailure(image, e));
    }
    // Loading without an exception does not prove there is a picture, so an empty surface becomes
    // a failure before any PNG is written.
    if (surface.IsEmpty())
        return Fail(
            Failure{image, "no_pixels", "the picture has no pixels to preview", "", kExitFailure});
    std::string error;
    if (!WriteSurfacePng(output, surface, &error))
        return Fail(WriteFailure(output, error));
    // Printed only after the PNG is written, so a failed write puts no success object on standard
    // output.
    if (line.Has("--json"))
        std::fputs(ThumbnailJson(image, output, surface, use).c_str(), stdout);
    return kExitOk;
}

// The required flag on -o is what lets RunThumbnail read its value without a check. The default
// size and the 65535 limit are spelled out here as text and have to follow the constants above.
const CCommandRegistration kThumbnail(
    {"thumbnail",
     {"thumbnail IMAGE -o OUT.png [--max WxH] [--json]"},
     "write a preview fitted into WxH (default 160x120) as PNG",
     "Writes a one-surface preview of the first frame of a picture (GIF, BMP, JPEG), or of a "
     "template file's GIF, fitted into WxH with its proportions kept and never enlarged, as an "
     "8-bit RGBA PNG. A JPEG file with an EXIF thumbnail is previewed from the thumbnail. '-' as "
     "IMAGE reads standard input, -o - writes to standard output.",
     {"IMAGE"},
     {{"-o", "OUT.png", "the PNG file to write", true},
      {"--max", "WxH", "the largest size, each side from 1 to 65535 (default 160x120)"},
      {"--json", nullptr,
       "print {\"image\", \"output\", \"width\", \"height\", \"exif_thumbnail\": true|false, "
       "\"thumbnail_offset\", \"thumbnail_length\"} (the EXIF thumbnail's offset and length in "
       "bytes, or null); a failure prints {\"file\", \"error\": {\"code\", \"message\"}}"}},
     &RunThumbnail});
} // namespace
