// The GIF LZW row decoder. The hot loop keeps the decoder's state in locals: every pixel store
// goes through a byte pointer, which would otherwise force the compiler to reload the members.
#include "imaging/readers/GifLzw.h"

#include "imaging/ZepException.h"
#include "imaging/sources/ByteSource.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint32_t kContextLzw = 64;
constexpr uint32_t kLineBadCode = 412;
constexpr uint32_t kMaxRootSize = 11;

inline uint64_t LoadLE64(const uint8_t* p) noexcept
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}
} // namespace

void CGifLzw::Start(CByteSource* source, int fallbackBits, uint8_t fill)
{
    m_ended = true;
    m_fill = fill;
    m_spillLength = 0;
    m_spillAt = 0;
    m_bits = 0;
    m_bitCount = 0;
    m_in = nullptr;
    m_inLeft = 0;
    uint32_t root = source->ReadU8();
    if (root == 0)
        root = static_cast<uint32_t>(fallbackBits);
    // Codes are at most 12 bits wide, so a root above 11 could not even hold the clear code.
    if (root > kMaxRootSize)
        RaiseError(IDS_ERR_BAD_DATA, kModuleGif, kContextLzw, kLineBadCode);
    m_root = root;
    m_clear = 1u << root;
    m_end = m_clear + 1;
    for (uint32_t c = 0; c < m_clear; ++c) {
        m_length[c] = 1;
        m_first[c] = static_cast<uint8_t>(c);
        m_tail[c][0] = static_cast<uint8_t>(c);
        m_link[c] = 0;
    }
    ResetTable();
    m_ended = false;
}

void CGifLzw::ResetTable() noexcept
{
    m_free = m_clear + 2;
    m_width = m_root + 1;
    m_limit = 1u << m_width;
    m_prev = kNoCode;
}

bool CGifLzw::RefillSlow(CByteSource* source)
{
    while (m_bitCount < m_width) {
        if (m_inLeft == 0) {
            // A zero-length sub-block is the data terminator: the data ends here, whether or
            // not an end code came first.
            const uint8_t size = source->ReadU8();
            if (size == 0)
                return false;
            m_in = source->Read(size);
            m_inLeft = size;
        }
        m_bits |= uint64_t{*m_in++} << m_bitCount;
        --m_inLeft;
        m_bitCount += 8;
    }
    return true;
}

void CGifLzw::WriteString(uint32_t code, uint32_t length, uint8_t* out,
                          uint32_t room) const noexcept
{
    const uint32_t tail = (length - 1) % kChunk + 1;
    uint32_t full = length - tail;
    // The tail is copied whole when the row has room: the bytes past the string are written
    // again by the strings that follow.
    if (room - full >= kChunk)
        std::memcpy(out + full, m_tail[code].data(), kChunk);
    else
        std::memcpy(out + full, m_tail[code].data(), tail);
    uint32_t c = m_link[code];
    while (full != 0) {
        full -= kChunk;
        std::memcpy(out + full, m_tail[c].data(), kChunk);
        c = m_link[c];
    }
}

void CGifLzw::AddEntry(uint32_t e, uint32_t prev, uint32_t code) noexcept
{
    const uint32_t prevLength = m_length[prev];
    m_first[e] = m_first[prev];
    const uint8_t suffix = m_first[code]; // for code == e (KwKwK) this is prev's first pixel
    const uint32_t used = prevLength % kChunk;
    if (used != 0) {
        m_tail[e] = m_tail[prev];
        m_tail[e][used] = suffix;
        m_link[e] = m_link[prev];
    } else {
        m_tail[e][0] = suffix;
        m_link[e] = static_cast<uint16_t>(prev);
    }
    m_length[e] = static_cast<uint16_t>(prevLength + 1);
}

void CGifLzw::DecodeRow(CByteSource* source, uint8_t* out, uint32_t count)
{
    uint32_t i = 0;
    if (m_spillLength != 0) {
        const uint32_t take = std::min(m_spillLength, count);
        std::memcpy(out, m_spill.data() + m_spillAt, take);
        m_spillAt += take;
        m_spillLength -= take;
        i = take;
    }
    if (i < count && !m_ended) {
        uint64_t bits = m_bits;
        uint32_t bitCount = m_bitCount;
        const uint8_t* in = m_in;
        uint32_t inLeft = m_inLeft;
        uint32_t width = m_width;
        uint32_t mask = (1u << width) - 1;
        uint32_t limit = m_limit;
        uint32_t free = m_free;
        uint32_t prev = m_prev;
        const uint32_t clear = m_clear;
        const uint32_t end = m_end;

        while (i < count) {
            if (bitCount < width) {
                if (inLeft >= 8) {
                    const uint32_t n = (63 - bitCount) >> 3;
                    bits |= (LoadLE64(in) & ((uint64_t{1} << (8 * n)) - 1)) << bitCount;
                    in += n;
                    inLeft -= n;
                    bitCount += 8 * n;
                } else {
                    m_bits = bits;
                    m_bitCount = bitCount;
                    m_in = in;
                    m_inLeft = inLeft;
                    m_width = width;
                    const bool more = RefillSlow(source);
                    bits = m_bits;
                    bitCount = m_bitCount;
                    in = m_in;
                    inLeft = m_inLeft;
                    if (!more) {
                        m_ended = true;
                        break;
                    }
                }
            }
            const uint32_t code = static_cast<uint32_t>(bits) & mask;
            bits >>= width;
            bitCount -= width;

            if (code < clear) {
                if (prev != kNoCode && free < kTableSize) {
                    AddEntry(free, prev, code);
                    ++free;
                }
                out[i++] = static_cast<uint8_t>(code);
            } else if (code > end) {
                if (code >= free && (code != free || prev == kNoCode)) {
                    m_ended = true;
                    RaiseError(IDS_ERR_BAD_DATA, kModuleGif, kContextLzw, kLineBadCode);
                }
                if (prev != kNoCode && free < kTableSize) {
                    AddEntry(free, prev, code);
                    ++free;
                }
                const uint32_t length = m_length[code];
                const uint32_t room = count - i;
                if (length <= room) {
                    WriteString(code, length, out + i, room);
                    i += length;
                } else {
                    // The string runs past the row: its rest opens the next row.
                    WriteString(code, length, m_spill.data(), static_cast<uint32_t>(m_spill.size()));
                    std::memcpy(out + i, m_spill.data(), room);
                    m_spillAt = room;
                    m_spillLength = length - room;
                    i = count;
                }
            } else if (code == clear) {
                free = clear + 2;
                width = m_root + 1;
                mask = (1u << width) - 1;
                limit = 1u << width;
                prev = kNoCode;
                continue;
            } else {
                m_ended = true;
                break;
            }
            prev = code;
            if (free >= limit && width < kMaxWidth) {
                ++width;
                mask = (1u << width) - 1;
                limit <<= 1;
            }
        }

        m_bits = bits;
        m_bitCount = bitCount;
        m_in = in;
        m_inLeft = inLeft;
        m_width = width;
        m_limit = limit;
        m_free = free;
        m_prev = prev;
    }
    if (i < count)
        std::memset(out + i, m_fill, count - i);
}
