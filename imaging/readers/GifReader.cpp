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

bool IsGifSignature(const uint8_t* p)
{
    return p[0] == 'G' && p[1] == 'I' && p[2] == 'F' && p[3] == '8' &&
           (p[4] == '7' || p[4] == '9') && p[5] == 'a';
}

// Steps over a chain of sub-blocks starting with the size byte at `at`, up to and including the
// zero-length terminator. False when the data ends first.
bool SkipSubBlocks(const uint8_t* data, uint64_t length, uint64_t* at)
{
    uint64_t pos = *at;
    for (;;) {
        if (pos >= length)
            return false;
        const uint8_t size = data[pos];
        pos += uint64_t{size} + 1;
        if (size == 0)
            break;
    }
    *at = pos;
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
    m_globalCount = 0;
    m_backgroundIndex = 0;
    m_globalBits = 0;
    std::vector<uint32_t>().swap(m_controlOffsets);
    std::vector<uint32_t>().swap(m_imageOffsets);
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
    source->Rewind();
    if (!IsGifSignature(source->Read(kSignatureSize)))
        RaiseError(IDS_ERR_BAD_DATA, kModuleGif, kContextScan, kLineBadSignature);

    m_screenWidth = source->ReadU16LE();
    m_screenHeight = source->ReadU16LE();
    const uint8_t packed = source->ReadU8();
    m_backgroundIndex = source->ReadU8();
    source->Skip(1); // pixel aspect ratio
    m_globalBits = (packed & 7) + 1;
    if (packed & gif::kColorTableFlag) {
        const uint32_t count = 1u << m_globalBits;
        const uint8_t* rgb = source->Read(3 * count);
        for (uint32_t k = 0; k < count; ++k)
            m_globalTable[k] = PaletteEntry{rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2], 0};
        m_globalCount = static_cast<int32_t>(count);
    }

    // The rest is walked in place: the source's position does not move.
    const uint32_t base = source->GetPosition();
    uint32_t available = source->GetLength() - base;
    const uint8_t* data = source->Peek(&available);
    const uint64_t length = available;
    uint64_t pos = 0;
    uint32_t pendingControl = 0;
    try {
        while (pos < length) {
            const uint8_t introducer = data[pos];
            if (introducer == gif::kTrailer)
                break;
            if (introducer == gif::kExtensionIntroducer) {
                if (pos + 1 >= length)
                    break;
                // A graphic control extension governs the next graphic rendering block. Comment
                // and application extensions are not rendering blocks: encoders commonly put the
                // loop extension between the first frame's control and its image, and viewers
                // still apply it to that image. A plain-text block is a rendering block and uses
                // the pending control up.
                const uint8_t label = data[pos + 1];
                if (label == gif::kGraphicControlLabel)
                    pendingControl = static_cast<uint32_t>(base + pos + 2);
                else if (label == gif::kPlainTextLabel)
                    pendingControl = 0;
                uint64_t at = pos + 2;
                if (!SkipSubBlocks(data, length, &at))
                    break;
                pos = at;
                continue;
            }
            if (introducer == gif::kImageSeparator) {
                m_controlOffsets.push_back(pendingControl);
                m_imageOffsets.push_back(static_cast<uint32_t>(base + pos + 1));
                pendingControl = 0;
                ++m_frameCount;
                const uint64_t packedAt = pos + 9;
                if (packedAt >= length)
                    break;
                const uint8_t imagePacked = data[packedAt];
                uint64_t at = pos + 10;
                if (imagePacked & gif::kColorTableFlag)
                    at += uint64_t{3} << ((imagePacked & 7) + 1);
                at += 1; // the LZW minimum code size
                if (!SkipSubBlocks(data, length, &at))
                    break;
                pos = at;
                continue;
            }
            // Anything else after a frame is trailing junk that many writers leave; keep the
            // frames found so far.
            if (m_frameCount > 0)
                break;
            RaiseError(IDS_ERR_BAD_DATA, kModuleGif, kContextScan, kLineBadIntroducer);
        }
    } catch (const std::bad_alloc&) {
        RaiseError(IDS_ERR_OUT_OF_MEMORY, kModuleGif, kContextScan, kLineOffsetsMemory);
    }
    if (m_frameCount == 0)
        RaiseError(IDS_ERR_BAD_DATA, kModuleGif, kContextScan, kLineNoImages);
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
        const uint32_t count = 1u << ((packed & 7) + 1);
        const uint8_t* rgb = source->Read(3 * count);
        if (palette == nullptr)
            return;
        palette->version = kPaletteVersion;
        palette->count = static_cast<uint16_t>(count);
        for (uint32_t k = 0; k < count; ++k)
            palette->entries[k] = PaletteEntry{rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2], 0};
        return;
    }
    if (palette == nullptr)
        return;
    palette->version = kPaletteVersion;
    palette->count = static_cast<uint16_t>(m_globalCount);
    std::memcpy(palette->entries, m_globalTable.data(),
                sizeof(PaletteEntry) * static_cast<size_t>(m_globalCount));
}

int CGifReader::TransparentIndex(CByteSource* source, int index) const
{
    const uint32_t control = m_controlOffsets[static_cast<size_t>(index)];
    if (control == 0)
        return -1;
    source->SeekTo(control);
    const uint8_t* p = source->Read(gif::kGraphicControlSize);
    return (p[1] & 1) ? p[4] : -1;
}

void CGifReader::GetFrameInfo(CByteSource* source, FrameInfo* frame, int index)
{
    if (!IsValidIndex(index) || frame == nullptr)
        return;
    const uint32_t control = m_controlOffsets[static_cast<size_t>(index)];
    if (control != 0) {
        source->SeekTo(control);
        // Block size (not examined), packed fields, delay, transparent index.
        const uint8_t* p = source->Read(gif::kGraphicControlSize);
        frame->disposal = (p[1] >> 2) & 7;
        frame->userInput = (p[1] >> 1) & 1;
        frame->delay = LoadU16LE(p + 2);
        frame->transparent = (p[1] & 1) ? p[4] : -1;
    } else {
        frame->disposal = 0;
        frame->userInput = 0;
        frame->transparent = -1;
        frame->delay = kDefaultDelay;
    }
    const FrameHeader header = ReadFrameHeader(source, index);
    frame->rect.left = header.left;
    frame->rect.top = header.top;
    frame->rect.right = header.left + header.width;
    frame->rect.bottom = header.top + header.height;
    frame->interlaced = (header.packed >> 6) & 1;
    frame->bytesPerPixel = 1;
    frame->wantMask = 0;
    if (frame->palette != nullptr)
        ReadFramePalette(source, header.packed, frame->palette);
}
