// The bitmap reader: header parsing, the palette and the placement of stored rows into the
// surface. The row layouts themselves live in BmpRows.cpp and BmpRle.cpp.
#include "imaging/readers/BmpReader.h"

#include "imaging/Limits.h"
#include "imaging/ZepException.h"
#include "imaging/readers/BmpRows.h"
#include "imaging/sources/ByteSource.h"
#include "platform/ByteOrder.h"
#include "platform/PixelMemory.h"

#include <climits>
#include <cstring>
#include <memory>

namespace {

constexpr uint16_t kSignature = 0x4D42; // "BM"
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kOs2InfoHeaderSize = 64;
// Field offsets in the 14-byte file header.
constexpr uint32_t kFileSignatureAt = 0;
constexpr uint32_t kFilePixelDataAt = 10;
// Field offsets in the 12-byte OS/2 core header.
constexpr uint32_t kCoreWidthAt = 4;
constexpr uint32_t kCoreHeightAt = 6;
constexpr uint32_t kCorePlanesAt = 8;
constexpr uint32_t kCoreBitCountAt = 10;
// Field offsets in the 40-byte (and the 64-byte OS/2 2.x) information header.
constexpr uint32_t kInfoWidthAt = 4;
constexpr uint32_t kInfoHeightAt = 8;
constexpr uint32_t kInfoPlanesAt = 12;
constexpr uint32_t kInfoBitCountAt = 14;
constexpr uint32_t kInfoCompressionAt = 16;
constexpr uint32_t kInfoPixelsPerMetreXAt = 24;
constexpr uint32_t kInfoPixelsPerMetreYAt = 28;
constexpr uint32_t kInfoColorsUsedAt = 32;
constexpr uint32_t kCoreEntrySize = 3; // blue, green, red
constexpr uint32_t kInfoEntrySize = 4; // blue, green, red, reserved
constexpr int32_t kBitFields = 3;
constexpr uint32_t kGreenMask565 = 0x7E0;
constexpr double kMetresPerInch = 0.0254;

// Diagnostic numbers of the raise sites.
constexpr uint32_t kContextHeader = 137;
constexpr uint32_t kContextDecode = 76;
constexpr uint32_t kLineBadSignature = 613;
constexpr uint32_t kLineBadCoreHeader = 632;
constexpr uint32_t kLineBadInfoHeader = 653;
constexpr uint32_t kLineBadHeaderSize = 669;
constexpr uint32_t kLineRowBuffer = 106;
constexpr uint32_t kLineBadDepth = 172;
constexpr uint32_t kLineBadSurface = 181;

// Little-endian fields of a header block that has been read whole.
uint16_t U16At(const uint8_t* block, uint32_t offset)
{
    return LoadU16LE(block + offset);
}

uint32_t U32At(const uint8_t* block, uint32_t offset)
{
    return LoadU32LE(block + offset);
}

int32_t I32At(const uint8_t* block, uint32_t offset)
{
    return static_cast<int32_t>(LoadU32LE(block + offset));
}

int32_t DotsPerInch(int32_t pixelsPerMetre)
{
    return static_cast<int32_t>(pixelsPerMetre * kMetresPerInch + 0.5);
}

// Writes the stored rows that a surface needs into it: nearest-neighbour rows of the region, in
// storage order, converting each needed row once and copying a surface row when the next one
// maps to the same image row.
class CRowPlacer
{
public:
    CRowPlacer(CBmpRowDecoder* rows, const FrameInfo& frame, const RECT& region, int64_t width,
               int32_t bytesPerPixel, uint8_t* rowBuffer)
        : m_rows(rows)
        , m_bits(frame.bits)
        , m_stride((static_cast<size_t>(frame.surfaceWidth) + static_cast<size_t>(frame.rowPad)) *
                   static_cast<size_t>(bytesPerPixel))
        , m_bytesPerPixel(bytesPerPixel)
        , m_width(width)
        , m_x0(region.left)
        , m_y0(region.top)
        , m_cw(RectWidth(region))
        , m_ch(RectHeight(region))
        , m_dw(frame.surfaceWidth)
        , m_dh(frame.surfaceHeight)
        , m_rowBuffer(rowBuffer)
    {}

    // Stored rows run from the bottom image row up: rows below the region are read past, rows
    // above it are never reached.
    void PlaceBottomUp(int64_t height)
    {
        int64_t r = height - 1; // the image row the next stored row holds
        m_rows->SkipRows(r - (m_y0 + m_ch - 1));
        r = m_y0 + m_ch - 1;
        int64_t lastPlaced = -1;
        for (int64_t n = m_dh - 1; n >= 0; --n) {
            const int64_t s = SourceRow(n);
            if (r > s) {
                m_rows->SkipRows(r - s);
                r = s;
            }
            if (s == lastPlaced) {
                std::memcpy(Row(n), Row(n + 1), RowBytes());
                continue;
            }
            Emit(n);
            --r;
            lastPlaced = s;
        }
    }

    // Top-down rows: rows above the region are read past, reading stops after the last one needed.
    void PlaceTopDown()
    {
        m_rows->SkipRows(m_y0);
        int64_t r = m_y0;
        int64_t lastPlaced = -1;
        for (int64_t n = 0; n < m_dh; ++n) {
            const int64_t s = SourceRow(n);
            if (r < s) {
                m_rows->SkipRows(s - r);
                r = s;
            }
            if (s == lastPlaced) {
                std::memcpy(Row(n), Row(n - 1), RowBytes());
                continue;
            }
            Emit(n);
            ++r;
            lastPlaced = s;
        }
    }

private:
    int64_t SourceRow(int64_t n) const { return n * m_ch / m_dh + m_y0; }
    uint8_t* Row(int64_t n) const { return m_bits + m_stride * static_cast<size_t>(n); }
    size_t RowBytes() const { return static_cast<size_t>(m_dw) * m_bytesPerPixel; }

    // Converts the next stored row into surface row n, straight or through the row buffer.
    void Emit(int64_t n)
    {
        uint8_t* dst = Row(n);
        if (m_rowBuffer == nullptr) {
            const int64_t valid = m_rows->ConvertRow(dst);
            if (valid < m_width)
                std::memset(dst + valid * m_bytesPerPixel, 0,
                            static_cast<size_t>(m_width - valid) * m_bytesPerPixel);
            return;
        }
        const int64_t valid = m_rows->ConvertRow(m_rowBuffer);
        if (m_bytesPerPixel == 1)
            SampleRow<1>(valid, dst);
        else
            SampleRow<3>(valid, dst);
    }

    // Surface pixel x takes buffer pixel X0 + x * CW / DW, stepped without a division per pixel.
    // Buffer pixels at or past valid were never written for this row and read as 0.
    template <int kBpp> void SampleRow(int64_t valid, uint8_t* dst) const
    {
        const int64_t step = m_cw / m_dw;
        const int64_t fraction = m_cw % m_dw;
        int64_t src = m_x0;
        int64_t carry = 0;
        for (int64_t x = 0; x < m_dw; ++x, dst += kBpp) {
            if (src < valid) {
                const uint8_t* p = m_rowBuffer + src * kBpp;
                for (int k = 0; k < kBpp; ++k)
                    dst[k] = p[k];
            } else {
                for (int k = 0; k < kBpp; ++k)
                    dst[k] = 0;
            }
            src += step;
            carry += fraction;
            if (carry >= m_dw) {
                carry -= m_dw;
                ++src;
            }
        }
    }

    CBmpRowDecoder* m_rows;
    uint8_t* m_bits;
    size_t m_stride;
    int32_t m_bytesPerPixel;
    int64_t m_width;
    int64_t m_x0;
    int64_t m_y0;
    int64_t m_cw;
    int64_t m_ch;
    int64_t m_dw;
    int64_t m_dh;
    uint8_t* m_rowBuffer;
};

} // namespace

void CBmpReader::Close()
{
    m_pixelDataOffset = 0;
    m_width = 0;
    m_height = 0;
    m_colorsUsed = 0;
    m_palettePosition = 0;
    m_paletteEntrySize = 0;
    m_bitsPerPixel = 0;
    m_is565 = 0;
    m_compression = 0;
    m_resolutionX = -1;
    m_resolutionY = -1;
    m_topDown = false;
}

void CBmpReader::Open(CByteSource* source, ImageInfo* info)
{
    Close();
    source->Rewind();
    const uint8_t* fileHeader = source->Read(kFileHeaderSize);
    if (U16At(fileHeader, kFileSignatureAt) != kSignature)
        RaiseError(IDS_ERR_BAD_DATA, kModuleBmp, kContextHeader, kLineBadSignature);
    m_pixelDataOffset = U32At(fileHeader, kFilePixelDataAt);

    const uint32_t headerSize = source->ReadU32LE();
    source->Seek(-4, CByteSource::kSeekCurrent);
    if (headerSize == kCoreHeaderSize)
        ReadCoreHeader(source);
    else if (headerSize == kInfoHeaderSize || headerSize == kOs2InfoHeaderSize)
        ReadInfoHeader(source, headerSize);
    else
        RaiseError(IDS_ERR_BAD_DATA, kModuleBmp, kContextHeader, kLineBadHeaderSize);
    if (m_bitsPerPixel <= 8)
        m_palettePosition = source->GetPosition();
    if (info != nullptr)
        FillImageInfo(source, info);
}

void CBmpReader::ReadCoreHeader(CByteSource* source)
{
    const uint8_t* header = source->Read(kCoreHeaderSize);
    m_width = U16At(header, kCoreWidthAt);
    m_height = U16At(header, kCoreHeightAt);
    const uint16_t planes = U16At(header, kCorePlanesAt);
    m_bitsPerPixel = header[kCoreBitCountAt];
    m_paletteEntrySize = kCoreEntrySize;
    if (planes != 1 || m_width == 0 || m_height == 0 || m_bitsPerPixel == 0)
        RaiseError(IDS_ERR_BAD_DATA, kModuleBmp, kContextHeader, kLineBadCoreHeader);
}

void CBmpReader::ReadInfoHeader(CByteSource* source, uint32_t headerSize)
{
    const uint8_t* header = source->Read(headerSize);
    m_width = I32At(header, kInfoWidthAt);
    const int32_t storedHeight = I32At(header, kInfoHeightAt);
    const uint16_t planes = U16At(header, kInfoPlanesAt);
    m_bitsPerPixel = U16At(header, kInfoBitCountAt);
    m_compression = I32At(header, kInfoCompressionAt);
    const int32_t pixelsPerMetreX = I32At(header, kInfoPixelsPerMetreXAt);
    const int32_t pixelsPerMetreY = I32At(header, kInfoPixelsPerMetreYAt);
    m_colorsUsed = I32At(header, kInfoColorsUsedAt);
    m_paletteEntrySize = kInfoEntrySize;
    if (pixelsPerMetreX != 0 && pixelsPerMetreY != 0) {
        m_resolutionX = DotsPerInch(pixelsPerMetreX);
        m_resolutionY = DotsPerInch(pixelsPerMetreY);
    }
    // A negative height stores the rows top-down. Its magnitude must be representable, and a
    // negative width has no meaning.
    if (planes != 1 || m_width <= 0 || storedHeight == 0 || storedHeight == INT32_MIN ||
        m_bitsPerPixel == 0)
        RaiseError(IDS_ERR_BAD_DATA, kModuleBmp, kContextHeader, kLineBadInfoHeader);
    m_topDown = storedHeight < 0;
    m_height = m_topDown ? -storedHeight : storedHeight;
    if (m_bitsPerPixel == 16 && m_compression == kBitFields) {
        source->ReadU32LE(); // red mask, not examined
        m_is565 = source->ReadU32LE() == kGreenMask565 ? 1 : 0;
        source->ReadU32LE(); // blue mask, not examined
    }
}

void CBmpReader::FillImageInfo(CByteSource* source, ImageInfo* info)
{
    info->format = FormatBmp;
    info->width = m_width;
    info->height = m_height;
    info->bitsPerPixel = m_bitsPerPixel;
    info->background = 0xFFFFFFFFu;
    info->frameCount = 1;
    info->reserved = 1;
    info->grayscale = 0;
    info->resolutionX = m_resolutionX;
    info->resolutionY = m_resolutionY;
    info->palette.count = 0;
    if (m_bitsPerPixel <= 8)
        ReadPalette(source, &info->palette);
}

// The stored palette: colours used entries when that lies in 1..256, else the full palette of
// the depth. Entries are blue, green, red (and a reserved byte in the larger headers).
void CBmpReader::ReadPalette(CByteSource* source, PaletteRecord* palette)
{
    if (m_colorsUsed < 1 || m_colorsUsed > 256)
        m_colorsUsed = 1 << m_bitsPerPixel;
    palette->version = kPaletteVersion;
    palette->count = static_cast<uint16_t>(m_colorsUsed);
    const uint32_t resume = source->GetPosition();
    source->SeekTo(m_palettePosition);
    const uint8_t* stored = source->Read(static_cast<uint32_t>(m_colorsUsed) *
                                         static_cast<uint32_t>(m_paletteEntrySize));
    for (int32_t k = 0; k < m_colorsUsed; ++k) {
        const uint8_t* entry = stored + k * m_paletteEntrySize;
        palette->entries[k] = PaletteEntry{entry[2], entry[1], entry[0], 0};
    }
    source->SeekTo(resume);
}

void CBmpReader::GetFrameInfo(CByteSource*, FrameInfo* frame, int)
{
    frame->interlaced = 0;
    frame->userInput = 0;
    frame->delay = 0;
    frame->disposal = 0;
    SetRect(&frame->rect, 0, 0, m_width, m_height);
    frame->bytesPerPixel = OutputBytesPerPixel();
    frame->wantMask = 0;
}

void CBmpReader::DecodeFrame(CByteSource* source, FrameInfo* frame, int, int)
{
    RECT image;
    SetRect(&image, 0, 0, m_width, m_height);
    RECT region;
    if (!IntersectRect(&region, &image, &frame->region))
        return;
    const int32_t bytesPerPixel = OutputBytesPerPixel();
    const bool emptySurface = frame->surfaceWidth <= 0 || frame->surfaceHeight <= 0 ||
                              frame->rowPad < 0 || frame->bits == nullptr;
    // Rows go straight into the surface when it is the image's own width, unclipped.
    const bool direct =
        region.left == 0 && region.right == m_width && frame->surfaceWidth == m_width;
    PixelBlock rowBuffer;
    if (!direct && !emptySurface) {
        const uint64_t bytes = uint64_t{static_cast<uint32_t>(m_width)} * bytesPerPixel;
        if (bytes <= GetDecodeLimits().maxSurfaceBytes)
            rowBuffer = AllocPixels(static_cast<size_t>(bytes));
        if (rowBuffer == nullptr)
            RaiseError(IDS_ERR_OUT_OF_MEMORY, kModuleBmp, kContextDecode, kLineRowBuffer);
    }
    if (m_bitsPerPixel <= 8 && frame->palette != nullptr)
        ReadPalette(source, frame->palette);
    const BmpRowLayout layout{m_width, m_bitsPerPixel, m_compression, m_is565 != 0};
    const std::unique_ptr<CBmpRowDecoder> rows = MakeBmpRowDecoder(source, layout);
    if (rows == nullptr)
        RaiseError(IDS_ERR_BAD_DATA, kModuleBmp, kContextDecode, kLineBadDepth);
    if (emptySurface)
        return;
    // The surface must have the pixel size this image decodes to, or rows would overrun it.
    if (frame->bytesPerPixel != bytesPerPixel)
        RaiseError(IDS_ERR_BAD_ARGUMENT, kModuleBmp, kContextDecode, kLineBadSurface);
    source->SeekTo(m_pixelDataOffset);
    CRowPlacer placer(rows.get(), *frame, region, m_width, bytesPerPixel, rowBuffer.get());
    if (m_topDown)
        placer.PlaceTopDown();
    else
        placer.PlaceBottomUp(m_height);
}
