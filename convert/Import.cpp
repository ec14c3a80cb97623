// The import pipeline end to end: decode frame by frame, fit each frame as it arrives (on a few
// threads for an animation, with a bounded queue of canvas copies beside the decoder's one),
// reduce all fitted frames to one palette, encode.
#include "convert/Import.h"

#include "convert/ConvertError.h"
#include "convert/ExifOrientation.h"
#include "convert/FrameFitter.h"
#include "convert/GifEncode.h"
#include "convert/Parallel.h"
#include "convert/Quantize.h"
#include "convert/TemplateFrames.h"
#include "imaging/ZepException.h"
#include "platform/File.h"
#include "platform/StringTable.h"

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
    return FormatString("%lld,%lld,%lld,%lld", static_cast<long long>(c.x),
                        static_cast<long long>(c.y), static_cast<long long>(c.w),
                        static_cast<long long>(c.h));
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
    if (std::string refusal = TrySetWindow(&window, spec, w.x, w.y, w.w, w.h); !refusal.empty())
        RaiseConvertError(FormatString("the window %d,%d,%d,%d ", w.x, w.y, w.w, w.h) + refusal,
                          ImportProblem::WindowOutside);
    return window;
}

// The GIF of a reduced picture with its window cut (the import's and MakeImportGif's one way).
EncodedGif EncodeCut(const ReducedPicture& picture, const TransparentWindow& window)
{
    IndexedFrames frames = picture.frames;
    CutWindow(window, &frames);
    return EncodeGif(frames, picture.loopCount, picture.lossyTolerance, picture.threads);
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
        return AllowedReduction(m_plan);
    }

    void Frame(const RgbaImage& canvas, int32_t delay) override
    {
        const int32_t index = static_cast<int32_t>(m_delays.size());
        m_delays.push_back(delay);
        if (!KeepsFrame(m_span, m_options.frameStep, index))
            return;
        if (!m_fitter)
            m_fitter =
                std::make_unique<CFrameFitter>(m_plan, m_header.width, m_header.height,
                                               m_options.background, m_kept, m_options.threads);
        if (m_orientation == 1)
            m_fitter->Add(canvas, delay);
        else
            m_fitter->Add(ApplyOrientation(canvas, m_orientation), delay);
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
        if (uint64_t(width) * uint64_t(height) * 4 <= limits.maxCanvasBytes / 4)
            return CFrameSink::Still(width, height, rows, limits);
        m_delays.push_back(0);
        // A turned still is fitted as stored, by the plan turned back, and only the fitted
        // output is turned: its rows come in the order the fit reads them.
        const FitPlan plan = m_orientation == 1 ? m_plan
                                                : UnturnedFitPlan(m_plan, m_options.turn,
                                                                  m_storedWidth, m_storedHeight);
        const CResampler resampler(plan, m_storedWidth, m_storedHeight, width, height,
                                   m_options.background);
        CRowFitter fitter(resampler);
        for (int32_t y = 0; y < height; ++y) {
            if (y % kRowsPerProgress == 0)
                Report(ImportStage::Reading, 0, 1);
            if (fitter.Reads(y)) {
                fitter.AddRow(rows.NextRow());
            } else if (y > 0 && fitter.Reads(y - 1)) {
                break;
            } else {
                rows.SkipRow();
                fitter.SkipRow();
            }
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
void Guarded(ImportResult* result, PictureFormat format, const CFitSink& sink, Work&& work)
{
    try {
        work();
        result->outcome = ImportOutcome::Ok;
        return;
    } catch (CException* e) {
        const ExceptionPtr owner(e);
        FailureText text = DescribeFailure(e);
        result->problem = text.problem;
        result->reason = std::move(text.reason);
        result->diagnostic = std::move(text.diagnostic);
        if (dynamic_cast<CZEPException*>(e) != nullptr)
            result->reason = std::string("the ") + PictureFormatName(format) +
                             " does not decode: " + result->reason;
    } catch (const std::bad_alloc&) {
        result->problem = ImportProblem::OutOfMemory;
        result->reason = "out of memory";
    } catch (const std::length_error&) {
        result->problem = ImportProblem::OutOfMemory;
        result->reason = "out of memory";
    }
    result->outcome = sink.Cancelled() ? ImportOutcome::Cancelled : ImportOutcome::Failed;
    result->gif.clear();
    result->reduced.reset();
}

// One way of reducing and encoding the fitted frames.
struct Reduction
{
    int colors = 256;
    double tolerance = 0; // the lossy tolerance
    int32_t frameStep = 1;
};

// What one reduction made: the GIF, its palette's size, and the picture for a later cut.
struct Made
{
    EncodedGif encoded;
    int32_t colors = 0;
    bool transparent = false;
    double tolerance = 0;
    int32_t frameStep = 1;
    int32_t duration = 0; // the delays summed as the frames play
    std::shared_ptr<ReducedPicture> reduced;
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

Made ReduceOnce(std::vector<RgbaFrame>& frames, const Reduction& r, bool enlarged,
                const ImportResult& result, const ImportOptions& options)
{
    std::vector<RgbaFrame> stepped;
    if (r.frameStep > 1)
        stepped = EveryNthFrame(frames, r.frameStep);
    std::vector<RgbaFrame>& use = r.frameStep > 1 ? stepped : frames;
    QuantizeOptions quantize;
    quantize.colors = r.colors;
    quantize.dither = options.dither;
    quantize.reserveTransparent = use.size() > 1;
    quantize.keepTransparent = options.cut;
    quantize.enlarged = enlarged;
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
    Made made;
    for (const int32_t delay : indexed.delays)
        made.duration += delay;
    const double tolerance = r.tolerance;
    made.tolerance = tolerance;
    made.frameStep = r.frameStep;
    made.colors = static_cast<int32_t>(indexed.palette.size());
    made.transparent = indexed.transparent >= 0;
    if (options.cut) {
        made.reduced = std::make_shared<ReducedPicture>();
        made.reduced->frames = std::move(indexed);
        made.reduced->loopCount = result.loopCount;
        made.reduced->lossyTolerance = tolerance;
        made.reduced->threads = options.threads;
        made.encoded = EncodeCut(*made.reduced, result.window);
    } else {
        made.encoded = EncodeGif(indexed, result.loopCount, tolerance, options.threads);
    }
    return made;
}

// The reductions tried for a GIF of at most options.maxBytes, from the best-looking down: for
// each frame step, fewer colours with a larger tolerance. Along one step the GIF grows smaller.
std::vector<std::vector<Reduction>> SmallerReductions(const ImportOptions& options,
                                                      size_t frameCount)
{
    static const int32_t kSteps[] = {1, 2, 3, 4, 6, 8};
    static const int kColours[] = {256, 192, 128, 96, 64, 48, 32, 24, 16, 12, 8, 6, 4, 3, 2};
    std::vector<std::vector<Reduction>> out;
    for (const int32_t step : kSteps) {
        if (step > 1 && size_t(step) >= frameCount)
            break;
        std::vector<Reduction> line;
        line.push_back(Reduction{options.colors, options.lossyTolerance, step});
        for (const double tolerance : {5.0, 8.0, 12.0, 16.0})
            if (tolerance > options.lossyTolerance)
                line.push_back(Reduction{options.colors, tolerance, step});
        for (const int colors : kColours)
            if (colors < options.colors)
                line.push_back(Reduction{colors, 16.0, step});
        out.push_back(std::move(line));
    }
    return out;
}

// With options.maxBytes: the first reduction, in the order of SmallerReductions, whose GIF fits,
// found by bisection along each frame step. A step is left for the next one when only a palette
// of fewer than kFewestWantedColours fits. Raises when none fits, naming the smallest size made.
constexpr int kFewestWantedColours = 16;

Made ReduceWithin(std::vector<RgbaFrame>& frames, bool enlarged, ImportResult* result,
                  const ImportOptions& options)
{
    std::optional<Made> fallback;
    size_t smallest = SIZE_MAX;
    for (const std::vector<Reduction>& line : SmallerReductions(options, frames.size())) {
        // Bisection: the first index of the line whose GIF fits.
        size_t low = 0, high = line.size();
        std::optional<Made> found;
        int chosenColors = 0;
        while (low < high) {
            const size_t middle = (low + high) / 2;
            Made made = ReduceOnce(frames, line[middle], enlarged, *result, options);
            smallest = std::min(smallest, made.encoded.bytes.size());
            if (made.encoded.bytes.size() <= options.maxBytes) {
                found = std::move(made);
                chosenColors = line[middle].colors;
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        if (!found)
            continue;
        if (chosenColors >= kFewestWantedColours)
            return std::move(*found);
        if (!fallback)
            fallback = std::move(found);
    }
    if (fallback)
        return std::move(*fallback);
    RaiseConvertError(FormatString("no GIF of at most %llu bytes was reached (the smallest "
                                   "made is %zu bytes)",
                                   static_cast<unsigned long long>(options.maxBytes), smallest),
                      ImportProblem::DoesNotFit);
}

void ReduceAndEncode(std::vector<RgbaFrame>& frames, CFitSink& sink, ImportResult* result,
                     const ImportOptions& options)
{
    sink.Report(ImportStage::Reducing, 0, 1);
    result->settled = SettleTransparency(&frames);
    const bool enlarged = sink.Enlargement() >= 2.0;
    Made made = ReduceOnce(frames, Reduction{options.colors, options.lossyTolerance, 1}, enlarged,
                           *result, options);
    if (options.maxBytes > 0 && made.encoded.bytes.size() > options.maxBytes)
        made = ReduceWithin(frames, enlarged, result, options);
    frames.clear();
    frames.shrink_to_fit();
    sink.Report(ImportStage::Writing, 0, 1);
    result->colors = made.colors;
    result->transparent = made.transparent;
    result->lossyTolerance = made.tolerance;
    result->frameStep = made.frameStep;
    result->reduced = std::move(made.reduced);
    result->gif = std::move(made.encoded.bytes);
    result->framesOut = made.encoded.frames;
    result->duration = made.duration;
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
    const PictureFormat format = DetectPictureFormat(data, size);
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
    const PictureFormat format = DetectPictureFormat(data, size);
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
        out.reason = DescribeFailure(e).reason;
    } catch (const std::bad_alloc&) {
        out.reason = "out of memory";
    } catch (const std::length_error&) {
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
