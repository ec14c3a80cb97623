// Fuzz target for the GIF LZW decoder on its own, without the block scan around it. The input is
// a minimum code size byte followed by raw LZW codes (the form of the corpus's .giflzw files);
// the target frames the codes into sub-blocks whose size follows from the input's length, so
// codes straddle block boundaries at every offset, and decodes rows of a width that also follows
// from the length, so strings spill from row to row.
#include "imaging/readers/GifLzw.h"
#include "imaging/sources/ByteSource.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {
// Far more pixels than any seed holds, few enough that a string-heavy input ends within a second.
constexpr uint64_t kMaxPixels = 16u << 20;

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
    // The decoder keeps a 64 KiB table: on the heap, as inside the reader.
    const auto lzw = std::make_unique<CGifLzw>();
    CMemorySource source;
    try {
        source.Open(framed.data(), static_cast<uint32_t>(framed.size()));
        lzw->Start(&source, 8, 0);
        for (uint64_t done = 0; !lzw->Ended() && done < kMaxPixels; done += width)
            lzw->DecodeRow(&source, row.data(), width);
    } catch (CException* e) {
        ExceptionPtr owner(e);
    }
    return 0;
}
