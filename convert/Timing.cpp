// The timing steps of an import and the parsing of their texts.
#include "convert/Timing.h"

#include "platform/StringTable.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {
// A whole number of at most nine digits (no sign, no spaces), so it fits in 32 bits.
bool ParseCount(const std::string& text, int32_t* out)
{
    if (text.empty() || text.size() > 9)
        return false;
    int32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    *out = value;
    return true;
}

// Digits only, at least one: a whole number, however many digits.
bool AllDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}
} // namespace

std::string ResolveFrameRange(const FrameRange& range, int32_t frameCount, FrameSpan* span)
{
    const int32_t first = range.first == kOpenEnd ? 0 : range.first;
    const int32_t last = range.last == kOpenEnd ? frameCount - 1 : range.last;
    const std::string text = FrameRangeText(range);
    if (first < 0 || (range.last != kOpenEnd && range.last < 0))
        return "the frame range " + text + " has a negative frame";
    if (first > last && range.first != kOpenEnd && range.last != kOpenEnd)
        return "the frame range " + text + " is empty: its first frame comes after its last";
    if (first >= frameCount || last >= frameCount)
        return FormatString("the frame range %s lies outside the animation: it has %d frame%s "
                            "(0 to %d)",
                            text.c_str(), frameCount, frameCount == 1 ? "" : "s", frameCount - 1);
    span->first = first;
    span->last = last;
    return std::string();
}

bool KeepsFrame(const FrameSpan& span, int32_t step, int32_t index) noexcept
{
    return index >= span.first && index <= span.last && (index - span.first) % step == 0;
}

int32_t KeptFrameCount(const FrameSpan& span, int32_t step) noexcept
{
    if (span.last < span.first || step < 1)
        return 0;
    return (span.last - span.first) / step + 1;
}

std::vector<int32_t> SteppedDelays(const std::vector<int32_t>& delays, const FrameSpan& span,
                                   int32_t step)
{
    std::vector<int32_t> kept;
    const int64_t end = std::min<int64_t>(span.last, int64_t(delays.size()) - 1);
    for (int64_t i = span.first; i <= end; ++i) {
        if ((i - span.first) % step == 0)
            kept.push_back(0);
        // Summed in 64 bits and held at the longest a GIF says: a kept frame may stand for
        // many long ones.
        kept.back() =
            int32_t(std::min<int64_t>(int64_t(kept.back()) + delays[size_t(i)], kLongestDelay));
    }
    return kept;
}

int32_t PlaybackLength(int32_t count, bool pingPong) noexcept
{
    if (count <= 0)
        return 0;
    return pingPong && count > 2 ? 2 * count - 2 : count;
}

std::vector<int32_t> PlaybackOrder(int32_t count, bool reverse, bool pingPong)
{
    std::vector<int32_t> order;
    if (count <= 0)
        return order;
    order.reserve(size_t(PlaybackLength(count, pingPong)));
    for (int32_t i = 0; i < count; ++i)
        order.push_back(reverse ? count - 1 - i : i);
    if (pingPong)
        for (int32_t i = count - 2; i >= 1; --i)
            order.push_back(order[size_t(i)]);
    return order;
}

int32_t ScaleDelay(int32_t delay, double speed) noexcept
{
    // In thousandths, so that 0.3 and the other decimals a person types divide exactly.
    const double clamped = std::min(std::max(speed, kMinSpeed), kMaxSpeed);
    const int64_t milli = std::llround(clamped * 1000);
    const int64_t scaled = (int64_t(std::max(delay, 0)) * 2000 + milli) / (2 * milli);
    return int32_t(std::clamp<int64_t>(scaled, kShortestDelay, kLongestDelay));
}

std::vector<TimedFrame> PlanPlayback(const std::vector<int32_t>& keptDelays, bool reverse,
                                     bool pingPong, double speed)
{
    std::vector<TimedFrame> plan;
    const std::vector<int32_t> order = PlaybackOrder(int32_t(keptDelays.size()), reverse, pingPong);
    plan.reserve(order.size());
    // A single frame is a still: its delay means nothing and is left as it is.
    for (const int32_t frame : order)
        plan.push_back(TimedFrame{frame, order.size() == 1
                                             ? keptDelays[size_t(frame)]
                                             : ScaleDelay(keptDelays[size_t(frame)], speed)});
    return plan;
}

std::string ParseFrameRange(const std::string& text, FrameRange* range)
{
    const size_t dash = text.find('-');
    FrameRange parsed;
    const std::string first = dash == std::string::npos ? text : text.substr(0, dash);
    const std::string last = dash == std::string::npos ? "" : text.substr(dash + 1);
    const bool ok = dash != std::string::npos && (!first.empty() || !last.empty()) &&
                    (first.empty() || ParseCount(first, &parsed.first)) &&
                    (last.empty() || ParseCount(last, &parsed.last));
    // A number of more digits than ParseCount takes is a frame past any animation, not a
    // malformed range.
    const bool numbers = dash != std::string::npos && (!first.empty() || !last.empty()) &&
                         (first.empty() || AllDigits(first)) && (last.empty() || AllDigits(last));
    if (!ok && numbers)
        return "the frame range " + text + " reaches past any animation: frame numbers go up to " +
               "999999999";
    if (!ok)
        return Quoted(text) + " is not a frame range: give A-B, A- or -B (0-based frame numbers)";
    if (!first.empty() && !last.empty() && parsed.first > parsed.last)
        return "the frame range " + text + " is empty: its first frame comes after its last";
    *range = parsed;
    return std::string();
}

std::string ParseFrameStep(const std::string& text, int32_t* step)
{
    int32_t value = 0;
    if (!ParseCount(text, &value) && AllDigits(text))
        return "the frame step " + text + " is too large: give a whole number from 1 to 999999999";
    if (!ParseCount(text, &value) || value < 1)
        return Quoted(text) + " is not a frame step: give a whole number from 1 up (2 keeps every "
                              "other frame)";
    *step = value;
    return std::string();
}

std::string ParseSpeed(const std::string& text, double* speed)
{
    // Digits and at most one point: strtod alone would take "inf", "1e1" or leading spaces.
    // Of any length: a number of many digits is out of range, not malformed.
    const bool plain = !text.empty() &&
                       text.find_first_not_of("0123456789.") == std::string::npos &&
                       std::count(text.begin(), text.end(), '.') <= 1 && text != ".";
    char* end = nullptr;
    errno = 0;
    const double value = plain ? std::strtod(text.c_str(), &end) : 0;
    if (!plain || end == nullptr || *end != '\0')
        return Quoted(text) + " is not a speed: give a number from 0.1 to 10 (2 plays twice as "
                              "fast)";
    // ERANGE: too large for a double, or so small it is taken as 0.
    if (errno != 0 || value < kMinSpeed || value > kMaxSpeed)
        return "the speed " + text + " is out of range: give a number from 0.1 to 10";
    *speed = value;
    return std::string();
}

std::string ParseLoop(const std::string& text, int32_t* loop)
{
    if (text == "forever") {
        *loop = 0;
        return std::string();
    }
    int32_t value = 0;
    if (!ParseCount(text, &value) || value > 65535)
        return Quoted(text) + " is not a loop count: give a whole number from 0 to 65535, or "
                              "forever";
    *loop = value;
    return std::string();
}

std::string FrameRangeText(const FrameRange& range)
{
    if (range.first == kOpenEnd && range.last == kOpenEnd)
        return std::string();
    return (range.first == kOpenEnd ? std::string() : std::to_string(range.first)) + "-" +
           (range.last == kOpenEnd ? std::string() : std::to_string(range.last));
}
