// Writing indexed frames as a GIF89a stream through giflib's encoder (EGif*).
#pragma once

#include "convert/Parallel.h"
#include "convert/Quantize.h"

#include <array>
#include <cstdint>
#include <vector>

// The shortest delay written, in hundredths of a second: players show anything shorter at their
// own pace (most as 10), so a shorter one would not keep the animation's timing anyway.
constexpr int32_t kMinimumDelay = 2;

struct EncodedGif
{
    std::vector<uint8_t> bytes;
    int32_t frames = 0; // frames written: a frame identical to the one before adds its delay to it
};

// One global palette, the loop count as a NETSCAPE2.0 extension (animations only; kNoLoopCount
// writes none), every delay at least kMinimumDelay. The first frame covers the screen; each
// later frame keeps only the rectangle that changed and, where that makes the frame smaller,
// marks the pixels it leaves unchanged with the transparent index. Every frame is left in place
// (disposal kTemplateDisposal, never "restore"), so the GIF plays alike in a template's preview
// and in a GIF89a player (template/Playback.h): a pixel a frame leaves transparent shows what the
// frames before it left there. Frames that make a pixel transparent after an earlier one made
// it opaque therefore show the earlier colour there; the import never hands such frames over
// (SettleTransparency).
// With lossyTolerance above 0, a pixel may take another palette colour within that distance
// (LossyDistance) times frames.lossyScale where it lets LZW continue a string; transparency
// stays exact.
// Raises CConvertException* when giflib fails.
// The frames are encoded on at most threads threads (the same bytes for any count).
EncodedGif EncodeGif(const IndexedFrames& frames, int32_t loopCount, double lossyTolerance = 0,
                     unsigned threads = kMaxImportThreads);

// How far apart two colours are for the lossy encoder: the Euclidean distance in 8-bit RGB, with
// a change of lightness (BT.601 luma) counting a thousand times its square besides, the whole
// over the square root of five. The eye, and the likeness of fine detail, follow lightness more
// than hue: at the import's tolerance of 10 a pixel may change its hue by up to 22 steps, but
// its luma by less than one. On the import benchmark's photos, the Euclidean distance alone at 10
// made the GIFs 4% smaller for 0.0026 of SSIM; this one at 12 makes them as much smaller for under
// 0.0005.
double LossyDistance(const std::array<uint8_t, 3>& a, const std::array<uint8_t, 3>& b) noexcept;

// Test hook for the encoder's failure paths: the failWriteNumber-th piece of output giflib hands
// over from now (1 = the next, on any thread) is refused, as a full disk would refuse it; 0
// refuses none. Nothing in the program sets it.
void SetGifWriteFault(int failWriteNumber) noexcept;
