// Fixed-width values in file byte order. The template file and most picture formats store
// little-endian numbers; JPEG segment lengths and "MM" TIFF data are big-endian. These read and
// write whole bytes, so they work at any alignment and on any host; callers check that the bytes
// lie inside their buffer first.
#pragma once

#include <cstdint>
#include <cstring>

inline uint16_t LoadU16LE(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t LoadU32LE(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline uint16_t LoadU16BE(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t LoadU32BE(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

inline void StoreU16LE(uint8_t* out, uint16_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

inline void StoreU32LE(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

// Eight bytes (or four) as one little-endian word, loaded and stored whole, for hot loops: the
// LZW decoders', and the pixel loops that the compiler runs many pixels at a time. A whole-word
// copy is host order, so these hold only on little-endian hosts, which is all the library is
// built for.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "whole-word loads need little-endian");
inline uint32_t LoadWordU32LE(const uint8_t* p) noexcept
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StoreWordU32LE(uint8_t* out, uint32_t value) noexcept
{
    std::memcpy(out, &value, sizeof value);
}

inline uint64_t LoadU64LE(const uint8_t* p) noexcept
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StoreU64LE(uint8_t* out, uint64_t value) noexcept
{
    std::memcpy(out, &value, sizeof value);
}
