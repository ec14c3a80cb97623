// Wire values of the GIF block structure, shared by the GIF reader's files.
#pragma once

#include <cstdint>

namespace gif {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kPlainTextLabel = 0x01;
constexpr uint8_t kColorTableFlag = 0x80;
constexpr uint8_t kInterlaceFlag = 0x40;
// Block size, packed fields, delay (2 bytes), transparent index.
constexpr uint32_t kGraphicControlSize = 5;
// Left, top, width and height of an image descriptor.
constexpr uint32_t kDescriptorPlacementSize = 8;

} // namespace gif
