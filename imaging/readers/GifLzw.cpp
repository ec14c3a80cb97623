// The GIF LZW row decoder. The hot loop keeps the decoder's state in locals: every pixel store
// goes through a byte pointer, which would otherwise force the compiler to reload the members.
#include "imaging/readers/GifLzw.h"

#include "imaging/ZepException.h"
#include "imaging/sources/ByteSource.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint32_t kContextLzw = 64;
constexpr uint32_t kLineBadCode = 412;
constexpr uint32_t kMaxRootSize = 11;

// A string-table tail travels as one 64-bit value holding its 8 bytes in memory order
// (LoadU64LE, StoreU64LE); pixel k of the tail sits TailShift(k) bits up.
constexpr uint32_t TailShift(uint32_t k) noexcept
{
    return 8 * k;
}
} // namespace

uint32_t ReadLzwRootSize(CByteSource* source, int fallbackBits)
{
    uint32_t root = source->ReadU8();
    if (root == 0)
        root = static_cast<uint32_t>(fallbackBits);
    // Codes are at most 12 bits wide, so a root above 11 could not even hold the clear code.
    if (root > kMaxRootSize)
        RaiseBadLzwCode();
    return root;
}

void RaiseBadLzwCode()
{
    RaiseError(IDS_ERR_BAD_DATA, kModuleGif, kContextLzw, kLineBadCode);
}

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
    const uint32_t root = ReadLzwRootSize(source, fallbackBits);
    m_root = root;
    m_clear = 1u << root;
    m_end = m_clear + 1;
    for (uint32_t c = 0; c < m_clear; ++c) {
        Entry& e = m_table[c];
        std::memset(&e, 0, sizeof e);
        e.length = 1;
        e.first = static_cast<uint8_t>(c);
        e.tail[0] = static_cast<uint8_t>(c);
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

// Writes a string of length pixels whose last 1..8 pixels are tail and whose earlier pixels
// are the chain of full chunks from link on; room is what the output holds from out on.
inline void CGifLzw::WriteLongString(uint64_t tail, uint32_t length, uint32_t link, uint8_t* out,
                                     uint32_t room) const noexcept
{
    const uint32_t last = (length - 1) % kChunk + 1;
    uint32_t full = length - last;
    uint8_t bytes[kChunk];
    StoreU64LE(bytes, tail);
    // The tail is stored whole when the output has room: the bytes past the string are
    // written again by the strings that follow (or by the fill when the data ends).
    std::memcpy(out + full, bytes, room - full >= kChunk ? kChunk : last);
    const Entry* entry = &m_table[link];
    while (full != 0) {
        full -= kChunk;
        std::memcpy(out + full, entry->tail, kChunk);
        entry = &m_table[entry->link];
    }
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
        uint64_t prevTail = 0;
        uint32_t prevLength = 0;
        uint32_t prevLink = 0;
        uint32_t prevFirst = 0;
        if (prev != kNoCode) {
            const Entry& entry = m_table[prev];
            prevTail = LoadU64LE(entry.tail);
            prevLength = entry.length;
            prevLink = entry.link;
            prevFirst = entry.first;
        }
        const uint32_t clear = m_clear;
        const uint32_t end = m_end;

        // The steps of one code, each always inlined so that the loop below stays one stretch
        // of code with the state in registers.

        // At least width bits in the buffer; false when the data has ended.
        const auto refill = [&]() __attribute__((always_inline))->bool
        {
            if (bitCount >= width)
                return true;
            if (inLeft >= 8) {
                const uint32_t n = (63 - bitCount) >> 3;
                bits |= (LoadU64LE(in) & ((uint64_t{1} << (8 * n)) - 1)) << bitCount;
                in += n;
                inLeft -= n;
                bitCount += 8 * n;
                return true;
            }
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
            return more;
        };
        const auto readCode = [&]() __attribute__((always_inline))->uint32_t
        {
            const uint32_t code = static_cast<uint32_t>(bits) & mask;
            bits >>= width;
            bitCount -= width;
            return code;
        };
        const auto handleClear = [&]() __attribute__((always_inline))
        {
            free = clear + 2;
            width = m_root + 1;
            mask = (1u << width) - 1;
            limit = 1u << width;
            prev = kNoCode;
        };
        // Literals and strings alike: a literal is an entry of length 1. The previous code's
        // entry is kept in registers, so a new entry costs no table read.
        const auto lookUp = [&](uint32_t code, uint64_t & tail, uint32_t & length, uint32_t & link,
                                uint32_t & first) __attribute__((always_inline))
        {
            if (code >= free && (code != free || prev == kNoCode)) {
                m_ended = true;
                RaiseBadLzwCode();
            }
            tail = 0;
            length = 0;
            link = 0;
            first = 0;
            if (code < free) {
                const Entry& entry = m_table[code];
                tail = LoadU64LE(entry.tail);
                length = entry.length;
                link = entry.link;
                first = entry.first;
            }
        };
        // The new entry: prev's string and the first pixel of code's (KwKwK: prev's, and code's
        // string is the new entry itself).
        const auto addEntry = [&](uint32_t code, uint64_t & tail, uint32_t & length,
                                  uint32_t & link, uint32_t & first) __attribute__((always_inline))
        {
            if (prev == kNoCode || free >= kTableSize)
                return;
            const uint32_t suffix = code < free ? first : prevFirst;
            const uint32_t used = prevLength % kChunk;
            const uint64_t addedTail = used != 0 ? prevTail | (uint64_t{suffix} << TailShift(used))
                                                 : uint64_t{suffix} << TailShift(0);
            const uint32_t addedLink = used != 0 ? prevLink : prev;
            Entry& added = m_table[free];
            StoreU64LE(added.tail, addedTail);
            added.length = static_cast<uint16_t>(prevLength + 1);
            added.link = static_cast<uint16_t>(addedLink);
            added.first = static_cast<uint8_t>(prevFirst);
            if (code == free) {
                tail = addedTail;
                length = prevLength + 1;
                link = addedLink;
                first = prevFirst;
            }
            ++free;
        };
        const auto emitString = [&](uint64_t tail, uint32_t length, uint32_t link)
            __attribute__((always_inline))
        {
            const uint32_t room = count - i;
            if (length <= kChunk && room >= kChunk) {
                StoreU64LE(out + i, tail);
                i += length;
            } else if (length <= room) {
                WriteLongString(tail, length, link, out + i, room);
                i += length;
            } else {
                // The string runs past the row: its rest opens the next row.
                WriteLongString(tail, length, link, m_spill.data(),
                                static_cast<uint32_t>(m_spill.size()));
                std::memcpy(out + i, m_spill.data(), room);
                m_spillAt = room;
                m_spillLength = length - room;
                i = count;
            }
        };
        const auto growWidth = [&]() __attribute__((always_inline))
        {
            if (free >= limit && width < kMaxWidth) {
                ++width;
                mask = (1u << width) - 1;
                limit <<= 1;
            }
        };

        while (i < count) {
            if (!refill()) {
                m_ended = true;
                break;
            }
            const uint32_t code = readCode();
            if (code - clear <= 1) {
                if (code == end) {
                    m_ended = true;
                    break;
                }
                handleClear();
                continue;
            }
            uint64_t tail;
            uint32_t length;
            uint32_t link;
            uint32_t first;
            lookUp(code, tail, length, link, first);
            addEntry(code, tail, length, link, first);
            emitString(tail, length, link);
            prev = code;
            prevTail = tail;
            prevLength = length;
            prevLink = link;
            prevFirst = first;
            growWidth();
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
