// The GIF LZW decoder for a whole frame at once, the reader's main path; CGifLzw, the row
// decoder, does the same work where the memory for this one is refused.
//
// Two things make it faster than a row at a time. The frame's data sub-blocks are gathered once
// into one contiguous buffer, so the bit reader never meets a sub-block end. And the indices go
// into one contiguous buffer, where every string is copied 16 bytes at a time from where it first
// appeared in the frame. A table entry is 8 bytes: a string of up to 7 pixels holds them itself,
// so short strings and literals are written straight from the table; a longer one holds where it
// first appeared and its length.
//
// Decisions about malformed data are exactly the row decoder's (see GifLzw.h), and so is what
// gets read: the same codes, up to the one that completes the pixels asked for, so a frame fails
// or decodes the same way on either path. Data that runs out in the byte source raises the
// source's own IDS_ERR_END_OF_DATA at the code that needs the missing bytes, by repeating the
// read that the row decoder would make there.
//
// CGifFrameLzw lives inside the GIF reader; its table is a fixed array, the gathered data a
// block of pixel memory it keeps from frame to frame until Release (a small one also from picture
// to picture; a large one is kept for the next reader when freed, so a picture's data does not
// fault in fresh pages on every load).
#pragma once

#include "platform/PixelMemory.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

class CByteSource;

class CGifFrameLzw
{
public:
    // Room the output needs past the pixels for the fastest copies: a string is at most 4096
    // pixels long, and its last 16-byte copy may write 15 bytes past its end. Output with less
    // room gets exact copies near its end.
    static constexpr size_t kSlack = 4096 + 16;

    // Reads the minimum-code-size byte at the source's position (with the row decoder's
    // decisions) and measures the data sub-blocks after it without reading them.
    void Start(CByteSource* source, int fallbackBits, uint8_t fill);
    // The bytes the data buffer holds once Gather has run: it only grows until Release.
    uint64_t DataBytes() const noexcept
    {
        return std::max<uint64_t>(m_dataCapacity, m_dataBytes + kGatherRoom);
    }
    // Copies the measured sub-blocks into one buffer; false when the memory cannot be had.
    [[nodiscard]] bool Gather() noexcept;
    // Decodes exactly count indices into out, which holds capacity >= count bytes; pixels the
    // data does not supply get the fill index. Bytes of out past count may be overwritten.
    void Decode(CByteSource* source, uint8_t* out, size_t count, size_t capacity);
    // Forgets the frame; frees the gathered data's buffer unless it holds fewer than keepBelow
    // bytes (a reader keeps a small one for its next picture).
    void Release(size_t keepBelow = 0) noexcept;

private:
    static constexpr uint32_t kTableSize = 4096;
    static constexpr uint32_t kMaxWidth = 12;
    // Zero bytes after the data, so the bit reader always loads 8 bytes at once.
    static constexpr size_t kPad = 8;
    // Room after the data for Gather's whole-block copies: each copies 256 bytes for a sub-block
    // of at most 255, and the next sub-block (or the padding) writes over the excess.
    static constexpr size_t kSubBlockCopy = 256;
    static constexpr size_t kGatherRoom = kSubBlockCopy;
    static_assert(kGatherRoom >= kPad);

    template <bool kFast>
    size_t DecodeCodes(CByteSource* source, uint8_t* out, size_t i, size_t end);
    [[noreturn]] void RaiseDataEnd(CByteSource* source) const;

    uint32_t m_root = 0;
    uint32_t m_clear = 0;
    uint8_t m_fill = 0;
    bool m_ended = true;

    // The sub-blocks as measured by Start: where the first size byte lies, the bytes the source
    // holds from there, the data bytes in whole sub-blocks, and whether the chain ends at a
    // terminator or where the source runs out (then m_failAt is the source position of the size
    // byte whose reading fails).
    const uint8_t* m_chain = nullptr;
    uint64_t m_chainAvailable = 0;
    uint64_t m_chainBytes = 0;
    uint64_t m_dataBytes = 0;
    bool m_truncated = false;
    uint32_t m_failAt = 0;
    PixelBlock m_data; // m_dataCapacity bytes, not zero-filled
    size_t m_dataCapacity = 0;

    // Decoding state carried between DecodeCodes's two loops.
    uint64_t m_bits = 0;
    uint32_t m_bitCount = 0;
    size_t m_in = 0;
    uint32_t m_width = 0;
    uint32_t m_free = 0;
    uint64_t m_prev = 0;
    uint32_t m_prevLength = 0;

    // The string table (its layout is in GifFrameLzw.cpp). One slot past the last code: once
    // the table is full, entries still "defined" go there. Only the codes below m_free mean
    // anything; the rest may hold what an earlier frame or an earlier clear left.
    alignas(64) std::array<uint64_t, kTableSize + 1> m_table;
};
