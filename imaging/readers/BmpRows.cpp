// Uncompressed bitmap rows: each stored row holds its pixels and then padding up to a multiple of
// 4 bytes. Palette depths unpack to one index per pixel, the most significant bits of a byte
// being the leftmost pixel; deeper pixels become blue, green, red.
#include "imaging/readers/BmpRows.h"

#include "imaging/sources/ByteSource.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

using RowConverter = void (*)(const uint8_t* in, uint8_t* out, int32_t width);

// Pixels of fewer than 8 bits: each byte holds 8 / kBits of them, leftmost in the top bits.
template <int kBits> void ConvertPacked(const uint8_t* in, uint8_t* out, int32_t width)
{
    constexpr int kPerByte = 8 / kBits;
    constexpr uint8_t kMask = (1u << kBits) - 1;
    const int32_t whole = width / kPerByte;
    for (int32_t i = 0; i < whole; ++i) {
        const uint8_t b = in[i];
        for (int k = 0; k < kPerByte; ++k)
            out[k] = static_cast<uint8_t>((b >> (8 - kBits * (k + 1))) & kMask);
        out += kPerByte;
    }
    const int rest = width % kPerByte;
    for (int k = 0; k < rest; ++k)
        out[k] = static_cast<uint8_t>((in[whole] >> (8 - kBits * (k + 1))) & kMask);
}

void ConvertIndex8(const uint8_t* in, uint8_t* out, int32_t width)
{
    std::memcpy(out, in, static_cast<size_t>(width));
}

// 16-bit pixels are shifted, not scaled: a full 5-bit channel becomes 0xF8. The 5-6-5 layout
// drops the lowest green bit.
void Convert555(const uint8_t* in, uint8_t* out, int32_t width)
{
    for (int32_t x = 0; x < width; ++x, in += 2, out += 3) {
        const unsigned v = LoadU16LE(in);
        out[0] = static_cast<uint8_t>((v & 0x1F) << 3);
        out[1] = static_cast<uint8_t>((v >> 2) & 0xF8);
        out[2] = static_cast<uint8_t>((v >> 7) & 0xF8);
    }
}

void Convert565(const uint8_t* in, uint8_t* out, int32_t width)
{
    for (int32_t x = 0; x < width; ++x, in += 2, out += 3) {
        const unsigned v = LoadU16LE(in);
        out[0] = static_cast<uint8_t>((v & 0x1F) << 3);
        out[1] = static_cast<uint8_t>((v >> 3) & 0xF8);
        out[2] = static_cast<uint8_t>((v >> 8) & 0xF8);
    }
}

void ConvertBgr24(const uint8_t* in, uint8_t* out, int32_t width)
{
    std::memcpy(out, in, static_cast<size_t>(width) * 3);
}

// The fourth byte of a 32-bit pixel is dropped; the header's masks are not consulted.
void ConvertBgrx32(const uint8_t* in, uint8_t* out, int32_t width)
{
    for (int32_t x = 0; x < width; ++x, in += 4, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    }
}

class CBmpPlainRows final : public CBmpRowDecoder
{
public:
    CBmpPlainRows(CByteSource* source, int32_t width, uint64_t stride, RowConverter convert)
        : m_source(source)
        , m_width(width)
        , m_stride(stride)
        , m_convert(convert)
    {}

    int64_t ConvertRow(uint8_t* out) override
    {
        const uint8_t* row = ReadSourceBytes(m_source, m_stride);
        if (out != nullptr)
            m_convert(row, out, m_width);
        return m_width;
    }

    void SkipRows(int64_t count) override
    {
        if (count <= 0)
            return;
        // Checked before the product is formed: a huge count of huge rows cannot wrap.
        const uint64_t remaining = m_source->Remaining();
        if (static_cast<uint64_t>(count) > remaining / m_stride)
            ReadSourceBytes(m_source, uint64_t{remaining} + 1);
        m_source->Skip(static_cast<uint32_t>(m_stride * static_cast<uint64_t>(count)));
    }

private:
    CByteSource* m_source;
    int32_t m_width;
    uint64_t m_stride;
    RowConverter m_convert;
};

RowConverter ChooseConverter(const BmpRowLayout& layout)
{
    switch (layout.bitsPerPixel) {
    case 1:
        return ConvertPacked<1>;
    case 2:
        return ConvertPacked<2>;
    case 4:
        return ConvertPacked<4>;
    case 8:
        return ConvertIndex8;
    case 16:
        return layout.is565 ? Convert565 : Convert555;
    case 24:
        return ConvertBgr24;
    case 32:
        return ConvertBgrx32;
    default:
        return nullptr;
    }
}

} // namespace

const uint8_t* ReadSourceBytes(CByteSource* source, uint64_t n)
{
    // Past the headers a source never has 4 GiB - 1 bytes left, so the clamped read fails
    // exactly when n exceeds what remains.
    return source->Read(static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX)));
}

std::unique_ptr<CBmpRowDecoder> MakeBmpRowDecoder(CByteSource* source, const BmpRowLayout& layout)
{
    const bool runLength = layout.compression != 0;
    if (runLength && (layout.bitsPerPixel == 4 || layout.bitsPerPixel == 8))
        return MakeBmpRleDecoder(source, layout.width, layout.bitsPerPixel);
    const RowConverter convert = ChooseConverter(layout);
    if (convert == nullptr)
        return nullptr;
    const uint64_t pixelBytes =
        (uint64_t{static_cast<uint32_t>(layout.width)} * layout.bitsPerPixel + 7) / 8;
    const uint64_t stride = (pixelBytes + 3) & ~uint64_t{3};
    return std::make_unique<CBmpPlainRows>(source, layout.width, stride, convert);
}
