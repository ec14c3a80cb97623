// Turning a clip's decoded frames into RGBA canvases, on a thread of its own while the decoder
// goes on with the next frames: at 1080p the conversion took a quarter of the time of the thread
// that feeds the decoder, whose pace the decoder's own threads follow.
#pragma once

#include "convert/Canvas.h"
#include "convert/ClipPlanes.h"
#include "convert/VideoLibraries.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The canvases a clip's converter holds at most, in bytes: those queued and as many converted,
// which a 1080p clip's frames at a reduced size fit three times over. Frames too large to fit
// twice are converted on the thread that decodes, as they come.
constexpr uint64_t kConvertQueueBytes = 24ull * 1024 * 1024;

// The canvas of one frame as the clip shows it: RGBA at the stream's stored size or, with shift,
// at 1 / 2^shift of it (ceil(width / 2^shift) x ceil(height / 2^shift), the last column and row
// averaging what is left; a frame in one of the 8-bit planar YUV formats is averaged in blocks of
// its planes, any other is scaled by libswscale), in the frame's own colour matrix and range,
// turned by the display matrix's orientation. One converter serves one thread at a time.
class CFrameConverter
{
public:
    CFrameConverter(int32_t storedWidth, int32_t storedHeight, int orientation, int shift);
    ~CFrameConverter();
    CFrameConverter(const CFrameConverter&) = delete;
    CFrameConverter& operator=(const CFrameConverter&) = delete;

    // The frame as shown, into *canvas (resized; its pixels reused). Raises when libswscale does
    // not convert the frame's pixel format.
    void Convert(const AVFrame& frame, RgbaImage* canvas);

private:
    bool ReducePlanes(const AVFrame& frame);

    int32_t m_storedWidth;
    int32_t m_storedHeight;
    int m_orientation;
    int m_shift;
    CPlaneReducer m_reducer;
    SwsContext* m_scale = nullptr;
    RgbaImage m_stored; // before the turn, when the orientation turns
};

// The decoder's frames converted in order, on a worker thread where a few canvases fit within
// kConvertQueueBytes (otherwise on the calling thread, as they come). Add takes a reference to
// the frame, so the decoder may reuse its own; Next hands back the canvases in the order added.
//
// A failure on the worker is raised on the calling thread by the next Add or Next; the
// converter is not used after that. Destroying it stops the worker after the frame it is on;
// frames not yet taken are dropped.
class CClipConverter
{
public:
    CClipConverter(int32_t storedWidth, int32_t storedHeight, int orientation, int shift,
                   bool threaded);
    ~CClipConverter();
    CClipConverter(const CClipConverter&) = delete;
    CClipConverter& operator=(const CClipConverter&) = delete;

    // Queues frame, shown for delay hundredths; waits while the queue is full.
    void Add(const AVFrame& frame, int32_t delay);
    // The next canvas in order: its pixels are swapped into *canvas (whose old pixels the
    // converter keeps for a later frame) and its delay given; true. False when it is not
    // converted yet (wait false) or every frame added has been taken.
    bool Next(RgbaImage* canvas, int32_t* delay, bool wait);

private:
    struct Job
    {
        AVFrame* frame = nullptr; // a reference of the converter's own
        int32_t delay = 0;
    };
    struct Done
    {
        RgbaImage canvas;
        int32_t delay = 0;
    };
    void Run();
    void Stop() noexcept;
    void RaiseFailure(std::unique_lock<std::mutex>& lock);

    CFrameConverter m_converter;
    size_t m_slots = 0; // frames queued or converted and not taken, at most; 0: no worker

    std::mutex m_mutex;
    std::condition_variable m_changed; // a job was queued or done, or the worker is to stop
    std::deque<Job> m_jobs;
    std::deque<Done> m_done;
    std::vector<RgbaImage> m_spare;
    bool m_converting = false; // the worker holds a job
    bool m_stop = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};
