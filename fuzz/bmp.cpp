// Fuzz target for the bitmap reader: arbitrary bytes are decoded whole, then clipped and scaled
// by a region and size taken from the input's last bytes, so both the straight and the row-buffer
// paths run. Limits are lowered so hostile headers fail quickly instead of allocating.
#include "FuzzSupport.h"
#include "imaging/readers/BmpReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::LowerDecodeLimits();
    if (size == 0 || size > 0xFFFFFFFFu)
        return 0;
    CMemorySource source;
    source.Open(data, static_cast<uint32_t>(size));
    CBmpReader reader;
    fuzz::DecodeEveryFrame(reader, source, nullptr, nullptr);
    if (size < 8)
        return 0;
    const fuzz::TailPlacement at = fuzz::PlacementFromTail(data, size, 16, 64);
    fuzz::DecodeEveryFrame(reader, source, &at.size, &at.clip);
    return 0;
}
