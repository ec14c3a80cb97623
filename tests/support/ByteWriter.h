// Appending little- and big-endian words to a byte vector: the one word writer of the builders
// (the library's loads and stores are in platform/ByteOrder.h).
#pragma once

#include <cstdint>
#include <vector>

namespace bytes {

inline void AppendU16LE(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void AppendU32LE(std::vector<uint8_t>& out, uint32_t value)
{
    AppendU16LE(out, value & 0xFFFF);
    AppendU16LE(out, value >> 16);
}

inline void AppendU16BE(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

inline void AppendU32BE(std::vector<uint8_t>& out, uint32_t value)
{
    AppendU16BE(out, value >> 16);
    AppendU16BE(out, value & 0xFFFF);
}

} // namespace bytes
