// Pixel memory for bitmap surfaces and for the frame-size scratch of readers. Allocation failure is
// reported by a null result, never by an exception, so the caller can raise its own error with its
// own numbers.
//
// Large blocks are expensive to get from the system a second time: fresh pages fault in one by
// one as they are first written. So the last few large blocks freed are kept (at most
// kPixelCacheBlocks of them and kPixelCacheBytes in all) and handed out again for a block of the
// same size, zero-filled again unless the caller takes it as it is. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Blocks of at least this many bytes are kept for reuse when freed.
constexpr size_t kPixelCacheMinBytes = size_t{256} << 10;
constexpr size_t kPixelCacheBlocks = 64;
constexpr size_t kPixelCacheBytes = size_t{64} << 20;

// Frees a block from AllocPixels or AllocPixelsUnfilled: its size decides whether it is kept.
struct PixelBlockFree
{
    size_t bytes = 0;
    void operator()(uint8_t* block) const noexcept;
};

using PixelBlock = std::unique_ptr<uint8_t[], PixelBlockFree>;

// A zero-filled block of bytes, or null when it cannot be had (or bytes is 0).
PixelBlock AllocPixels(size_t bytes) noexcept;
// A block of bytes whose content is left as it is: for a caller that writes every byte before
// anything reads one. Null when it cannot be had (or bytes is 0).
PixelBlock AllocPixelsUnfilled(size_t bytes) noexcept;
// Gives every kept block back to the system.
void ReleaseCachedPixels() noexcept;
// The bytes kept for reuse now.
size_t CachedPixelBytes() noexcept;
