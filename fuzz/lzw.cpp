// Fuzz target for the GIF LZW decoders on their own, without the block scan around it. The input
// is a minimum code size byte followed by raw LZW codes (the form of the corpus's .giflzw files);
// the target frames the codes into sub-blocks whose size follows from the input's length, so
// codes straddle block boundaries at every offset, and decodes rows of a width that also follows
// from the length, so strings spill from row to row. The whole-frame decoder then decodes the
// same rows at once and must give the same pixels and fail with the same error; the framing
// sometimes leaves out the terminator, so that the data runs out in the source.
#include "imaging/ZepException.h"
#include "imaging/readers/GifFrameLzw.h"
#include "imaging/readers/GifLzw.h"
#include "imaging/sources/ByteSource.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// Far more pixels than any seed holds, few enough that a string-heavy input ends within a second.
constexpr uint64_t kMaxPixels = 16u << 20;
// The rows compared between the two decoders.
constexpr uint64_t kComparedPixels = 1u << 20;

// A library error as its four numbers; all zero for success.
struct Outcome
{
    uint32_t code = 0;
    uint32_t module = 0;
    uint32_t context = 0;
    uint32_t line = 0;

    bool operator!=(const Outcome& o) const
    {
        return code != o.code || module != o.module || context != o.context || line != o.line;
    }
};

Outcome Take(CException* e)
{
    ExceptionPtr owner(e);
    Outcome o{1, 0, 0, 0};
    if (auto* z = dynamic_cast<CZEPException*>(e))
        o = Outcome{z->GetCode(), z->GetModule(), z->GetContext(), z->GetLine()};
    return o;
}

std::vector<uint8_t> Frame(const uint8_t* data, size_t size)
{
    const size_t blockSize = 1 + size % 255;
    std::vector<uint8_t> out;
    out.reserve(size + size / blockSize + 3);
    out.push_back(data[0]);
    for (size_t at = 1; at < size; at += blockSize) {
        const size_t n = std::min(blockSize, size - at);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data + at, data + at + n);
    }
    if (size % 7 != 3)
        out.push_back(0); // the terminator
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 24))
        return 0;
    const std::vector<uint8_t> framed = Frame(data, size);
    const uint32_t width = 1 + static_cast<uint32_t>(size * 7 % 301);
    std::vector<uint8_t> row(width);
    std::vector<uint8_t> rows;
    uint64_t asked = 0; // rows asked of the row decoder within the compared pixels
    Outcome byRows;
    bool inCompared = true; // where the row decoder is when it fails
    // The decoder keeps a 64 KiB table: on the heap, as inside the reader.
    const auto lzw = std::make_unique<CGifLzw>();
    CMemorySource source;
    source.Open(framed.data(), static_cast<uint32_t>(framed.size()));
    try {
        lzw->Start(&source, 8, 0);
        for (uint64_t done = 0; !lzw->Ended() && done < kMaxPixels; done += width) {
            const bool compared = done + width <= kComparedPixels;
            inCompared = compared;
            asked += compared ? 1 : 0;
            lzw->DecodeRow(&source, row.data(), width);
            if (compared)
                rows.insert(rows.end(), row.begin(), row.end());
        }
    } catch (CException* e) {
        byRows = Take(e);
    }
    if (byRows.code == 0 && asked * width != rows.size())
        __builtin_trap();

    // The same rows at once. A failure past the compared rows is not the frame decoder's to meet.
    const size_t count = static_cast<size_t>(asked * width);
    std::vector<uint8_t> whole(count + CGifFrameLzw::kSlack);
    const auto frame = std::make_unique<CGifFrameLzw>();
    Outcome atOnce;
    try {
        CMemorySource again;
        again.Open(framed.data(), static_cast<uint32_t>(framed.size()));
        frame->Start(&again, 8, 0);
        if (!frame->Gather())
            return 0;
        frame->Decode(&again, whole.data(), count, whole.size());
    } catch (CException* e) {
        atOnce = Take(e);
    }
    if (byRows.code != 0 && inCompared ? atOnce != byRows : atOnce.code != 0)
        __builtin_trap();
    if (atOnce.code == 0 && std::memcmp(whole.data(), rows.data(), count) != 0)
        __builtin_trap();
    return 0;
}
