// The whole-frame GIF LZW decoder. The hot loop keeps the decoder's state in locals, as the row
// decoder does: every pixel store goes through a byte pointer, which would otherwise force the
// compiler to reload the members.
//
// A table entry is one 64-bit value, so that the whole table (32 KiB) stays in the first-level
// cache: 0 for the clear and end codes; for a string of 1 to 7 pixels, the pixels in its low bytes
// (memory order, unused bytes 0) and the length in its top byte, so it is written with one
// 8-byte store and never read back from the output; for a longer string, where it first
// appeared (bits 0-31) and its length (bits 32-44), with a top byte of 0. A code from the next
// one to define on is never looked up, so the table may hold anything there: nothing is cleared
// as a frame starts or at a clear code.
#include "imaging/readers/GifFrameLzw.h"

#include "imaging/readers/GifLzw.h"
#include "imaging/readers/GifStream.h"
#include "imaging/sources/ByteSource.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
constexpr uint32_t kShortMax = 7;
constexpr size_t kCopy = 16;

constexpr uint32_t LimitFor(uint32_t width) noexcept
{
    return 1u << width;
}

constexpr uint32_t ShortLength(uint64_t entry) noexcept
{
    return static_cast<uint32_t>(entry >> 56);
}

constexpr uint64_t LongEntry(size_t at, uint32_t length) noexcept
{
    return uint64_t{static_cast<uint32_t>(at)} | uint64_t{length} << 32;
}

constexpr uint32_t LongAt(uint64_t entry) noexcept
{
    return static_cast<uint32_t>(entry);
}

constexpr uint32_t LongLength(uint64_t entry) noexcept
{
    return static_cast<uint32_t>(entry >> 32) & 0x1FFF;
}

// The entry for prev's string (length prevLength, written at i - prevLength) and one pixel more.
inline uint64_t Extend(uint64_t prev, uint32_t prevLength, uint8_t pixel, size_t i) noexcept
{
    return prevLength < kShortMax
               ? (prev | uint64_t{pixel} << (8 * prevLength)) + (uint64_t{1} << 56)
               : LongEntry(i - prevLength, prevLength + 1);
}

// Through a local, so that the source may lie less than 16 bytes before the destination: only
// the bytes past the string's end are then wrong, and later strings write them again.
inline void Copy16(uint8_t* dst, const uint8_t* src) noexcept
{
    uint8_t chunk[kCopy];
    std::memcpy(chunk, src, kCopy);
    std::memcpy(dst, chunk, kCopy);
}

// A short string. The fast form stores all 8 bytes (room enough is the caller's promise); the
// exact one stops at room.
template <bool kFast>
inline void WriteShort(uint8_t* dst, uint64_t entry, uint32_t length, size_t room) noexcept
{
    if constexpr (kFast) {
        StoreU64LE(dst, entry);
    } else {
        uint8_t bytes[8];
        StoreU64LE(bytes, entry);
        std::memcpy(dst, bytes, std::min<size_t>(length, room));
    }
}

// A long string from src, which ends at or before dst. The fast form writes whole 16-byte
// chunks; the exact one stops at room.
template <bool kFast>
inline void WriteLong(uint8_t* dst, const uint8_t* src, uint32_t length, size_t room) noexcept
{
    if constexpr (kFast) {
        for (uint32_t k = 0; k < length; k += kCopy)
            Copy16(dst + k, src + k);
    } else {
        std::memcpy(dst, src, std::min<size_t>(length, room));
    }
}
} // namespace

void CGifFrameLzw::Start(CByteSource* source, int fallbackBits, uint8_t fill)
{
    m_ended = true;
    m_fill = fill;
    const uint32_t root = ReadLzwRootSize(source, fallbackBits);
    m_root = root;
    m_clear = 1u << root;

    // Measure the sub-block chain in place. A sub-block the source cuts short contributes
    // nothing: the row decoder reads each sub-block whole or fails.
    const uint32_t position = source->GetPosition();
    uint32_t available = UINT32_MAX;
    const uint8_t* chain = source->Peek(&available);
    uint64_t at = 0;
    m_dataBytes = 0;
    m_truncated = false;
    for (;;) {
        if (at >= available || at + 1 + chain[at] > available) {
            m_truncated = true;
            m_failAt = position + static_cast<uint32_t>(at);
            break;
        }
        gif::PrefetchChain(chain + at);
        const uint8_t size = chain[at];
        if (size == 0)
            break;
        m_dataBytes += size;
        at += 1u + size;
    }
    m_chain = chain;
    m_chainAvailable = available;
    m_chainBytes = at;

    // Literals are short strings from the start; no other code is defined yet, and nothing
    // past the clear and end codes needs clearing, since codes from free on are told apart by
    // their number (so a tiny picture writes a few entries, not the whole table).
    for (uint32_t c = 0; c < m_clear; ++c)
        m_table[c] = uint64_t{static_cast<uint8_t>(c)} | uint64_t{1} << 56;
    m_table[m_clear] = 0;
    m_table[m_clear + 1] = 0;
    m_width = m_root + 1;
    m_free = m_clear + 2;
    m_prev = 0;
    m_prevLength = 0;
    m_ended = false;
}

bool CGifFrameLzw::Gather() noexcept
{
    const size_t bytes = static_cast<size_t>(m_dataBytes) + kGatherRoom;
    if (m_dataCapacity < bytes) {
        // The old content is not needed: every frame gathers its own data from the start.
        m_data.reset();
        m_dataCapacity = 0;
        m_data = AllocPixelsUnfilled(bytes);
        if (!m_data)
            return false;
        m_dataCapacity = bytes;
    }
    uint8_t* out = m_data.get();
    // A sub-block is copied whole (256 bytes, a fixed-size copy that needs no call) wherever the
    // source holds that many bytes after its size byte.
    const uint64_t wholeEnd =
        m_chainAvailable > kSubBlockCopy ? m_chainAvailable - kSubBlockCopy : 0;
    for (uint64_t at = 0; at < m_chainBytes; at += 1u + m_chain[at]) {
        gif::PrefetchChain(m_chain + at);
        const uint8_t size = m_chain[at];
        if (at < wholeEnd)
            std::memcpy(out, m_chain + at + 1, kSubBlockCopy);
        else
            std::memcpy(out, m_chain + at + 1, size);
        out += size;
    }
    std::memset(out, 0, kPad);
    return true;
}

void CGifFrameLzw::Release(size_t keepBelow) noexcept
{
    if (m_dataCapacity >= keepBelow) {
        m_data.reset();
        m_dataCapacity = 0;
    }
    m_chain = nullptr;
    m_chainAvailable = 0;
    m_chainBytes = 0;
    m_dataBytes = 0;
    m_ended = true;
}

void CGifFrameLzw::RaiseDataEnd(CByteSource* source) const
{
    // The read the row decoder makes here, and fails with: the size byte, then the sub-block.
    source->SeekTo(m_failAt);
    const uint8_t size = source->ReadU8();
    source->Read(size);
    // Not reached: the measurement found that this sub-block runs past the source's end.
    RaiseBadLzwCode();
}

void CGifFrameLzw::Decode(CByteSource* source, uint8_t* out, size_t count, size_t capacity)
{
    m_bits = 0;
    m_bitCount = 0;
    m_in = 0;
    size_t i = 0;
    if (!m_ended) {
        // Fast copies while a whole string still fits with its overrun, and fast bit reads
        // while 8 bytes of data remain; exact ones for the rest.
        size_t fastEnd = 0;
        if (capacity - count >= kSlack)
            fastEnd = count;
        else if (capacity >= kSlack)
            fastEnd = std::min(count, capacity - kSlack);
        if (m_dataBytes >= 8)
            i = DecodeCodes<true>(source, out, 0, fastEnd);
        if (!m_ended && i < count)
            i = DecodeCodes<false>(source, out, i, count);
        i = std::min(i, count);
    }
    if (i < count)
        std::memset(out + i, m_fill, count - i);
}

template <bool kFast>
size_t CGifFrameLzw::DecodeCodes(CByteSource* source, uint8_t* out, size_t i, size_t end)
{
    uint64_t* const table = m_table.data();
    uint64_t bits = m_bits;
    uint32_t bitCount = m_bitCount;
    const uint8_t* in = m_data.get() + m_in;
    // Fast reads load 8 bytes of data, never the padding; so every bit they bring is data, and
    // the exact loop counts what is left from there.
    const uint8_t* const lastLoad = m_data.get() + m_dataBytes - (kFast ? 8 : 0);
    uint64_t bitsLeft = static_cast<uint64_t>(m_data.get() + m_dataBytes - in) * 8 + bitCount;
    uint32_t width = m_width;
    // Codes of this width are 0..mask; the table grows a bit once free passes mask.
    uint32_t mask = (1u << width) - 1;
    uint32_t free = m_free;
    uint64_t prev = m_prev;
    uint32_t prevLength = m_prevLength; // 0: no previous code (after a start or a clear)
    uint8_t* dst = out + i;
    uint8_t* const stop = out + end;

    // The steps of one code, each always inlined so that the loop below stays one stretch of
    // code: a call left in builds that optimise less costs about half the speed there.

    // KwKwK: the previous string and its own first pixel, the entry being defined now, written
    // at dst. A long one copies from itself, so its last pixel is put right after.
    const auto emitRepeat = [&](uint64_t & entry, uint32_t & length, size_t room)
                                __attribute__((always_inline))
                                    ->uint8_t
    {
        const uint8_t first = dst[-static_cast<ptrdiff_t>(prevLength)];
        entry = Extend(prev, prevLength, first, static_cast<size_t>(dst - out));
        length = prevLength + 1;
        if (prevLength < kShortMax) {
            WriteShort<kFast>(dst, entry, length, room);
        } else {
            WriteLong<kFast>(dst, dst - prevLength, prevLength, room);
            if (kFast || room > prevLength)
                dst[prevLength] = first;
        }
        return first;
    };
    // Back to the literals alone, at the first width.
    const auto handleClear = [&]() __attribute__((always_inline))
    {
        width = m_root + 1;
        mask = (1u << width) - 1;
        free = m_clear + 2;
        prevLength = 0;
    };
    // The previous string and the first pixel of this one, which follows it in the output. A
    // full table takes it in the spare slot, where no code can reach it.
    const auto addEntry = [&](uint8_t first) __attribute__((always_inline))
    {
        if (prevLength == 0)
            return;
        uint64_t added;
        if (prevLength < kShortMax)
            added = (prev | uint64_t{first} << (8 * prevLength)) + (uint64_t{1} << 56);
        else
            added = LongEntry(static_cast<size_t>(dst - out) - prevLength, prevLength + 1);
        table[free] = added;
        ++free;
    };
    const auto growTable = [&]() __attribute__((always_inline))
    {
        if (free <= mask)
            return;
        if (width < kMaxWidth) {
            ++width;
            mask = LimitFor(width) - 1;
        } else {
            // The table is full: the next entries are "defined" in the spare slot, where no
            // code can reach them, until a clear code.
            free = kTableSize;
        }
    };
    // One code: its string written, the entry it completes defined; false at the end code.
    const auto decodeCode = [&](uint32_t code) __attribute__((always_inline))->bool
    {
        const size_t room = static_cast<size_t>(stop - dst);
        uint64_t entry = 0;
        uint32_t length = 0;
        uint8_t first;
        if (__builtin_expect(code < free, 1)) { // a defined code, almost always
            entry = table[code];
            length = ShortLength(entry);
            if (length != 0) {
                WriteShort<kFast>(dst, entry, length, room);
                first = static_cast<uint8_t>(entry);
            } else if (entry != 0) {
                const uint8_t* src = out + LongAt(entry);
                length = LongLength(entry);
                first = *src;
                WriteLong<kFast>(dst, src, length, room);
            } else if (code == m_clear) {
                handleClear();
                return true;
            } else {
                // The end code.
                m_ended = true;
                return false;
            }
        } else if (code == free && prevLength != 0) {
            // Codes from free on may find anything in the table: only free itself, right after
            // a string, is readable (KwKwK).
            first = emitRepeat(entry, length, room);
        } else {
            m_ended = true;
            RaiseBadLzwCode();
        }
        addEntry(first);
        growTable();
        prev = entry;
        prevLength = length;
        dst += length;
        return true;
    };
    const auto takeCode = [&]() __attribute__((always_inline))->uint32_t
    {
        const uint32_t code = static_cast<uint32_t>(bits) & mask;
        bits >>= width;
        bitCount -= width;
        return code;
    };

    if constexpr (kFast) {
        // One refill for four codes: a refill leaves at least 56 bits, and codes are at most 12
        // bits wide, so no branch depends on where the codes lie. Whole bytes only; the bits of
        // a partly taken byte are loaded again, unchanged.
        bool going = true;
        while (going && dst < stop && in <= lastLoad) {
            bits |= LoadU64LE(in) << bitCount;
            in += (63 - bitCount) >> 3;
            bitCount |= 56;
            // Written out four times: a loop here costs a branch that the codes do not need.
            going = decodeCode(takeCode());
            if (going && dst < stop)
                going = decodeCode(takeCode());
            if (going && dst < stop)
                going = decodeCode(takeCode());
            if (going && dst < stop)
                going = decodeCode(takeCode());
        }
    } else {
        while (dst < stop) {
            if (bitsLeft < width) {
                // The data ends inside this code: at the terminator, as the row decoder ends;
                // where the source runs out, with its error.
                if (m_truncated)
                    RaiseDataEnd(source);
                m_ended = true;
                break;
            }
            bitsLeft -= width;
            if (bitCount < width) {
                bits |= LoadU64LE(in) << bitCount;
                in += (63 - bitCount) >> 3;
                bitCount |= 56;
            }
            if (!decodeCode(takeCode()))
                break;
        }
    }

    m_bits = bits;
    m_bitCount = bitCount;
    m_in = static_cast<size_t>(in - m_data.get());
    m_width = width;
    m_free = free;
    m_prev = prev;
    m_prevLength = prevLength;
    // Past end when the last string was cut short; the caller keeps what it asked for.
    return static_cast<size_t>(dst - out);
}
