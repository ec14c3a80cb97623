// The GIF reader's block scan and frame descriptions. Frame decoding is in GifDecode.cpp, the
// LZW decoder in GifLzw.cpp.
#include "imaging/readers/GifReader.h"

#include "imaging/ZepException.h"
#include "imaging/readers/GifStream.h"
#include "imaging/sources/ByteSource.h"
#include "platform/ByteOrder.h"

#include <cstring>
#include <new>

namespace {
constexpr uint32_t kContextScan = 33;
constexpr uint32_t kLineBadSignature = 551;
constexpr uint32_t kLineBadIntroducer = 639;
constexpr uint32_t kLineNoImages = 649;
constexpr uint32_t kLineOffsetsMemory = 655;
constexpr uint32_t kSignatureSize = 6;
constexpr int32_t kDefaultDelay = 100;
constexpr uint32_t kWhite = 0x00FFFFFF;
// The frames whose offsets a closed reader keeps room for (two 4-byte offsets each).
constexpr size_t kKeptFrameOffsets = 4096;

bool IsGifSignature(const uint8_t* p)
{
    return p[0] == 'G' && p[1] == 'I' && p[2] == 'F' && p[3] == '8' &&
           (p[4] == '7' || p[4] == '9') && p[5] == 'a';
}

// Reads a colour table of 2^bits entries, stored red, green, blue, into entries.
void ReadColorTable(CByteSource* source, uint32_t bits, PaletteEntry* entries)
{
    const uint32_t count = 1u << bits;
    const uint8_t* rgb = source->Read(3 * count);
    for (uint32_t k = 0; k < count; ++k)
        entries[k] = PaletteEntry{rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2], 0};
}

// The blocks after the screen descriptor, walked in place. pos counts from data; base is data's
// position in the source, so that recorded offsets are absolute.
struct BlockWalk
{
    const uint8_t* data;
    uint64_t length;
    uint32_t base;
    uint64_t pos = 0;
    // The graphic control waiting for the next graphic rendering block, 0 for none.
    uint32_t pendingControl = 0;

    uint32_t Offset(uint64_t at) const { return static_cast<uint32_t>(base + at); }
};

// Steps over a chain of sub-blocks starting with the size byte at `at`, up to and including the
// zero-length terminator. False when the data ends first.
bool SkipSubBlocks(const BlockWalk& walk, uint64_t* at)
{
    uint64_t pos = *at;
    for (;;) {
        if (pos >= walk.length)
            return false;
        gif::PrefetchChain(walk.data + pos);
        const uint8_t size = walk.data[pos];
        pos += uint64_t{size} + 1;
        if (size == 0)
            break;
    }
    *at = pos;
    return true;
}

// The loop count of the application extension whose identifier sub-block starts at `at`, or
// kNoLoop when it is not a loop extension or ends before its count.
int32_t ApplicationLoopCount(const BlockWalk& walk, uint64_t at)
{
    const uint64_t loopAt = at + 1 + gif::kApplicationIdSize;
    if (loopAt + 1 + gif::kLoopSubBlockSize > walk.length ||
        walk.data[at] != gif::kApplicationIdSize)
        return CGifReader::kNoLoop;
    const uint8_t* id = walk.data + at + 1;
    if (std::memcmp(id, gif::kNetscapeLoopId, gif::kApplicationIdSize) != 0 &&
        std::memcmp(id, gif::kAnimExtsLoopId, gif::kApplicationIdSize) != 0)
        return CGifReader::kNoLoop;
    const uint8_t* loop = walk.data + loopAt;
    if (loop[0] < gif::kLoopSubBlockSize || loop[1] != gif::kLoopSubBlockId)
        return CGifReader::kNoLoop;
    return LoadU16LE(loop + 2);
}

// An extension at walk->pos; the first loop extension's count goes to *loopCount. False when
// the data ends inside it.
bool SkipExtension(BlockWalk* walk, int32_t* loopCount)
{
    const uint64_t labelAt = walk->pos + 1;
    if (labelAt >= walk->length)
        return false;
    // A graphic control extension governs the next graphic rendering block. Comment and
    // application extensions are not rendering blocks: encoders commonly put the loop extension
    // between the first frame's control and its image, and viewers still apply it to that image.
    // A plain-text block is a rendering block and uses the pending control up.
    const uint8_t label = walk->data[labelAt];
    if (label == gif::kGraphicControlLabel)
        walk->pendingControl = walk->Offset(labelAt + 1);
    else if (label == gif::kPlainTextLabel)
        walk->pendingControl = 0;
    else if (label == gif::kApplicationLabel && *loopCount == CGifReader::kNoLoop)
        *loopCount = ApplicationLoopCount(*walk, labelAt + 1);
    uint64_t at = labelAt + 1;
    if (!SkipSubBlocks(*walk, &at))
        return false;
    walk->pos = at;
    return true;
}

// The descriptor, local colour table and data of the image whose separator is at walk->pos.
// False when the data ends inside it.
bool SkipImage(BlockWalk* walk)
{
    const uint64_t packedAt = walk->pos + 1 + gif::kDescriptorPlacementSize;
    if (packedAt >= walk->length)
        return false;
    const uint8_t packed = walk->data[packedAt];
    uint64_t at = packedAt + 1;
    if (packed & gif::kColorTableFlag)
        at += uint64_t{3} << gif::ColorTableBits(packed);
    at += 1; // the LZW minimum code size
    if (!SkipSubBlocks(*walk, &at))
        return false;
    walk->pos = at;
    return true;
}
} // namespace

CGifReader::CGifReader()
{
    Close();
}

CGifReader::~CGifReader()
{
    Close();
}

void CGifReader::Close()
{
    m_screenWidth = 0;
    m_screenHeight = 0;
    m_frameCount = 0;
    m_loopCount = kNoLoop;
    m_globalCount = 0;
    m_backgroundIndex = 0;
    m_globalBits = 0;
    // The buffers of a small picture stay for the next one: a reader that reads many small files
    // then asks the allocator for nothing after the first. Large ones go back at once (the pixel
    // memory keeps the large blocks for reuse itself).
    m_controlOffsets.clear();
    m_imageOffsets.clear();
    if (m_imageOffsets.capacity() > kKeptFrameOffsets) {
        std::vector<uint32_t>().swap(m_controlOffsets);
        std::vector<uint32_t>().swap(m_imageOffsets);
    }
    if (m_scratchBytes >= kPixelCacheMinBytes) {
        m_scratch.reset();
        m_scratchBytes = 0;
    }
    m_frameLzw.Release(kPixelCacheMinBytes);
}

void CGifReader::Open(CByteSource* source, ImageInfo* info)
{
    // A reader opened twice must not keep (or duplicate) the frames of the first stream.
    Close();
    ScanBlocks(source);
    if (info != nullptr)
        FillImageInfo(info);
}

void CGifReader::ScanBlocks(CByteSource* source)
{
    ReadScreen(source);
    // The rest is walked in place: the source's position does not move.
    const uint32_t base = source->GetPosition();
    uint32_t available = source->GetLength() - base;
    const uint8_t* data = source->Peek(&available);
    try {
        ScanFrames(data, available, base);
    } catch (const std::bad_alloc&) {
        RaiseError(IDS_ERR_OUT_OF_MEMORY, kModuleGif, kContextScan, kLineOffsetsMemory);
    }
    if (m_frameCount == 0)
        RaiseError(IDS_ERR_BAD_DATA, kModuleGif, kContextScan, kLineNoImages);
}

void CGifReader::ReadScreen(CByteSource* source)
{
    source->Rewind();
    if (!IsGifSignature(source->Read(kSignatureSize)))
        RaiseError(IDS_ERR_BAD_DATA, kModuleGif, kContextScan, kLineBadSignature);
    m_screenWidth = source->ReadU16LE();
    m_screenHeight = source->ReadU16LE();
    const uint8_t packed = source->ReadU8();
    m_backgroundIndex = source->ReadU8();
    source->Skip(1); // pixel aspect ratio
    // Set with or without a global table: it is also the LZW decoder's fallback code size.
    m_globalBits = static_cast<int32_t>(gif::ColorTableBits(packed));
    if (packed & gif::kColorTableFlag) {
        ReadColorTable(source, static_cast<uint32_t>(m_globalBits), m_globalTable.data());
        m_globalCount = int32_t{1} << m_globalBits;
    }
}

void CGifReader::ScanFrames(const uint8_t* data, uint32_t length, uint32_t base)
{
    BlockWalk walk{data, length, base};
    // A block cut short by the end of the data ends the scan as a trailer would.
    while (walk.pos < walk.length) {
        const uint8_t introducer = walk.data[walk.pos];
        if (introducer == gif::kTrailer)
            return;
        if (introducer == gif::kExtensionIntroducer) {
            if (!SkipExtension(&walk, &m_loopCount))
                return;
            continue;
        }
        if (introducer == gif::kImageSeparator) {
            m_controlOffsets.push_back(walk.pendingControl);
            m_imageOffsets.push_back(walk.Offset(walk.pos + 1));
            walk.pendingControl = 0;
            ++m_frameCount;
            if (!SkipImage(&walk))
                return;
            continue;
        }
        // Anything else after a frame is trailing junk that many writers leave; keep the
        // frames found so far.
        if (m_frameCount > 0)
            return;
        RaiseError(IDS_ERR_BAD_DATA, kModuleGif, kContextScan, kLineBadIntroducer);
    }
}

void CGifReader::FillImageInfo(ImageInfo* info) const
{
    info->format = FormatGif;
    info->width = m_screenWidth;
    info->height = m_screenHeight;
    info->bitsPerPixel = 8;
    info->grayscale = 0;
    info->reserved = 1;
    info->frameCount = m_frameCount;
    info->background = kWhite;
    if (m_globalCount != 0 && m_backgroundIndex < m_globalCount) {
        const PaletteEntry& e = m_globalTable[static_cast<size_t>(m_backgroundIndex)];
        info->background = uint32_t{e.red} | (uint32_t{e.green} << 8) | (uint32_t{e.blue} << 16);
    }
    info->palette.version = kPaletteVersion;
    info->palette.count = static_cast<uint16_t>(m_globalCount);
    std::memcpy(info->palette.entries, m_globalTable.data(),
                sizeof(PaletteEntry) * static_cast<size_t>(m_globalCount));
}

CGifReader::FrameHeader CGifReader::ReadFrameHeader(CByteSource* source, int index) const
{
    source->SeekTo(m_imageOffsets[static_cast<size_t>(index)]);
    FrameHeader header;
    header.left = source->ReadU16LE();
    header.top = source->ReadU16LE();
    header.width = source->ReadU16LE();
    header.height = source->ReadU16LE();
    header.packed = source->ReadU8();
    return header;
}

void CGifReader::ReadFramePalette(CByteSource* source, uint8_t packed, PaletteRecord* palette) const
{
    if (packed & gif::kColorTableFlag) {
        const uint32_t bits = gif::ColorTableBits(packed);
        if (palette == nullptr) {
            source->Skip(3u << bits);
            return;
        }
        ReadColorTable(source, bits, palette->entries);
        palette->version = kPaletteVersion;
        palette->count = static_cast<uint16_t>(1u << bits);
        return;
    }
    if (palette == nullptr)
        return;
    palette->version = kPaletteVersion;
    palette->count = static_cast<uint16_t>(m_globalCount);
    std::memcpy(palette->entries, m_globalTable.data(),
                sizeof(PaletteEntry) * static_cast<size_t>(m_globalCount));
}

CGifReader::GraphicControl CGifReader::ReadGraphicControl(CByteSource* source, int index) const
{
    const uint32_t control = m_controlOffsets[static_cast<size_t>(index)];
    if (control == 0)
        return GraphicControl{0, 0, kDefaultDelay, -1};
    source->SeekTo(control);
    // Block size (not examined), packed fields, delay, transparent index.
    const uint8_t* p = source->Read(gif::kGraphicControlSize);
    const uint8_t packed = p[gif::kControlPackedAt];
    GraphicControl c;
    c.disposal = (packed >> gif::kDisposalShift) & gif::kDisposalMask;
    c.userInput = (packed & gif::kUserInputFlag) != 0 ? 1 : 0;
    c.delay = LoadU16LE(p + gif::kControlDelayAt);
    c.transparent = (packed & gif::kTransparentFlag) != 0 ? p[gif::kControlTransparentAt] : -1;
    return c;
}

int CGifReader::TransparentIndex(CByteSource* source, int index) const
{
    return ReadGraphicControl(source, index).transparent;
}

void CGifReader::GetFrameInfo(CByteSource* source, FrameInfo* frame, int index)
{
    if (!IsValidIndex(index) || frame == nullptr)
        return;
    const GraphicControl control = ReadGraphicControl(source, index);
    frame->disposal = control.disposal;
    frame->userInput = control.userInput;
    frame->delay = control.delay;
    frame->transparent = control.transparent;
    const FrameHeader header = ReadFrameHeader(source, index);
    frame->rect.left = header.left;
    frame->rect.top = header.top;
    frame->rect.right = header.left + header.width;
    frame->rect.bottom = header.top + header.height;
    frame->interlaced = (header.packed & gif::kInterlaceFlag) != 0 ? 1 : 0;
    frame->bytesPerPixel = 1;
    frame->wantMask = 0;
    if (frame->palette != nullptr)
        ReadFramePalette(source, header.packed, frame->palette);
}
