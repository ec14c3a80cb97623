// The frame step's time against the whole import, on a drawn animation of 300 frames of
// 320 x 240: a soft gradient that turns from frame to frame with a moving disc and a grain, so
// that every frame differs everywhere and each one costs its full fitting, reduction and encoding.
#include "FrameStep.h"

#include "Picture.h"
#include "Tools.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace importbench {
namespace {
// The drawn canvas is the whole picture: frames keep the default left and top of 0 and cover it
// fully.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int kFrames = 300;
constexpr int kRuns = 5;
constexpr double kGoal = 0.6;

// The result depends on index alone, so each run of the benchmark writes and times the same
// animation.
IndexedFrame DrawFrame(int index)
{
    IndexedFrame frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.delayCs = 4;
    frame.disposal = 1;
    // Every frame gets the same ramp. Entry 255 has s = 1, so red 255, green 0.8 * 255 = 204 and
    // blue 0 pack to 0xFFCC00.
    for (int i = 0; i < 256; ++i) {
        const double s = i / 255.0;
        const auto channel = [](double v) {
            return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        };
        frame.palette.push_back(channel(s) << 16 | channel(0.3 + 0.5 * s * s) << 8 |
                                channel(1.0 - s));
    }
    // One full turn over the 300 frames. The disc's path takes whole multiples of it, 3 across and
    // 2 down, so it closes too when the animation loops.
    const double angle = 6.2831853 * index / kFrames;
    // The centre stays within 70..250 across and 50..190 down, so the disc of radius 30 is never
    // cut by an edge.
    const double discX = kWidth / 2.0 + 90 * std::cos(angle * 3);
    const double discY = kHeight / 2.0 + 70 * std::sin(angle * 2);
    frame.indices.resize(size_t(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            // The pixel's offset from the middle, projected on the turning direction. A corner
            // lies 200 pixels out, so s stays within 0.5 +- 0.45 * 200 / 320, about 0.22 to 0.78,
            // and the disc's 1 - s keeps that range.
            double s = 0.5 + 0.45 *
                                 ((x - kWidth / 2.0) * std::cos(angle) +
                                  (y - kHeight / 2.0) * std::sin(angle)) /
                                 kWidth;
            if (std::hypot(x - discX, y - discY) < 30)
                s = 1.0 - s;
            // Unsigned products wrap by definition, which makes this a repeatable hash; the
            // remainder 0..8 becomes an offset of -4..4 below.
            const uint32_t grain =
                (uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(index) * 83492791u) %
                9;
            frame.indices[size_t(y) * kWidth + size_t(x)] =
                uint8_t(std::clamp<int>(int(std::lround(s * 255)) + int(grain) - 4, 0, 255));
        }
    return frame;
}

// One run's wall time, or a negative time when the command fails.
double TimeOnce(const std::vector<std::string>& command, const std::string& errorPath)
{
    const auto start = std::chrono::steady_clock::now();
    if (RunCommand(command, errorPath) != 0)
        return -1;
    // A steady clock cannot be set back during a run, so a negative result means failure and
    // nothing else.
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}
} // namespace

void ReportFrameStep(const std::string& jovtool, const std::string& workDir)
{
    const std::string input = workDir + "/long-300.gif";
    std::vector<IndexedFrame> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.push_back(DrawFrame(i));
    WriteGif(input, kWidth, kHeight, frames);
    const std::string output = workDir + "/long-300.jov.gif";
    const std::string error = workDir + "/frame-step-stderr.txt";
    const std::vector<std::string> whole = {jovtool, "import", input, "-o", output};
    std::vector<std::string> stepped = whole;
    stepped.insert(stepped.end(), {"--frame-step", "2"});
    // Larger than any real time, so the first run's figures replace them.
    double bestWhole = 1e30, bestStep = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        // Taking turns spreads a slow spell of the machine over both commands.
        const double a = TimeOnce(whole, error);
        const double b = TimeOnce(stepped, error);
        // Checked before the minimum is taken, or a failure's -1 would win as the best time.
        if (a < 0 || b < 0) {
            std::printf("\nimport-frame-step2: the import failed; no RATIO line\n");
            return;
        }
        bestWhole = std::min(bestWhole, a);
        bestStep = std::min(bestStep, b);
    }
    // The verdict uses the unrounded ratio: 0.604 prints as 0.60 and still counts as missed.
    const double ratio = bestStep / bestWhole;
    std::printf("\n# --frame-step 2 on %d frames of %dx%d: %.0f ms, the whole import %.0f ms; "
                "goal at most %.1f of it: %s\n",
                kFrames, kWidth, kHeight, bestStep * 1000, bestWhole * 1000, kGoal,
                ratio <= kGoal ? "met" : "MISSED");
    std::printf("RATIO import-frame-step2 whole %.2f\n", ratio);
}

} // namespace importbench
