// `jovtool import` of a video clip against what people use today: ffmpeg alone (fps, scale, crop,
// palettegen and paletteuse in one filter graph) and ffmpeg's fitted frames made into a GIF by
// gifski (the npm package's binary; left out with a note when it is not installed). The clip is
// made here: 6 s of 1080p at 30 frames a second in H.264 (a keyframe a second, B-frames, BT.709),
// a textured scene panning under moving discs; each tool takes 3 s from 2 s at 15 frames a second
// for Pocket PC (218 x 172). Quality is the mean SSIM over the 45 moments against the clip's own
// frames at those moments, scaled in floating point (the import benchmark's judge); bytes are the
// GIF's; time is the best of a few runs of the whole command. Ends with the lines
//   RATIO video-ssim <peer> <mean SSIM ours / peer's>
//   RATIO video-bytes <peer> <peer's bytes / ours>
//   RATIO video-time <peer> <peer's time / ours>
#include "../import/Picture.h"
#include "../import/Quality.h"
#include "convert/PictureDecoder.h"
#include "platform/Exception.h"
#include "support/ClipBuilder.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

namespace {
using importbench::Frame;
using importbench::LumaImage;

// Paints and encodes a test clip, decodes the wanted stretch of it into reference pictures, then
// runs each converter as a shell command and scores the GIF it leaves. A Tool record carries each
// converter through the stages: MakeTools fills in the command, RunTool the time, Measure the size
// and similarity, and Report prints rows and ratios. The benchmark library holds pointers to these
// records, so the list must stay in place until the runs end. Scoring starts after the last run,
// so it is in none of the timings.
constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int kRate = 30;
constexpr int kClipFrames = 6 * kRate;
constexpr double kStart = 2.0;
constexpr double kDuration = 3.0;
constexpr int kFps = 15;
constexpr int32_t kOutWidth = 218; // Pocket PC: the platform closer to 16:9
constexpr int32_t kOutHeight = 172;
constexpr int kRuns = 3;

// A scene larger than the frame, panned across: smooth colour fields with fine stripes in
// places (what a resampler must average, not alias) and a few hard edges.
struct Scene
{
    // Room for the whole pan: 1920 + 1440 = 3360 by 1080 + 360 = 1440. The last frame, 179, starts
    // at 1432, 358 and ends at 3352, 1438, just inside; a faster pan in PaintFrame needs both
    // sizes enlarged.
    int32_t width = kWidth + 2 * kClipFrames * 4;
    int32_t height = kHeight + kClipFrames * 2;
    std::vector<uint8_t> rgb;

    Scene()
    {
        rgb.resize(size_t(width) * size_t(height) * 3);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
                const double u = x / 300.0;
                const double v = y / 220.0;
                double r = 120 + 90 * std::sin(u + 0.5 * std::sin(v));
                double g = 110 + 80 * std::sin(0.7 * v + 0.3 * u + 1.0);
                double b = 130 + 100 * std::cos(0.4 * u - 0.6 * v);
                // One 400 x 300 tile in three gets them: diagonal bands 3 pixels wide, by turns 30
                // brighter and 30 darker.
                if ((x / 400 + y / 300) % 3 == 0) { // fine stripes
                    const double stripe = ((x + y) / 3) % 2 == 0 ? 30 : -30;
                    r += stripe;
                    g += stripe;
                    b += stripe;
                }
                if ((x / 640 + y / 480) % 2 == 0 && (x % 640 < 8 || y % 480 < 8)) { // edges
                    r = g = b = 20;
                }
                // Blue can reach 130 + 100 + 30 = 260, and converting a double beyond a byte's
                // range is undefined, so the clamp comes before the cast.
                p[0] = uint8_t(std::clamp(r, 0.0, 255.0));
                p[1] = uint8_t(std::clamp(g, 0.0, 255.0));
                p[2] = uint8_t(std::clamp(b, 0.0, 255.0));
            }
    }
};

// Copies a window of the scene that moves 8 pixels right and 2 down per index, then paints the
// discs over it. The index must lie in 0 to kClipFrames - 1, the range the scene is sized for.
cliptest::ClipImage PaintFrame(const Scene& scene, int index)
{
    cliptest::ClipImage image;
    image.width = kWidth;
    image.height = kHeight;
    image.pixels.resize(size_t(kWidth) * size_t(kHeight) * 4);
    const int32_t panX = index * 8;
    const int32_t panY = index * 2;
    for (int32_t y = 0; y < kHeight; ++y) {
        const uint8_t* from =
            &scene.rgb[(size_t(y + panY) * size_t(scene.width) + size_t(panX)) * 3];
        uint8_t* to = &image.pixels[size_t(y) * size_t(kWidth) * 4];
        for (int32_t x = 0; x < kWidth; ++x, from += 3, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 255;
        }
    }
    // Discs moving against the pan.
    for (int d = 0; d < 3; ++d) {
        // Even discs go right and the odd one left, 6 pixels a frame: at index 10 disc 0 is
        // centred at 360 and disc 1 at 840.
        const double cx = 300 + d * 600 + 6.0 * index * (d % 2 == 0 ? 1 : -1);
        const double cy = 540 + 300 * std::sin(index / 20.0 + d);
        const double radius = 120 + 40 * d;
        const uint8_t colour[3] = {uint8_t(230 - 80 * d), uint8_t(60 + 70 * d),
                                   uint8_t(40 + 90 * d)};
        // The bounds clip the disc's box to the picture. At index 179 disc 2 is centred at 1500 +
        // 1074 = 2574 with radius 200, so x would start at 2374, past 1920, and nothing is
        // painted.
        for (int32_t y = std::max<int32_t>(0, int32_t(cy - radius));
             y < std::min<int32_t>(kHeight, int32_t(cy + radius)); ++y)
            for (int32_t x = std::max<int32_t>(0, int32_t(cx - radius));
                 x < std::min<int32_t>(kWidth, int32_t(cx + radius)); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius) {
                    uint8_t* p = &image.pixels[(size_t(y) * size_t(kWidth) + size_t(x)) * 4];
                    p[0] = colour[0];
                    p[1] = colour[1];
                    p[2] = colour[2];
                }
    }
    return image;
}

std::vector<uint8_t> MakeClip()
{
    const Scene scene;
    cliptest::ClipSpec spec;
    spec.codec = "libx264";
    spec.width = kWidth;
    spec.height = kHeight;
    spec.rate = kRate;
    spec.frames = kClipFrames;
    spec.keyframeInterval = kRate;
    spec.bFrames = 2;
    spec.colourspace = "bt709";
    // The lambda refers to the local scene, so the clip has to be built before this function
    // returns.
    spec.paint = [&scene](int i) { return PaintFrame(scene, i); };
    return cliptest::BuildClip(spec);
}

// The clip's frames at the range's moments as our decoder shows them, each scaled to the output
// size by the judge's float reference.
class CReferenceSink final : public CFrameSink
{
public:
    int Begin(const PictureHeader&) override { return 1; }
    void Frame(const RgbaImage& canvas, int32_t delay) override
    {
        // The full name is needed: inside this class plain Frame means the method.
        importbench::Frame frame;
        frame.width = canvas.width;
        frame.height = canvas.height;
        frame.rgba = canvas.pixels;
        // Only the reduced picture is kept, not the 1080p canvas. Both lists grow together, so
        // entry i of each describes the same moment, as Measure relies on.
        references.push_back(importbench::ReferenceFill(frame, kOutWidth, kOutHeight));
        delays.push_back(delay);
    }
    std::vector<LumaImage> references;
    std::vector<int> delays;
};

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write, and its result
    // counts because buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

// Gives 0 when the file cannot be examined; Report prints no ratios when our own size is 0.
size_t FileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? size_t(info.st_size) : 0;
}

bool Executable(const std::string& path)
{
    return !path.empty() && access(path.c_str(), X_OK) == 0;
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

struct Tool
{
    std::string name;
    std::string command; // for sh -c
    std::string output;
    // Set once all runs succeed, and taken back by Measure if the GIF cannot be read or has the
    // wrong size; error then holds the text Report prints instead of numbers.
    bool ok = false;
    std::string error;
    double seconds = 0;
    size_t bytes = 0;
    double ssim = 0;
    size_t frames = 0;
};

// The fps step comes first, so only the kept frames are scaled. "increase" makes the picture cover
// the target: 1920 x 1080 becomes about 306 x 172, and crop, which centres by default, trims the
// width to 218.
std::string FitFilter()
{
    return "fps=" + std::to_string(kFps) + ",scale=" + std::to_string(kOutWidth) + ":" +
           std::to_string(kOutHeight) +
           ":force_original_aspect_ratio=increase:flags=lanczos,crop=" + std::to_string(kOutWidth) +
           ":" + std::to_string(kOutHeight);
}

std::vector<Tool> MakeTools(const std::string& jovtool, const std::string& gifski,
                            const std::string& clip, const std::string& dir)
{
    // Both ffmpeg commands put this before -i, where it applies to the input: ffmpeg seeks to the
    // start and reads only the wanted seconds.
    const std::string range = " -ss " + std::to_string(kStart) + " -t " + std::to_string(kDuration);
    std::vector<Tool> tools;
    Tool ours;
    ours.name = "jov";
    ours.output = dir + "/jov.gif";
    // No output size is passed, so the tool's defaults must give kOutWidth x kOutHeight; Measure
    // rejects the GIF otherwise.
    ours.command = Quoted(jovtool) + " import " + Quoted(clip) + " -o " + Quoted(ours.output) +
                   " --start " + std::to_string(kStart) + " --duration " +
                   std::to_string(kDuration) + " --fps " + std::to_string(kFps);
    // Ours must go in first, because Report takes the front entry as the one to compare the others
    // with.
    tools.push_back(ours);
    Tool ffmpeg;
    ffmpeg.name = "ffmpeg";
    ffmpeg.output = dir + "/ffmpeg.gif";
    // The frames are split in two because palettegen has to see them all before it gives the
    // palette that paletteuse applies to the second copy.
    ffmpeg.command = "ffmpeg -v error -y" + range + " -i " + Quoted(clip) + " -vf '" + FitFilter() +
                     ",split[a][b];[a]palettegen[p];[b][p]paletteuse' " + Quoted(ffmpeg.output);
    tools.push_back(ffmpeg);
    if (Executable(gifski)) {
        Tool g;
        g.name = "gifski";
        g.output = dir + "/gifski.gif";
        const std::string frames = dir + "/gifski-frames";
        // The folder is emptied first, or frames left by an earlier run would match the pattern
        // too. That pattern stays outside the quotes so the shell expands it, and the four-digit
        // padding makes its sorted order the frame order. The time therefore covers both ffmpeg
        // and gifski.
        g.command = "rm -rf " + Quoted(frames) + " && mkdir " + Quoted(frames) +
                    " && ffmpeg -v error -y" + range + " -i " + Quoted(clip) + " -vf '" +
                    FitFilter() + "' " + Quoted(frames + "/f%04d.png") + " && " + Quoted(gifski) +
                    " -q --fps " + std::to_string(kFps) + " -o " + Quoted(g.output) + " " +
                    Quoted(frames) + "/f*.png";
        tools.push_back(g);
    } else {
        std::printf("gifski: not installed (%s); left out\n", gifski.c_str());
    }
    return tools;
}

// Times the whole command, shell start included, kRuns times and keeps the fastest. One failed run
// fails the tool, even if earlier ones succeeded.
void RunTool(benchmark::State& state, Tool* tool)
{
    for (auto _ : state) {
        double best = 1e30;
        for (int run = 0; run < kRuns; ++run) {
            // With the old output gone, a GIF found later must come from the latest run.
            std::remove(tool->output.c_str());
            const auto start = std::chrono::steady_clock::now();
            const int raw = std::system((tool->command + " </dev/null >/dev/null 2>&1").c_str());
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            // A command ended by a signal has no exit status, so WIFEXITED is tested before
            // WEXITSTATUS.
            if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) {
                tool->error = "failed: " + tool->command;
                state.SkipWithError(tool->error.c_str());
                return;
            }
            best = std::min(best, took.count());
        }
        tool->ok = true;
        tool->seconds = best;
        // The loop body spans several runs, so the best one is handed over as the iteration's
        // time; this needs UseManualTime at registration.
        state.SetIterationTime(best);
    }
}

void Measure(Tool& tool, const CReferenceSink& reference)
{
    if (!tool.ok)
        return;
    tool.bytes = FileSize(tool.output);
    try {
        const importbench::Picture out = importbench::ReadPicture(tool.output);
        tool.frames = out.frames.size();
        // The references are all of the output size, so a GIF of another size is reported rather
        // than compared.
        if (out.width != kOutWidth || out.height != kOutHeight) {
            tool.error = "made " + std::to_string(out.width) + "x" + std::to_string(out.height);
            tool.ok = false;
            return;
        }
        std::vector<int> delays;
        for (const Frame& f : out.frames)
            delays.push_back(f.delayCs);
        // match[i] is the index of the tool's frame to hold against reference i. The mean runs
        // over the references, so its divisor stays the same however many frames the tool wrote.
        const std::vector<size_t> match = importbench::MatchFrames(reference.delays, delays);
        double sum = 0;
        for (size_t i = 0; i < reference.references.size(); ++i)
            sum += importbench::Ssim(reference.references[i],
                                     importbench::OverGrey(out.frames[match[i]]));
        tool.ssim = sum / double(reference.references.size());
    } catch (const std::exception& e) {
        tool.error = e.what();
        tool.ok = false;
    }
}

void Report(const std::vector<Tool>& tools)
{
    std::printf("\nvideo: 1080p H.264 at %d frames a second, %.0f s from %.0f s at %d a second "
                "to %dx%d\n",
                kRate, kDuration, kStart, kFps, kOutWidth, kOutHeight);
    std::printf("%-8s %8s %8s %10s %7s\n", "tool", "SSIM", "frames", "bytes", "time");
    for (const Tool& t : tools)
        if (t.ok)
            std::printf("%-8s %8.5f %8zu %10zu %6.3fs\n", t.name.c_str(), t.ssim, t.frames, t.bytes,
                        t.seconds);
        else
            std::printf("%-8s %s\n", t.name.c_str(), t.error.c_str());
    const Tool& ours = tools.front();
    if (!ours.ok)
        return;
    for (size_t i = 1; i < tools.size(); ++i) {
        const Tool& peer = tools[i];
        // Skips failed peers and keeps zeros out of the divisions below.
        if (!peer.ok || peer.ssim <= 0 || ours.bytes == 0 || ours.seconds <= 0)
            continue;
        // Similarity is ours over the peer's, but bytes and time are the peer's over ours, so
        // above 1 favours us in all three: 2,000,000 bytes against our 1,000,000 prints 2.000.
        std::printf("RATIO video-ssim %s %.5f\n", peer.name.c_str(), ours.ssim / peer.ssim);
        std::printf("RATIO video-bytes %s %.3f\n", peer.name.c_str(),
                    double(peer.bytes) / double(ours.bytes));
        std::printf("RATIO video-time %s %.3f\n", peer.name.c_str(), peer.seconds / ours.seconds);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The environment variable replaces the path built in at compile time, so another jovtool can
    // be measured without rebuilding.
    const char* override = std::getenv("JOV_BENCH_JOVTOOL");
    const std::string jovtool = override ? override : JOV_JOVTOOL_PATH;
    const std::string dir = JOV_BENCH_WORK_DIR;
    // The result is not checked, since the folder may exist already; if it could not be made,
    // writing the clip below fails and ends the run.
    mkdir(dir.c_str(), 0755);
    const std::string clip = dir + "/clip-1080p30.mp4";
    std::vector<uint8_t> bytes;
    try {
        bytes = MakeClip();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "video benchmark: %s\n", e.what());
        return 1;
    }
    if (!WriteFile(clip, bytes)) {
        std::fprintf(stderr, "video benchmark: cannot write %s\n", clip.c_str());
        return 1;
    }
    CReferenceSink reference;
    ClipRange range;
    range.start = kStart;
    range.duration = kDuration;
    range.fps = kFps;
    try {
        DecodePicture(bytes.data(), bytes.size(), kImportLimits, reference, range);
    } catch (CException* e) {
        // The exception arrives as a pointer, in the MFC manner, and is released with its own
        // Delete.
        e->Delete();
        std::fprintf(stderr, "video benchmark: the clip does not decode\n");
        return 1;
    }
    // RunTool is given the address of each entry, so nothing may be added to or removed from this
    // list before the benchmarks have run.
    std::vector<Tool> tools = MakeTools(jovtool, JOV_BENCH_GIFSKI_PATH, clip, dir);
    // A single iteration is fixed because each one already holds kRuns runs; otherwise the library
    // would choose the count itself.
    for (Tool& tool : tools)
        benchmark::RegisterBenchmark(("video/" + tool.name).c_str(), RunTool, &tool)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A tool left out by a benchmark filter still has ok false, so Measure skips it.
    for (Tool& tool : tools)
        Measure(tool, reference);
    Report(tools);
    return 0;
}
