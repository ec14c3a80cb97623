// Fuzz target for the whole import: any bytes through format detection, decoding, fitting,
// colour reduction and GIF encoding, with the mode, platform, colour count and dithering taken
// from the input's last byte. A GIF that comes out must decode through our own reader.
#include "convert/Import.h"

#include "ImportFuzzSupport.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"

#include <cstdlib>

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
    // Threads would share the coverage counters, each slowing the others many times over; the
    // GIF is the same on one.
    options.threads = 1;
    const ImportResult result = ImportPicture(data, size - 1, options);
    if (!result.ok)
        return 0;
    CMemorySource source;
    source.Open(result.gif.data(), static_cast<uint32_t>(result.gif.size()));
    CAutoImageReader reader;
    CFrameSet set;
    CFrame** frames = nullptr;
    try {
        reader.LoadFrames(&source, &set, &frames, nullptr, nullptr);
    } catch (CException* e) {
        e->Delete();
        std::abort(); // the encoder wrote a GIF our own reader refuses
    }
    const CFrameArray owner(frames, set.frameCount);
    if (set.width != result.width || set.height != result.height)
        std::abort();
    return 0;
}
