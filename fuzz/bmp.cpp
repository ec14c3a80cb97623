// Fuzz target for the bitmap reader: arbitrary bytes are decoded whole, then clipped and scaled
// by a region and size taken from the input's last bytes, so both the straight and the row-buffer
// paths run. Limits are lowered so hostile headers fail quickly instead of allocating.
#include "FuzzSupport.h"
#include "imaging/readers/BmpReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CBmpReader reader;
    fuzz::DecodeWholeThenPlaced(reader, data, size, 16, 64);
    return 0;
}
