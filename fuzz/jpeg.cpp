// Fuzz target for the JPEG reader: arbitrary bytes are described, decoded whole, decoded clipped
// and scaled by a region and size taken from the input's last bytes (the reduced and the
// resampling paths), and previewed with the quick flag. Limits are lowered so hostile headers
// fail quickly instead of allocating.
#include "FuzzSupport.h"
#include "imaging/readers/JpegReader.h"
#include "imaging/render/DibSurface.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::LowerDecodeLimits();
    if (size == 0 || size > 0xFFFFFFFFu)
        return 0;
    CMemorySource source;
    source.Open(data, static_cast<uint32_t>(size));
    CJpegReader reader;
    ImageInfo info;
    InitImageInfo(&info);
    try {
        reader.ReadInfo(&source, &info);
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    if (fuzz::DeclaresTooManyPixels(info))
        return 0;
    fuzz::DecodeEveryFrame(reader, data, size, nullptr, nullptr);
    if (size >= 8) {
        const fuzz::TailPlacement at = fuzz::PlacementFromTail(data, size, 16, 64);
        fuzz::DecodeEveryFrame(reader, data, size, &at.size, nullptr);
        fuzz::DecodeEveryFrame(reader, data, size, &at.size, &at.clip);
    }
    CDibSurface surface;
    try {
        reader.LoadPreview(&source, &surface, 64, 48);
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
