// Fuzz target for the GIF reader itself (format detection has its own target, auto): arbitrary
// bytes are opened and every frame decoded, once at each frame's own size and once clipped and
// scaled by a region and size taken from the input's last bytes, so the direct, row-buffer and
// interlaced paths all run. Limits are lowered so hostile headers fail quickly instead of
// allocating. One reader reads every input, as a batch reads its files: what one input leaves in
// the reader's buffers must never show in the next.
#include "FuzzSupport.h"
#include "imaging/readers/GifReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CGifReader reader;
    fuzz::DecodeWholeThenPlaced(reader, data, size, 32, 128);
    return 0;
}
