// Fuzz target for the whole import: any bytes through format detection, decoding, framing and
// timing, fitting, colour reduction and GIF encoding. The input's last byte chooses the mode,
// platform, colour count (or, with all of them, a most bytes), dithering and the window's cut;
// the two before it the turn, the playback order and loop count, the frame range, step and speed
// (values at and past their edges among them); the rest is the picture. A GIF that comes out
// must decode through our own GIF reader, lie within the bytes asked for, and with a cut have every
// pixel of every frame inside the window transparent.
#include "convert/Import.h"

#include "ImportFuzzSupport.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/readers/GifReader.h"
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

// The framing and timing options from two bytes: turn (rotation, mirrors, reverse, ping-pong,
// loop) and timing (range, step, speed). Ranges past a small animation's end and a step longer
// than the range are among them, so refusals and single-frame results are reached too.
void ChooseFraming(uint8_t turn, uint8_t timing, ImportOptions* options)
{
    options->turn.rotate = (turn & 3) * 90;
    options->turn.flipHorizontal = (turn & 4) != 0;
    options->turn.flipVertical = (turn & 8) != 0;
    options->reverse = (turn & 16) != 0;
    options->pingPong = (turn & 32) != 0;
    static const int32_t kLoops[] = {-1, 0, 1, 65535};
    if (const int32_t loop = kLoops[turn >> 6]; loop >= 0)
        options->loop = loop;
    static const FrameRange kRanges[] = {
        {kOpenEnd, kOpenEnd}, {1, kOpenEnd}, {kOpenEnd, 0}, {0, 1}, {1, 2},
        {2, kOpenEnd},        {0, 1000},     {3, 3}};
    options->frames = kRanges[timing & 7];
    static const int32_t kSteps[] = {1, 2, 3, 1000};
    options->frameStep = kSteps[(timing >> 3) & 3];
    static const double kSpeeds[] = {1.0, kMinSpeed, 2.5, kMaxSpeed};
    options->speed = kSpeeds[(timing >> 5) & 3];
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 0xFFFFFFFFu)
        return 0;
    fuzz::LowerDecodeLimits();
    const uint8_t choice = data[size - 1];
    ImportOptions options;
    options.limits = fuzz::SmallImportLimits();
    options.mode = static_cast<FitMode>(choice % 3);
    options.platform = static_cast<ImportPlatform>(choice / 3 % 3);
    options.colors = choice & 0x40 ? 256 : 2 + (choice & 15);
    // With all the colours, the low bits ask for a GIF within 512 bytes to 8 MiB instead: the
    // trial GIFs, their judging and the "cannot fit" refusal.
    if ((choice & 0x40) != 0 && (choice & 15) != 0)
        options.maxBytes = uint64_t(256) << (choice & 15);
    options.dither = (choice & 0x80) != 0;
    options.cut = (choice & 0x20) != 0;
    ChooseFraming(data[size - 2], data[size - 3], &options);
    // Threads would share the coverage counters, each slowing the others many times over; the
    // GIF is the same on one.
    options.threads = 1;
    const ImportResult result = ImportPicture(data, size - 3, options);
    if (!result.Ok())
        return 0;
    if (options.maxBytes > 0 && result.gif.size() > options.maxBytes)
        std::abort(); // a GIF past the bytes allowed
    // One reader for every input's GIF, as a batch reads its files.
    static CGifReader reader;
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
    // The frames kept lie in the range asked for, and each plays at least once.
    if (result.framesKept < 1 || result.frames.first > result.frames.last ||
        result.framesOut > PlaybackLength(result.framesKept, options.pingPong))
        std::abort();
    return 0;
}
