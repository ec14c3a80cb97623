// The import pipeline end to end: decode frame by frame, fit each frame as it arrives (on a few
// threads for an animation, with a bounded queue of canvas copies beside the decoder's one),
// reduce all fitted frames to one palette, encode.
#include "convert/Import.h"

#include "convert/ConvertError.h"
#include "convert/ExifOrientation.h"
#include "convert/FrameFitter.h"
#include "convert/GifEncode.h"
#include "convert/Likeness.h"
#include "convert/Parallel.h"
#include "convert/Quantize.h"
#include "convert/SizeSearch.h"
#include "convert/TemplateFrames.h"
#include "imaging/ZepException.h"
#include "platform/File.h"
#include "platform/StringTable.h"
#include "template/RectText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

namespace {
constexpr int kMaxReduction = 8;
// A still fitted row by row gives the window's progress (and its cancel button) a word this
// often.
constexpr int32_t kRowsPerProgress = 256;

std::string CropText(const CropRect& c)
{
    return RectText(c.x, c.y, c.w, c.h);
}

// The region of the picture that is fitted: the crop, checked to lie inside, or all of it.
CropRect ChooseRegion(const ImportOptions& options, int32_t width, int32_t height)
{
    if (!options.crop)
        return CropRect{0, 0, width, height};
    const CropRect& c = *options.crop;
    if (c.w < 1 || c.h < 1)
        RaiseConvertError("the crop " + CropText(c) + " is empty: W and H must be at least 1",
                          ImportProblem::BadOption);
    if (c.x < 0 || c.y < 0 || c.x > width - c.w || c.y > height - c.h)
        RaiseConvertError(FormatString("the crop %s lies outside the %dx%d picture",
                                       CropText(c).c_str(), width, height),
                          ImportProblem::BadOption);
    return c;
}

// The window the GIF is made for on the platform chosen: the one asked for, checked to lie inside
// the image, or the default one.
TransparentWindow ChooseWindow(const ImportOptions& options, ImportPlatform platform)
{
    const PlatformSpec& spec = *ImportPlatformSpec(platform);
    TransparentWindow window = DefaultWindow(spec);
    if (!options.window)
        return window;
    const TransparentWindow& w = *options.window;
    if (std::string refusal = PlaceTypedWindow(TypedRectOf(w.x, w.y, w.w, w.h), spec, &window);
        !refusal.empty())
        RaiseConvertError(refusal, ImportProblem::WindowOutside);
    return window;
}

// The GIF of a reduced picture with its window cut (the import's and MakeImportGif's one way).
IndexedFrames CutCopy(const ReducedPicture& picture, const TransparentWindow& window)
{
    IndexedFrames frames = picture.frames;
    CutWindow(window, &frames);
    return frames;
}

EncodedGif EncodeCut(const ReducedPicture& picture, const TransparentWindow& window)
{
    return EncodeGif(CutCopy(picture, window), picture.loopCount, picture.lossyTolerance,
                     picture.threads);
}

// The framing and timing options a picture does not decide: refused before any frame is read.
void CheckFramingOptions(const ImportOptions& options)
{
    if (!IsQuarterTurn(options.turn.rotate))
        RaiseConvertError(FormatString("the rotation must be 0, 90, 180 or 270 degrees, not %d",
                                       options.turn.rotate),
                          ImportProblem::BadOption);
    if (options.frameStep < 1)
        RaiseConvertError(
            FormatString("the frame step must be 1 or more, not %d", options.frameStep),
            ImportProblem::BadOption);
    if (!(options.speed >= kMinSpeed && options.speed <= kMaxSpeed))
        RaiseConvertError(FormatString("the speed must be from 0.1 to 10, not %g", options.speed),
                          ImportProblem::BadOption);
    if (options.loop && (*options.loop < 0 || *options.loop > 65535))
        RaiseConvertError(FormatString("the loop count must be 0 to 65535, not %d", *options.loop),
                          ImportProblem::BadOption);
}

// Decoding a reduced JPEG is allowed while the reduced region keeps at least twice the pixels
// of the output on both axes, so the resampler still has a real reduction to make.
int AllowedReduction(const FitPlan& plan)
{
    int d = 1;
    while (d < kMaxReduction && plan.srcW / (2 * d) >= 2.0 * RectWidth(plan.dest) &&
           plan.srcH / (2 * d) >= 2.0 * RectHeight(plan.dest))
        d *= 2;
    return d;
}

// Fits each frame as the decoder delivers it.
class CFitSink final : public CFrameSink
{
public:
    CFitSink(const ImportOptions& options, ImportResult* info, std::vector<RgbaFrame>* frames)
        : m_options(options)
        , m_info(info)
        , m_frames(frames)
    {}

    bool Cancelled() const { return m_cancelled; }

    int Begin(const PictureHeader& header) override
    {
        CheckFramingOptions(m_options);
        m_header = header;
        m_storedWidth = header.width;
        m_storedHeight = header.height;
        // From here on the picture is the turned one: the crop and the fit see it so.
        TurnedSize(m_options.turn, header.width, header.height, &m_header.width, &m_header.height);
        m_orientation = TurnOrientation(m_options.turn);
        m_info->inputFormat = header.format;
        m_info->inputContainer = header.container;
        m_info->inputWidth = header.width;
        m_info->inputHeight = header.height;
        m_info->framesIn = header.frameCount;
        m_info->loopCount = m_options.loop.value_or(header.loopCount);
        if (std::string problem = ResolveFrameRange(m_options.frames, header.frameCount, &m_span);
            !problem.empty())
            RaiseConvertError(std::move(problem), ImportProblem::BadOption);
        m_info->frames = m_span;
        m_kept = KeptFrameCount(m_span, m_options.frameStep);
        m_info->framesKept = m_kept;
        const CropRect region = ChooseRegion(m_options, m_header.width, m_header.height);
        m_info->platform = m_options.platform == ImportPlatform::Auto
                               ? ChooseImportPlatform(region.w, region.h)
                               : m_options.platform;
        m_info->width = ImportWidth(m_info->platform);
        m_info->height = ImportHeight(m_info->platform);
        m_info->window = ChooseWindow(m_options, m_info->platform);
        m_info->cut = m_options.cut;
        const uint64_t fitted = uint64_t(m_info->width) * uint64_t(m_info->height) * 4;
        // The kept frames alone are held: one played twice (ping-pong) is copied only once
        // reduced to indices.
        if (uint64_t(m_kept) > m_options.limits.maxFittedBytes / fitted)
            RaiseConvertError(FormatString("the animation has too many frames to import (%d; "
                                           "the limit is %llu)",
                                           m_kept,
                                           static_cast<unsigned long long>(
                                               m_options.limits.maxFittedBytes / fitted)),
                              ImportProblem::TooLarge);
        m_plan = PlanFit(m_header.width, m_header.height, region, m_info->width, m_info->height,
                         m_options.mode);
        m_frames->reserve(static_cast<size_t>(m_kept));
        m_delays.reserve(static_cast<size_t>(header.frameCount));
        Report(ImportStage::Reading, 0, m_kept);
        // The threads that fit, reduce and encode are started while the first frame decodes.
        PrepareHelpers(std::min(std::max(1u, m_options.threads), HardwareThreads()) - 1);
        return AllowedReduction(m_plan);
    }

    void FrameChanges(const RECT& changed) override
    {
        m_told = changed;
        m_toldChanges = true;
    }

    void Frame(const RgbaImage& canvas, int32_t delay) override
    {
        const std::optional<RECT> mayDiffer = ChangesSinceKept();
        if (!Keeps(canvas, delay))
            return;
        ForgetChanges();
        if (m_orientation == 1)
            m_fitter->Add(canvas, delay, mayDiffer);
        else
            m_fitter->Add(ApplyOrientation(canvas, m_orientation), delay);
        TakeFitted(false);
    }

    void TakeFrame(RgbaImage* canvas, int32_t delay) override
    {
        if (m_orientation != 1)
            return Frame(*canvas, delay);
        m_changesKnown = false;
        if (!Keeps(*canvas, delay))
            return;
        ForgetChanges();
        m_fitter->Take(canvas, delay);
        TakeFitted(false);
    }

    void Working() override
    {
        Report(ImportStage::Reading, static_cast<int32_t>(m_frames->size()), m_kept);
    }

    void Warning(const std::string& text) override { m_info->warnings.push_back(text); }

    void Still(int32_t width, int32_t height, CRowSource& rows, const ImportLimits& limits) override
    {
        // A canvas of up to a quarter of the canvas limit is taken whole, to be fitted on
        // threads; a larger still is fitted row by row as the decoder makes the rows, and the
        // rows below the last one the fit reads are never made.
        if (TakesWhole(width, height, limits))
            return CFrameSink::Still(width, height, rows, limits);
        // The working light is judged from the first row the fit reads, the only one there is
        // before the fit starts.
        m_delays.push_back(0);
        CResampler resampler = StoredResampler(width, height, WorkingLight::Balanced);
        std::optional<CRowFitter> fitter;
        int32_t skipped = 0;
        for (int32_t y = 0; y < height; ++y) {
            if (y % kRowsPerProgress == 0)
                Report(ImportStage::Reading, 0, 1);
            if (resampler.ReadsRow(y)) {
                const uint8_t* row = rows.NextRow();
                if (!fitter) {
                    resampler = StoredResampler(width, height, ChooseWorkingLight(row, width, 1));
                    fitter.emplace(resampler);
                    for (; skipped > 0; --skipped)
                        fitter->SkipRow();
                }
                fitter->AddRow(row);
            } else if (y > 0 && resampler.ReadsRow(y - 1)) {
                break;
            } else {
                rows.SkipRow();
                ++skipped;
            }
        }
        if (!fitter)
            fitter.emplace(resampler);
        m_frames->push_back(RgbaFrame{ApplyOrientation(fitter->Finish(), m_orientation), 0});
        Report(ImportStage::Reading, 1, 1);
    }

    void StillInPasses(int32_t width, int32_t height, CPassSource& rows,
                       const ImportLimits& limits) override
    {
        // As Still; the fit keeps the sums of the blocks it reads until the last pass has come.
        if (TakesWhole(width, height, limits))
            return CFrameSink::StillInPasses(width, height, rows, limits);
        m_delays.push_back(0);
        // The first pass's pixels lie eight apart, too far to judge the working light by.
        const CResampler resampler = StoredResampler(width, height, WorkingLight::Balanced);
        CBlockFitter fitter(resampler);
        PassRow row;
        for (uint32_t n = 0; rows.NextRow(&row); ++n) {
            if (n % kRowsPerProgress == 0)
                Report(ImportStage::Reading, 0, 1);
            fitter.AddPixels(row.y, row.x0, row.xStep, row.count, row.pixels);
        }
        m_frames->push_back(RgbaFrame{ApplyOrientation(fitter.Finish(), m_orientation), 0});
        Report(ImportStage::Reading, 1, 1);
    }

    // After the last frame: waits for the frames still being fitted, stops the threads and
    // gives each kept frame the delay of the frames it stands for.
    void Finish()
    {
        if (m_fitter) {
            TakeFitted(true);
            m_fitter.reset();
        }
        // A clip cut short delivers fewer frames than it declared: the range may hold none.
        if (m_frames->empty() && !m_delays.empty())
            RaiseConvertError(FormatString("the frame range %s holds none of the %zu frames that "
                                           "decoded",
                                           FrameRangeText(m_options.frames).c_str(),
                                           m_delays.size()),
                              ImportProblem::BadOption);
        const std::vector<int32_t> kept = SteppedDelays(m_delays, m_span, m_options.frameStep);
        for (size_t i = 0; i < m_frames->size() && i < kept.size(); ++i)
            (*m_frames)[i].delay = kept[i];
        m_playback = PlanPlayback(kept, m_options.reverse, m_options.pingPong, m_options.speed);
        m_info->duration = 0;
        for (const TimedFrame& t : m_playback)
            m_info->duration += t.delay;
    }

    // The kept frames as they play (after Finish): which, in what order, for how long.
    const std::vector<TimedFrame>& Playback() const { return m_playback; }

    // How many output pixels one pixel of the picture becomes along the axis it is scaled least.
    double Enlargement() const
    {
        if (m_plan.srcW <= 0 || m_plan.srcH <= 0)
            return 1.0;
        return std::min(RectWidth(m_plan.dest) / m_plan.srcW,
                        RectHeight(m_plan.dest) / m_plan.srcH);
    }

    void Report(ImportStage stage, int32_t done, int32_t total)
    {
        if (m_options.progress && !m_options.progress(stage, done, total)) {
            m_cancelled = true;
            RaiseConvertError("cancelled", ImportProblem::Cancelled);
        }
    }

private:
    // What of the canvas may differ from the last kept frame's, counting this frame's word from
    // the decoder: the union of its words on the frames since, or nothing known when a frame
    // came without one.
    std::optional<RECT> ChangesSinceKept()
    {
        if (m_toldChanges)
            UnionRect(&m_changes, &m_changes, &m_told);
        else
            m_changesKnown = false;
        m_toldChanges = false;
        return m_changesKnown ? std::optional<RECT>(m_changes) : std::nullopt;
    }
    void ForgetChanges()
    {
        m_changes = RECT{0, 0, 0, 0};
        m_changesKnown = true;
    }

    // Counts a frame and its delay; whether the range and step keep it (the fitter then made,
    // its working light chosen by the first frame kept).
    bool Keeps(const RgbaImage& canvas, int32_t delay)
    {
        const int32_t index = static_cast<int32_t>(m_delays.size());
        m_delays.push_back(delay);
        if (!KeepsFrame(m_span, m_options.frameStep, index))
            return false;
        if (!m_fitter)
            m_fitter = std::make_unique<CFrameFitter>(
                m_plan, m_header.width, m_header.height, m_options.background, m_kept,
                m_options.threads, ChooseWorkingLight(canvas));
        return true;
    }

    // Whether a still of width x height is taken as one canvas: up to a quarter of the canvas
    // limit, so that it is fitted on threads.
    static bool TakesWhole(int32_t width, int32_t height, const ImportLimits& limits)
    {
        return uint64_t(width) * uint64_t(height) * 4 <= limits.maxCanvasBytes / 4;
    }

    // The resampler of a still fitted as it comes, at its decoded size. A turned still is fitted
    // as stored, by the plan turned back, and only the fitted output is turned: its rows come in
    // the order the fit reads them.
    CResampler StoredResampler(int32_t width, int32_t height, WorkingLight light) const
    {
        const FitPlan plan = m_orientation == 1 ? m_plan
                                                : UnturnedFitPlan(m_plan, m_options.turn,
                                                                  m_storedWidth, m_storedHeight);
        return CResampler(plan, m_storedWidth, m_storedHeight, width, height, m_options.background,
                          light);
    }

    // The frames fitted so far, in order, each reported as read (the progress hook is called
    // on this thread only).
    void TakeFitted(bool wait)
    {
        RgbaFrame frame;
        while (m_fitter->Next(&frame, wait)) {
            m_frames->push_back(std::move(frame));
            Report(ImportStage::Reading, static_cast<int32_t>(m_frames->size()), m_kept);
        }
    }

    const ImportOptions& m_options;
    ImportResult* m_info;
    std::vector<RgbaFrame>* m_frames;
    PictureHeader m_header;
    FitPlan m_plan;
    std::unique_ptr<CFrameFitter> m_fitter;
    bool m_cancelled = false;
    int m_orientation = 1;     // the turn, as the orientation that shows the canvas turned
    int32_t m_storedWidth = 0; // the picture's size before the turn
    int32_t m_storedHeight = 0;
    FrameSpan m_span;
    int32_t m_kept = 0;            // frames the range and step keep
    std::vector<int32_t> m_delays; // every frame's delay as decoded
    std::vector<TimedFrame> m_playback;
    RECT m_told{0, 0, 0, 0}; // the decoder's word on the frame to come
    bool m_toldChanges = false;
    RECT m_changes{0, 0, 0, 0}; // what may differ since the last kept frame, when known
    bool m_changesKnown = true;
};

// Puts frames (and their delays) in the order and with the delays of playback, each kept frame
// copied where it plays more than once.
template <class Frames>
void Replay(const std::vector<TimedFrame>& playback, Frames* frames, std::vector<int32_t>* delays)
{
    bool inOrder = playback.size() == frames->size() && delays->size() == frames->size();
    for (size_t i = 0; i < playback.size() && inOrder; ++i)
        inOrder = playback[i].frame == int32_t(i);
    if (inOrder) {
        for (size_t i = 0; i < playback.size(); ++i)
            (*delays)[i] = playback[i].delay;
        return;
    }
    Frames played;
    played.reserve(playback.size());
    delays->clear();
    for (const TimedFrame& t : playback) {
        if (size_t(t.frame) >= frames->size())
            continue; // a frame the decoder never delivered
        played.push_back((*frames)[size_t(t.frame)]);
        delays->push_back(t.delay);
    }
    *frames = std::move(played);
}

// Runs work, turning every failure into the result's reason.
template <class Work>
void Guarded(ImportResult* result, ImageFormat format, const CFitSink& sink, Work&& work)
{
    try {
        work();
        result->problem = ImportProblem::None;
        return;
    } catch (CException* e) {
        const ExceptionPtr owner(e);
        FailureText text = DescribeFailure(e);
        result->problem = text.problem;
        result->reason = std::move(text.reason);
        result->diagnostic = std::move(text.diagnostic);
        if (dynamic_cast<CZEPException*>(e) != nullptr)
            result->reason =
                std::string("the ") + FormatName(format) + " does not decode: " + result->reason;
    } catch (const std::bad_alloc&) {
        result->problem = ImportProblem::OutOfMemory;
        result->reason = "out of memory";
    } catch (const std::length_error&) {
        result->problem = ImportProblem::OutOfMemory;
        result->reason = "out of memory";
    }
    if (sink.Cancelled())
        result->problem = ImportProblem::Cancelled;
    result->gif.clear();
    result->reduced.reset();
}

// The fitted frames reduced to a palette and put in playing order: what the GIF is encoded from,
// at any lossy tolerance.
struct Reduced
{
    ReducedPicture picture; // before the window is cut
    IndexedFrames cut;      // with the window cut, when the options cut it
    int32_t duration = 0;   // the delays summed as the frames play
    size_t Bytes() const
    {
        const IndexedFrames& f = picture.frames;
        return f.frames.size() * size_t(f.width) * size_t(f.height) * (cut.frames.empty() ? 1 : 2);
    }
};

// What one reduction made: the GIF, and what it was made from.
struct Made
{
    EncodedGif encoded;
    Reduction reduction;
    std::shared_ptr<Reduced> reduced;
};

// Every frameStep-th frame, each shown for the frames it stands for (as --frame-step keeps them).
std::vector<RgbaFrame> EveryNthFrame(const std::vector<RgbaFrame>& frames, int32_t step)
{
    std::vector<int32_t> delays;
    for (const RgbaFrame& frame : frames)
        delays.push_back(frame.delay);
    const std::vector<int32_t> stepped =
        SteppedDelays(delays, FrameSpan{0, int32_t(frames.size()) - 1}, step);
    std::vector<RgbaFrame> kept;
    for (size_t i = 0; i < stepped.size(); ++i) {
        kept.push_back(frames[i * size_t(step)]);
        kept.back().delay = stepped[i];
    }
    return kept;
}

std::shared_ptr<Reduced> ReduceFrames(std::vector<RgbaFrame>& frames, int colors, int32_t step,
                                      bool enlarged, const ImportResult& result,
                                      const ImportOptions& options)
{
    std::vector<RgbaFrame> stepped;
    if (step > 1)
        stepped = EveryNthFrame(frames, step);
    std::vector<RgbaFrame>& use = step > 1 ? stepped : frames;
    QuantizeOptions quantize;
    quantize.colors = colors;
    quantize.dither = options.dither;
    quantize.reserveTransparent = use.size() > 1;
    quantize.keepTransparent = options.cut;
    quantize.enlarged = enlarged;
    quantize.video = result.inputFormat == FormatVideo;
    quantize.threads = options.threads;
    std::vector<int32_t> delays;
    for (const RgbaFrame& frame : use)
        delays.push_back(frame.delay);
    IndexedFrames indexed = QuantizeFrames(use, quantize);
    // Reordered once reduced (a frame played twice is reduced once and repeats its indices),
    // the speed applied to the delays of the frames kept.
    const std::vector<TimedFrame> playback =
        PlanPlayback(delays, options.reverse, options.pingPong, options.speed);
    if (!indexed.locals.empty()) {
        std::vector<int32_t> ownDelays = indexed.delays;
        Replay(playback, &indexed.locals, &ownDelays);
    }
    Replay(playback, &indexed.frames, &indexed.delays);
    auto reduced = std::make_shared<Reduced>();
    for (const int32_t delay : indexed.delays)
        reduced->duration += delay;
    reduced->picture.frames = std::move(indexed);
    reduced->picture.loopCount = result.loopCount;
    reduced->picture.threads = options.threads;
    if (options.cut)
        reduced->cut = CutCopy(reduced->picture, result.window);
    return reduced;
}

// The distance (LossyDistance) of the two closest colours of a palette, the transparent entry
// left out (the lossy encoder never takes it for a colour).
double ClosestColours(const std::vector<std::array<uint8_t, 3>>& palette, int32_t transparent)
{
    double closest = 1e9;
    for (size_t i = 0; i < palette.size(); ++i) {
        for (size_t j = i + 1; j < palette.size() && int32_t(i) != transparent; ++j) {
            if (int32_t(j) != transparent)
                closest = std::min(closest, LossyDistance(palette[i], palette[j]));
        }
    }
    return closest;
}

// The most bytes of reduced frames the trials keep for reuse at another tolerance: a small
// picture's every palette, a long animation's last one or two.
constexpr size_t kKeptReductionBytes = size_t(48) << 20;

// Makes the GIFs of one import's fitted frames, each palette reduced once for all the tolerances
// it is encoded at (while kKeptReductionBytes allow).
class CImportTrials final : public CTrialMaker
{
public:
    CImportTrials(std::vector<RgbaFrame>& frames, bool enlarged, const ImportResult& result,
                  const ImportOptions& options)
        : m_frames(frames)
        , m_enlarged(enlarged)
        , m_result(result)
        , m_options(options)
    {}

    const std::vector<uint8_t>& Make(const Reduction& r) override
    {
        m_last.reduction = r;
        m_last.reduced = Reduce(r.colors, r.frameStep);
        const Reduced& reduced = *m_last.reduced;
        m_last.encoded = EncodeGif(m_options.cut ? reduced.cut : reduced.picture.frames,
                                   m_result.loopCount, r.tolerance, m_options.threads);
        return m_last.encoded.bytes;
    }

    void KeepLast() override { m_kept = m_last; }

    double LossFreeBelow(int colors, int32_t step) override
    {
        const IndexedFrames& f = Reduce(colors, step)->picture.frames;
        double closest = ClosestColours(f.palette, f.transparent);
        for (const FramePalette& local : f.locals)
            closest = std::min(closest, ClosestColours(local.colours, local.transparent));
        // The encoder takes the tolerance times the frames' lossyScale.
        return f.lossyScale > 0 ? closest / f.lossyScale : closest;
    }

    Made TakeKept()
    {
        m_last = Made{};
        m_reductions.clear();
        return std::move(m_kept);
    }

private:
    std::shared_ptr<Reduced> Reduce(int colors, int32_t step)
    {
        for (auto it = m_reductions.begin(); it != m_reductions.end(); ++it) {
            if (it->colors == colors && it->step == step) {
                std::rotate(m_reductions.begin(), it, it + 1); // the most recent first
                return m_reductions.front().reduced;
            }
        }
        std::shared_ptr<Reduced> reduced =
            ReduceFrames(m_frames, colors, step, m_enlarged, m_result, m_options);
        m_reductions.insert(m_reductions.begin(), Kept{colors, step, reduced});
        size_t bytes = 0;
        for (size_t i = 0; i < m_reductions.size(); ++i) {
            bytes += m_reductions[i].reduced->Bytes();
            if (i > 0 && bytes > kKeptReductionBytes) {
                m_reductions.resize(i);
                break;
            }
        }
        return reduced;
    }

    struct Kept
    {
        int colors;
        int32_t step;
        std::shared_ptr<Reduced> reduced;
    };
    std::vector<RgbaFrame>& m_frames;
    bool m_enlarged;
    const ImportResult& m_result;
    const ImportOptions& m_options;
    std::vector<Kept> m_reductions;
    Made m_last;
    Made m_kept;
};

// The best-looking GIF within options.maxBytes (SearchWithinBytes); raises when none fits,
// naming the smallest size made.
Made SearchWithin(std::vector<RgbaFrame>& frames, CImportTrials& trials, CFitSink& sink,
                  ImportResult* result, const ImportOptions& options)
{
    std::vector<int32_t> delays;
    for (const RgbaFrame& frame : frames)
        delays.push_back(frame.delay);
    const CLikeness likeness(
        frames, PlanPlayback(delays, options.reverse, options.pingPong, options.speed),
        options.cut ? std::optional<TransparentWindow>(result->window) : std::nullopt);
    SizeSearchSpace space;
    space.colors = options.colors;
    space.tolerance = options.lossyTolerance;
    space.frames = int32_t(frames.size());
    space.maxBytes = options.maxBytes;
    space.threads = options.threads;
    space.stepCeiling = [&](int32_t step) {
        std::vector<TimedFrame> shown =
            PlanPlayback(SteppedDelays(delays, FrameSpan{0, int32_t(frames.size()) - 1}, step),
                         options.reverse, options.pingPong, options.speed);
        for (TimedFrame& t : shown)
            t.frame *= step;
        return likeness.Ceiling(frames, shown, options.threads);
    };
    const SizeChoice choice =
        SearchWithinBytes(trials, likeness, space, options.limits, [&](int done, int total) {
            sink.Report(ImportStage::Reducing, done, total);
        });
    result->sizeTrials = choice.trials;
    if (!choice.found)
        RaiseConvertError(FormatString("no GIF of at most %llu bytes was reached (the smallest "
                                       "made is %zu bytes)",
                                       static_cast<unsigned long long>(options.maxBytes),
                                       choice.smallest),
                          ImportProblem::DoesNotFit);
    result->likeness = choice.score;
    return trials.TakeKept();
}

void ReduceAndEncode(std::vector<RgbaFrame>& frames, CFitSink& sink, ImportResult* result,
                     const ImportOptions& options)
{
    sink.Report(ImportStage::Reducing, 0, 1);
    result->settled = SettleTransparency(&frames, options.settle);
    const bool enlarged = sink.Enlargement() >= 2.0;
    CImportTrials trials(frames, enlarged, *result, options);
    Made made;
    if (options.maxBytes > 0) {
        made = SearchWithin(frames, trials, sink, result, options);
    } else {
        trials.Make(Reduction{options.colors, options.lossyTolerance, 1});
        trials.KeepLast();
        made = trials.TakeKept();
    }
    frames.clear();
    frames.shrink_to_fit();
    sink.Report(ImportStage::Writing, 0, 1);
    Reduced& reduced = *made.reduced;
    const IndexedFrames& indexed = reduced.picture.frames;
    result->colors = static_cast<int32_t>(indexed.palette.size());
    result->transparent = indexed.transparent >= 0;
    result->lossyTolerance = made.reduction.tolerance;
    result->frameStep = made.reduction.frameStep;
    if (options.cut) {
        reduced.picture.lossyTolerance = made.reduction.tolerance;
        result->reduced = made.reduced.use_count() == 1
                              ? std::make_shared<ReducedPicture>(std::move(reduced.picture))
                              : std::make_shared<ReducedPicture>(reduced.picture);
    }
    result->gif = std::move(made.encoded.bytes);
    result->framesOut = made.encoded.frames;
    result->duration = reduced.duration;
    if (made.encoded.frames <= 1)
        result->loopCount = kNoLoopCount; // a still GIF has no loop to say
}
} // namespace

const PlatformSpec* ImportPlatformSpec(ImportPlatform platform) noexcept
{
    switch (platform) {
    case ImportPlatform::PocketPC:
        return &kPocketPCSpec;
    case ImportPlatform::SmartPhone:
        return &kSmartPhoneSpec;
    case ImportPlatform::Auto:
        break;
    }
    return nullptr;
}

int32_t ImportWidth(ImportPlatform platform) noexcept
{
    const PlatformSpec* entry = ImportPlatformSpec(platform);
    return entry != nullptr ? entry->width : 0;
}

int32_t ImportHeight(ImportPlatform platform) noexcept
{
    const PlatformSpec* entry = ImportPlatformSpec(platform);
    return entry != nullptr ? entry->height : 0;
}

ImportPlatform ChooseImportPlatform(int64_t width, int64_t height) noexcept
{
    if (width <= 0 || height <= 0)
        return ImportPlatform::PocketPC;
    // Shapes compare as ratios: log distance treats "twice as wide" and "twice as tall" alike.
    const double shape = std::log(double(width) / double(height));
    const auto distance = [shape](const PlatformSpec& p) {
        return std::fabs(shape - std::log(double(p.width) / p.height));
    };
    const double pocket = distance(kPocketPCSpec);
    const double smart = distance(kSmartPhoneSpec);
    return smart < pocket ? ImportPlatform::SmartPhone : ImportPlatform::PocketPC;
}

FittedPicture FitPicture(const uint8_t* data, size_t size, const ImportOptions& options)
{
    FittedPicture fitted;
    CFitSink sink(options, &fitted.info, &fitted.frames);
    const ImageFormat format = DetectPictureFormat(data, size);
    Guarded(&fitted.info, format, sink, [&] {
        DecodePicture(data, size, options.limits, sink, options.clip, options.threads);
        sink.Finish();
        std::vector<int32_t> delays;
        for (const RgbaFrame& frame : fitted.frames)
            delays.push_back(frame.delay);
        Replay(sink.Playback(), &fitted.frames, &delays);
        for (size_t i = 0; i < fitted.frames.size(); ++i)
            fitted.frames[i].delay = delays[i];
    });
    if (!fitted.info.Ok())
        fitted.frames.clear();
    return fitted;
}

ImportResult ImportPicture(const uint8_t* data, size_t size, const ImportOptions& options)
{
    ImportResult result;
    std::vector<RgbaFrame> frames;
    CFitSink sink(options, &result, &frames);
    const ImageFormat format = DetectPictureFormat(data, size);
    Guarded(&result, format, sink, [&] {
        if (options.colors < kMinColors || options.colors > kMaxColors)
            RaiseConvertError(FormatString("colours must be %d to %d, not %d", kMinColors,
                                           kMaxColors, options.colors),
                              ImportProblem::BadOption);
        DecodePicture(data, size, options.limits, sink, options.clip, options.threads);
        sink.Finish();
        ReduceAndEncode(frames, sink, &result, options);
    });
    return result;
}

ImportResult ImportPictureFile(const std::string& path, const ImportOptions& options)
{
    ImportResult result;
    result.problem = ImportProblem::CannotRead;
    // The file is mapped, not read: a large file costs no memory beyond the pages the decoder
    // touches, and one past what the byte sources address is refused before any is read.
    CFileHandle file;
    if (const int error = file.OpenForRead(path.c_str()); error != 0) {
        result.reason = std::string("cannot be read: ") + std::strerror(error);
        return result;
    }
    const int64_t size = file.Size();
    if (size < 0) {
        result.reason = std::string("cannot be read: ") + std::strerror(errno);
        return result;
    }
    if (size == 0)
        return ImportPicture(nullptr, 0, options);
    if (uint64_t(size) > kMaxPictureBytes) {
        result.problem = ImportProblem::TooLarge;
        result.reason = kLargerThanSourceText;
        return result;
    }
    CFileMapping mapping;
    if (const int error = mapping.Map(file, uint64_t(size)); error != 0) {
        result.reason = std::string("cannot be read: ") + std::strerror(error);
        return result;
    }
    return ImportPicture(mapping.Data(), static_cast<size_t>(size), options);
}

ImportGif MakeImportGif(const ReducedPicture& picture, const TransparentWindow& window)
{
    ImportGif out;
    const IndexedFrames& frames = picture.frames;
    if (!IsWindowInside(window.x, window.y, window.w, window.h, frames.width, frames.height)) {
        out.problem = ImportProblem::WindowOutside;
        out.reason =
            FormatString("the window %d,%d,%d,%d does not lie inside the %dx%d picture", window.x,
                         window.y, window.w, window.h, frames.width, frames.height);
        return out;
    }
    try {
        EncodedGif encoded = EncodeCut(picture, window);
        out.gif = std::move(encoded.bytes);
        out.frames = encoded.frames;
        out.ok = true;
    } catch (CException* e) {
        const ExceptionPtr owner(e);
        FailureText text = DescribeFailure(e);
        out.problem = text.problem;
        out.reason = std::move(text.reason);
    } catch (const std::bad_alloc&) {
        out.problem = ImportProblem::OutOfMemory;
        out.reason = "out of memory";
    } catch (const std::length_error&) {
        out.problem = ImportProblem::OutOfMemory;
        out.reason = "out of memory";
    }
    return out;
}

const char* ImportPlatformName(ImportPlatform platform) noexcept
{
    switch (platform) {
    case ImportPlatform::PocketPC:
        return "pocket-pc";
    case ImportPlatform::SmartPhone:
        return "smartphone";
    case ImportPlatform::Auto:
        break;
    }
    return "auto";
}

const char* FitModeName(FitMode mode) noexcept
{
    switch (mode) {
    case FitMode::Fit:
        return "fit";
    case FitMode::Stretch:
        return "stretch";
    case FitMode::Fill:
        break;
    }
    return "fill";
}
