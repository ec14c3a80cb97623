// The GIF LZW row decoder. The hot loop keeps the decoder's state in locals: every pixel store
// goes through a byte pointer, which would otherwise force the compiler to reload the members.
#include "imaging/readers/GifLzw.h"

#include "imaging/ZepException.h"
#include "imaging/sources/ByteSource.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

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

// An entry's info: the string's length in bits 0-15, its link in bits 16-31 (as the linked
// entry's byte offset in the table, so that a chain of links is followed with one add a step)
// and its first pixel in bits 32-39.
constexpr uint64_t kLinkBits = uint64_t{0xFFFF} << 16;
constexpr uint32_t kEntryBytes = 16;

constexpr uint64_t Info(uint32_t length, uint32_t link, uint32_t first) noexcept
{
    return uint64_t{length} | uint64_t{link * kEntryBytes} << 16 | uint64_t{first} << 32;
}

constexpr uint32_t Length(uint64_t info) noexcept
{
    return static_cast<uint16_t>(info);
}

constexpr uint32_t LinkOffset(uint64_t info) noexcept
{
    return static_cast<uint16_t>(info >> 16);
}

constexpr uint32_t First(uint64_t info) noexcept
{
    return static_cast<uint8_t>(info >> 32);
}
// n bytes: a narrow row (a picture 1 pixel wide is all rows) takes its pixels of a long string
// in two fixed-size copies that overlap, not a call.
inline void CopySmall(uint8_t* dst, const uint8_t* src, uint32_t n) noexcept
{
    const auto copyOf = [&](auto piece) {
        constexpr uint32_t kPiece = decltype(piece)::value;
        std::memcpy(dst, src, kPiece);
        std::memcpy(dst + n - kPiece, src + n - kPiece, kPiece);
    };
    if (n >= 16)
        std::memcpy(dst, src, n);
    else if (n >= 8)
        copyOf(std::integral_constant<uint32_t, 8>{});
    else if (n >= 4)
        copyOf(std::integral_constant<uint32_t, 4>{});
    else if (n >= 2)
        copyOf(std::integral_constant<uint32_t, 2>{});
    else if (n == 1)
        *dst = *src;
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
    // A root of 9 or more bits has literals above 255: each stands for its low 8 bits.
    for (uint32_t c = 0; c < m_clear; ++c) {
        const uint8_t pixel = static_cast<uint8_t>(c);
        m_table[c] = Entry{pixel, Info(1, 0, pixel)};
    }
    ResetTable();
    m_ended = false;
}

void CGifLzw::ResetTable() noexcept
{
    m_free = m_clear + 2;
    m_width = m_root + 1;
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

// Writes a string longer than 8 pixels, or one at the end of the output: its last 1..8 pixels
// are its tail, the earlier ones the chain of full chunks from its link on; room is what the
// output holds from out on.
inline void CGifLzw::WriteLongString(const Entry& string, uint8_t* out,
                                     uint32_t room) const noexcept
{
    const uint32_t length = Length(string.info);
    const uint32_t last = (length - 1) % kChunk + 1;
    uint32_t full = length - last;
    // The tail is stored whole when the output has room: the bytes past the string are
    // written again by the strings that follow (or by the fill when the data ends).
    if (room - full >= kChunk) {
        StoreU64LE(out + full, string.tail);
    } else {
        for (uint32_t k = 0; k < last; ++k)
            out[full + k] = static_cast<uint8_t>(string.tail >> TailShift(k));
    }
    const uint8_t* const table = reinterpret_cast<const uint8_t*>(m_table.data());
    const Entry* entry = reinterpret_cast<const Entry*>(table + LinkOffset(string.info));
    while (full != 0) {
        full -= kChunk;
        StoreU64LE(out + full, entry->tail);
        entry = reinterpret_cast<const Entry*>(table + LinkOffset(entry->info));
    }
}

void CGifLzw::Spill() noexcept
{
    WriteLongString(m_pastRow, m_spill.data(), static_cast<uint32_t>(m_spill.size()));
    m_spillAt = 0;
    m_spillLength = Length(m_pastRow.info);
}

void CGifLzw::DecodeRow(CByteSource* source, uint8_t* out, uint32_t count)
{
    uint32_t i = 0;
    for (;;) {
        if (m_spillLength != 0) {
            const uint32_t take = std::min(m_spillLength, count - i);
            CopySmall(out + i, m_spill.data() + m_spillAt, take);
            m_spillAt += take;
            m_spillLength -= take;
            i += take;
        }
        if (i == count || m_ended)
            break;
        uint32_t at = i; // i itself stays out of memory
        const Halt halt = DecodeRun(out, &at, count);
        i = at;
        switch (halt) {
        case Halt::RowFull:
            break;
        case Halt::Spilled:
            Spill();
            break;
        case Halt::NeedBytes:
            if (!RefillSlow(source))
                m_ended = true;
            break;
        case Halt::DataEnd:
            m_ended = true;
            break;
        }
    }
    if (i < count)
        std::memset(out + i, m_fill, count - i);
}

// The state lives in locals while the codes run, and nothing here calls out (but to raise an
// error): a call would leave the state in memory across it rather than in registers. So the
// steps that call, a refill across sub-blocks and a string past the row, are left to DecodeRow.
// Aligned to a cache line, so that the loop's speed does not shift with the size of the code
// placed before it (by some 5 % either way).
__attribute__((noinline, aligned(64))) CGifLzw::Halt CGifLzw::DecodeRun(uint8_t* out, uint32_t* at,
                                                                        uint32_t count)
{
    uint32_t i = *at;
    uint64_t bits = m_bits;
    uint32_t bitCount = m_bitCount;
    const uint8_t* in = m_in;
    uint32_t inLeft = m_inLeft;
    uint32_t width = m_width;
    // Codes of this width are 0..mask; the table grows a bit once free passes mask.
    uint32_t mask = (1u << width) - 1;
    uint32_t free = m_free;
    uint32_t prev = m_prev;
    // Literals and strings alike: a literal is an entry of length 1. The previous code's entry
    // is kept in locals, so a new entry costs no table read.
    Entry prevEntry = prev != kNoCode ? m_table[prev] : Entry{};
    const uint32_t clear = m_clear;

    // The steps of one code, each always inlined so that the loop below stays one stretch of
    // code with the state in registers.

    // At least width bits in the buffer; false when that needs bytes past the last 8 of the
    // sub-block.
    const auto refill = [&]() __attribute__((always_inline))->bool
    {
        if (bitCount >= width)
            return true;
        if (inLeft < 8)
            return false;
        const uint32_t n = (63 - bitCount) >> 3;
        bits |= (LoadU64LE(in) & ((uint64_t{1} << (8 * n)) - 1)) << bitCount;
        in += n;
        inLeft -= n;
        bitCount += 8 * n;
        return true;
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
        prev = kNoCode;
    };
    const auto lookUp = [&](uint32_t code) __attribute__((always_inline))->Entry
    {
        if (code >= free && (code != free || prev == kNoCode)) {
            m_ended = true;
            RaiseBadLzwCode();
        }
        return code < free ? m_table[code] : Entry{};
    };
    // The new entry: prev's string and the first pixel of code's (KwKwK: prev's, and code's
    // string is the new entry itself). Its first pixel is prev's; so is its link, unless
    // prev's string fills whole chunks, when the new one links to prev.
    const auto addEntry = [&](uint32_t code, Entry & string) __attribute__((always_inline))
    {
        if (prev == kNoCode || free >= kTableSize)
            return;
        const uint32_t suffix = First(code < free ? string.info : prevEntry.info);
        const uint32_t used = Length(prevEntry.info) % kChunk;
        Entry added;
        if (used != 0) {
            added.tail = prevEntry.tail | uint64_t{suffix} << TailShift(used);
            added.info = prevEntry.info + 1;
        } else {
            added.tail = suffix;
            added.info = ((prevEntry.info + 1) & ~kLinkBits) | uint64_t{prev * kEntryBytes} << 16;
        }
        m_table[free] = added;
        if (code == free)
            string = added;
        ++free;
    };
    // Into the row; false, with nothing written, when the string runs past it.
    const auto emitString = [&](const Entry& string) __attribute__((always_inline))->bool
    {
        const uint32_t length = Length(string.info);
        const uint32_t room = count - i;
        if (length <= kChunk && room >= kChunk)
            StoreU64LE(out + i, string.tail);
        else if (length <= room)
            WriteLongString(string, out + i, room);
        else
            return false;
        i += length;
        return true;
    };
    const auto remember = [&](uint32_t code, const Entry& string) __attribute__((always_inline))
    {
        prev = code;
        prevEntry = string;
        if (free > mask && width < kMaxWidth) {
            ++width;
            mask = mask << 1 | 1;
        }
    };

    Halt halt = Halt::RowFull;
    while (i < count) {
        if (!refill()) {
            halt = Halt::NeedBytes;
            break;
        }
        const uint32_t code = readCode();
        if (code - clear <= 1) {
            if (code != clear) {
                halt = Halt::DataEnd;
                break;
            }
            handleClear();
            continue;
        }
        Entry string = lookUp(code);
        addEntry(code, string);
        const bool fits = emitString(string);
        remember(code, string);
        if (!fits) {
            m_pastRow = string;
            halt = Halt::Spilled;
            break;
        }
    }

    *at = i;
    m_bits = bits;
    m_bitCount = bitCount;
    m_in = in;
    m_inLeft = inLeft;
    m_width = width;
    m_free = free;
    m_prev = prev;
    return halt;
}
