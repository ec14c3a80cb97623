// The import dialog's preview is the import itself: the GIF that OK would make, decoded and played
// by the preview's own rules, so that what the dialog shows is what the template will hold. An
// import of a large animation takes seconds, so it runs on a thread of its own: each change of an
// option starts a new run and cancels the one under way through the import's progress hook.
//
// CImportPreviewRunner owns one worker thread for its whole life. Start hands it a copy of the
// options; only the newest request is ever run (a request still waiting is replaced, a run under
// way is cancelled at its next progress report). The result of every run that was not cancelled
// goes to the done callback, on the worker thread; the caller passes it on to its own thread and
// keeps only the result whose run number is LatestRun(). The destructor cancels and waits, so no
// callback comes after it.
#pragma once

#include "convert/Import.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// One frame as the preview shows it after the frames before it: RGBA, width x height, rows
// top-down; alpha 0 where nothing opaque has been drawn (the template is transparent there),
// 255 elsewhere.
struct PreviewImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
    int32_t delay = 0; // hundredths of a second, as the GIF stores it
};

// What one run made: the import's result (its GIF, its counts, or why it failed) and, when it
// succeeded, the GIF's frames as played.
struct PreviewRun
{
    uint64_t run = 0;
    ImportResult result;
    std::vector<PreviewImage> frames;
    // When asked for (SetWantFitted): the frames fitted, before any colour reduction.
    std::vector<PreviewImage> fitted;
};

// The frames of GIF bytes that Load GIF accepts, each composited over the ones before exactly as
// the window's preview renderer plays them. Empty when the bytes are not such a GIF. stop, when
// given, is asked between frames; true abandons the work (the result is then empty).
std::vector<PreviewImage> PlayedFrames(const std::vector<uint8_t>& gif,
                                       const std::function<bool()>& stop = {});

class CImportPreviewRunner
{
public:
    using DoneCallback = std::function<void(PreviewRun run)>;

    // bytes is the picture; it must outlive the runner and stay unchanged.
    CImportPreviewRunner(const std::vector<uint8_t>& bytes, DoneCallback done);
    ~CImportPreviewRunner();
    CImportPreviewRunner(const CImportPreviewRunner&) = delete;
    CImportPreviewRunner& operator=(const CImportPreviewRunner&) = delete;

    // Runs the import with options (its progress hook is replaced) after cancelling whatever is
    // under way. Returns the run's number, larger than every number before it.
    uint64_t Start(const ImportOptions& options);
    // The same for a result whose window moved: its GIF made again from its reduced frames with
    // the window cut at window (MakeImportGif), the bytes a whole import there would write, in a
    // fraction of the time. result must have been cut (result.reduced set).
    uint64_t StartRecut(const ImportResult& result, const TransparentWindow& window);
    // Whether the runs from now on also fit the picture without reducing it (PreviewRun::fitted),
    // for a before-and-after view. A window's recut never does.
    void SetWantFitted(bool want) noexcept { m_wantFitted = want; }
    // The number of the newest run started, 0 before the first.
    uint64_t LatestRun() const noexcept { return m_latest.load(); }
    // How far the run under way is, 0 to 1 (a rough share of its steps).
    double Progress() const noexcept { return m_progress.load(); }

private:
    // What a run does: the import of options, or the recut of a result at a window.
    struct Job
    {
        ImportOptions options;
        std::optional<ImportResult> recut;
        TransparentWindow window;
    };
    uint64_t Queue(Job job);
    void Work();
    ImportResult Recut(const ImportResult& result, const TransparentWindow& window) const;
    // The progress hook of the run numbered run: false once a newer run was asked for.
    bool Report(uint64_t run, ImportStage stage, int32_t done, int32_t total);
    bool Superseded(uint64_t run) const noexcept { return m_stopping.load() || m_latest != run; }

    const std::vector<uint8_t>& m_bytes;
    DoneCallback m_done;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_pending; // guarded by m_mutex
    std::atomic<uint64_t> m_latest{0};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_wantFitted{false};
    std::atomic<double> m_progress{0.0};
    std::thread m_thread;
};
