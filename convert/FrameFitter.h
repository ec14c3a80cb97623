// Fitting an animation's frames on a few threads while the decoder composites the next ones.
#pragma once

#include "convert/Canvas.h"
#include "convert/Fit.h"
#include "convert/Parallel.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// A frame fitted on the calling thread shares its rows among a thread for each this many source
// pixels it reads (about half a millisecond of work, several times what starting a thread
// costs): a 640 x 480 photo on four threads, a small picture on the calling one alone.
constexpr uint64_t kSourcePixelsPerThread = 64 * 1024;

// An animation's canvases of at most this many bytes are compared with the one before, and
// only the output pixels that read a changed pixel are fitted again (a sprite over still
// scenery costs the sprite's pixels, not the frame's); the comparison keeps a copy.
constexpr uint64_t kComparedCanvasBytes = 8ull * 1024 * 1024;
// After this many canvases in a row changed where every output pixel reads, the rest are not
// compared: in a video clip noise and motion change every part of every frame, and the copy the
// comparison keeps costs a 1080p clip's decoding thread a tenth of its time.
constexpr int kWholeChangesToStop = 4;

// The canvas copies an animation's frames wait in for a thread, in bytes at most. An import may
// hold a 128 MiB canvas; the copies add at most this beside it, and a canvas of more than half
// this is fitted on the calling thread with no copy.
constexpr uint64_t kFitQueueBytes = 32ull * 1024 * 1024;

// Takes a picture's composited canvases in order and gives back the fitted frames in the same
// order. A picture of several frames is fitted on worker threads (up to maxThreads with the
// calling thread, which also fits a frame when the queue is full): each frame's canvas is
// copied, since the decoder reuses its own, and the copies in flight stay within
// kFitQueueBytes. Where a canvas differs from the one before only in part, only the output
// pixels that read that part are fitted, from a copy of the canvas rows they read alone, and the
// rest is the frame before's; a decoder that knows where a canvas may differ (Add's mayDiffer)
// spares the comparison the rest. A still picture, a
// large canvas or a machine of one core is fitted on the calling thread with no copy, a large frame
// with its rows shared among threads. The frames are the same numbers whichever thread fits them.
//
// A failure on a worker (out of memory) is raised on the calling thread by the next Add or
// Next, once every worker has stopped; the fitter is not used after that. The failures of the
// other workers, and one never raised, are freed by the fitter. Destroying the fitter stops the
// workers after the frame each is on; frames not yet taken are dropped.
class CFrameFitter
{
public:
    CFrameFitter(const FitPlan& plan, int32_t pictureWidth, int32_t pictureHeight,
                 const Background& background, int32_t frameCount, unsigned maxThreads,
                 WorkingLight light = WorkingLight::Balanced);
    virtual ~CFrameFitter();
    CFrameFitter(const CFrameFitter&) = delete;
    CFrameFitter& operator=(const CFrameFitter&) = delete;

    // The next canvas in order; the fitter keeps no reference to it once this returns. With
    // mayDiffer (the decoder's word), the canvas is the one added before outside that rectangle.
    void Add(const RgbaImage& canvas, int32_t delay,
             const std::optional<RECT>& mayDiffer = std::nullopt);
    // The same, taking the canvas's pixels where they would be copied: *canvas is left with a
    // spare canvas's pixels (of any size, or none) for the caller to fill with the next one.
    void Take(RgbaImage* canvas, int32_t delay);
    // Moves the next fitted frame in order to *frame and returns true; false when it is not
    // done yet (wait false) or every frame added has been taken. With wait, it waits for it.
    bool Next(RgbaFrame* frame, bool wait);

protected:
    // One thread's resampler, for the canvas size it last saw.
    struct Worker
    {
        std::unique_ptr<CResampler> resampler;
        RgbaImage output; // the parts this thread fitted, of the output's size
    };

    struct Job
    {
        size_t index = 0;
        // The canvas, or for a part of a frame only the pixels the part reads: the canvas's
        // pixels from column firstColumn and row firstRow on, of a canvas canvasWidth x
        // canvasHeight.
        RgbaImage canvas;
        int32_t firstColumn = 0;
        int32_t firstRow = 0;
        int32_t canvasWidth = 0;
        int32_t canvasHeight = 0;
        int32_t delay = 0;
        RECT region{0, 0, 0, 0}; // the output pixels to fit
        bool whole = true;       // all of them; otherwise the rest are the frame before's
    };

    // Fits one queued job: the whole output, or for a part of a frame the pixels inside its
    // region alone (an image of the region's size); virtual so that a test can make the workers
    // fail. A class that overrides it stops the workers in its own destructor (StopWorkers),
    // before it is gone.
    virtual RgbaImage Fit(const Job& job, Worker* worker) const;
    void StopWorkers();

private:
    struct Fitted
    {
        RgbaFrame frame;
        RECT region{0, 0, 0, 0};
        bool whole = true;
        // For a part fitted on a worker: the whole frame's pixels, made there, so that the
        // calling thread's copy of the frame before lands in memory already paged in.
        std::vector<uint8_t> room;
    };
    // The output pixels of canvas to fit (all, or those that read what changed since the
    // canvas before, looked for inside mayDiffer when given), and keeps a copy of it for the
    // next.
    Job Compare(const RgbaImage& canvas, const std::optional<RECT>& mayDiffer);
    // The pixels inside the job's region (of the output), as an image of the region's size.
    RgbaImage FitPart(const Job& job, Worker* worker) const;
    // The same for a whole canvas, on the calling thread.
    RgbaImage FitPartHere(const RgbaImage& canvas, const RECT& region);
    // The fitted frame in full: a part laid over the frame handed out before it.
    RgbaFrame Completed(Fitted&& fitted);
    void Start(const RgbaImage& canvas);
    void RunWorker();
    // Fits the oldest queued job with worker's resampler, the lock released meanwhile.
    void FitOne(std::unique_lock<std::mutex>& lock, Worker* worker);
    // The worker's resampler, made (or copied from the prototype) for a canvas of that size.
    CResampler& ResamplerFor(int32_t width, int32_t height, Worker* worker) const;
    // Fits canvas (the job's region of it) on the calling thread while no other frame is being
    // fitted: a large one with its rows shared among threads.
    RgbaImage FitHere(const RgbaImage& canvas, const Job& job);
    void Add(const RgbaImage& canvas, RgbaImage* taken, int32_t delay,
             const std::optional<RECT>& mayDiffer);
    // Queues a copy of canvas (for a part of a frame, of the rows it reads; or its pixels,
    // swapped with a spare's, when taken is canvas), or fits it here when no copy fits in the
    // budget.
    void Queue(const RgbaImage& canvas, RgbaImage* taken, Job job);
    void RaiseWorkerFailure();

    FitPlan m_plan;
    int32_t m_pictureWidth;
    int32_t m_pictureHeight;
    Background m_background;
    WorkingLight m_light;
    int32_t m_frameCount;
    unsigned m_maxThreads;
    bool m_started = false;
    // The first canvas's resampler, never used itself: the workers copy its weights.
    std::unique_ptr<const CResampler> m_prototype;
    Worker m_own; // the calling thread's
    size_t m_added = 0;
    size_t m_taken = 0;
    RgbaImage m_lastCanvas; // the canvas added before, when compared
    int m_wholeChanges = 0; // canvases in a row that changed for every output pixel
    RgbaImage m_lastFitted; // the frame taken before

    // Shared with the workers, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_jobReady; // a job was queued, or the workers are to stop
    std::condition_variable m_jobDone;  // a frame was fitted, or a worker failed
    std::deque<Job> m_queue;            // oldest first
    std::vector<RgbaImage> m_spare;     // fitted jobs' canvases, to copy the next frames into
    std::map<size_t, Fitted> m_fitted;  // by frame index, until taken
    size_t m_slots = 0;                 // canvas copies in flight at most
    size_t m_inFlight = 0;              // canvas copies queued or being fitted
    uint64_t m_inFlightBytes = 0;
    bool m_stop = false;
    std::exception_ptr m_failure;
    bool m_failureRaised = false;        // raised to the caller, who frees it
    std::unique_ptr<CHelpers> m_workers; // none when the calling thread fits every frame
};
