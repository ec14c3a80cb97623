// The frame fitter's threads: a queue of canvas copies, taken oldest first by the workers (and
// by the calling thread while the queue is full), and the fitted frames handed back by index.
#include "convert/FrameFitter.h"

#include "convert/Parallel.h"

#include <algorithm>
#include <system_error>

CFrameFitter::CFrameFitter(const FitPlan& plan, int32_t pictureWidth, int32_t pictureHeight,
                           const Background& background, int32_t frameCount, unsigned maxThreads)
    : m_plan(plan)
    , m_pictureWidth(pictureWidth)
    , m_pictureHeight(pictureHeight)
    , m_background(background)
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
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = std::min<size_t>(
        {size_t(std::max(1u, m_maxThreads) - 1), size_t(hardware - 1),
         size_t(std::max(1, m_frameCount) - 1), size_t(std::min<uint64_t>(copies, 64)) / 2});
    if (workers == 0)
        return;
    m_prototype = std::make_unique<CResampler>(m_plan, m_pictureWidth, m_pictureHeight,
                                               canvas.width, canvas.height, m_background);
    // Two frames a thread keep every thread busy while the decoder runs ahead a little.
    m_slots = 2 * (workers + 1);
    m_spare.reserve(m_slots);
    m_threads.reserve(workers);
    for (size_t t = 0; t < workers; ++t) {
        try {
            m_threads.emplace_back([this] { RunWorker(); });
        } catch (const std::system_error&) {
            break; // the threads running take all the frames
        }
    }
}

void CFrameFitter::Add(const RgbaImage& canvas, int32_t delay)
{
    if (!m_started)
        Start(canvas);
    if (m_threads.empty()) {
        RgbaFrame frame{FitHere(canvas), delay};
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_fitted.emplace(m_added, std::move(frame));
    } else {
        Queue(canvas, delay);
    }
    ++m_added;
}

void CFrameFitter::Queue(const RgbaImage& canvas, int32_t delay)
{
    const uint64_t bytes = canvas.pixels.size();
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
        RgbaFrame frame{FitHere(canvas), delay};
        lock.lock();
        m_fitted.emplace(m_added, std::move(frame));
        return;
    }
    Job job;
    job.index = m_added;
    job.delay = delay;
    if (!m_spare.empty()) {
        job.canvas = std::move(m_spare.back());
        m_spare.pop_back();
    }
    lock.unlock();
    // The copy is made outside the lock, so the workers go on meanwhile.
    job.canvas.width = canvas.width;
    job.canvas.height = canvas.height;
    job.canvas.pixels.assign(canvas.pixels.begin(), canvas.pixels.end());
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
            *frame = std::move(found->second);
            m_fitted.erase(found);
            ++m_taken;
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
    RgbaFrame frame;
    try {
        frame = RgbaFrame{Fit(job.canvas, worker), job.delay};
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    --m_inFlight;
    m_inFlightBytes -= job.canvas.pixels.size();
    try {
        if (failure == nullptr)
            m_fitted.emplace(job.index, std::move(frame));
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

CResampler& CFrameFitter::ResamplerFor(const RgbaImage& canvas, Worker* worker) const
{
    if (!worker->resampler || !worker->resampler->ForCanvas(canvas)) {
        if (m_prototype && m_prototype->ForCanvas(canvas))
            worker->resampler = std::make_unique<CResampler>(*m_prototype);
        else
            worker->resampler = std::make_unique<CResampler>(
                m_plan, m_pictureWidth, m_pictureHeight, canvas.width, canvas.height, m_background);
    }
    return *worker->resampler;
}

RgbaImage CFrameFitter::Fit(const RgbaImage& canvas, Worker* worker) const
{
    return ResamplerFor(canvas, worker).Resample(canvas);
}

RgbaImage CFrameFitter::FitHere(const RgbaImage& canvas)
{
    CResampler& resampler = ResamplerFor(canvas, &m_own);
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
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

void CFrameFitter::RaiseWorkerFailure()
{
    StopWorkers();
    // The caller owns what is raised; a fitter that failed is not used again.
    m_failureRaised = true;
    std::rethrow_exception(m_failure);
}
