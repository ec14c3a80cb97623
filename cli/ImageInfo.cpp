// `jovtool info` on a picture: what it says about itself and each of its frames.
#include "cli/ImageInfo.h"

#include "cli/Command.h"
#include "cli/Json.h"
#include "cli/PictureSummary.h"
#include "cli/StandardStreams.h"
#include "convert/ImportLimits.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/sources/ByteSource.h"
#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/StringTable.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

namespace {
// Describes a picture as text or JSON by one of two routes. DescribePictureFile reads the first
// bytes and, if HasPictureSummary accepts them, has the file mapped and summarised; otherwise it
// opens the file as a byte source and DescribeImage collects the image data and a FrameInfo per
// frame. Each route has its own pair of formatters, and the JSON objects differ: only the reader
// route gives background, bits_per_pixel and frames, only the summary route gives alpha. Failures
// come back through *failure, with *out left untouched.
constexpr uint32_t kNoColour = 0xFFFFFFFFu;

std::string RectJson(const RECT& r)
{
    // Edges, not a size: a 10 x 20 frame at (5, 5) is [5, 5, 15, 25].
    return "[" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + "]";
}

std::string FramesJson(const std::vector<FrameInfo>& frames)
{
    std::string json;
    for (size_t i = 0; i < frames.size(); ++i) {
        const FrameInfo& f = frames[i];
        // The separator goes before each entry but the first, so an empty list gives an empty
        // string and the caller's brackets close to []. Any non-zero interlaced value is printed
        // as 1.
        json += FormatString("%s{\"index\": %zu, \"rect\": %s, \"delay\": %d, \"disposal\": %d, "
                             "\"transparent\": %d, \"interlaced\": %d}",
                             i == 0 ? "" : ", ", i, RectJson(f.rect).c_str(), f.delay, f.disposal,
                             f.transparent, f.interlaced != 0 ? 1 : 0);
    }
    return json;
}

std::string ImageJson(const std::string& path, const ImageInfo& info,
                      const std::vector<FrameInfo>& frames)
{
    // The "no colour" value has its top byte set, so it cannot be mistaken for white, 0x00FFFFFF.
    // The string made here is already JSON, a bare null or a quoted colour, which is why the
    // format below puts no quotes round it.
    const std::string background =
        info.background == kNoColour ? "null" : JsonString(ColourText(info.background));
    return "{" + JsonNameMembers("file", ShownName(path)) +
           FormatString(", \"format\": %s, \"width\": %d, \"height\": %d, \"frame_count\": %d, "
                        "\"background\": %s, \"bits_per_pixel\": %d, \"frames\": [",
                        JsonString(FormatName(info.format)).c_str(), info.width, info.height,
                        info.frameCount, background.c_str(), info.bitsPerPixel) +
           FramesJson(frames) + "]}";
}

std::string ImageText(const std::string& path, const ImageInfo& info,
                      const std::vector<FrameInfo>& frames)
{
    std::string text = FormatString("file: %s\n  format:         %s\n  size:           %d x %d\n"
                                    "  frames:         %d\n",
                                    ShownName(path).c_str(), FormatName(info.format), info.width,
                                    info.height, info.frameCount);
    text += "  background:     " +
            (info.background == kNoColour ? std::string("none") : ColourText(info.background)) +
            "\n";
    text += FormatString("  bits per pixel: %d\n", info.bitsPerPixel);
    for (size_t i = 0; i < frames.size(); ++i) {
        const FrameInfo& f = frames[i];
        text += FormatString("  frame %zu: rect (%d, %d, %d, %d) delay %d disposal %d "
                             "transparent %d interlaced %d\n",
                             i, f.rect.left, f.rect.top, f.rect.right, f.rect.bottom, f.delay,
                             f.disposal, f.transparent, f.interlaced != 0 ? 1 : 0);
    }
    return text;
}

std::string SummaryJson(const std::string& path, const PictureSummary& s)
{
    return "{" + JsonNameMembers("file", ShownName(path)) +
           FormatString(", \"format\": %s, \"width\": %u, \"height\": %u, \"frame_count\": %u, "
                        "\"alpha\": %s}",
                        JsonString(FormatName(s.format)).c_str(), s.width, s.height, s.frameCount,
                        s.alpha ? "true" : "false");
}

std::string SummaryText(const std::string& path, const PictureSummary& s)
{
    return FormatString("file: %s\n  format:         %s\n  size:           %u x %u\n"
                        "  frames:         %u\n  alpha:          %s\n",
                        ShownName(path).c_str(), FormatName(s.format), s.width, s.height,
                        s.frameCount, s.alpha ? "yes" : "no");
}

// A PNG or WebP file, mapped whole: a WebP's frames are counted from its chunks.
bool DescribeSummaryFile(const std::string& path, bool json, std::string* out, Failure* failure)
{
    CFileHandle file;
    CFileMapping mapping;
    int error = file.OpenForRead(path.c_str());
    // From here on error holds the first thing that went wrong, and each later step runs only
    // while it is 0. A failed open skips the Size call and keeps its own error code.
    const int64_t size = error == 0 ? file.Size() : -1;
    // errno is read before another call can change it. A file of exactly kMaxPictureBytes still
    // passes.
    if (error == 0 && (size < 0 || uint64_t(size) > kMaxPictureBytes))
        error = size < 0 ? errno : EFBIG;
    if (error == 0)
        error = mapping.Map(file, uint64_t(size));
    if (error != 0) {
        *failure = OpenFailure(path, error);
        return false;
    }
    PictureSummary summary;
    // An empty problem means success; otherwise its text becomes the failure message. The mapping
    // has to stay in place through this call, which is handed a pointer into it.
    const std::string problem =
        SummarizePicture(mapping.Data(), static_cast<size_t>(mapping.Length()), &summary);
    if (!problem.empty()) {
        *failure = Failure{path, "bad_data", problem, "", kExitFailure};
        return false;
    }
    *out = json ? SummaryJson(path, summary) : SummaryText(path, summary);
    return true;
}

// The first bytes of the file, enough to tell its format.
std::vector<uint8_t> ReadFormatHead(const std::string& path)
{
    constexpr size_t kHeadSize = 16;
    std::vector<uint8_t> head(kHeadSize);
    CFileHandle file;
    // A file that cannot be opened or read gives an empty head, not an error; reporting is left to
    // the step that opens it again. A 5-byte file gives 5 bytes.
    const int64_t got =
        file.OpenForRead(path.c_str()) == 0 ? file.ReadFully(head.data(), kHeadSize) : 0;
    head.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return head;
}
} // namespace

std::string ColourText(uint32_t colour)
{
    // Room for seven characters and the ending null. Red is the low byte: 0x00FF8000 becomes
    // "#0080FF".
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(colour & 0xFF),
                  static_cast<unsigned>(colour >> 8 & 0xFF),
                  static_cast<unsigned>(colour >> 16 & 0xFF));
    return text;
}

void DescribeImage(CByteSource* source, ImageInfo* info, std::vector<FrameInfo>* frames)
{
    CAutoImageReader reader; // closes itself when it goes out of scope
    InitImageInfo(info);
    // One Open for all frames: the per-frame shared operation would scan the file once per frame.
    reader.Open(source, info);
    // Cleared only once Open has succeeded; if a later frame throws, the list holds the frames
    // read so far.
    frames->clear();
    for (int32_t i = 0; i < info->frameCount; ++i) {
        FrameInfo frame;
        InitFrameInfo(&frame);
        reader.GetFrameInfo(source, &frame, i);
        frames->push_back(frame);
    }
    reader.Close();
}

bool DescribePictureFile(const std::string& path, bool json, std::string* out, Failure* failure)
{
    const std::vector<uint8_t> head = ReadFormatHead(path);
    if (HasPictureSummary(head.data(), head.size()))
        return DescribeSummaryFile(path, json, out, failure);
    ImageInfo info;
    std::vector<FrameInfo> frames;
    try {
        CByteSource* raw = nullptr;
        OpenFileSource(path.c_str(), &raw);
        // Takes over the raw pointer so the source is freed on every way out. The reader inside
        // DescribeImage is gone before it, also when an exception passes through.
        const std::unique_ptr<CByteSource> source(raw);
        DescribeImage(source.get(), &info, &frames);
    } catch (CException* e) {
        // The exception is thrown as a pointer and has to be released here; owner does that after
        // the failure has been built from it.
        const ExceptionPtr owner(e);
        *failure = ExceptionFailure(path, e);
        return false;
    }
    *out = json ? ImageJson(path, info, frames) : ImageText(path, info, frames);
    return true;
}
