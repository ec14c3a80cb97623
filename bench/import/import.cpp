// `jovtool import` in fill mode against what people use today: ImageMagick, gifsicle (GIF inputs),
// ffmpeg, libvips and gifski, each making a GIF of the platform's size from the same pictures.
// Every command runs whole, as a user runs it, a few times; its best wall time counts. Quality is
// the mean SSIM over frames against a float Lanczos-3 reference (Quality.h); outputs are decoded
// with giflib and composited by their disposal. An animation's outputs are also judged as a
// template shows them, played by the one playback model (Played.h), whatever disposal they ask
// for. Ends with the tables and the lines
//   RATIO import-ssim <peer> <mean SSIM ours / peer's> (gamma reference)
//   RATIO import-ssim-linear <peer> <the same against the linear-light reference>
//   RATIO import-ssim-played <peer> <the same, animations played as templates, gamma>
//   RATIO import-ssim-played-linear <peer> <likewise against the linear-light reference>
//   RATIO import-bytes <peer> <peer's total bytes / ours>
//   RATIO import-time <peer> <peer's total time / ours>
// over the inputs that both converted, then our peak memory on a 100-megapixel PNG, stored plain
// and interlaced, and on a 200-megapixel JPEG (Peak.h):
//   RATIO import-peak jov <peak MiB>
//   RATIO import-peak-interlaced jov <peak MiB>
//   RATIO import-peak-jpeg jov <peak MiB>
//   RATIO import-frame-step2 whole <--frame-step 2's time / the whole import's>
//   RATIO import-max-bytes plain <--max-bytes' time / the plain import's> (MaxBytes.h)
// Without an import command in jovtool, the peers alone run.
#include "FrameStep.h"
#include "Inputs.h"
#include "MaxBytes.h"
#include "Peak.h"
#include "Picture.h"
#include "Played.h"
#include "Quality.h"
#include "Report.h"
#include "Tools.h"
#include "template/Platforms.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include <benchmark/benchmark.h>

namespace importbench {
namespace {

// Each command's best of this many runs counts; the machine is shared, and the best run is the
// least disturbed.
constexpr int kRuns = 5;

std::string OutputPath(const std::string& outDir, const Case& c, Tool tool)
{
    return outDir + "/" + c.input.name + "." + ToolName(tool) + ".gif";
}

size_t FileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? size_t(info.st_size) : 0;
}

std::string FirstLine(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    char line[200] = {};
    if (file) {
        if (!std::fgets(line, sizeof line, file))
            line[0] = 0;
        std::fclose(file);
    }
    std::string text(line);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The target is the platform jovtool picks for the picture (read from the size of its output);
// without jovtool, the closer shape by the same rule.
TargetSize TargetOf(const Case& c, const std::string& ourOutput)
{
    const TargetSize chosen = ChooseTarget(c.picture.width, c.picture.height);
    if (ourOutput.empty())
        return chosen;
    try {
        const Picture ours = ReadPicture(ourOutput);
        if (FindPlatformBySize(ours.width, ours.height) != nullptr)
            return TargetSize{ours.width, ours.height};
    } catch (const std::exception&) {
    }
    return chosen;
}

void RunCase(benchmark::State& state, Case* c, Tool tool, std::string error)
{
    Outcome& outcome = c->outcomes[tool];
    for (auto _ : state) {
        double best = 1e30;
        for (int run = 0; run < kRuns; ++run) {
            const auto start = std::chrono::steady_clock::now();
            std::remove(c->outputs[tool].c_str());
            const int status = RunCommand(c->commands[tool], error);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            if (status != 0) {
                outcome.error = "exit " + std::to_string(status) + ": " + FirstLine(error);
                state.SkipWithError(outcome.error.c_str());
                return;
            }
            best = std::min(best, took.count());
        }
        outcome.ok = true;
        outcome.seconds = best;
        state.SetIterationTime(best);
    }
}

// The references of one case at each alignment asked for, made once and shared by its tools.
using References = std::map<ReferenceKey, std::vector<LumaImage>>;

const std::vector<LumaImage>& ReferencesAt(const Case& c, const ReferenceKey& key,
                                           References* cache)
{
    auto found = cache->find(key);
    if (found == cache->end()) {
        std::vector<LumaImage> frames;
        for (const Frame& frame : c.picture.frames)
            frames.push_back(
                ReferenceFill(frame, c.target.width, c.target.height, key.linear, key.dx, key.dy));
        found = cache->emplace(key, std::move(frames)).first;
    }
    return found->second;
}

// The mean SSIM of the output's frames at its best alignment within a pixel: a grid of half
// pixels, then quarter pixels around the best of it.
double BestSsim(const Case& c, const std::vector<LumaImage>& out, const std::vector<size_t>& match,
                bool linear, References* cache)
{
    const auto at = [&](double dx, double dy) {
        const std::vector<LumaImage>& refs = ReferencesAt(c, {linear, dx, dy}, cache);
        double sum = 0;
        for (size_t i = 0; i < refs.size(); ++i)
            sum += Ssim(refs[i], out[match[i]]);
        return sum / double(refs.size());
    };
    double best = -1, bestX = 0, bestY = 0;
    for (const double dx : {-1.0, -0.5, 0.0, 0.5, 1.0})
        for (const double dy : {-1.0, -0.5, 0.0, 0.5, 1.0})
            if (const double s = at(dx, dy); s > best) {
                best = s;
                bestX = dx;
                bestY = dy;
            }
    const double coarseX = bestX, coarseY = bestY;
    for (const double dx : {-0.25, 0.0, 0.25})
        for (const double dy : {-0.25, 0.0, 0.25})
            best = std::max(best, at(coarseX + dx, coarseY + dy));
    return best;
}

void Measure(Case& c, Tool tool, const std::string& output, const std::vector<int>& delays,
             References* cache)
{
    const auto found = c.outcomes.find(tool);
    if (found == c.outcomes.end() || !found->second.ok)
        return;
    Outcome& outcome = found->second;
    outcome.bytes = FileSize(output);
    try {
        const Picture out = ReadPicture(output);
        outcome.frames = out.frames.size();
        if (out.width != c.target.width || out.height != c.target.height) {
            outcome.error = "made " + std::to_string(out.width) + "x" + std::to_string(out.height);
            return;
        }
        std::vector<int> outDelays;
        std::vector<LumaImage> grey;
        for (const Frame& f : out.frames) {
            outDelays.push_back(f.delayCs);
            grey.push_back(OverGrey(f));
        }
        const std::vector<size_t> match = MatchFrames(delays, outDelays);
        outcome.ssim = BestSsim(c, grey, match, false, cache);
        outcome.ssimLinear = BestSsim(c, grey, match, true, cache);
    } catch (const std::exception& e) {
        outcome.error = e.what();
        outcome.ok = false;
        return;
    }
    if (c.picture.frames.size() < 2)
        return;
    try {
        const PlayedFrames played = PlayAsTemplate(output);
        const std::vector<size_t> match = MatchFrames(delays, played.delays);
        outcome.ssimPlayed = BestSsim(c, played.frames, match, false, cache);
        outcome.ssimPlayedLinear = BestSsim(c, played.frames, match, true, cache);
        outcome.played = true;
    } catch (const std::exception& e) {
        outcome.playedError = e.what();
    }
}

void MeasureAll(std::vector<Case>& cases)
{
    for (Case& c : cases) {
        std::vector<int> delays;
        for (const Frame& frame : c.picture.frames)
            delays.push_back(frame.delayCs);
        References cache;
        for (const auto& [tool, output] : c.outputs)
            Measure(c, tool, output, delays, &cache);
    }
}

// The picture's mean frame rate, for a tool that takes one rate for all frames.
double FramesPerSecond(const Picture& picture)
{
    double hundredths = 0;
    for (const Frame& frame : picture.frames)
        hundredths += frame.delayCs;
    const double mean = picture.frames.empty() ? 10 : hundredths / double(picture.frames.size());
    return 100.0 / std::max(2.0, mean);
}

// One run of ours first tells which platform it picks; the peers make the same size.
void RegisterCase(Case& c, const std::string& jovtool, const std::string& outDir, bool haveImport)
{
    const std::string error = outDir + "/stderr.txt";
    std::string ours;
    if (haveImport) {
        ours = OutputPath(outDir, c, Tool::Jovtool);
        std::remove(ours.c_str());
        RunCommand(CommandFor(Tool::Jovtool, jovtool, c.input.path, 0, 0, {}, ours), error);
    }
    c.target = TargetOf(c, ours);
    for (Tool tool : AllTools()) {
        if (tool == Tool::Jovtool && !haveImport)
            continue;
        std::vector<std::string> command =
            CommandFor(tool, jovtool, c.input.path, c.picture.width, c.picture.height, c.target,
                       OutputPath(outDir, c, tool), FramesPerSecond(c.picture));
        if (command.empty())
            continue;
        c.commands[tool] = command;
        c.outputs[tool] = OutputPath(outDir, c, tool);
        const std::string name = "import/" + c.input.name + "/" + ToolName(tool);
        benchmark::RegisterBenchmark(name.c_str(), RunCase, &c, tool, error)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace
} // namespace importbench

int main(int argc, char** argv)
{
    using namespace importbench;
    const char* override = std::getenv("JOV_BENCH_JOVTOOL");
    const std::string jovtool = override ? override : JOV_JOVTOOL_PATH;
    const std::string workDir = JOV_BENCH_WORK_DIR;
    const std::string outDir = workDir + "/out";
    // The peak is measured before the inputs are loaded: a child starts as a copy of this
    // process, and the kernel's peak for it counts what it held before it ran jovtool.
    mkdir(workDir.c_str(), 0755);
    const std::string peak = HasImport(jovtool) ? MeasureImportPeak(jovtool, workDir) : "";
    std::vector<Case> cases;
    std::vector<BenchInput> inputs;
    try {
        inputs = PrepareInputs(JOV_CORPUS_DIR, workDir);
        for (const BenchInput& input : inputs)
            cases.push_back(Case{input, ReadPicture(input.path), {}, {}, {}, {}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "import benchmark: %s\n", e.what());
        return 1;
    }
    mkdir(outDir.c_str(), 0755);
    if (GifskiPath().empty())
        std::printf("gifski: missing (make bench installs the npm package into the build "
                    "folder); left out\n");
    const bool haveImport = HasImport(jovtool);
    if (!haveImport)
        std::printf("jovtool import: missing (%s has no import command); the peers alone run\n",
                    jovtool.c_str());
    for (Case& c : cases)
        RegisterCase(c, jovtool, outDir, haveImport);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    MeasureAll(cases);
    PrintReport(cases, haveImport);
    if (haveImport) {
        std::fputs(peak.c_str(), stdout);
        ReportFrameStep(jovtool, workDir);
        ReportMaxBytes(jovtool, inputs, workDir);
    }
    return 0;
}
