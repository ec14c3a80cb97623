// The LZW decoder of GIF image data: it turns a frame's minimum-code-size byte and the data
// sub-blocks after it into colour indices, one row at a time. The reader decodes a frame at once
// with CGifFrameLzw, which makes the same decisions; this decoder serves where the memory for
// that is refused.
//
// CGifLzw lives inside the GIF reader and allocates nothing: the string table, the bit buffer
// and the spill buffer for a string that runs past the end of a row are fixed arrays. Every
// string is written in place, from its last pixel back to its first, straight into the caller's
// row; each table entry keeps the last up-to-8 pixels of its string, so long strings move eight
// pixels per step. Codes are read from the sub-blocks where they lie in the byte source, which
// must hold its bytes in memory.
//
// Decisions about malformed data:
// - A minimum code size above 11 would need codes wider than 12 bits: IDS_ERR_BAD_DATA before any
//   code is read. A minimum code size of 0 falls back to the logical screen's table bits.
// - A code beyond the entry being defined (or a string code right after a clear code):
//   IDS_ERR_BAD_DATA.
// - The end code and a zero-length sub-block both end the data; so does a code cut short by the
//   terminator. After that the decoder reads nothing more and every pixel still wanted gets the
//   fill index (the frame's transparent index, else 0).
// - Data that runs out in the byte source itself raises the source's IDS_ERR_END_OF_DATA.
// - Every entry refers only to entries defined before it, so a string always ends: there is no
//   overlong or circular chain to detect.
#pragma once

#include <array>
#include <cstdint>

class CByteSource;

// What both LZW decoders share, so that a frame fails the same way on either path.
// Reads the minimum-code-size byte at the source's position: 0 gives fallbackBits, above 11
// raises IDS_ERR_BAD_DATA.
uint32_t ReadLzwRootSize(CByteSource* source, int fallbackBits);
// Raises IDS_ERR_BAD_DATA for a code that the data may not hold there.
[[noreturn]] void RaiseBadLzwCode();

class CGifLzw
{
public:
    // Reads the minimum-code-size byte at the source's position and resets the decoder.
    // fallbackBits replaces a minimum code size of 0; fill is written for pixels the data does
    // not supply.
    void Start(CByteSource* source, int fallbackBits, uint8_t fill);
    // Writes exactly count indices to out. Pixels of a string that does not fit open the next
    // row.
    void DecodeRow(CByteSource* source, uint8_t* out, uint32_t count);
    // True once the data has ended: later rows are all fill.
    bool Ended() const noexcept { return m_ended && m_spillLength == 0; }
    uint8_t Fill() const noexcept { return m_fill; }

private:
    static constexpr uint32_t kTableSize = 4096;
    static constexpr uint32_t kMaxWidth = 12;
    static constexpr uint32_t kNoCode = 4098;
    static constexpr uint32_t kChunk = 8;

    // One string of the table (m_table below).
    struct Entry
    {
        uint64_t tail;
        uint64_t info;
    };
    static_assert(sizeof(Entry) == 16, "one entry, one 16-byte slot");
    // Why DecodeRun stopped.
    enum class Halt
    {
        RowFull,   // the row's pixels are written
        NeedBytes, // the next code lies across a sub-block boundary: RefillSlow
        Spilled,   // a string ran past the row: its pixels wait in the spill buffer
        DataEnd,   // the end code
    };

    void ResetTable() noexcept;
    // Decodes codes into out from *i on while their bits lie in the current sub-block and their
    // strings fit the row; *i is then where the next pixel goes.
    Halt DecodeRun(uint8_t* out, uint32_t* i, uint32_t count);
    // Writes the string that ran past the row whole into the spill buffer, where DecodeRow takes
    // the row's part and the next rows the rest.
    void Spill() noexcept;
    // Refills the bit buffer across a sub-block boundary; false when the data has ended.
    bool RefillSlow(CByteSource* source);
    inline void WriteLongString(const Entry& string, uint8_t* out, uint32_t room) const noexcept;

    // Code sizes and the table's fill level.
    uint32_t m_root = 0;
    uint32_t m_clear = 0;
    uint32_t m_width = 0;
    uint32_t m_free = 0; // the next entry to define
    uint32_t m_prev = kNoCode;
    bool m_ended = true;
    uint8_t m_fill = 0;

    // Bits not yet used, lowest first, and the rest of the current sub-block.
    uint64_t m_bits = 0;
    uint32_t m_bitCount = 0;
    const uint8_t* m_in = nullptr;
    uint32_t m_inLeft = 0;

    // Pixels of a string that ran past the end of a row.
    uint32_t m_spillAt = 0;
    uint32_t m_spillLength = 0;
    Entry m_pastRow{}; // the string DecodeRun left for Spill
    std::array<uint8_t, kTableSize + kChunk> m_spill;

    // The string table (left uninitialised: Start writes the literals, and every other entry is
    // written before a code may refer to it). Entry e's string is link's string (a multiple of 8
    // pixels long) followed by the 1..8 pixels in tail (pixel k in bits 8k..8k+7, unused bytes
    // 0); its length, link and first pixel are packed in info (GifLzw.cpp). One entry fills 16
    // bytes, so a lookup touches one cache line, and it is written and read as two 8-byte
    // values, so an entry read right after it is written comes straight from the store.
    alignas(64) std::array<Entry, kTableSize> m_table;
};
