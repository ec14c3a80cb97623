// Zero-filled pixel memory for bitmap surfaces. Allocation failure is reported by a null result,
// never by an exception, so the caller can raise its own error with its own numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Frees a block from AllocPixels.
struct PixelBlockFree
{
    void operator()(uint8_t* block) const noexcept;
};

using PixelBlock = std::unique_ptr<uint8_t[], PixelBlockFree>;

// A zero-filled block of bytes, or null when it cannot be had (or bytes is 0).
PixelBlock AllocPixels(size_t bytes) noexcept;
