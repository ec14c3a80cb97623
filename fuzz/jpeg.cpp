// Fuzz target for the JPEG reader: arbitrary bytes are described, decoded whole, decoded clipped
// and scaled by a region and size taken from the input's last bytes (the reduced and the
// resampling paths), and previewed with the quick flag. Limits are lowered so hostile headers
// fail quickly instead of allocating.
#include "imaging/Limits.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/readers/JpegReader.h"
#include "imaging/render/DibSurface.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"
#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>

namespace {

// Decoding time follows the declared picture size: an arithmetic-coded stream may legitimately
// describe a huge flat picture in a few bytes. Inputs declaring more than this are only described.
constexpr uint64_t kMaxFuzzPixels = 16u << 20;

void Decode(CImageReader& reader, CByteSource& source, const SIZE* size, const RECT* clip)
{
    CFrameSet set;
    CFrame** frames = nullptr;
    try {
        reader.LoadFrames(&source, &set, &frames, size, clip);
    } catch (CException* e) {
        e->Delete();
        return;
    }
    CFrameArray owner(frames, set.frameCount);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool limited = [] {
        DecodeLimits limits;
        limits.maxSurfaceBytes = 16u << 20;
        limits.maxDecodeBytes = 32u << 20;
        SetDecodeLimits(limits);
        return true;
    }();
    (void)limited;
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
    if (uint64_t(uint32_t(info.width)) * uint32_t(info.height) > kMaxFuzzPixels)
        return 0;
    Decode(reader, source, nullptr, nullptr);
    if (size >= 8) {
        const uint8_t* tail = data + size - 6;
        const RECT clip{tail[0] % 16, tail[1] % 16, tail[0] % 16 + tail[2] % 64 + 1,
                        tail[1] % 16 + tail[3] % 64 + 1};
        const SIZE scaled{tail[4] % 200 + 1, tail[5] % 200 + 1};
        Decode(reader, source, &scaled, nullptr);
        Decode(reader, source, &scaled, &clip);
    }
    CDibSurface surface;
    try {
        reader.LoadPreview(&source, &surface, 64, 48);
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
