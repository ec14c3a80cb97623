// Fuzz target for the import's PNG reader (libpng with our memory input and error handling).
#include "ImportFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RunDecoder(data, size, DecodePngPicture);
    return 0;
}
