// Finding the EXIF orientation: the JPEG's segments are walked up to the start of the scan, the
// first APP1 "Exif" segment holds TIFF data whose first image directory may carry tag 0x0112.
// Anything malformed means "no orientation": the picture is shown as stored.
#include "convert/ExifOrientation.h"

#include "platform/ByteOrder.h"

#include <cstring>

namespace {
// Works out how a stored JPEG must be turned and rebuilds its pixels that way. ReadExifOrientation
// hops between segments by their stored lengths and hands the first Exif payload to
// OrientationFromTiff, whose answer is final even when it is 1. Offsets in there count from the
// TIFF header, not from the file's start. ApplyOrientation runs separately on the resulting
// number.
constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kApp1 = 0xE1;
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;

// A bounds-checked view of the TIFF data in one byte order.
class CTiffView
{
public:
    CTiffView(const uint8_t* data, size_t size, bool bigEndian)
        : m_data(data)
        , m_size(size)
        , m_bigEndian(bigEndian)
    {}
    bool U16(size_t at, uint16_t* out) const
    {
        // Subtracting after the first test cannot wrap, whereas at + 2 could for a huge offset.
        if (at > m_size || m_size - at < 2)
            return false;
        const uint8_t* p = m_data + at;
        *out = m_bigEndian ? LoadU16BE(p) : LoadU16LE(p);
        return true;
    }
    bool U32(size_t at, uint32_t* out) const
    {
        if (at > m_size || m_size - at < 4)
            return false;
        const uint8_t* p = m_data + at;
        *out = m_bigEndian ? LoadU32BE(p) : LoadU32LE(p);
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    bool m_bigEndian;
};

int OrientationFromTiff(const uint8_t* tiff, size_t size)
{
    if (size < 8)
        return 1;
    bool bigEndian = false;
    // Byte order mark and the number 42 are matched together, 42 being stored as 00 2A or 2A 00.
    if (std::memcmp(tiff, "MM\0*", 4) == 0)
        bigEndian = true;
    else if (std::memcmp(tiff, "II*\0", 4) != 0)
        return 1;
    const CTiffView view(tiff, size, bigEndian);
    uint32_t ifd = 0;
    uint16_t count = 0;
    if (!view.U32(4, &ifd) || !view.U16(ifd, &count))
        return 1;
    for (uint32_t i = 0; i < count; ++i) {
        // Entries of 12 bytes follow the 2-byte count: with ifd 8, entry 1 starts at 8 + 2 + 12 =
        // 22.
        const size_t entry = size_t(ifd) + 2 + size_t(i) * 12;
        uint16_t tag = 0;
        uint16_t type = 0;
        uint16_t value = 0;
        if (!view.U16(entry, &tag) || !view.U16(entry + 2, &type))
            return 1;
        if (tag != kOrientationTag)
            continue;
        // A single SHORT sits in the entry itself, at byte 8, so there is no further offset to
        // follow.
        if (type != kShortType || !view.U16(entry + 8, &value) || value < 1 || value > 8)
            return 1;
        return value;
    }
    return 1;
}
} // namespace

int ReadExifOrientation(const uint8_t* data, size_t size) noexcept
{
    if (data == nullptr || size < 4 || data[0] != kMarker || data[1] != 0xD8)
        return 1;
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != kMarker)
            return 1;
        const uint8_t marker = data[at + 1];
        if (marker == kMarker) {
            ++at; // fill bytes before a marker
            continue;
        }
        if (marker == kStartOfScan)
            return 1;
        const size_t length = LoadU16BE(data + at + 2);
        // The length counts its own two bytes, so below 2 is malformed; the loop condition keeps
        // the subtraction from wrapping.
        if (length < 2 || length > size - at - 2)
            return 1;
        const uint8_t* body = data + at + 4;
        const size_t bodySize = length - 2;
        if (marker == kApp1 && bodySize >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0)
            return OrientationFromTiff(body + 6, bodySize - 6);
        // The marker's two bytes lie outside the length: from 2, a length of 16 leads to 20.
        at += 2 + length;
    }
    return 1;
}

RgbaImage ApplyOrientation(const RgbaImage& stored, int orientation)
{
    const Orientation& turn = OrientationForExifTag(orientation);
    if (!turn.transposed && !turn.mirrorU && !turn.mirrorV)
        return stored;
    const int32_t w = stored.width;
    const int32_t h = stored.height;
    RgbaImage out;
    out.width = turn.transposed ? h : w;
    out.height = turn.transposed ? w : h;
    out.pixels.resize(stored.pixels.size());
    for (int32_t y = 0; y < out.height; ++y) {
        uint8_t* row = out.Row(y);
        for (int32_t x = 0; x < out.width; ++x) {
            // The stored pixel that shows at (x, y).
            const int32_t u = turn.transposed ? y : x;
            const int32_t v = turn.transposed ? x : y;
            // Mirroring acts on stored coordinates, after the swap: with w = 4 and mirrorU, u = 0
            // reads column 3.
            const int32_t sx = turn.mirrorU ? w - 1 - u : u;
            const int32_t sy = turn.mirrorV ? h - 1 - v : v;
            std::memcpy(row + size_t(x) * 4, stored.Row(sy) + size_t(sx) * 4, 4);
        }
    }
    return out;
}
