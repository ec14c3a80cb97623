// Run-length coded bitmap rows (4 and 8 bits per pixel). A row is a sequence of encoded runs
// (count, value) and escapes (0, code): end of line, end of bitmap, delta (dx, dy) and absolute
// runs of literal pixels padded to a 16-bit boundary.
//
// Decisions about what real files do:
// - Every row starts as all 0: pixels the data never reaches, or that a delta jumps over, are
//   index 0, never what an earlier row left behind.
// - When a row is full, an end-of-line escape right after it belongs to that row and is
//   consumed; an end-of-bitmap escape there is consumed and remembered. Encoders write an
//   explicit end of line after every full row, and reading it as an empty next row would lose
//   every second row.
// - A delta is applied: x moves right by dx; dy > 0 ends this row and the next dy - 1 rows, and
//   the row it lands on continues at the column the delta reached.
// - After the end of bitmap every remaining row is 0 and nothing more is read.
// - Pixels of a run beyond the row's width are dropped.
#include "imaging/readers/BmpRows.h"
#include "imaging/sources/ByteSource.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kEscape = 0;
constexpr uint8_t kEndOfLine = 0;
constexpr uint8_t kEndOfBitmap = 1;
constexpr uint8_t kDelta = 2;

class CBmpRleRows final : public CBmpRowDecoder
{
public:
    CBmpRleRows(CByteSource* source, int32_t width, bool fourBit)
        : m_source(source)
        , m_width(width)
        , m_fourBit(fourBit)
    {}

    int64_t ConvertRow(uint8_t* out) override;
    void SkipRows(int64_t count) override;

private:
    void WriteRun(uint8_t* out, int64_t x, uint32_t count, uint8_t value) const;
    void WriteAbsolute(uint8_t* out, int64_t x, uint32_t count);
    void ConsumeRowEnd();

    CByteSource* m_source;
    int64_t m_width;
    bool m_fourBit;
    bool m_endOfBitmap = false;
    int64_t m_emptyRows = 0; // rows a delta has already ended
    int64_t m_startX = 0;    // where the row a delta landed on continues
};

int64_t CBmpRleRows::ConvertRow(uint8_t* out)
{
    if (m_endOfBitmap)
        return 0;
    if (m_emptyRows > 0) {
        --m_emptyRows;
        return 0;
    }
    int64_t x = m_startX;
    m_startX = 0;
    if (out != nullptr)
        std::memset(out, 0, static_cast<size_t>(std::min(x, m_width)));
    while (x < m_width) {
        const uint8_t count = m_source->ReadU8();
        if (count != kEscape) {
            WriteRun(out, x, count, m_source->ReadU8());
            x += count;
            continue;
        }
        const uint8_t code = m_source->ReadU8();
        if (code == kEndOfLine)
            return x;
        if (code == kEndOfBitmap) {
            m_endOfBitmap = true;
            return x;
        }
        if (code == kDelta) {
            const uint8_t dx = m_source->ReadU8();
            const uint8_t dy = m_source->ReadU8();
            if (dy > 0) {
                m_emptyRows = dy - 1;
                m_startX = x + dx;
                return x;
            }
            WriteRun(out, x, dx, 0);
            x += dx;
            continue;
        }
        WriteAbsolute(out, x, code);
        x += code;
    }
    ConsumeRowEnd();
    return m_width;
}

void CBmpRleRows::SkipRows(int64_t count)
{
    while (count > 0 && !m_endOfBitmap) {
        if (m_emptyRows > 0) {
            const int64_t n = std::min(count, m_emptyRows);
            m_emptyRows -= n;
            count -= n;
            continue;
        }
        ConvertRow(nullptr);
        --count;
    }
}

// count pixels from x on, alternating between the high and the low nibble at 4 bits per pixel.
void CBmpRleRows::WriteRun(uint8_t* out, int64_t x, uint32_t count, uint8_t value) const
{
    if (out == nullptr || x >= m_width)
        return;
    const int64_t n = std::min<int64_t>(count, m_width - x);
    uint8_t* p = out + x;
    if (!m_fourBit) {
        std::memset(p, value, static_cast<size_t>(n));
        return;
    }
    const uint8_t pair[2] = {static_cast<uint8_t>(value >> 4), static_cast<uint8_t>(value & 0x0F)};
    for (int64_t i = 0; i < n; ++i)
        p[i] = pair[i & 1];
}

// An absolute run of count literal pixels; the bytes holding them are padded to an even count.
void CBmpRleRows::WriteAbsolute(uint8_t* out, int64_t x, uint32_t count)
{
    const uint32_t bytes = m_fourBit ? (count + 1) / 2 : count;
    const uint8_t* data = m_source->Read(bytes + (bytes & 1));
    if (out == nullptr || x >= m_width)
        return;
    const int64_t n = std::min<int64_t>(count, m_width - x);
    uint8_t* p = out + x;
    if (!m_fourBit) {
        std::memcpy(p, data, static_cast<size_t>(n));
        return;
    }
    for (int64_t i = 0; i < n; ++i)
        p[i] = (i & 1) ? (data[i / 2] & 0x0F) : (data[i / 2] >> 4);
}

void CBmpRleRows::ConsumeRowEnd()
{
    uint32_t available = 2;
    const uint8_t* next = m_source->Peek(&available);
    if (available < 2 || next[0] != kEscape)
        return;
    if (next[1] == kEndOfLine || next[1] == kEndOfBitmap) {
        m_endOfBitmap = next[1] == kEndOfBitmap;
        m_source->Skip(2);
    }
}

} // namespace

std::unique_ptr<CBmpRowDecoder> MakeBmpRleDecoder(CByteSource* source, int32_t width,
                                                  int32_t bitsPerPixel)
{
    return std::make_unique<CBmpRleRows>(source, width, bitsPerPixel == 4);
}
