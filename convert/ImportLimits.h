// How much an import may take. Frames are decoded, composited and fitted as they come. A still
// picture whose decoder makes rows one at a time is fitted row by row and never held whole; any
// other picture is held only as one canvas (two while a GIF frame asks to restore the one
// before it) and the few copies waiting to be fitted on other threads (kFitQueueBytes at most);
// what accumulates is the fitted frames at the platform's size. Each bound is checked
// against what the picture's headers declare before anything of that size is allocated.
#pragma once

#include "imaging/sources/ByteSource.h"

#include <cstdint>

struct ImportLimits
{
    // One full-size RGBA canvas (width x height x 4): the tool's surface limit, 32 million
    // pixels (a JPEG is decoded reduced, so a photo of far more pixels still fits).
    uint64_t maxCanvasBytes = 128ull * 1024 * 1024;
    // The pixels of a still picture that is decoded row by row (PNG, BMP, a GIF of one image, a
    // JPEG at the size it is decoded at): it is never held whole, so only the work bounds it.
    // At this size a still takes a few seconds; the image library bounds its pictures the same.
    uint64_t maxStillPixels = 1ull << 28;
    // Every frame's canvas added up (frames x width x height x 4): the work an import does. A
    // few hundred bytes of GIF can declare thousands of large frames; this bounds the time.
    uint64_t maxStreamBytes = 4ull * 1024 * 1024 * 1024;
    // The fitted frames kept for colour reduction and encoding (frames x 218 x 172 x 4 at most):
    // nearly 900 frames. With a canvas and the frames' palette indices beside them, an import's
    // peak stays near 300 MiB whatever the picture declares.
    uint64_t maxFittedBytes = 128ull * 1024 * 1024;
};

constexpr ImportLimits kImportLimits{};

// The largest picture an import reads, in bytes: the image library's byte sources address 32
// bits. A larger file is refused before any of it is read, as too large (kLargerThanSourceText).
constexpr uint64_t kMaxPictureBytes = kMaxSourceBytes;
