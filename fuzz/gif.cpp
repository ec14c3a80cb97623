// Fuzz target for the GIF reader: arbitrary bytes are opened and every frame decoded through the
// format-detecting reader, once at each frame's own size and once clipped and scaled by a region
// and size taken from the input's last bytes, so the direct, row-buffer and interlaced paths all
// run. Limits are lowered so hostile headers fail quickly instead of allocating.
#include "imaging/Limits.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"
#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>

namespace {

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
    CAutoImageReader reader;
    Decode(reader, source, nullptr, nullptr);
    if (size < 8)
        return 0;
    const uint8_t* tail = data + size - 6;
    const RECT clip{tail[0] % 32, tail[1] % 32, tail[0] % 32 + tail[2] % 128 + 1,
                    tail[1] % 32 + tail[3] % 128 + 1};
    const SIZE scaled{tail[4] % 200 + 1, tail[5] % 200 + 1};
    Decode(reader, source, &scaled, &clip);
    return 0;
}
