// BMP input, read by the import itself: the 40-, 52-, 56-, 108- and 124-byte information headers
// (the last two are what current tools write, ImageMagick by default), uncompressed rows of 1, 4,
// 8, 16, 24 or 32 bits, and bit fields of any mask, each channel expanded to the full 8-bit
// range (a 5-bit white is 255, not 248) with alpha where a mask gives it. The rows are read
// straight from the file as the sink asks for them, so a bitmap of any size within the pixel
// limit imports in the memory of one row.
//
// Why a reader of its own: the image library's BMP reader keeps to the rules the window's Load
// and preview follow (the core, 40- and 64-byte headers only; 16-bit channels shifted, not
// expanded), and it decodes the whole picture into a surface. No well-kept decoder in the
// distribution reads a bitmap row by row from memory (stb_image and gdk-pixbuf decode the whole
// picture at once, which a still of hundreds of megapixels cannot afford), and the format is a
// header, a palette and rows. Run-length-compressed bitmaps and the OS/2 headers, which only
// the library's reader handles, go to it as before (within the canvas limit).
//
// Decisions about malformed files: a palette index past the palette shows black; pixels the file
// ends before are opaque black, with a warning (the library's reader also keeps what is there);
// a 32-bit bitmap without an alpha mask is opaque whatever its fourth bytes hold, as Windows
// shows it.
#include "convert/ConvertError.h"
#include "convert/PictureDecoder.h"
#include "platform/ByteOrder.h"
#include "platform/File.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kPixelDataAt = 10; // in the file header
// Information header sizes and the fields read from them.
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kV2HeaderSize = 52; // with the colour masks
constexpr uint32_t kV3HeaderSize = 56; // and the alpha mask
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kV5HeaderSize = 124;
constexpr size_t kWidthAt = 4;
constexpr size_t kHeightAt = 8;
constexpr size_t kPlanesAt = 12;
constexpr size_t kBitCountAt = 14;
constexpr size_t kCompressionAt = 16;
constexpr size_t kColorsUsedAt = 32;
constexpr size_t kRedMaskAt = 40;
constexpr size_t kAlphaMaskAt = 52;
// Compression values.
constexpr uint32_t kUncompressed = 0;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;
constexpr size_t kPaletteEntrySize = 4; // blue, green, red, reserved
// The file's pages of the rows read are handed back this often (see ReleaseReadPages), so that
// a large bitmap costs no more resident memory than the rows being fitted.
constexpr size_t kReleaseEveryBytes = size_t(16) << 20;

// One channel of a bit-field pixel: where it lies and how to bring it to 8 bits.
struct Channel
{
    uint32_t mask = 0;
    int shift = 0;
    uint64_t max = 0; // the largest value the channel holds; 0 for none

    static Channel Of(uint32_t mask)
    {
        Channel c;
        c.mask = mask;
        if (mask == 0)
            return c;
        while (((mask >> c.shift) & 1) == 0)
            ++c.shift;
        c.max = mask >> c.shift;
        return c;
    }

    // Scaled to 0..255, rounded: every bit count reaches both ends of the range.
    uint8_t Expand(uint32_t pixel, uint8_t none) const
    {
        if (max == 0)
            return none;
        const uint64_t v = (pixel & mask) >> shift;
        return static_cast<uint8_t>((std::min(v, max) * 255 + max / 2) / max);
    }
};

struct BmpLayout
{
    int32_t width = 0;
    int32_t height = 0;
    bool topDown = false;
    uint32_t bitCount = 0;
    size_t stride = 0;
    size_t pixelsAt = 0;
    std::array<Channel, 4> channels; // red, green, blue, alpha (bit-field depths)
    std::vector<uint8_t> palette;    // RGBA entries, for 8 bits and fewer
};

[[noreturn]] void RaiseBadBmp(const char* why)
{
    RaiseConvertError(std::string("the BMP does not decode: ") + why);
}

uint32_t U32At(const uint8_t* data, size_t at)
{
    return LoadU32LE(data + at);
}

void ReadMasks(const uint8_t* data, size_t size, uint32_t headerSize, uint32_t compression,
               BmpLayout* layout)
{
    std::array<uint32_t, 4> masks{};
    if (layout->bitCount == 16)
        masks = {0x7C00, 0x03E0, 0x001F, 0};
    else if (layout->bitCount == 32)
        masks = {0xFF0000, 0xFF00, 0xFF, 0};
    if (compression == kBitFields || compression == kAlphaBitFields) {
        if (layout->bitCount != 16 && layout->bitCount != 32)
            RaiseBadBmp("bit fields need 16 or 32 bits a pixel");
        // A 40-byte header is followed by the masks; the later headers hold them.
        const size_t at = kFileHeaderSize + kRedMaskAt;
        const size_t count = headerSize >= kV3HeaderSize || compression == kAlphaBitFields ? 4 : 3;
        if (size < at + 4 * count)
            RaiseBadBmp("the colour masks are cut off");
        for (size_t c = 0; c < count; ++c)
            masks[c] = U32At(data, at + 4 * c);
    } else if (headerSize >= kV3HeaderSize && layout->bitCount >= 16) {
        // Uncompressed, the colour masks are fixed; a later header may still give alpha.
        masks[3] = U32At(data, kFileHeaderSize + kAlphaMaskAt);
        if (layout->bitCount == 16)
            masks[3] &= 0x8000;
        else
            masks[3] &= 0xFF000000;
    }
    for (size_t c = 0; c < 4; ++c)
        layout->channels[c] = Channel::Of(masks[c]);
}

void ReadPalette(const uint8_t* data, size_t size, uint32_t headerSize, BmpLayout* layout)
{
    const uint32_t most = 1u << layout->bitCount;
    const uint32_t used = U32At(data, kFileHeaderSize + kColorsUsedAt);
    const uint32_t count = used == 0 || used > most ? most : used;
    const size_t at = kFileHeaderSize + headerSize;
    // Entries the file does not hold (or that overlap the pixels) stay black.
    const size_t end = std::min(size, std::max(at, layout->pixelsAt));
    const size_t held = end > at ? (end - at) / kPaletteEntrySize : 0;
    layout->palette.assign(size_t(most) * 4, 0);
    for (size_t i = 0; i < most; ++i)
        layout->palette[4 * i + 3] = 255;
    for (size_t i = 0; i < std::min<size_t>(count, held); ++i) {
        const uint8_t* e = data + at + i * kPaletteEntrySize;
        layout->palette[4 * i] = e[2];
        layout->palette[4 * i + 1] = e[1];
        layout->palette[4 * i + 2] = e[0];
    }
}

// The header's description of the pixels; raises on what no bitmap may say.
BmpLayout ReadLayout(const uint8_t* data, size_t size, uint32_t headerSize)
{
    if (size < kFileHeaderSize + headerSize)
        RaiseBadBmp("the header is cut off");
    const uint8_t* info = data + kFileHeaderSize;
    BmpLayout layout;
    const auto width = static_cast<int32_t>(U32At(info, kWidthAt));
    const auto height = static_cast<int32_t>(U32At(info, kHeightAt));
    const uint16_t planes = LoadU16LE(info + kPlanesAt);
    layout.bitCount = LoadU16LE(info + kBitCountAt);
    const uint32_t compression = U32At(info, kCompressionAt);
    if (width <= 0 || height == 0 || height == INT32_MIN || planes != 1)
        RaiseBadBmp(FormatString("a %dx%d picture cannot be read", width, height).c_str());
    layout.width = width;
    layout.topDown = height < 0;
    layout.height = height < 0 ? -height : height;
    const uint32_t b = layout.bitCount;
    if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32)
        RaiseBadBmp(FormatString("%u bits a pixel", b).c_str());
    if (compression != kUncompressed && compression != kBitFields && compression != kAlphaBitFields)
        RaiseBadBmp(FormatString("compression %u is not read", compression).c_str());
    // Both factors are below 2^32: no overflow in 64 bits.
    const uint64_t stride = (uint64_t(width) * b + 31) / 32 * 4;
    layout.stride = static_cast<size_t>(stride);
    layout.pixelsAt = U32At(data, kPixelDataAt);
    ReadMasks(data, size, headerSize, compression, &layout);
    if (b <= 8)
        ReadPalette(data, size, headerSize, &layout);
    return layout;
}

// The rows top to bottom, each converted from the file as it is asked for.
class CBmpRows final : public CRowSource
{
public:
    CBmpRows(const uint8_t* data, size_t size, BmpLayout layout)
        : m_data(data)
        , m_size(size)
        , m_layout(std::move(layout))
        , m_row(size_t(m_layout.width) * 4)
    {}

    const uint8_t* NextRow() override
    {
        const int32_t y = m_next++;
        const int32_t stored = m_layout.topDown ? y : m_layout.height - 1 - y;
        const uint64_t at = uint64_t(m_layout.pixelsAt) + uint64_t(stored) * m_layout.stride;
        const size_t held =
            at < m_size ? static_cast<size_t>(std::min<uint64_t>(m_size - at, m_layout.stride)) : 0;
        const size_t pixels = std::min(size_t(m_layout.width), held * 8 / m_layout.bitCount);
        if (held > 0) {
            Convert(m_data + at, pixels);
            Release(static_cast<size_t>(at), held);
        }
        if (pixels < size_t(m_layout.width)) {
            m_short = true;
            for (size_t x = pixels; x < size_t(m_layout.width); ++x) {
                uint8_t* o = m_row.data() + 4 * x;
                o[0] = o[1] = o[2] = 0;
                o[3] = 255;
            }
        }
        return m_row.data();
    }
    void SkipRow() override { ++m_next; }

    // Whether a row asked for ended before the file did.
    bool Short() const { return m_short; }

private:
    // Hands back the file's pages of the rows converted so far, every kReleaseEveryBytes: the
    // rows come in storage order, either way, so those read make one run of bytes.
    void Release(size_t at, size_t length)
    {
        m_doneFrom = std::min(m_doneFrom, at);
        m_doneTo = std::max(m_doneTo, at + length);
        if (m_doneTo - m_doneFrom < kReleaseEveryBytes)
            return;
        ReleaseReadPages(m_data + m_doneFrom, m_doneTo - m_doneFrom);
        m_doneFrom = SIZE_MAX;
        m_doneTo = 0;
    }

    void Convert(const uint8_t* in, size_t pixels)
    {
        uint8_t* o = m_row.data();
        const uint32_t b = m_layout.bitCount;
        if (b <= 8) {
            const uint32_t perByte = 8 / b;
            const uint32_t mask = (1u << b) - 1;
            for (size_t x = 0; x < pixels; ++x, o += 4) {
                const uint32_t shift = 8 - b * (uint32_t(x % perByte) + 1);
                const uint32_t index = (in[x / perByte] >> shift) & mask;
                std::memcpy(o, m_layout.palette.data() + 4 * index, 4);
            }
        } else if (b == 24) {
            for (size_t x = 0; x < pixels; ++x, o += 4, in += 3) {
                o[0] = in[2];
                o[1] = in[1];
                o[2] = in[0];
                o[3] = 255;
            }
        } else {
            const std::array<Channel, 4>& c = m_layout.channels;
            for (size_t x = 0; x < pixels; ++x, o += 4) {
                const uint32_t p = b == 16 ? LoadU16LE(in + 2 * x) : LoadU32LE(in + 4 * x);
                o[0] = c[0].Expand(p, 0);
                o[1] = c[1].Expand(p, 0);
                o[2] = c[2].Expand(p, 0);
                o[3] = c[3].Expand(p, 255);
            }
        }
    }

    const uint8_t* m_data;
    size_t m_size;
    BmpLayout m_layout;
    std::vector<uint8_t> m_row;
    int32_t m_next = 0;
    bool m_short = false;
    size_t m_doneFrom = SIZE_MAX; // the bytes of the rows converted since the last release
    size_t m_doneTo = 0;
};

bool ReadsItself(const uint8_t* data, size_t size, uint32_t headerSize)
{
    if (headerSize != kInfoHeaderSize && headerSize != kV2HeaderSize &&
        headerSize != kV3HeaderSize && headerSize != kV4HeaderSize && headerSize != kV5HeaderSize)
        return false;
    const uint32_t compression = size >= kFileHeaderSize + kCompressionAt + 4
                                     ? U32At(data, kFileHeaderSize + kCompressionAt)
                                     : kUncompressed;
    return compression == kUncompressed || compression == kBitFields ||
           compression == kAlphaBitFields;
}
} // namespace

void DecodeBmpPicture(const uint8_t* data, size_t size, const ImportLimits& limits,
                      CFrameSink& sink)
{
    if (size > kMaxPictureBytes)
        RaiseConvertError(kLargerThanSourceText, ImportProblem::TooLarge);
    if (size < kFileHeaderSize + 4)
        RaiseBadBmp("the header is cut off");
    const uint32_t headerSize = U32At(data, kFileHeaderSize);
    if (!ReadsItself(data, size, headerSize))
        return DecodeStillPicture(data, size, limits, sink);
    BmpLayout layout = ReadLayout(data, size, headerSize);
    CheckStillLimits(layout.width, layout.height, limits);
    const PictureHeader header = StillHeader(FormatBmp, layout.width, layout.height);
    sink.Begin(header);
    CBmpRows rows(data, size, std::move(layout));
    sink.Still(header.width, header.height, rows, limits);
    if (rows.Short())
        sink.Warning("the BMP data ends early: what is missing shows black");
}
