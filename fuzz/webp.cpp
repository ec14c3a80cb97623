// Fuzz target for the import's WebP reader (libwebp's demuxer and animation decoder behind our
// size checks).
#include "ImportFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RunDecoder(data, size, DecodeWebpPicture);
    return 0;
}
