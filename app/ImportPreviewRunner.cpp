// The import dialog's background runs: the import, then its GIF played by the preview's rules.
#include "app/ImportPreviewRunner.h"

#include "app/PictureLoading.h"
#include "app/PreviewRenderer.h"
#include "imaging/render/Frame.h"

#include <utility>

namespace {

// The preview renderer draws onto a solid colour and has no alpha. Drawn once on white and once
// on black, a pixel that comes out the same on both was drawn by a frame; one that differs shows
// the ground, so the template is transparent there.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

PreviewImage ImageOfPictures(const CPreviewPicture& onWhite, const CPreviewPicture& onBlack,
                             SIZE image, int32_t delay)
{
    PreviewImage out;
    out.width = image.cx;
    out.height = image.cy;
    out.delay = delay;
    out.rgba.resize(static_cast<size_t>(image.cx) * static_cast<size_t>(image.cy) * 4);
    uint8_t* p = out.rgba.data();
    for (int32_t y = 0; y < image.cy; ++y) {
        const uint8_t* white = onWhite.Row(y);
        const uint8_t* black = onBlack.Row(y);
        for (int32_t x = 0; x < image.cx; ++x, white += 3, black += 3, p += 4) {
            // All three channels have to agree: an untouched pixel reads 255,255,255 against
            // 0,0,0, while a drawn red one reads 0,0,255 on both and is kept.
            const bool drawn = white[0] == black[0] && white[1] == black[1] && white[2] == black[2];
            // The preview rows hold blue first and the output red first, so the outer channels
            // swap.
            p[0] = drawn ? white[2] : 0;
            p[1] = drawn ? white[1] : 0;
            p[2] = drawn ? white[0] : 0;
            p[3] = drawn ? 255 : 0;
        }
    }
    return out;
}

// A rough share of the whole run: reading and fitting the first half, reducing to 0.8, writing
// the rest.
double ShareDone(ImportStage stage, int32_t done, int32_t total)
{
    const double part = total > 0 ? double(done) / double(total) : 0.0;
    switch (stage) {
    case ImportStage::Reading:
        return 0.5 * part;
    case ImportStage::Reducing:
        // Reducing 5 of 10 gives 0.5 + 0.3 * 0.5 = 0.65.
        return 0.5 + 0.3 * part;
    case ImportStage::Writing:
        break;
    }
    return 0.8 + 0.2 * part;
}

// The frames fitted by options, as they are before the colours are reduced.
std::vector<PreviewImage> FittedImages(const std::vector<uint8_t>& bytes,
                                       const ImportOptions& options)
{
    FittedPicture fitted = FitPicture(bytes.data(), bytes.size(), options);
    std::vector<PreviewImage> images;
    images.reserve(fitted.frames.size());
    for (RgbaFrame& frame : fitted.frames) {
        PreviewImage image;
        image.width = frame.image.width;
        image.height = frame.image.height;
        image.rgba = std::move(frame.image.pixels);
        image.delay = frame.delay;
        images.push_back(std::move(image));
    }
    return images;
}

} // namespace

std::vector<PreviewImage> PlayedFrames(const std::vector<uint8_t>& gif,
                                       const std::function<bool()>& stop)
{
    std::vector<PreviewImage> played;
    GifLoad read = ReadGifBytes(gif);
    if (!read)
        return played;
    const LoadedPicture& picture = *read.value;
    // Playing: every frame over the ones before, no window outline.
    PreviewState state = PlayingStateOf(picture);
    const SIZE image = PreviewImageSize(state.pocketPC);
    CPreviewPicture onWhite;
    CPreviewPicture onBlack;
    played.reserve(static_cast<size_t>(state.frameCount));
    for (int32_t i = 0; i < state.frameCount; ++i) {
        // A stopped run returns nothing at all, so that the first few frames are not taken for the
        // whole animation.
        if (stop && stop())
            return {};
        state.frameIndex = i;
        state.background = kWhite;
        RenderPreview(state, nullptr, &onWhite);
        // Only the background may change between the two renderings; any other difference would
        // make drawn pixels look transparent.
        state.background = kBlack;
        RenderPreview(state, nullptr, &onBlack);
        played.push_back(ImageOfPictures(onWhite, onBlack, image, picture.frames[i]->delay));
    }
    return played;
}

CImportPreviewRunner::CImportPreviewRunner(const std::vector<uint8_t>& bytes, DoneCallback done)
    : m_bytes(bytes)
    , m_done(std::move(done))
{
    // Started in the body, once the other members are built, since Work uses the mutex, the
    // condition and m_pending.
    m_thread = std::thread([this] { Work(); });
}

CImportPreviewRunner::~CImportPreviewRunner()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so that it cannot fall between the worker's test of its predicate
        // and its going to sleep; the wake-up would then be lost and join would wait for ever.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

uint64_t CImportPreviewRunner::Start(const ImportOptions& options)
{
    Job job;
    job.options = options;
    return Queue(std::move(job));
}

uint64_t CImportPreviewRunner::StartRecut(const ImportResult& result,
                                          const TransparentWindow& window)
{
    Job job;
    job.recut = result;
    job.window = window;
    return Queue(std::move(job));
}

uint64_t CImportPreviewRunner::Queue(Job job)
{
    uint64_t run = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Changes under the same lock as m_latest, so the worker takes a job together with its own
        // number. With run 3 under way, two quick calls become 4 and 5: 4 is overwritten, 3 finds
        // itself superseded, and 5 runs next.
        m_pending = std::move(job);
        run = m_latest.load() + 1;
        m_latest = run;
    }
    m_wake.notify_all();
    return run;
}

bool CImportPreviewRunner::Report(uint64_t run, ImportStage stage, int32_t done, int32_t total)
{
    if (Superseded(run))
        return false;
    m_progress = ShareDone(stage, done, total);
    return true;
}

ImportResult CImportPreviewRunner::Recut(const ImportResult& result,
                                         const TransparentWindow& window) const
{
    ImportResult recut = result;
    const ImportGif made = result.reduced ? MakeImportGif(*result.reduced, window) : ImportGif{};
    if (!made.ok) {
        recut.problem = result.reduced ? made.problem : ImportProblem::NotReduced;
        recut.reason = result.reduced ? made.reason : "nothing to cut the window from";
        // The copy still holds the GIF cut at the former window; clearing it keeps a failed recut
        // from carrying it.
        recut.gif.clear();
        return recut;
    }
    recut.gif = made.gif;
    recut.framesOut = made.frames;
    recut.window = window;
    return recut;
}

void CImportPreviewRunner::Work()
{
    for (;;) {
        Job job;
        uint64_t run = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The predicate covers a job queued while the worker was busy, when nobody was waiting
            // for the notification, as well as spurious wake-ups.
            m_wake.wait(lock, [this] { return m_stopping || m_pending.has_value(); });
            if (m_stopping)
                return;
            job = std::move(*m_pending);
            // Moving out of the optional leaves it engaged; without the reset the next wait would
            // return at once with a spent job.
            m_pending.reset();
            run = m_latest.load();
        }
        m_progress = 0.0;
        job.options.progress = [this, run](ImportStage stage, int32_t done, int32_t total) {
            return Report(run, stage, done, total);
        };
        PreviewRun made;
        made.run = run;
        // A recut is given no progress hook and so runs to its end; the check below discards it if
        // a newer request came meanwhile.
        made.result = job.recut ? Recut(*job.recut, job.window)
                                : ImportPicture(m_bytes.data(), m_bytes.size(), job.options);
        if (made.result.Cancelled() || Superseded(run))
            continue;
        if (made.result.Ok()) {
            made.frames = PlayedFrames(made.result.gif, [this, run] { return Superseded(run); });
            if (!job.recut && m_wantFitted)
                made.fitted = FittedImages(m_bytes, job.options);
            // Asked again because PlayedFrames comes back empty when stopped. Once superseded a
            // run stays so, as m_latest only grows, so an abandoned run cannot get past this.
            if (Superseded(run))
                continue;
        }
        m_progress = 1.0;
        // Called with the mutex released, so the callback can queue another run without deadlock.
        // A newer run can still start between the last check and this call, which is why the
        // receiver has to compare run numbers.
        m_done(std::move(made));
    }
}
