// How alike a GIF made from a picture looks to the fitted frames it was made from: SSIM (the
// structural similarity of Wang, Bovik, Sheikh and Simoncelli) over 7 x 7 windows of luma and of
// the two chroma channels (BT.601), weighted 6 : 1 : 1, both pictures laid over mid grey so that
// a transparent pixel counts the same in both. An animation is judged at up to kLikenessSamples
// moments spread over its playing time, each reference frame against the GIF's frame on show
// at that moment, so that a GIF that keeps fewer frames loses where the picture moves.
#pragma once

#include "convert/Canvas.h"
#include "convert/ImportLimits.h"
#include "convert/Timing.h"
#include "template/Platforms.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The most moments of an animation that are judged: each costs a comparison of two frames.
constexpr int kLikenessSamples = 16;

// The SSIM of two pictures of one size over mid grey: 1 for the same pixels, lower the less
// alike (it may go below 0 for pictures that are alike in nothing).
double PictureLikeness(const RgbaImage& a, const RgbaImage& b);

// The reference of one import: the fitted frames as they play. Built once, it judges any number
// of trial GIFs; it holds its own copies of what it needs, so the frames may change afterwards.
class CLikeness
{
public:
    // frames: the fitted frames (all of one size); playback: the order and delays they play
    // in (PlanPlayback). ignored: a part of the picture left out of the judging (the window
    // cut through it, which is transparent in every GIF made).
    CLikeness(const std::vector<RgbaFrame>& frames, const std::vector<TimedFrame>& playback,
              const std::optional<TransparentWindow>& ignored);
    ~CLikeness();
    CLikeness(const CLikeness&) = delete;
    CLikeness& operator=(const CLikeness&) = delete;

    // The likeness of a GIF made from the frames (decoded within limits, judged on at most
    // threads threads): 1 at best. Raises CConvertException* when the GIF does not decode or is
    // of another size.
    double Score(const std::vector<uint8_t>& gif, const ImportLimits& limits,
                 unsigned threads = 1) const;

    // The likeness of frames (the fitted frames, alpha thresholded or not) played as shown:
    // what a GIF that keeps only some of them, each in full, would score at most.
    double Ceiling(const std::vector<RgbaFrame>& frames, const std::vector<TimedFrame>& shown,
                   unsigned threads = 1) const;

    struct Channels; // one picture's planes and window statistics

private:
    struct Sample
    {
        double time = 0;   // hundredths of a second from the start
        double weight = 1; // its share of the score
        size_t reference = 0;
    };
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<Channels> m_references;
    std::vector<Sample> m_samples; // in order of time
};
