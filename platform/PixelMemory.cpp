// Zero-filled pixel blocks. A large block comes straight from the system as fresh pages that are
// already zero, so asking for them zeroed costs nothing; filling them ourselves would be one more
// pass over every byte of a surface before a decoder writes it (about 5 % of decoding a
// 12-megapixel JPEG). That is the one reason this file uses calloc and free.
#include "platform/PixelMemory.h"

#include <cstdlib>

void PixelBlockFree::operator()(uint8_t* block) const noexcept
{
    std::free(block);
}

PixelBlock AllocPixels(size_t bytes) noexcept
{
    if (bytes == 0)
        return PixelBlock();
    return PixelBlock(static_cast<uint8_t*>(std::calloc(bytes, 1)));
}
