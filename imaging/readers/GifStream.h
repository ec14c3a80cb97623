// Wire values of the GIF block structure, shared by the GIF reader's files.
#pragma once

#include <cstdint>

namespace gif {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kPlainTextLabel = 0x01;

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

} // namespace gif
