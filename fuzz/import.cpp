// Fuzz target for the whole import: any bytes through format detection, decoding, fitting,
// colour reduction and GIF encoding, with the mode, platform, colour count, dithering and the
// window's cut taken from the input's last byte. A GIF that comes out must decode through our
// own reader, and with a cut every pixel of every frame inside the window must be transparent.
#include "convert/Import.h"

#include "ImportFuzzSupport.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Whether every decoded pixel inside window is its frame's transparent index.
bool WindowCut(const CFrameArray& frames, const TransparentWindow& window)
{
    for (int32_t f = 0; f < frames.Count(); ++f) {
        const CFrame& frame = *frames[f];
        const RECT& r = frame.region;
        for (int32_t y = std::max(r.top, window.y); y < std::min(r.bottom, window.y + window.h);
             ++y)
            for (int32_t x = std::max(r.left, window.x); x < std::min(r.right, window.x + window.w);
                 ++x)
                if (frame.surface.Row(y - r.top)[x - r.left] != frame.surface.Transparent())
                    return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 0xFFFFFFFFu)
        return 0;
    fuzz::LowerDecodeLimits();
    const uint8_t choice = data[size - 1];
    ImportOptions options;
    options.limits = fuzz::SmallImportLimits();
    options.mode = static_cast<FitMode>(choice % 3);
    options.platform = static_cast<ImportPlatform>(choice / 3 % 3);
    options.colors = choice & 0x40 ? 256 : 2 + (choice & 15);
    options.dither = (choice & 0x80) != 0;
    options.cut = (choice & 0x20) != 0;
    // Threads would share the coverage counters, each slowing the others many times over; the
    // GIF is the same on one.
    options.threads = 1;
    const ImportResult result = ImportPicture(data, size - 1, options);
    if (!result.ok)
        return 0;
    CAutoImageReader reader;
    CFrameSet set;
    CFrameArray owner;
    try {
        owner = LoadFramesFromMemory(reader, result.gif.data(), result.gif.size(), &set);
    } catch (CException* e) {
        e->Delete();
        std::abort(); // the encoder wrote a GIF our own reader refuses
    }
    if (set.width != result.width || set.height != result.height)
        std::abort();
    if (options.cut && !WindowCut(owner, result.window))
        std::abort();
    return 0;
}
