// Fuzz target for the import's GIF compositing: every frame drawn onto the logical screen by its
// disposal and transparency, and the loop count read from the application extensions.
#include "ImportFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 0xFFFFFFFFu)
        return 0;
    (void)ReadGifLoopCount(data, size);
    fuzz::RunDecoder(data, size, DecodeGifPicture);
    return 0;
}
