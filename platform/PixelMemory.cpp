// Zero-filled pixel blocks.
#include "platform/PixelMemory.h"

#include <new>

PixelBlock AllocPixels(size_t bytes) noexcept
{
    if (bytes == 0)
        return PixelBlock();
    try {
        return std::make_unique<uint8_t[]>(bytes); // value-initialised: all zero
    } catch (const std::bad_alloc&) {
        return PixelBlock();
    }
}
