// Wire values of the GIF block structure and a seek helper, shared by the GIF reader's files.
#pragma once

#include "imaging/sources/ByteSource.h"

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

// Seeks to an absolute position. Byte-source offsets are signed 32-bit, so positions past 2 GiB
// are reached in two steps.
inline void SeekFromStart(CByteSource* source, uint32_t position)
{
    constexpr uint32_t kMaxStep = 0x7FFFFFFF;
    if (position <= kMaxStep) {
        source->Seek(static_cast<int32_t>(position), CByteSource::kSeekBegin);
        return;
    }
    source->Seek(static_cast<int32_t>(kMaxStep), CByteSource::kSeekBegin);
    source->Seek(static_cast<int32_t>(position - kMaxStep), CByteSource::kSeekCurrent);
}

} // namespace gif
