// `jovtool info`: what an image says about itself and each of its frames.
#include "cli/ImageInfo.h"

#include "cli/CliSupport.h"
#include "cli/Command.h"
#include "cli/Report.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/sources/ByteSource.h"
#include "platform/Exception.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {
// Collects an image's properties and those of its frames, then prints them as indented text or as
// one line of JSON. PrintImageInfo opens the file and DescribeImage fills one ImageInfo and a
// FrameInfo per frame. PrintJson or PrintText runs only once that has succeeded, so a failure
// leaves no half-printed description on stdout. Library exceptions are caught in PrintImageInfo
// and become its exit status.
constexpr uint32_t kNoColour = 0xFFFFFFFFu;

std::string RectJson(const RECT& r)
{
    return "[" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + "]";
}

void PrintJson(const std::string& path, const ImageInfo& info, const std::vector<FrameInfo>& frames)
{
    // Holds finished JSON, either a bare null or a quoted string, which is why the format below
    // puts no quotes around it.
    const std::string background =
        info.background == kNoColour ? "null" : JsonString(ColourText(info.background));
    std::printf("{\"file\": %s, \"format\": %s, \"width\": %d, \"height\": %d, "
                "\"frame_count\": %d, \"background\": %s, \"bits_per_pixel\": %d, \"frames\": [",
                JsonString(path).c_str(), JsonString(FormatName(info.format)).c_str(), info.width,
                info.height, info.frameCount, background.c_str(), info.bitsPerPixel);
    for (size_t i = 0; i < frames.size(); ++i) {
        const FrameInfo& f = frames[i];
        // The separator goes before every object but the first, so there is no trailing comma, and
        // an image without frames prints an empty array.
        std::printf("%s{\"index\": %zu, \"rect\": %s, \"delay\": %d, \"disposal\": %d, "
                    "\"transparent\": %d, \"interlaced\": %d}",
                    i == 0 ? "" : ", ", i, RectJson(f.rect).c_str(), f.delay, f.disposal,
                    f.transparent, f.interlaced != 0 ? 1 : 0);
    }
    std::printf("]}\n");
}

void PrintText(const std::string& path, const ImageInfo& info, const std::vector<FrameInfo>& frames)
{
    std::printf("%s\n  format:         %s\n  size:           %d x %d\n  frames:         %d\n",
                path.c_str(), FormatName(info.format), info.width, info.height, info.frameCount);
    // Text shows the raw value where JSON shows ColourText: pure red, 0x000000FF, is "0x0000FF"
    // here and "#FF0000" there.
    if (info.background == kNoColour)
        std::printf("  background:     none\n");
    else
        std::printf("  background:     0x%06lX (0x00BBGGRR)\n",
                    static_cast<unsigned long>(info.background));
    std::printf("  bits per pixel: %d\n", info.bitsPerPixel);
    for (size_t i = 0; i < frames.size(); ++i) {
        const FrameInfo& f = frames[i];
        std::printf("  frame %zu: rect (%d, %d, %d, %d) delay %d disposal %d transparent %d "
                    "interlaced %d\n",
                    i, f.rect.left, f.rect.top, f.rect.right, f.rect.bottom, f.delay, f.disposal,
                    f.transparent, f.interlaced != 0 ? 1 : 0);
    }
}
} // namespace

std::string ColourText(uint32_t colour)
{
    // Eight bytes hold '#', six digits and the terminator. Red is the low byte, so 0x00112233
    // becomes "#332211". The top byte is dropped, so kNoColour would read as white; test for it
    // before calling.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(colour & 0xFF),
                  static_cast<unsigned>(colour >> 8 & 0xFF),
                  static_cast<unsigned>(colour >> 16 & 0xFF));
    return text;
}

// Open fills info, and its frameCount then drives the loop. If a call throws midway, *frames holds
// only the frames read so far. The source stays the caller's to delete.
void DescribeImage(CByteSource* source, ImageInfo* info, std::vector<FrameInfo>* frames)
{
    CAutoImageReader reader; // closes itself when it goes out of scope
    InitImageInfo(info);
    // One Open for all frames: the per-frame shared operation would scan the file once per frame.
    reader.Open(source, info);
    frames->clear();
    for (int32_t i = 0; i < info->frameCount; ++i) {
        FrameInfo frame;
        InitFrameInfo(&frame);
        reader.GetFrameInfo(source, &frame, i);
        frames->push_back(frame);
    }
    reader.Close();
}

int PrintImageInfo(const std::string& path, bool json)
{
    ImageInfo info;
    std::vector<FrameInfo> frames;
    try {
        CByteSource* raw = nullptr;
        OpenFileSource(path.c_str(), &raw);
        // The raw pointer gets its owner at once, so the source is deleted even when DescribeImage
        // throws.
        const std::unique_ptr<CByteSource> source(raw);
        DescribeImage(source.get(), &info, &frames);
    } catch (CException* e) {
        // The exception arrives as a pointer, so the handler must own it; owner lives until
        // ExceptionFailure has read e.
        const ExceptionPtr owner(e);
        return Fail(ExceptionFailure(path, e));
    }
    if (json)
        PrintJson(path, info, frames);
    else
        PrintText(path, info, frames);
    return kExitOk;
}
