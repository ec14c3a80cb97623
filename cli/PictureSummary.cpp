// PNG and WebP headers for `jovtool info`.
#include "cli/PictureSummary.h"

#include "platform/ByteOrder.h"

#include <csetjmp>
#include <cstring>
#include <memory>
#include <png.h>
#include <webp/demux.h>

namespace {
// Fills a PictureSummary from a PNG or WebP file held in memory. SummarizePicture clears the
// summary, detects the format and hands over to one reader for each. The PNG reader lets libpng
// pull bytes and report errors through callbacks, then walks the same bytes a second time for the
// frame count; the WebP reader asks libwebp's demuxer for everything. An empty string means
// success, and any other string is the reason for refusal.
constexpr size_t kPngSignatureSize = 8;
constexpr size_t kChunkHeaderSize = 8; // length, type
constexpr size_t kChunkCrcSize = 4;
constexpr size_t kActlFrameCountSize = 4;

struct PngInput
{
    const uint8_t* data;
    size_t size;
    size_t at;
};

// libpng expects exactly length bytes when this returns, so a short input must leave through
// png_error, which does not come back.
void ReadPngData(png_structp png, png_bytep out, png_size_t length)
{
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    // at never passes size, so the subtraction cannot wrap.
    if (input->size - input->at < length)
        png_error(png, "the file ends inside the header");
    std::memcpy(out, input->data + input->at, length);
    input->at += length;
}

struct PngFailure
{
    char text[200] = "";
};

void RecordPngError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    // At most 199 bytes are copied and the array starts zeroed, so the text stays terminated
    // however long the message is.
    std::strncpy(failure->text, message, sizeof failure->text - 1);
    // libpng does not allow its error handler to return; this jumps to the setjmp in SummarizePng.
    png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp)
{}

// An animated PNG's frame count, from its acTL chunk (libpng reads only the default image): the
// chunks before the first IDAT are walked, each length checked against what remains.
uint32_t PngFrameCount(const uint8_t* data, size_t size)
{
    // Needs size to be at least 8, or the first subtraction below would wrap. SummarizePng calls
    // this only after libpng has read the header.
    size_t at = kPngSignatureSize;
    while (size - at >= kChunkHeaderSize) {
        const uint32_t length = LoadU32BE(data + at);
        const uint8_t* type = data + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0)
            break;
        if (std::memcmp(type, "acTL", 4) == 0 && length >= kActlFrameCountSize &&
            size - at - kChunkHeaderSize >= kActlFrameCountSize) {
            const uint32_t frames = LoadU32BE(data + at + kChunkHeaderSize);
            return frames > 0 ? frames : 1;
        }
        // The sum is made in 64 bits: where size_t has 32, a length of 0xFFFFFFFF plus 4 would
        // wrap to 3 and pass. The check also keeps at within size for the loop condition.
        if (size - at - kChunkHeaderSize < uint64_t(length) + kChunkCrcSize)
            break;
        // An IHDR of 13 bytes at offset 8 leads to 8 + 8 + 13 + 4 = 33, the next chunk.
        at += kChunkHeaderSize + length + kChunkCrcSize;
    }
    return 1;
}

// libpng reports errors by longjmp; nothing with a destructor lives between setjmp and the calls.
std::string SummarizePng(const uint8_t* data, size_t size, PictureSummary* summary)
{
    PngFailure failure;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, RecordPngError, IgnorePngWarning);
    if (png == nullptr)
        return "out of memory";
    png_infop info = png_create_info_struct(png);
    // An error in the calls below resumes here with a nonzero value. png and info are set before
    // setjmp and not changed until the cleanup, so both still hold their values after the jump.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        return std::string("not a valid PNG file: ") + failure.text;
    }
    PngInput input{data, size, 0};
    png_set_read_fn(png, &input, ReadPngData);
    png_read_info(png, info);
    summary->width = png_get_image_width(png, info);
    summary->height = png_get_image_height(png, info);
    // A palette image has no alpha bit in its colour type; its transparency shows only as a tRNS
    // chunk.
    summary->alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                     png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_destroy_read_struct(&png, &info, nullptr);
    summary->frameCount = PngFrameCount(data, size);
    return std::string();
}

struct DemuxDelete
{
    void operator()(WebPDemuxer* d) const noexcept { WebPDemuxDelete(d); }
};

std::string SummarizeWebp(const uint8_t* data, size_t size, PictureSummary* summary)
{
    // Only points at the caller's bytes, which must stay in place while demux uses them.
    const WebPData bytes{data, size};
    const std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemux(&bytes));
    if (!demux)
        return "not a valid WebP file";
    summary->width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    summary->height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    summary->frameCount = WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT);
    summary->alpha = (WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ALPHA_FLAG) != 0;
    return std::string();
}
} // namespace

bool HasPictureSummary(const uint8_t* data, size_t size) noexcept
{
    const ImageFormat format = DetectPictureFormat(data, size);
    return format == FormatPng || format == FormatWebp;
}

std::string SummarizePicture(const uint8_t* data, size_t size, PictureSummary* summary)
{
    *summary = PictureSummary{};
    // Set before either reader runs, so the format is known even when the headers are refused.
    summary->format = DetectPictureFormat(data, size);
    if (summary->format == FormatPng)
        return SummarizePng(data, size, summary);
    if (summary->format == FormatWebp)
        return SummarizeWebp(data, size, summary);
    return "neither a PNG nor a WebP file";
}
