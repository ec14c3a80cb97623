// Fuzz target for the whole decoding road a picture of any format takes: format detection, the
// format-detecting reader with whichever per-format reader the bytes select, and LoadFrames. The
// input's length picks one of three ways of loading (own size, scaled into a small box, clipped),
// so that seeds stay real files and every frame placement path is reached. The frames are then
// drawn as the preview draws them.
#include "app/PreviewRenderer.h"
#include "imaging/Limits.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"
#include "platform/Exception.h"

#include <cstdint>
#include <cstring>

namespace {
// Touches the last byte of every row a frame's surface claims: ASan reports a block smaller than
// its rows.
uint32_t TouchFrame(const CFrame& frame)
{
    const CDibSurface& s = frame.surface;
    if (s.IsEmpty())
        return 0;
    uint32_t sum = 0;
    for (int32_t y = 0; y < s.Height(); ++y)
        sum += s.Row(y)[s.Stride() - 1];
    return sum;
}

// Every frame drawn as the preview draws a template's frames, whatever its size and place.
void RenderEveryFrame(CFrame* const* frames, int32_t count, bool pocketPC)
{
    static CPreviewPicture picture;
    PreviewState state;
    state.frames = frames;
    state.frameCount = count;
    state.pocketPC = pocketPC;
    for (int32_t i = 0; i < count; ++i) {
        state.frameIndex = i;
        RenderPreview(state, nullptr, &picture);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Far below the program's limits: a picture that would need more is refused at once, so the
    // fuzzer spends its time on parsing rather than on filling huge surfaces.
    DecodeLimits limits;
    limits.maxSurfaceBytes = 16u << 20;
    limits.maxDecodeBytes = 64u << 20;
    limits.maxImagePixels = 1u << 24;
    SetDecodeLimits(limits);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > UINT32_MAX)
        return 0;
    CAutoImageReader reader;
    CFrameSet set;
    CFrameArray owned;
    try {
        volatile ImageFormat format = DetectFormatOfBytes(data, size);
        (void)format;
        const SIZE box{64, 48};
        const RECT clip{3, 2, 40, 30};
        const SIZE* scaled = size % 3 == 1 ? &box : nullptr;
        const RECT* clipped = size % 3 == 2 ? &clip : nullptr;
        owned = LoadFramesFromMemory(reader, data, size, &set, scaled, clipped);
    } catch (CException* e) {
        ExceptionPtr owner(e);
        return 0;
    }
    volatile uint32_t sink = 0;
    for (int32_t i = 0; i < owned.Count(); ++i)
        sink = sink + TouchFrame(*owned[i]);
    RenderEveryFrame(owned.Get(), owned.Count(), size % 2 == 0);
    return 0;
}
