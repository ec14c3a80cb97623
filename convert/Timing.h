// An animation's timing as the import changes it: which frames are kept (a range, then every
// Nth of it), how long each kept frame lasts, the order they play in (reversed, or forward and
// back) and the speed. Each step is a function over a list of frame indices or delays, so that
// any source of frames (a GIF's, a video's) goes through the same steps in the same order.
// Delays are in hundredths of a second throughout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The frames to keep, 0-based, both ends included; an end left open reaches the first or the
// last frame.
constexpr int32_t kOpenEnd = -1;
struct FrameRange
{
    int32_t first = kOpenEnd; // kOpenEnd: from frame 0
    int32_t last = kOpenEnd;  // kOpenEnd: to the last frame
};

// A range resolved against an animation: first <= last, both frames of it.
struct FrameSpan
{
    int32_t first = 0;
    int32_t last = 0;
};

// The speeds the import accepts: 2 plays twice as fast, 0.5 half as fast.
constexpr double kMinSpeed = 0.1;
constexpr double kMaxSpeed = 10.0;
// The shortest delay a changed speed writes (players show anything shorter at their own pace).
constexpr int32_t kShortestDelay = 2;
// The longest delay a GIF holds.
constexpr int32_t kLongestDelay = 65535;

// range against an animation of frameCount frames; "" and *span, or the one-line reason it is
// refused (empty, or reaching past the last frame).
std::string ResolveFrameRange(const FrameRange& range, int32_t frameCount, FrameSpan* span);

// Whether frame index is kept: inside span and a whole number of steps from its first frame.
bool KeepsFrame(const FrameSpan& span, int32_t step, int32_t index) noexcept;
// How many frames span keeps with every step-th taken (step >= 1).
int32_t KeptFrameCount(const FrameSpan& span, int32_t step) noexcept;
// The kept frames' delays, of an animation whose frames have delays (frames past its end count
// as not there): each kept frame lasts as long as the frames it stands for, itself and the
// ones up to the next kept frame or the end of the span, so the span's duration is unchanged.
std::vector<int32_t> SteppedDelays(const std::vector<int32_t>& delays, const FrameSpan& span,
                                   int32_t step);

// The order count frames play in, as positions 0 .. count-1: forward; reversed; with pingPong,
// that order and then back, the two end frames not repeated (0 1 2 3 2 1, so that looping
// plays 0 1 2 3 2 1 0 1 ...). Reverse comes first: reversed and ping-pong is 3 2 1 0 1 2.
std::vector<int32_t> PlaybackOrder(int32_t count, bool reverse, bool pingPong);
// The number of positions PlaybackOrder gives, without making them.
int32_t PlaybackLength(int32_t count, bool pingPong) noexcept;

// A delay at speed (kMinSpeed to kMaxSpeed): divided by it, rounded to the nearest hundredth
// (halves up), never below kShortestDelay nor above kLongestDelay. The speed counts to a
// thousandth.
int32_t ScaleDelay(int32_t delay, double speed) noexcept;

// One frame as it plays: which of the kept frames (a position in the kept list) and for how long.
struct TimedFrame
{
    int32_t frame = 0;
    int32_t delay = 0;
};
// All the steps after the frames are chosen, in their fixed order: the kept frames' delays
// (keptDelays, as SteppedDelays gives them), the playback order, then the speed. A single frame
// plays as a still, its delay kept as it is.
std::vector<TimedFrame> PlanPlayback(const std::vector<int32_t>& keptDelays, bool reverse,
                                     bool pingPong, double speed);

// Parsing the texts a person gives for these (jovtool's options, the import dialog's fields).
// Each returns "" with the value stored, or a one-line reason the text is refused (the value
// untouched).
// "A-B", "A-" or "-B": 0-based frame numbers, first not after last.
std::string ParseFrameRange(const std::string& text, FrameRange* range);
// A whole number from 1 up.
std::string ParseFrameStep(const std::string& text, int32_t* step);
// A decimal number from kMinSpeed to kMaxSpeed.
std::string ParseSpeed(const std::string& text, double* speed);
// A loop count from 0 to 65535, or "forever" (0: the loop extension's forever).
std::string ParseLoop(const std::string& text, int32_t* loop);

// The range as text ("5-20", "5-", "-20", "" for the whole animation).
std::string FrameRangeText(const FrameRange& range);
