// The best-looking GIF of a picture within a number of bytes. Bytes and looks both fall as the
// palette shrinks, the lossy tolerance grows and an animation keeps fewer frames, but not at the
// same rates on every picture: a photo loses little to a larger tolerance, a flat drawing little
// to fewer colours, an animation whose frames look alike little to fewer frames. So the search
// measures: it makes trial GIFs and judges each that fits by its likeness to the fitted frames
// (CLikeness), then takes the best-looking. It starts from the import as it would be made
// without a limit (taken at once when it fits) and the smallest GIF it can make (when even that
// does not fit, no other will); then, for each frame step (1 first, then 2, 3, 4, 6 and 8 while
// a larger one still looks better, and could: the frames themselves kept at that step must look
// better than the best GIF so far), the palettes and tolerances that just fit. It stops after
// kMaxSizeTrials GIFs.
#pragma once

#include "convert/Likeness.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The most trial GIFs one search makes (each one reduction and encoding; a palette is reduced
// once for all the tolerances tried with it).
constexpr int kMaxSizeTrials = 24;

// One way of reducing and encoding the fitted frames.
struct Reduction
{
    int colors = 256;
    double tolerance = 0; // the lossy tolerance
    int32_t frameStep = 1;
};

// Makes the trial GIFs of one picture for the search.
class CTrialMaker
{
public:
    virtual ~CTrialMaker() = default;
    // The GIF of one reduction; valid until the next call.
    virtual const std::vector<uint8_t>& Make(const Reduction& reduction) = 0;
    // Keeps what Make made last as the choice so far, in place of the one kept before.
    virtual void KeepLast() = 0;
    // The tolerance below which the lossy encoder changes no pixel of a reduction of this many
    // colours and this step (the distance of its two closest colours): every tolerance below it
    // makes the same GIF.
    virtual double LossFreeBelow(int colors, int32_t step) = 0;
};

struct SizeSearchSpace
{
    int colors = 256;      // the most colours (the trial of the most)
    double tolerance = 0;  // the least lossy tolerance
    int32_t frames = 1;    // the fitted frames (a frame step needs more than one frame)
    uint64_t maxBytes = 0; // the GIF's most bytes
    unsigned threads = 1;  // the most the trials are judged on
    // The likeness of the fitted frames themselves kept at a frame step (CLikeness::Ceiling):
    // no GIF of that step looks better. None: every step is tried.
    std::function<double(int32_t step)> stepCeiling;
};

struct SizeChoice
{
    bool found = false; // false: nothing fitted
    Reduction reduction;
    size_t bytes = 0;
    double score = 0;    // the likeness, 1 at best
    size_t smallest = 0; // the fewest bytes of any trial
    int trials = 0;      // GIFs made
};

// Searches, calling progress(trials made, kMaxSizeTrials) after each trial (it may raise to
// cancel). The chosen GIF is the one maker kept last.
SizeChoice SearchWithinBytes(CTrialMaker& maker, const CLikeness& likeness,
                             const SizeSearchSpace& space, const ImportLimits& limits,
                             const std::function<void(int done, int total)>& progress);
