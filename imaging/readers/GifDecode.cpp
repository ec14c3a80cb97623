// Decoding one GIF frame into surface memory: the clip against the record's region, nearest-
// neighbour scaling to the surface size, and the row order of interlaced frames, for the whole
// frame decoded at once and for the row decoder alike. All row and column mapping is done in 64
// bits: frame and surface sizes reach 65535 and beyond.
#include "imaging/Limits.h"
#include "imaging/ZepException.h"
#include "imaging/readers/GifReader.h"
#include "imaging/readers/GifStream.h"
#include "imaging/sources/ByteSource.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {
constexpr uint32_t kContextRowBuffer = 63;
constexpr uint32_t kLineRowBuffer = 116;

// Interlaced frames store rows in four passes: every 8th row from 0, every 8th from 4, every
// 4th from 2, then every 2nd from 1.
constexpr uint32_t kPassStart[4] = {0, 4, 2, 1};
constexpr uint32_t kPassStep[4] = {8, 8, 4, 2};

// Below this many pixels a frame is decoded into the scratch buffer even when it could go
// straight into the surface: the surface has no room for the fast copies' overrun, and on a small
// frame the exact copies near its end would cost more than the copy out of the scratch.
constexpr uint64_t kMinPixelsInPlace = uint64_t{1} << 16;

// Where frame row y of an interlaced frame lies in storage order.
uint64_t StorageRow(uint64_t y, uint64_t height)
{
    const uint64_t pass1 = (height + 7) / 8;
    const uint64_t pass2 = (height + 3) / 8;
    const uint64_t pass3 = (height + 1) / 4;
    if (y % 8 == 0)
        return y / 8;
    if (y % 8 == 4)
        return pass1 + y / 8;
    if (y % 4 == 2)
        return pass1 + pass2 + y / 4;
    return pass1 + pass2 + pass3 + y / 2;
}

// A row of width bytes, at least kPiece of them and fewer than twice that many (kPiece 16: any
// number from 16): narrow rows take two fixed-size copies that overlap, not a call.
template <size_t kPiece> inline void CopyRowOf(uint8_t* dst, const uint8_t* src, size_t width)
{
    if constexpr (kPiece == 16) {
        std::memcpy(dst, src, width);
    } else if constexpr (kPiece == 1) {
        *dst = *src;
    } else {
        std::memcpy(dst, src, kPiece);
        std::memcpy(dst + width - kPiece, src + width - kPiece, kPiece);
    }
}

inline void CopyRow(uint8_t* dst, const uint8_t* src, size_t width) noexcept
{
    if (width >= 16)
        CopyRowOf<16>(dst, src, width);
    else if (width >= 8)
        CopyRowOf<8>(dst, src, width);
    else if (width >= 4)
        CopyRowOf<4>(dst, src, width);
    else if (width >= 2)
        CopyRowOf<2>(dst, src, width);
    else if (width == 1)
        CopyRowOf<1>(dst, src, width);
}

// rows rows of width bytes, one after another in src, to rows stride bytes apart.
template <size_t kPiece>
void CopyRowsOf(uint8_t* dst, size_t stride, const uint8_t* src, size_t width, uint64_t rows)
{
    for (uint64_t n = 0; n < rows; ++n, dst += stride, src += width)
        CopyRowOf<kPiece>(dst, src, width);
}

// The row copy chosen once for the whole frame: a frame of narrow rows (1 pixel wide and 65535
// tall is nothing but rows) spends its time in the choice otherwise.
void CopyRows(uint8_t* dst, size_t stride, const uint8_t* src, size_t width, uint64_t rows)
{
    if (width >= 16)
        CopyRowsOf<16>(dst, stride, src, width, rows);
    else if (width >= 8)
        CopyRowsOf<8>(dst, stride, src, width, rows);
    else if (width >= 4)
        CopyRowsOf<4>(dst, stride, src, width, rows);
    else if (width >= 2)
        CopyRowsOf<2>(dst, stride, src, width, rows);
    else if (width == 1)
        CopyRowsOf<1>(dst, stride, src, width, rows);
}

// Surface byte x = source byte (x * clipWidth) / surfaceWidth, stepped without a division per
// pixel.
void ScaleRow(uint8_t* dst, const uint8_t* src, uint32_t clipWidth, uint32_t surfaceWidth)
{
    if (clipWidth == surfaceWidth) {
        CopyRow(dst, src, surfaceWidth);
        return;
    }
    const uint32_t whole = clipWidth / surfaceWidth;
    const uint32_t rest = clipWidth % surfaceWidth;
    uint32_t at = 0;
    uint32_t fraction = 0;
    for (uint32_t x = 0; x < surfaceWidth; ++x) {
        dst[x] = src[at];
        at += whole;
        fraction += rest;
        if (fraction >= surfaceWidth) {
            fraction -= surfaceWidth;
            ++at;
        }
    }
}
} // namespace

// Where the clipped part of a frame goes: frame row y0 + (n * clipHeight) / surfaceHeight
// fills surface row n, frame column x0 + (x * clipWidth) / surfaceWidth its column x.
struct CGifReader::DecodeTarget
{
    uint8_t* bits;
    size_t stride;
    uint32_t frameWidth;
    uint32_t frameHeight;
    uint32_t x0;
    uint32_t y0;
    uint32_t clipWidth;
    uint32_t clipHeight;
    uint32_t surfaceWidth;
    uint32_t surfaceHeight;
    // The surface is the whole frame at its own size: rows are decoded straight into it.
    bool direct;

    uint8_t* Row(uint64_t n) const { return bits + stride * n; }
    // The frame row that surface row n shows, whatever order the frame stores its rows in.
    uint64_t FrameRow(uint64_t n) const { return n * clipHeight / surfaceHeight + y0; }
};

void CGifReader::DecodeFrame(CByteSource* source, FrameInfo* frame, int index, int /*quick*/)
{
    if (!IsValidIndex(index) || frame == nullptr)
        return;
    // The frame's placement comes from the file itself, so that the row buffer always matches
    // the data whatever the record says.
    const FrameHeader header = ReadFrameHeader(source, index);
    const int64_t frameLeft = header.left;
    const int64_t frameTop = header.top;
    const int64_t frameRight = frameLeft + header.width;
    const int64_t frameBottom = frameTop + header.height;
    const RECT& c = frame->region;
    const int64_t left = std::max<int64_t>(frameLeft, c.left);
    const int64_t top = std::max<int64_t>(frameTop, c.top);
    const int64_t right = std::min<int64_t>(frameRight, c.right);
    const int64_t bottom = std::min<int64_t>(frameBottom, c.bottom);
    if (header.width == 0 || header.height == 0 || c.right <= c.left || c.bottom <= c.top ||
        right <= left || bottom <= top)
        return;

    DecodeTarget target;
    target.bits = frame->bits;
    target.frameWidth = header.width;
    target.frameHeight = header.height;
    target.x0 = static_cast<uint32_t>(left - frameLeft);
    target.y0 = static_cast<uint32_t>(top - frameTop);
    target.clipWidth = static_cast<uint32_t>(right - left);
    target.clipHeight = static_cast<uint32_t>(bottom - top);
    target.surfaceWidth = static_cast<uint32_t>(std::max(frame->surfaceWidth, 0));
    target.surfaceHeight = static_cast<uint32_t>(std::max(frame->surfaceHeight, 0));
    target.stride =
        static_cast<size_t>(target.surfaceWidth) + static_cast<size_t>(std::max(frame->rowPad, 0));
    target.direct = target.x0 == 0 && target.y0 == 0 && target.clipWidth == header.width &&
                    target.clipHeight == header.height && target.surfaceWidth == header.width &&
                    target.surfaceHeight == header.height;

    ReadFramePalette(source, header.packed, frame->palette);
    // Frame pixels are single palette indices; a record asking for anything else, or without
    // pixel memory, gets its palette and nothing drawn.
    if (frame->bytesPerPixel != 1 || target.bits == nullptr || target.surfaceWidth == 0 ||
        target.surfaceHeight == 0)
        return;
    const uint32_t dataPosition = source->GetPosition();
    const int transparent = TransparentIndex(source, index);
    const uint8_t fill = static_cast<uint8_t>(transparent >= 0 ? transparent : 0);
    const bool interlaced = (header.packed & gif::kInterlaceFlag) != 0;
    source->SeekTo(dataPosition);
    // The whole-frame decoder (CGifFrameLzw) serves every frame whose scratch and gathered data
    // can be had. The row decoder (CGifLzw), which needs one row of memory, serves only where
    // that memory is refused, or where a test asks for it (SetRowDecoding); both read the same
    // codes and make the same decisions, so a frame comes out the same either way.
    if (DecodeWhole(source, target, interlaced, fill))
        return;
    source->SeekTo(dataPosition);
    m_lzw.Start(source, m_globalBits, fill);
    DecodeRows(source, target, interlaced);
}

bool CGifReader::DecodeWhole(CByteSource* source, const DecodeTarget& target, bool interlaced,
                             uint8_t fill)
{
    if (m_rowDecoding)
        return false;
    // The rows the row decoder would read: all of an interlaced frame, else up to the last one
    // the surface shows.
    const uint64_t rows = interlaced || target.direct
                              ? target.frameHeight
                              : target.FrameRow(target.surfaceHeight - 1) + 1;
    const uint64_t count = rows * target.frameWidth;
    const bool inPlace = target.direct && !interlaced && target.stride == target.frameWidth &&
                         count >= kMinPixelsInPlace;
    const uint64_t scratch = inPlace ? 0 : count + CGifFrameLzw::kSlack;
    // Table entries hold 32-bit positions.
    if (scratch > UINT32_MAX)
        return false;
    m_frameLzw.Start(source, m_globalBits, fill);
    const uint64_t kept = std::max<uint64_t>(scratch, m_scratchBytes);
    if (!ReserveDecodeScratch(kept + m_frameLzw.DataBytes()) || !m_frameLzw.Gather())
        return false;
    uint8_t* pixels = target.bits;
    if (!inPlace) {
        if (m_scratchBytes < scratch) {
            m_scratch.reset();
            m_scratchBytes = 0;
            m_scratch = AllocPixelsUnfilled(static_cast<size_t>(scratch));
            if (!m_scratch)
                return false;
            m_scratchBytes = static_cast<size_t>(scratch);
        }
        pixels = m_scratch.get();
    }
    m_frameLzw.Decode(source, pixels, static_cast<size_t>(count),
                      inPlace ? static_cast<size_t>(count) : m_scratchBytes);
    if (!inPlace)
        PlaceRows(target, pixels, interlaced);
    return true;
}

// Each surface row shows its FrameRow; rows that show the same frame row are copied from the
// row above.
void CGifReader::PlaceRows(const DecodeTarget& target, const uint8_t* pixels, bool interlaced) const
{
    if (!interlaced && target.clipWidth == target.surfaceWidth &&
        target.clipHeight == target.surfaceHeight && target.clipWidth == target.frameWidth) {
        // Rows as they are: one copy each.
        CopyRows(target.bits, target.stride, pixels + uint64_t{target.y0} * target.frameWidth,
                 target.frameWidth, target.surfaceHeight);
        return;
    }
    // The frame row of each surface row is stepped as ScaleRow steps columns (FrameRow without
    // a division a row).
    const uint64_t whole = target.clipHeight / target.surfaceHeight;
    const uint64_t rest = target.clipHeight % target.surfaceHeight;
    uint64_t y = target.y0;
    uint64_t fraction = 0;
    uint64_t lastPlaced = UINT64_MAX;
    for (uint64_t n = 0; n < target.surfaceHeight; ++n) {
        uint8_t* row = target.Row(n);
        if (y == lastPlaced) {
            CopyRow(row, target.Row(n - 1), target.surfaceWidth);
        } else {
            const uint64_t stored = interlaced ? StorageRow(y, target.frameHeight) : y;
            ScaleRow(row, pixels + stored * target.frameWidth + target.x0, target.clipWidth,
                     target.surfaceWidth);
            lastPlaced = y;
        }
        y += whole;
        fraction += rest;
        if (fraction >= target.surfaceHeight) {
            fraction -= target.surfaceHeight;
            ++y;
        }
    }
}

void CGifReader::DecodeRows(CByteSource* source, const DecodeTarget& target, bool interlaced)
{
    std::vector<uint8_t> rowBuffer;
    if (!target.direct) {
        if (target.frameWidth > GetDecodeLimits().maxSurfaceBytes)
            RaiseError(IDS_ERR_OUT_OF_MEMORY, kModuleGif, kContextRowBuffer, kLineRowBuffer);
        try {
            rowBuffer.resize(target.frameWidth);
        } catch (const std::bad_alloc&) {
            RaiseError(IDS_ERR_OUT_OF_MEMORY, kModuleGif, kContextRowBuffer, kLineRowBuffer);
        }
    }
    if (interlaced)
        DecodeInterlaced(source, target, rowBuffer.data());
    else
        DecodeProgressive(source, target, rowBuffer.data());
}

void CGifReader::DecodeProgressive(CByteSource* source, const DecodeTarget& target,
                                   uint8_t* rowBuffer)
{
    const uint32_t width = target.frameWidth;
    if (target.direct) {
        for (uint32_t y = 0; y < target.frameHeight; ++y) {
            if (m_lzw.Ended()) {
                std::memset(target.Row(y), m_lzw.Fill(), width);
                continue;
            }
            m_lzw.DecodeRow(source, target.Row(y), width);
        }
        return;
    }
    uint64_t next = 0; // the next frame row the data holds
    uint64_t lastPlaced = UINT64_MAX;
    for (uint64_t n = 0; n < target.surfaceHeight; ++n) {
        const uint64_t wanted = target.FrameRow(n);
        uint8_t* row = target.Row(n);
        if (wanted == lastPlaced) {
            std::memcpy(row, target.Row(n - 1), target.surfaceWidth);
            continue;
        }
        // Rows above the one wanted are decoded and dropped; once the data has ended every
        // row is fill, and nothing more is read.
        for (; next < wanted && !m_lzw.Ended(); ++next)
            m_lzw.DecodeRow(source, rowBuffer, width);
        if (m_lzw.Ended()) {
            std::memset(row, m_lzw.Fill(), target.surfaceWidth);
        } else {
            m_lzw.DecodeRow(source, rowBuffer, width);
            ScaleRow(row, rowBuffer + target.x0, target.clipWidth, target.surfaceWidth);
        }
        lastPlaced = wanted;
        next = wanted + 1;
    }
}

void CGifReader::DecodeInterlaced(CByteSource* source, const DecodeTarget& target,
                                  uint8_t* rowBuffer)
{
    const uint32_t width = target.frameWidth;
    for (int pass = 0; pass < 4; ++pass) {
        for (uint64_t y = kPassStart[pass]; y < target.frameHeight; y += kPassStep[pass]) {
            const bool ended = m_lzw.Ended();
            if (target.direct) {
                if (ended)
                    std::memset(target.Row(y), m_lzw.Fill(), width);
                else
                    m_lzw.DecodeRow(source, target.Row(y), width);
                continue;
            }
            const bool inside = y >= target.y0 && y < uint64_t{target.y0} + target.clipHeight;
            if (!inside) {
                if (!ended)
                    m_lzw.DecodeRow(source, rowBuffer, width);
                continue;
            }
            // The surface rows n with n * clipHeight / surfaceHeight == k form one run.
            const uint64_t k = y - target.y0;
            const uint64_t h = target.surfaceHeight;
            const uint64_t first = (k * h + target.clipHeight - 1) / target.clipHeight;
            const uint64_t last =
                std::min(((k + 1) * h + target.clipHeight - 1) / target.clipHeight, h);
            if (!ended)
                m_lzw.DecodeRow(source, rowBuffer, width);
            for (uint64_t n = first; n < last; ++n) {
                uint8_t* row = target.Row(n);
                if (ended)
                    std::memset(row, m_lzw.Fill(), target.surfaceWidth);
                else if (n == first)
                    ScaleRow(row, rowBuffer + target.x0, target.clipWidth, target.surfaceWidth);
                else
                    std::memcpy(row, target.Row(first), target.surfaceWidth);
            }
        }
    }
}
