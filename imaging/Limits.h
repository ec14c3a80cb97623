// Memory bounds of decoding. A single surface (or reader row buffer) may not exceed the surface
// limit; one LoadFrames call may not exceed the decode limit in total. Hostile headers that
// declare enormous pictures fail with IDS_ERR_OUT_OF_MEMORY before any large allocation.
//
// The decode limit keeps a whole load, with the file's bytes beside it, under 256 MiB: a GIF of
// tens of thousands of screen-sized frames fails instead of filling the memory. Templates are
// 218 x 172 or 176 x 180, and a 128 MiB surface still holds a 24-bit picture of 44 million pixels.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint64_t kMaxSurfaceBytes = 128ull * 1024 * 1024;
constexpr uint64_t kMaxDecodeBytes = 192ull * 1024 * 1024;
// The largest picture (width x height as stored) a reader decodes even when the surface is much
// smaller: a reduced decode still walks every coefficient, and a few hundred bytes of
// arithmetic-coded data can declare gigapixels of flat colour.
constexpr uint64_t kMaxImagePixels = 1ull << 28;

struct DecodeLimits
{
    uint64_t maxSurfaceBytes = kMaxSurfaceBytes;
    uint64_t maxDecodeBytes = kMaxDecodeBytes;
    uint64_t maxImagePixels = kMaxImagePixels;
};

// The limits in force. Tests and fuzzers lower them through SetDecodeLimits, which returns the
// previous ones.
const DecodeLimits& GetDecodeLimits() noexcept;
DecodeLimits SetDecodeLimits(const DecodeLimits& limits) noexcept;
