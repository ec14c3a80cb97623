// Format detection by content and the dispatch to each format's decoder.
#include "convert/PictureDecoder.h"

#include "convert/ConvertError.h"
#include "convert/VideoClip.h"
#include "imaging/readers/ImageReader.h"
#include "platform/StringTable.h"

#include <cstring>

namespace {
// The size is compared first, so data shorter than the signature is never read past its end.
bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t length)
{
    return size >= length && std::memcmp(data, magic, length) == 0;
}
} // namespace

// A GIF or PNG that fails its stricter check leaves the switch and still goes through the video
// probe before it is called unknown.
ImageFormat DetectPictureFormat(const uint8_t* data, size_t size) noexcept
{
    if (data == nullptr)
        return FormatUnknown;
    // The image library's signature table decides; the import takes only a GIF version its reader
    // decodes and PNG's whole 8-byte signature, and adds the video clips.
    switch (DetectFormatAtStart(data, size)) {
    case FormatGif:
        if (HasKnownGifVersion(data, size))
            return FormatGif;
        break;
    case FormatPng:
        if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8))
            return FormatPng;
        break;
    case FormatJpeg:
        return FormatJpeg;
    case FormatBmp:
        return FormatBmp;
    case FormatWebp:
        return FormatWebp;
    default:
        break;
    }
    // Reached only when no picture format was accepted, so an accepted picture never pays for the
    // probe.
    if (IsVideoClip(data, size))
        return FormatVideo;
    return FormatUnknown;
}

// The order of the checks matters: the size must be positive before it is multiplied, and the size
// of one canvas is judged before the count of them. With 1000x500 a canvas takes 2000000 bytes, so
// a maxStreamBytes of 7000000 lets three frames through and refuses a fourth.
void CheckCanvasLimits(int64_t width, int64_t height, int64_t frameCount,
                       const ImportLimits& limits)
{
    if (width <= 0 || height <= 0)
        RaiseConvertError(FormatString("the picture has no pixels (%lldx%lld)",
                                       static_cast<long long>(width),
                                       static_cast<long long>(height)));
    if (frameCount <= 0)
        RaiseConvertError("the picture has no frame");
    // Both factors are below 2^32, so the canvas size fits in 64 bits.
    const uint64_t canvas = uint64_t(width) * uint64_t(height) * 4;
    // A canvas of exactly the limit passes.
    if (canvas > limits.maxCanvasBytes)
        RaiseConvertError(
            FormatString("the picture is too large to import: %lldx%lld needs %llu "
                         "MiB a frame, the limit is %llu MiB",
                         static_cast<long long>(width), static_cast<long long>(height),
                         static_cast<unsigned long long>(canvas >> 20),
                         static_cast<unsigned long long>(limits.maxCanvasBytes >> 20)),
            ImportProblem::TooLarge);
    // Dividing the limit, rather than multiplying the canvas by the frame count, avoids a product
    // that could overflow 64 bits.
    if (uint64_t(frameCount) > limits.maxStreamBytes / canvas)
        RaiseConvertError(
            FormatString("the animation is too large to import: %lld frames of "
                         "%lldx%lld exceed the limit of %llu MiB of frames",
                         static_cast<long long>(frameCount), static_cast<long long>(width),
                         static_cast<long long>(height),
                         static_cast<unsigned long long>(limits.maxStreamBytes >> 20)),
            ImportProblem::TooLarge);
}

void CheckStillLimits(int64_t width, int64_t height, const ImportLimits& limits)
{
    // The frame count of 1 is there only to satisfy the other check, which raises on the size
    // before it looks at any limit.
    if (width <= 0 || height <= 0)
        CheckCanvasLimits(width, height, 1, limits); // says the picture has no pixels
    // Both factors are below 2^32, so the count fits in 64 bits.
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    // This limit counts pixels, not canvas bytes, because a picture read row by row need not be
    // held whole.
    if (pixels > limits.maxStillPixels)
        RaiseConvertError(
            FormatString("the picture is too large to import: %lldx%lld is %llu million "
                         "pixels, the limit is %llu million",
                         static_cast<long long>(width), static_cast<long long>(height),
                         static_cast<unsigned long long>(pixels / 1000000),
                         static_cast<unsigned long long>(limits.maxStillPixels / 1000000)),
            ImportProblem::TooLarge);
}

PictureHeader StillHeader(ImageFormat format, int32_t width, int32_t height)
{
    // The loop count and container keep their defaults, so a still picture says nothing about
    // looping.
    PictureHeader header;
    header.format = format;
    header.width = width;
    header.height = height;
    header.frameCount = 1;
    return header;
}

// Each row is copied at once because the source's pointer lasts only until the next NextRow call.
// If the source raises midway, the partly filled image is discarded with the exception.
RgbaImage ReadAllRows(CRowSource& rows, int32_t width, int32_t height)
{
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(image.RowBytes() * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(image.Row(y), rows.NextRow(), image.RowBytes());
    return image;
}

void CFrameSink::Still(int32_t width, int32_t height, CRowSource& rows, const ImportLimits& limits)
{
    // Must come before ReadAllRows, which allocates the whole canvas without checking its size.
    CheckCanvasLimits(width, height, 1, limits);
    Frame(ReadAllRows(rows, width, height), 0);
}

void CFrameSink::StillInPasses(int32_t width, int32_t height, CPassSource& rows,
                               const ImportLimits& limits)
{
    // As in Still, the limit is checked before the canvas is allocated.
    CheckCanvasLimits(width, height, 1, limits);
    RgbaImage canvas;
    canvas.width = width;
    canvas.height = height;
    // Zero bytes make every pixel transparent, which is what stays wherever no pass delivers one.
    canvas.pixels.assign(canvas.RowBytes() * size_t(height), 0);
    PassRow row;
    while (rows.NextRow(&row)) {
        // A row that would write outside the canvas is skipped and the rest go on. The last column
        // touched is x0 + (count - 1) * xStep, worked out in 64 bits: x0 4, step 8 and count 3
        // reach column 20, so the picture must be at least 21 wide.
        if (row.y < 0 || row.y >= height || row.x0 < 0 || row.xStep < 1 || row.count < 1 ||
            int64_t(row.x0) + int64_t(row.count - 1) * row.xStep >= width)
            continue;
        // The source pixels lie side by side while the target moves on by xStep pixels, so a step
        // of 8 advances 32 bytes for every 4 read.
        uint8_t* to = canvas.Row(row.y) + size_t(row.x0) * 4;
        for (int32_t i = 0; i < row.count; ++i, to += size_t(row.xStep) * 4)
            std::memcpy(to, row.pixels + size_t(i) * 4, 4);
    }
    // Handed over only after the last pass, so a source that raises midway leaves the sink without
    // a frame.
    Frame(canvas, 0);
}

void DecodePicture(const uint8_t* data, size_t size, const ImportLimits& limits, CFrameSink& sink,
                   const ClipRange& clip, unsigned threads)
{
    // Empty input gets its own message but the same problem kind as an unknown format.
    if (data == nullptr || size == 0)
        RaiseConvertError("the file is empty", ImportProblem::NotAPicture);
    const ImageFormat format = DetectPictureFormat(data, size);
    // The format is settled once here from the content, and each decoder reports to the sink
    // itself. Only the video decoder is given the clip range and thread count.
    switch (format) {
    case FormatGif:
        return DecodeGifPicture(data, size, limits, sink);
    case FormatPng:
        return DecodePngPicture(data, size, limits, sink);
    case FormatWebp:
        return DecodeWebpPicture(data, size, limits, sink);
    case FormatJpeg:
        return DecodeJpegPicture(data, size, limits, sink);
    case FormatBmp:
        return DecodeBmpPicture(data, size, limits, sink);
    case FormatVideo:
        return DecodeVideoPicture(data, size, limits, clip, threads, sink);
    default: // DetectPictureFormat gives no other
        break;
    }
    RaiseConvertError(
        "not a picture this tool can import (GIF, PNG, JPEG, BMP, WebP or a video clip)",
        ImportProblem::NotAPicture);
}
