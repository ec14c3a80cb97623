// Wire values of the GIF block structure, shared by the GIF reader's files and the import's GIF
// compositing and writing (convert/).
#pragma once

#include <cstddef>
#include <cstdint>

namespace gif {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kPlainTextLabel = 0x01;
constexpr uint8_t kApplicationLabel = 0xFF;

// The application extensions that carry an animation's loop count: a sub-block of the 11-byte
// identifier, then one of the loop sub-block's id and the count (16 bits, little-endian; 0 loops
// forever). ANIMEXTS1.0 is an older writer's name for the same block.
constexpr uint8_t kApplicationIdSize = 11;
constexpr char kNetscapeLoopId[] = "NETSCAPE2.0";
constexpr char kAnimExtsLoopId[] = "ANIMEXTS1.0";
constexpr uint8_t kLoopSubBlockId = 1;
constexpr uint8_t kLoopSubBlockSize = 3;

// Packed fields of the logical screen and image descriptors: a colour table follows when the
// flag is set, of 2^(size bits + 1) entries; image descriptors also carry the interlace flag.
constexpr uint8_t kColorTableFlag = 0x80;
constexpr uint8_t kInterlaceFlag = 0x40;
constexpr uint8_t kColorTableSizeMask = 0x07;

// Packed fields of the graphic control extension: the disposal method in bits 2 to 4, then the
// user-input flag and the transparent-colour flag.
constexpr uint8_t kDisposalShift = 2;
constexpr uint8_t kDisposalMask = 0x07;
constexpr uint8_t kUserInputFlag = 0x02;
constexpr uint8_t kTransparentFlag = 0x01;
// The disposal methods: 0 says nothing, 1 leaves the frame in place, 2 restores its rectangle to
// the background, 3 to what it was before the frame; 4 to 7 are undefined.
constexpr int kDisposeUnspecified = 0;
constexpr int kDisposeNone = 1;
constexpr int kDisposeToBackground = 2;
constexpr int kDisposeToPrevious = 3;
// Block size, packed fields, delay (2 bytes), transparent index.
constexpr uint32_t kGraphicControlSize = 5;
constexpr uint32_t kControlPackedAt = 1;
constexpr uint32_t kControlDelayAt = 2;
constexpr uint32_t kControlTransparentAt = 4;
// Left, top, width and height of an image descriptor; its packed fields follow.
constexpr uint32_t kDescriptorPlacementSize = 8;
constexpr uint32_t kDescriptorSize = 9;

// The size bits of a packed field, plus one: log2 of the colour table's entry count.
constexpr uint32_t ColorTableBits(uint8_t packed)
{
    return (packed & kColorTableSizeMask) + 1u;
}

// The other way: the bits of the smallest colour table that holds entries colours (a table has 2
// entries at least, 256 at most).
constexpr int ColorTableBitsFor(size_t entries)
{
    int bits = 1;
    while (bits < 8 && (size_t(1) << bits) < entries)
        ++bits;
    return bits;
}

// A walk along a chain of data sub-blocks loads one size byte at a time, each load waiting for
// the one before; on a picture of megabytes that is a wait on memory for every sub-block. The
// walks ask for the bytes a few sub-blocks ahead (a prefetch, which never faults, even past the
// end of the data).
constexpr size_t kChainPrefetchAhead = 2048;
inline void PrefetchChain(const uint8_t* at) noexcept
{
    __builtin_prefetch(
        reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(at) + kChainPrefetchAhead));
}

} // namespace gif
