// A clip's frames to RGBA: the planes averaged in blocks where the frames are taken reduced, then
// libswscale's conversion in the frame's colour matrix and range; and the worker that does it
// beside the decoder, with its queue of frame references and converted canvases.
#include "convert/ClipConverter.h"

#include "convert/ConvertError.h"
#include "convert/ExifOrientation.h"
#include "convert/Parallel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

namespace {
const VideoLibraries& Av()
{
    return *LoadVideoLibraries();
}

// Bytes that libswscale may write past the end of the last row it is given: its vector
// converters (the unscaled YUV to RGBA one among them) store whole groups of pixels, so a row
// whose width is not a multiple of the group runs on into the next row, and the last row past
// the picture. The canvas keeps that much room beyond its pixels.
constexpr size_t kScaleSlack = 1024;

// The 8-bit planar YUV formats whose planes are averaged in blocks when the frames are taken at
// a reduced size. Frames of any other format are scaled to that size by libswscale, which reads
// every pixel at its full size.
struct BlockFormat
{
    AVPixelFormat format;
    CPlaneReducer::Layout layout;
};
constexpr BlockFormat kBlockFormats[] = {
    {AV_PIX_FMT_YUV420P, {3, 1, 1}},  {AV_PIX_FMT_YUVJ420P, {3, 1, 1}},
    {AV_PIX_FMT_YUV422P, {3, 1, 0}},  {AV_PIX_FMT_YUVJ422P, {3, 1, 0}},
    {AV_PIX_FMT_YUV444P, {3, 0, 0}},  {AV_PIX_FMT_YUVJ444P, {3, 0, 0}},
    {AV_PIX_FMT_YUVA420P, {4, 1, 1}}, {AV_PIX_FMT_YUVA422P, {4, 1, 0}},
    {AV_PIX_FMT_YUVA444P, {4, 0, 0}},
};

const BlockFormat* FindBlockFormat(AVPixelFormat format)
{
    for (const BlockFormat& f : kBlockFormats)
        if (f.format == format)
            return &f;
    return nullptr;
}

// A decoder copies a clip's colour tags into the frame as the file says them, so they may hold
// numbers no enumerator names; reading such an enum is undefined, its bytes are not.
template <class Enum> int EnumValue(const Enum& tag)
{
    static_assert(sizeof(Enum) == sizeof(int), "the tags are ints in the frame");
    int value = 0;
    std::memcpy(&value, &tag, sizeof value);
    return value;
}

[[noreturn]] void RaiseOutOfMemory()
{
    RaiseConvertError("out of memory", ImportProblem::OutOfMemory);
}

struct FrameDelete
{
    void operator()(AVFrame* frame) const noexcept { Av().av_frame_free(&frame); }
};
} // namespace

CFrameConverter::CFrameConverter(int32_t storedWidth, int32_t storedHeight, int orientation,
                                 int shift)
    : m_storedWidth(storedWidth)
    , m_storedHeight(storedHeight)
    , m_orientation(orientation)
    , m_shift(shift)
{}

CFrameConverter::~CFrameConverter()
{
    Av().sws_freeContext(m_scale);
}

// A frame at the stream's stored size in a format of kBlockFormats, its planes averaged in
// blocks into m_reducer; false for any other (scaled by libswscale).
bool CFrameConverter::ReducePlanes(const AVFrame& frame)
{
    const BlockFormat* block = FindBlockFormat(static_cast<AVPixelFormat>(frame.format));
    if (m_shift == 0 || block == nullptr || frame.width != m_storedWidth ||
        frame.height != m_storedHeight)
        return false;
    std::array<SamplePlane, 4> planes;
    for (int i = 0; i < block->layout.planes; ++i) {
        const bool chroma = i == 1 || i == 2;
        const int shiftX = chroma ? block->layout.chromaShiftX : 0;
        const int shiftY = chroma ? block->layout.chromaShiftY : 0;
        planes[size_t(i)] =
            SamplePlane{frame.data[i], frame.linesize[i], AV_CEIL_RSHIFT(frame.width, shiftX),
                        AV_CEIL_RSHIFT(frame.height, shiftY)};
    }
    m_reducer.Reduce(planes, block->layout, m_shift);
    return true;
}

void CFrameConverter::Convert(const AVFrame& frame, RgbaImage* canvas)
{
    const auto format = static_cast<AVPixelFormat>(frame.format);
    const uint8_t* const* from = frame.data;
    const int* fromStrides = frame.linesize;
    int32_t fromWidth = frame.width;
    int32_t fromHeight = frame.height;
    const uint8_t* reduced[4] = {};
    int reducedStrides[4] = {};
    if (ReducePlanes(frame)) {
        fromWidth = m_reducer.Width();
        fromHeight = m_reducer.Height();
        for (int i = 0; i < 4; ++i) {
            reduced[i] = m_reducer.Plane(i);
            reducedStrides[i] = m_reducer.Stride(i);
        }
        from = reduced;
        fromStrides = reducedStrides;
    }
    RgbaImage& stored = m_orientation > 1 ? m_stored : *canvas;
    stored.width = AV_CEIL_RSHIFT(m_storedWidth, m_shift);
    stored.height = AV_CEIL_RSHIFT(m_storedHeight, m_shift);
    const size_t bytes = stored.RowBytes() * size_t(stored.height);
    // Within the capacity, so that what libswscale writes past the end stays inside the block.
    stored.pixels.reserve(bytes + kScaleSlack);
    stored.pixels.resize(bytes);
    m_scale = Av().sws_getCachedContext(m_scale, fromWidth, fromHeight, format, stored.width,
                                        stored.height, AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr,
                                        nullptr, nullptr);
    if (m_scale == nullptr)
        RaiseConvertError("the clip's frames are in a pixel format that cannot be converted");
    int colourspace = EnumValue(frame.colorspace);
    if (colourspace == AVCOL_SPC_UNSPECIFIED || colourspace == AVCOL_SPC_RGB || colourspace < 0 ||
        colourspace >= AVCOL_SPC_NB)
        colourspace = frame.height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    const bool fullRange = EnumValue(frame.color_range) == AVCOL_RANGE_JPEG;
    // Fails, harmlessly, for RGB frames, which have no matrix.
    Av().sws_setColorspaceDetails(m_scale, Av().sws_getCoefficients(colourspace), fullRange,
                                  Av().sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    uint8_t* planes[4] = {stored.pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(stored.RowBytes()), 0, 0, 0};
    Av().sws_scale(m_scale, from, fromStrides, 0, fromHeight, planes, strides);
    if (m_orientation > 1)
        *canvas = ApplyOrientation(m_stored, m_orientation);
}

namespace {
// A worker keeps every frame of this many in hand: one converting, the next queued, one more
// converted while the caller takes the one before.
constexpr uint64_t kMostConvertSlots = 3;
} // namespace

CClipConverter::CClipConverter(int32_t storedWidth, int32_t storedHeight, int orientation,
                               int shift, bool threaded)
    : m_converter(storedWidth, storedHeight, orientation, shift)
{
    const uint64_t bytes = uint64_t(AV_CEIL_RSHIFT(storedWidth, shift)) *
                           uint64_t(AV_CEIL_RSHIFT(storedHeight, shift)) * 4;
    // The queued canvases and as many converted ones, within the budget.
    const uint64_t slots =
        std::min(kMostConvertSlots, kConvertQueueBytes / std::max<uint64_t>(1, 2 * bytes));
    const unsigned hardware = std::thread::hardware_concurrency();
    if (!threaded || slots == 0 || hardware < 2)
        return;
    try {
        m_thread = std::thread([this] { Run(); });
        m_slots = size_t(slots);
    } catch (const std::system_error&) {
        // No thread: the frames are converted as they come.
    }
}

CClipConverter::~CClipConverter()
{
    Stop();
    for (Job& job : m_jobs)
        Av().av_frame_free(&job.frame);
    DropFailure(m_failure);
}

void CClipConverter::Stop() noexcept
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CClipConverter::Add(const AVFrame& frame, int32_t delay)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_slots == 0) {
        Done done;
        if (!m_spare.empty()) {
            done.canvas = std::move(m_spare.back());
            m_spare.pop_back();
        }
        m_converter.Convert(frame, &done.canvas);
        done.delay = delay;
        m_done.push_back(std::move(done));
        return;
    }
    std::unique_ptr<AVFrame, FrameDelete> reference(Av().av_frame_alloc());
    if (!reference || Av().av_frame_ref(reference.get(), &frame) < 0)
        RaiseOutOfMemory();
    // The converted canvases do not count: the caller takes them after each Add.
    m_changed.wait(lock, [this] {
        return m_failure != nullptr || m_jobs.size() + (m_converting ? 1 : 0) < m_slots;
    });
    if (m_failure != nullptr)
        RaiseFailure(lock);
    m_jobs.push_back(Job{reference.release(), delay});
    lock.unlock();
    m_changed.notify_all();
}

bool CClipConverter::Next(RgbaImage* canvas, int32_t* delay, bool wait)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (!m_done.empty()) {
            Done done = std::move(m_done.front());
            m_done.pop_front();
            std::swap(*canvas, done.canvas);
            if (m_spare.size() <= m_slots)
                m_spare.push_back(std::move(done.canvas));
            *delay = done.delay;
            return true;
        }
        if (m_failure != nullptr)
            RaiseFailure(lock);
        if (!wait || (m_jobs.empty() && !m_converting))
            return false;
        m_changed.wait(lock);
    }
}

void CClipConverter::RaiseFailure(std::unique_lock<std::mutex>& lock)
{
    std::exception_ptr failure = std::move(m_failure);
    m_failure = nullptr;
    lock.unlock();
    std::rethrow_exception(failure);
}

void CClipConverter::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_stop)
            return;
        Job job = m_jobs.front();
        m_jobs.pop_front();
        m_converting = true;
        Done done;
        done.delay = job.delay;
        if (!m_spare.empty()) {
            done.canvas = std::move(m_spare.back());
            m_spare.pop_back();
        }
        lock.unlock();
        std::exception_ptr failure;
        try {
            m_converter.Convert(*job.frame, &done.canvas);
        } catch (...) {
            failure = std::current_exception();
        }
        Av().av_frame_free(&job.frame);
        lock.lock();
        m_converting = false;
        if (failure != nullptr) {
            // The frames queued after it are dropped with the converter.
            m_failure = failure;
            m_changed.notify_all();
            return;
        }
        try {
            m_done.push_back(std::move(done));
        } catch (const std::bad_alloc&) {
            m_failure = std::current_exception();
            m_changed.notify_all();
            return;
        }
        m_changed.notify_all();
    }
}
