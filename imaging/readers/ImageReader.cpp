// The records that pass between the shared and the per-format operations, and format detection
// by a picture's first bytes.
#include "imaging/readers/ImageReader.h"

#include "imaging/readers/ReaderSupport.h"
#include "imaging/sources/ByteSource.h"

#include <cstring>
#include <initializer_list>

namespace {
constexpr uint32_t kDetectBytes = 1024;
// A PICT file starts with a 512-byte header that applications leave free; its picture opcodes
// follow at offset 522. Only a file longer than that header and the opcodes can be one.
constexpr uint32_t kPictMinBytes = 541;
constexpr uint32_t kPictOpcodeOffset = 522;

// The first bytes of a source, as far as it has them.
class CHeadBytes
{
public:
    CHeadBytes(const uint8_t* data, uint32_t size)
        : m_data(data)
        , m_size(size)
    {}
    uint32_t Size() const { return m_size; }
    // Whether the bytes at offset are exactly those given; false when the source is shorter.
    bool Matches(uint32_t offset, std::initializer_list<uint8_t> bytes) const
    {
        if (m_data == nullptr || offset > m_size || bytes.size() > m_size - offset)
            return false;
        return std::memcmp(m_data + offset, bytes.begin(), bytes.size()) == 0;
    }
    // Whether any byte of [offset, offset + count) is non-zero; false when the source is shorter.
    bool AnyNonZero(uint32_t offset, uint32_t count) const
    {
        if (m_data == nullptr || offset > m_size || count > m_size - offset)
            return false;
        for (uint32_t i = 0; i < count; ++i)
            if (m_data[offset + i] != 0)
                return true;
        return false;
    }

private:
    const uint8_t* m_data;
    uint32_t m_size;
};

bool IsPict(const CHeadBytes& p)
{
    if (p.Size() < kPictMinBytes)
        return false;
    return p.Matches(kPictOpcodeOffset, {0x00, 0x11, 0x02, 0xFF}) ||
           p.Matches(kPictOpcodeOffset, {0x00, 0x11, 0x01}) ||
           p.Matches(kPictOpcodeOffset, {0x11, 0x01, 0x01, 0x00});
}

// A DOS EPS binary header: the magic, then the PostScript section's offset and length, both
// of which must be set.
bool IsEps(const CHeadBytes& p)
{
    const bool magic =
        p.Matches(0, {0xC5, 0xD0, 0xD3, 0xC6}) || p.Matches(0, {0xC6, 0xD3, 0xD0, 0xC5});
    return magic && p.AnyNonZero(20, 4) && p.AnyNonZero(24, 4);
}

// The one signature table. The order matters: PICT is tested before JPEG because its free header
// may hold anything; every other signature sits at offset 0 and none is a prefix of another
// (WebP's "RIFF" is followed by a length, then "WEBP" at offset 8).
// GIF is recognised by its family signature "GIF8" alone: a file that names itself a GIF goes to
// the GIF reader, which refuses a version other than 87a and 89a with its own message, and the
// window treats it as a GIF so the user sees that message. Callers that decode only the versions
// the reader knows ask HasKnownGifVersion as well.
ImageFormat Classify(const CHeadBytes& p, bool withPict)
{
    if (p.Matches(0, {'B', 'M'}))
        return FormatBmp;
    if (p.Matches(0, {'G', 'I', 'F', '8'}))
        return FormatGif;
    if (p.Matches(0, {0x49, 0x49, 0x2A, 0x00}) || p.Matches(0, {0x4D, 0x4D, 0x00, 0x2A}))
        return FormatTiff;
    if (withPict && IsPict(p))
        return FormatPict;
    if (p.Matches(0, {0xFF, 0xD8, 0xFF}))
        return FormatJpeg;
    if (p.Matches(0, {0x89, 0x50, 0x4E, 0x47}))
        return FormatPng;
    if (IsEps(p))
        return FormatEps;
    if (p.Matches(0, {0x0A}) && p.Matches(2, {0x01}))
        return FormatPcx;
    if (p.Matches(0, {'P', '2'}) || p.Matches(0, {'P', '5'}))
        return FormatPgm;
    if (p.Matches(0, {'R', 'I', 'F', 'F'}) && p.Matches(8, {'W', 'E', 'B', 'P'}))
        return FormatWebp;
    return FormatUnknown;
}
} // namespace

void InitImageInfo(ImageInfo* info)
{
    info->format = 0;
    info->width = 0;
    info->height = 0;
    info->background = 0;
    info->bitsPerPixel = 0;
    info->frameCount = 0;
    info->reserved = 1;
    info->resolutionX = -1;
    info->resolutionY = -1;
    info->grayscale = 0;
}

void InitFrameInfo(FrameInfo* frame)
{
    *frame = FrameInfo{};
    frame->transparent = -1;
}

ImageFormat DetectFormat(CByteSource* source)
{
    if (source == nullptr || source->GetLength() == 0)
        return FormatUnknown;
    const uint32_t position = source->GetPosition();
    source->Rewind();
    uint32_t count = kDetectBytes;
    const uint8_t* head = source->Peek(&count);
    const ImageFormat format = Classify(CHeadBytes(head, count), true);
    source->SeekTo(position);
    return format;
}

ImageFormat DetectFormatOfBytes(const uint8_t* data, size_t size) noexcept
{
    const uint32_t count = size < kDetectBytes ? static_cast<uint32_t>(size) : kDetectBytes;
    return Classify(CHeadBytes(data, count), true);
}

ImageFormat DetectFormatAtStart(const uint8_t* data, size_t size) noexcept
{
    const uint32_t count = size < kDetectBytes ? static_cast<uint32_t>(size) : kDetectBytes;
    return Classify(CHeadBytes(data, count), false);
}

bool HasKnownGifVersion(const uint8_t* data, size_t size) noexcept
{
    const CHeadBytes p(data, size < kDetectBytes ? static_cast<uint32_t>(size) : kDetectBytes);
    return p.Matches(0, {'G', 'I', 'F', '8', '7', 'a'}) ||
           p.Matches(0, {'G', 'I', 'F', '8', '9', 'a'});
}

const char* FormatName(int32_t format) noexcept
{
    switch (format) {
    case FormatBmp:
        return "BMP";
    case FormatJpeg:
        return "JPEG";
    case FormatGif:
        return "GIF";
    case FormatPng:
        return "PNG";
    case FormatTiff:
        return "TIFF";
    case FormatEps:
        return "EPS";
    case FormatPict:
        return "PICT";
    case FormatPcx:
        return "PCX";
    case FormatPgm:
        return "PGM";
    case FormatWebp:
        return "WebP";
    case FormatVideo:
        return "video";
    default:
        return "unknown";
    }
}
