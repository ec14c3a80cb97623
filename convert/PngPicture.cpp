// PNG input through libpng: every colour type and depth (palette, gray, gray with alpha, RGB,
// RGBA, 1 to 16 bits, tRNS) expanded to 8-bit RGBA. Sixteen-bit samples are scaled to 8 bits
// with rounding. An animated PNG shows its default image, as a viewer without APNG support does.
// The picture is handed over as libpng decodes it, so its size is bounded by its pixel count
// alone: row by row, or pass by pass when it is interlaced (libpng then gives each of the seven
// passes' rows, each a grid of the picture's pixels, and leaves putting them together to us).
//
// libpng reports errors by longjmp: the functions between setjmp and the last libpng call hold
// nothing with a destructor, and the rows are allocated before the jump point is set. The jump
// never crosses the sink: each libpng call has a jump point of its own.
#include "convert/ConvertError.h"
#include "convert/PictureDecoder.h"
#include "platform/ByteOrder.h"
#include "platform/File.h"

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>

namespace {
constexpr size_t kSignatureBytes = 8;
constexpr size_t kChunkFrameBytes = 12; // length, type, CRC
constexpr uint8_t kEndChunkType[4] = {'I', 'E', 'N', 'D'};
// An inflated text or profile chunk stops here; no chunk a picture needs comes near it.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t(8) << 20;

// The file's pages libpng has read are handed back this often (see ReleaseReadPages): a large
// PNG read once through then costs no more resident memory than the rows being decoded.
constexpr size_t kReleaseEveryBytes = size_t(16) << 20;

// libpng allocates a chunk's claimed length before it reads the chunk, and for an ancillary
// chunk a length past its own bound is only a warning, so a few bytes claiming a 1.6 GB sPLT
// chunk get their 1.6 GB. A chunk that claims more bytes than the file holds is cut off instead:
// libpng then meets the end of the data, which it reports as an error. The chunks are checked
// just ahead of libpng's reads, so that the file's pages are touched once, in order.
struct PngInput
{
    const uint8_t* data;
    size_t size;
    size_t position = 0;
    size_t usable;                    // libpng reads no further: the file's end or a bad chunk
    size_t checked = kSignatureBytes; // the chunks before this are checked
    bool allChecked = false;          // the end, IEND or a bad chunk was met
    size_t released = 0;              // the bytes before this have been handed back
};

void CheckChunksTo(PngInput* input, size_t end)
{
    while (!input->allChecked && input->checked < end) {
        const size_t at = input->checked;
        if (at > input->size || input->size - at < kChunkFrameBytes) {
            input->allChecked = true;
            return;
        }
        const uint32_t length = LoadU32BE(input->data + at);
        if (length > input->size - at - kChunkFrameBytes) {
            input->usable = at;
            input->allChecked = true;
            return;
        }
        if (std::memcmp(input->data + at + 4, kEndChunkType, 4) == 0)
            input->allChecked = true;
        input->checked = at + kChunkFrameBytes + length;
    }
}

// Why libpng stopped: its own message, kept until the jump lands.
struct PngFailure
{
    char message[128] = "";
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    CheckChunksTo(input, input->position + count);
    if (count > input->usable - input->position)
        png_error(png, "the data ends early");
    std::memcpy(out, input->data + input->position, count);
    input->position += count;
    if (input->position - input->released >= kReleaseEveryBytes) {
        ReleaseReadPages(input->data + input->released, input->position - input->released);
        input->released = input->position;
    }
}

void OnError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::strncpy(failure->message, message, sizeof failure->message - 1);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp)
{}

class CPngReadStruct
{
public:
    explicit CPngReadStruct(PngFailure* failure)
        : m_png(png_create_read_struct(PNG_LIBPNG_VER_STRING, failure, OnError, OnWarning))
        , m_info(m_png != nullptr ? png_create_info_struct(m_png) : nullptr)
    {
        if (m_png == nullptr || m_info == nullptr) {
            png_destroy_read_struct(&m_png, &m_info, nullptr);
            RaiseConvertError("out of memory while reading the PNG", ImportProblem::OutOfMemory);
        }
    }
    ~CPngReadStruct() { png_destroy_read_struct(&m_png, &m_info, nullptr); }
    CPngReadStruct(const CPngReadStruct&) = delete;
    CPngReadStruct& operator=(const CPngReadStruct&) = delete;
    png_structp Png() const { return m_png; }
    png_infop Info() const { return m_info; }

private:
    png_structp m_png;
    png_infop m_info;
};

// Reads the header and asks libpng for 8-bit RGBA. False when libpng failed.
bool ReadHeader(const CPngReadStruct& s, PngInput* input, png_uint_32* width, png_uint_32* height)
{
    png_structp png = s.Png();
    png_infop info = s.Info();
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, input, ReadFromMemory);
    // The canvas limit is checked by the caller; libpng's own bound stops absurd rows early.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    png_set_expand(png); // palette to RGB, gray below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == size_t(*width) * 4;
}

bool ReadOneRow(const CPngReadStruct& s, png_bytep row)
{
    if (setjmp(png_jmpbuf(s.Png())))
        return false;
    png_read_row(s.Png(), row, nullptr);
    return true;
}

// The rows of a picture stored without interlacing, read one at a time into one row buffer.
class CPngRows final : public CRowSource
{
public:
    CPngRows(const CPngReadStruct& s, const PngFailure& failure, png_uint_32 width)
        : m_s(s)
        , m_failure(failure)
        , m_row(size_t(width) * 4)
    {}

    const uint8_t* NextRow() override
    {
        if (!ReadOneRow(m_s, m_row.data()))
            RaiseConvertError(std::string("the PNG does not decode: ") + m_failure.message);
        return m_row.data();
    }

private:
    const CPngReadStruct& m_s;
    const PngFailure& m_failure;
    std::vector<uint8_t> m_row;
};

// The rows of an interlaced picture's seven passes, one at a time into one row buffer. libpng
// passes over the passes that hold no pixel (those of a picture a few pixels across), and so does
// this.
class CPngPasses final : public CPassSource
{
public:
    CPngPasses(const CPngReadStruct& s, const PngFailure& failure, png_uint_32 width,
               png_uint_32 height)
        : m_s(s)
        , m_failure(failure)
        , m_width(width)
        , m_height(height)
        , m_row(size_t(width) * 4)
    {}

    bool NextRow(PassRow* row) override
    {
        while (m_pass < kPasses && (m_passRow >= PNG_PASS_ROWS(m_height, m_pass) ||
                                    PNG_PASS_COLS(m_width, m_pass) == 0)) {
            ++m_pass;
            m_passRow = 0;
        }
        if (m_pass >= kPasses)
            return false;
        if (!ReadOneRow(m_s, m_row.data()))
            RaiseConvertError(std::string("the PNG does not decode: ") + m_failure.message);
        row->y = static_cast<int32_t>(PNG_ROW_FROM_PASS_ROW(m_passRow, m_pass));
        row->x0 = static_cast<int32_t>(PNG_PASS_START_COL(m_pass));
        row->xStep = 1 << PNG_PASS_COL_SHIFT(m_pass);
        row->count = static_cast<int32_t>(PNG_PASS_COLS(m_width, m_pass));
        row->pixels = m_row.data();
        ++m_passRow;
        return true;
    }

private:
    static constexpr int kPasses = 7; // Adam7
    const CPngReadStruct& m_s;
    const PngFailure& m_failure;
    png_uint_32 m_width;
    png_uint_32 m_height;
    int m_pass = 0;
    png_uint_32 m_passRow = 0;
    std::vector<uint8_t> m_row;
};
} // namespace

void DecodePngPicture(const uint8_t* data, size_t size, const ImportLimits& limits,
                      CFrameSink& sink)
{
    PngFailure failure;
    CPngReadStruct s(&failure);
    PngInput input{data, size, 0, size};
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (!ReadHeader(s, &input, &width, &height))
        RaiseConvertError(std::string("the PNG does not decode: ") +
                          (failure.message[0] != '\0' ? failure.message : "bad header"));
    CheckStillLimits(width, height, limits);
    const PictureHeader header =
        StillHeader(FormatPng, static_cast<int32_t>(width), static_cast<int32_t>(height));
    sink.Begin(header);
    if (png_get_interlace_type(s.Png(), s.Info()) != PNG_INTERLACE_NONE) {
        CPngPasses passes(s, failure, width, height);
        return sink.StillInPasses(header.width, header.height, passes, limits);
    }
    CPngRows rows(s, failure, width);
    sink.Still(header.width, header.height, rows, limits);
}
