// Fuzz target for the import's video clip reader: libavformat's probe and demuxers and
// libavcodec's decoders behind our stream choice, limits, seeking and frame timing. The last
// byte chooses the range and rate; the decoder runs on one thread (threads would share the
// coverage counters). The clip's description and a frame for a thumbnail are read too.
#include "ImportFuzzSupport.h"
#include "convert/VideoClip.h"

namespace {
// Lower than the other import targets': a decoder holds many frames of the declared size (its
// references, one for each thread), so a few bytes declaring large frames cost it far more than
// one canvas, and libFuzzer's memory limit counts them all.
ImportLimits ClipLimits()
{
    ImportLimits limits = fuzz::SmallImportLimits();
    limits.maxCanvasBytes = 2u << 20;
    return limits;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t choice = data[size - 1];
    ClipRange clip;
    clip.start = (choice & 3) * 0.1;
    clip.duration = (choice >> 2 & 3) * 0.25;
    clip.fps = 1 + (choice >> 4) * 3;
    fuzz::RunDecoder(
        data, size - 1,
        [&](const uint8_t* bytes, size_t length, const ImportLimits&, CFrameSink& sink) {
            DecodeVideoPicture(bytes, length, ClipLimits(), clip, 1, sink);
        });
    if ((choice & 0x80) != 0) {
        const ClipInfo info = ReadClipInfo(data, size - 1, ClipLimits());
        if (info.ok)
            ReadClipFrame(data, size - 1, info.seconds / 2, ClipLimits(), 1);
    }
    return 0;
}
