// giflib reading a file held in memory, for the tests and benchmarks that compare our GIF reader
// with it. Header-only, so that only the programs that link giflib need it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <gif_lib.h>
#include <vector>

namespace gif {

// The bytes giflib reads through its input callback; must outlive the GifFileType.
struct GiflibMemoryInput
{
    const uint8_t* data;
    size_t size;
    size_t at;
};

inline int ReadGiflibMemory(GifFileType* file, GifByteType* out, int n)
{
    auto* in = static_cast<GiflibMemoryInput*>(file->UserData);
    const size_t take = std::min(static_cast<size_t>(n), in->size - in->at);
    std::memcpy(out, in->data + in->at, take);
    in->at += take;
    return static_cast<int>(take);
}

// Opens the file in input with giflib; null when giflib refuses it (error says why).
inline GifFileType* OpenWithGiflib(GiflibMemoryInput* input, int* error)
{
    return DGifOpen(input, ReadGiflibMemory, error);
}

} // namespace gif
