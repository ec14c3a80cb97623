// The frame fitter's threads: a queue of canvas copies, taken oldest first by the workers (and
// by the calling thread while the queue is full), and the fitted frames handed back by index.
#include "convert/FrameFitter.h"

#include "convert/Parallel.h"

#include <algorithm>
#include <cstring>

namespace {

// The bounding rectangle of the pixels inside within (a part of the canvases) in which two
// canvases of one size differ; empty when none does.
RECT ChangedPixels(const RgbaImage& before, const RgbaImage& now, const RECT& within)
{
    RECT r{0, 0, 0, 0};
    bool found = false;
    const size_t left = size_t(within.left);
    const size_t bytes = size_t(within.right - within.left) * 4;
    for (int32_t y = within.top; y < within.bottom; ++y) {
        const uint8_t* a = before.Row(y);
        const uint8_t* b = now.Row(y);
        if (std::memcmp(a + 4 * left, b + 4 * left, bytes) == 0)
            continue;
        size_t first = left;
        while (std::memcmp(a + 4 * first, b + 4 * first, 4) == 0)
            ++first;
        size_t last = size_t(within.right) - 1;
        while (std::memcmp(a + 4 * last, b + 4 * last, 4) == 0)
            --last;
        if (!found) {
            r = RECT{int32_t(first), y, int32_t(last + 1), y + 1};
            found = true;
            continue;
        }
        r.left = std::min(r.left, int32_t(first));
        r.right = std::max(r.right, int32_t(last + 1));
        r.bottom = y + 1;
    }
    return r;
}

// The pixels of output inside region, as an image of the region's size.
RgbaImage CutOut(const RgbaImage& output, const RECT& region)
{
    RgbaImage part;
    part.width = region.right - region.left;
    part.height = region.bottom - region.top;
    part.pixels.resize(part.RowBytes() * size_t(part.height));
    for (int32_t y = 0; y < part.height; ++y)
        std::memcpy(part.Row(y), output.Row(region.top + y) + size_t(region.left) * 4,
                    part.RowBytes());
    return part;
}

} // namespace

CFrameFitter::CFrameFitter(const FitPlan& plan, int32_t pictureWidth, int32_t pictureHeight,
                           const Background& background, int32_t frameCount, unsigned maxThreads,
                           WorkingLight light)
    : m_plan(plan)
    , m_pictureWidth(pictureWidth)
    , m_pictureHeight(pictureHeight)
    , m_background(background)
    , m_light(light)
    , m_frameCount(frameCount)
    , m_maxThreads(maxThreads)
{}

CFrameFitter::~CFrameFitter()
{
    StopWorkers();
    if (!m_failureRaised)
        DropFailure(m_failure);
}

void CFrameFitter::Start(const RgbaImage& canvas)
{
    m_started = true;
    // Threads pay only where there are frames to overlap and room for a copy beside the one
    // being fitted; the calling thread counts among maxThreads.
    const uint64_t copies = kFitQueueBytes / std::max<uint64_t>(1, canvas.pixels.size());
    const size_t workers = std::min<size_t>(
        {size_t(std::max(1u, m_maxThreads) - 1), size_t(HardwareThreads() - 1),
         size_t(std::max(1, m_frameCount) - 1), size_t(std::min<uint64_t>(copies, 64)) / 2});
    if (workers == 0)
        return;
    m_prototype = std::make_unique<CResampler>(m_plan, m_pictureWidth, m_pictureHeight,
                                               canvas.width, canvas.height, m_background, m_light);
    // Two frames a thread keep every thread busy while the decoder runs ahead a little.
    m_slots = 2 * (workers + 1);
    m_spare.reserve(m_slots);
    m_workers = std::make_unique<CHelpers>(workers, [this](size_t) { RunWorker(); });
}

CFrameFitter::Job CFrameFitter::Compare(const RgbaImage& canvas,
                                        const std::optional<RECT>& mayDiffer)
{
    Job job;
    job.index = m_added;
    job.region = RECT{0, 0, m_plan.outWidth, m_plan.outHeight};
    if (m_frameCount < 2 || canvas.pixels.size() > kComparedCanvasBytes ||
        m_wholeChanges >= kWholeChangesToStop) {
        m_lastCanvas = RgbaImage(); // the next canvas has none to be compared with
        return job;
    }
    // m_lastCanvas is the canvas added just before, or empty.
    const RECT all{0, 0, canvas.width, canvas.height};
    RECT within = all;
    if (m_lastCanvas.width == canvas.width && m_lastCanvas.height == canvas.height &&
        !m_lastCanvas.pixels.empty()) {
        if (mayDiffer && !IntersectRect(&within, &*mayDiffer, &all))
            within = RECT{0, 0, 0, 0};
        job.region = ResamplerFor(canvas.width, canvas.height, &m_own)
                         .OutputReading(ChangedPixels(m_lastCanvas, canvas, within));
        job.whole = false;
        const bool everywhere = job.region.left == 0 && job.region.top == 0 &&
                                job.region.right == m_plan.outWidth &&
                                job.region.bottom == m_plan.outHeight;
        m_wholeChanges = everywhere ? m_wholeChanges + 1 : 0;
        // Outside within the copy kept is this canvas already.
        for (int32_t y = within.top; y < within.bottom; ++y)
            std::memcpy(m_lastCanvas.Row(y) + size_t(within.left) * 4,
                        canvas.Row(y) + size_t(within.left) * 4,
                        size_t(within.right - within.left) * 4);
        return job;
    }
    m_lastCanvas.width = canvas.width;
    m_lastCanvas.height = canvas.height;
    m_lastCanvas.pixels.assign(canvas.pixels.begin(), canvas.pixels.end());
    return job;
}

void CFrameFitter::Add(const RgbaImage& canvas, int32_t delay, const std::optional<RECT>& mayDiffer)
{
    Add(canvas, nullptr, delay, mayDiffer);
}

void CFrameFitter::Take(RgbaImage* canvas, int32_t delay)
{
    Add(*canvas, canvas, delay, std::nullopt);
}

void CFrameFitter::Add(const RgbaImage& canvas, RgbaImage* taken, int32_t delay,
                       const std::optional<RECT>& mayDiffer)
{
    if (!m_started)
        Start(canvas);
    Job job = Compare(canvas, mayDiffer);
    job.delay = delay;
    job.canvasWidth = canvas.width;
    job.canvasHeight = canvas.height;
    if (!m_workers) {
        Fitted fitted{RgbaFrame{FitHere(canvas, job), delay}, job.region, job.whole, {}};
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_fitted.emplace(m_added, std::move(fitted));
    } else {
        Queue(canvas, taken, std::move(job));
    }
    ++m_added;
}

void CFrameFitter::Queue(const RgbaImage& canvas, RgbaImage* taken, Job job)
{
    // A part of a frame reads only some of the canvas: that alone is copied.
    RECT read{0, 0, canvas.width, canvas.height};
    if (!job.whole && taken == nullptr)
        read = ResamplerFor(canvas.width, canvas.height, &m_own).CanvasReading(job.region);
    const size_t readBytes = size_t(RectWidth(read)) * 4;
    const uint64_t bytes = uint64_t(readBytes) * uint64_t(RectHeight(read));
    std::unique_lock<std::mutex> lock(m_mutex);
    // While the copies in flight leave no room for this one, the calling thread fits the oldest
    // of them rather than wait.
    while (m_failure == nullptr && m_inFlight > 0 &&
           (m_inFlight >= m_slots || m_inFlightBytes + bytes > kFitQueueBytes)) {
        if (!m_queue.empty())
            FitOne(lock, &m_own);
        else
            m_jobDone.wait(lock);
    }
    if (m_failure != nullptr) {
        lock.unlock();
        RaiseWorkerFailure();
    }
    if (bytes > kFitQueueBytes) {
        // Larger than the whole budget: nothing is in flight, so fitting it here keeps the order.
        lock.unlock();
        Fitted fitted{RgbaFrame{FitHere(canvas, job), job.delay}, job.region, job.whole, {}};
        lock.lock();
        m_fitted.emplace(m_added, std::move(fitted));
        return;
    }
    if (!m_spare.empty()) {
        job.canvas = std::move(m_spare.back());
        m_spare.pop_back();
    }
    lock.unlock();
    if (taken != nullptr) {
        std::swap(job.canvas, *taken);
    } else {
        // The copy is made outside the lock, so the workers go on meanwhile.
        job.canvas.width = read.right - read.left;
        job.canvas.height = read.bottom - read.top;
        job.firstColumn = read.left;
        job.firstRow = read.top;
        job.canvas.pixels.resize(size_t(bytes));
        for (int32_t y = 0; y < job.canvas.height; ++y)
            std::memcpy(job.canvas.Row(y), canvas.Row(read.top + y) + size_t(read.left) * 4,
                        readBytes);
    }
    lock.lock();
    m_queue.push_back(std::move(job));
    ++m_inFlight;
    m_inFlightBytes += bytes;
    lock.unlock();
    m_jobReady.notify_one();
}

bool CFrameFitter::Next(RgbaFrame* frame, bool wait)
{
    if (m_taken == m_added)
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_failure != nullptr) {
            lock.unlock();
            RaiseWorkerFailure();
        }
        if (const auto found = m_fitted.find(m_taken); found != m_fitted.end()) {
            Fitted fitted = std::move(found->second);
            m_fitted.erase(found);
            ++m_taken;
            lock.unlock();
            *frame = Completed(std::move(fitted));
            return true;
        }
        if (!wait)
            return false;
        // The frame wanted is on a worker; the calling thread fits a later one meanwhile.
        if (!m_queue.empty())
            FitOne(lock, &m_own);
        else
            m_jobDone.wait(lock);
    }
}

void CFrameFitter::RunWorker()
{
    Worker worker;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_jobReady.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        FitOne(lock, &worker);
    }
}

void CFrameFitter::FitOne(std::unique_lock<std::mutex>& lock, Worker* worker)
{
    Job job = std::move(m_queue.front());
    m_queue.pop_front();
    lock.unlock();
    std::exception_ptr failure;
    Fitted fitted;
    try {
        fitted = Fitted{RgbaFrame{Fit(job, worker), job.delay}, job.region, job.whole, {}};
        if (!job.whole)
            fitted.room.resize(size_t(m_plan.outWidth) * 4 * size_t(m_plan.outHeight));
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    --m_inFlight;
    m_inFlightBytes -= job.canvas.pixels.size();
    try {
        if (failure == nullptr)
            m_fitted.emplace(job.index, std::move(fitted));
        m_spare.push_back(std::move(job.canvas));
    } catch (...) {
        if (failure == nullptr)
            failure = std::current_exception();
    }
    if (failure != nullptr && m_failure == nullptr) {
        // The first failure stops the workers; the calling thread raises it.
        m_failure = failure;
        m_stop = true;
        m_jobReady.notify_all();
    } else {
        DropFailure(failure); // a later failure of a fitter already stopping
    }
    m_jobDone.notify_all();
}

CResampler& CFrameFitter::ResamplerFor(int32_t width, int32_t height, Worker* worker) const
{
    if (!worker->resampler || !worker->resampler->ForCanvas(width, height)) {
        if (m_prototype && m_prototype->ForCanvas(width, height))
            worker->resampler = std::make_unique<CResampler>(*m_prototype);
        else
            worker->resampler = std::make_unique<CResampler>(
                m_plan, m_pictureWidth, m_pictureHeight, width, height, m_background, m_light);
    }
    return *worker->resampler;
}

RgbaImage CFrameFitter::Fit(const Job& job, Worker* worker) const
{
    if (job.whole)
        return ResamplerFor(job.canvas.width, job.canvas.height, worker)
            .Resample(job.canvas, job.region);
    return FitPart(job, worker);
}

RgbaImage CFrameFitter::FitPart(const Job& job, Worker* worker) const
{
    ResamplerFor(job.canvasWidth, job.canvasHeight, worker)
        .ResampleInto(job.canvas, job.firstColumn, job.firstRow, job.region, &worker->output);
    return CutOut(worker->output, job.region);
}

RgbaImage CFrameFitter::FitPartHere(const RgbaImage& canvas, const RECT& region)
{
    ResamplerFor(canvas.width, canvas.height, &m_own).ResampleInto(canvas, region, &m_own.output);
    return CutOut(m_own.output, region);
}

RgbaFrame CFrameFitter::Completed(Fitted&& fitted)
{
    RgbaImage& image = fitted.frame.image;
    if (fitted.whole) {
        m_lastFitted = image;
        return std::move(fitted.frame);
    }
    // The frame before, with the part fitted again laid over it.
    const RECT& r = fitted.region;
    for (int32_t y = 0; y < image.height; ++y)
        std::memcpy(m_lastFitted.Row(r.top + y) + size_t(r.left) * 4, image.Row(y),
                    image.RowBytes());
    if (fitted.room.size() != m_lastFitted.pixels.size()) {
        image = m_lastFitted;
        return std::move(fitted.frame);
    }
    image.width = m_lastFitted.width;
    image.height = m_lastFitted.height;
    image.pixels = std::move(fitted.room);
    std::memcpy(image.pixels.data(), m_lastFitted.pixels.data(), image.pixels.size());
    return std::move(fitted.frame);
}

RgbaImage CFrameFitter::FitHere(const RgbaImage& canvas, const Job& job)
{
    if (!job.whole)
        return FitPartHere(canvas, job.region);
    CResampler& resampler = ResamplerFor(canvas.width, canvas.height, &m_own);
    const uint64_t threads =
        std::min<uint64_t>(m_maxThreads, resampler.SourcePixels() / kSourcePixelsPerThread);
    if (threads < 2)
        return resampler.Resample(canvas);
    return resampler.Resample(canvas, static_cast<unsigned>(threads));
}

void CFrameFitter::StopWorkers()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_jobReady.notify_all();
    if (m_workers)
        m_workers->Join();
}

void CFrameFitter::RaiseWorkerFailure()
{
    StopWorkers();
    // The caller owns what is raised; a fitter that failed is not used again.
    m_failureRaised = true;
    std::rethrow_exception(m_failure);
}
