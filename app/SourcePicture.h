// What the import dialog shows of the picture as it is, before any option acts on it: its size as
// shown, its frames' delays, the first frame large enough for the crop view and every frame as a
// thumbnail for the frame range. Read once, off the interface thread, by CSourceReader; the
// pictures are made small as they are decoded, so a large or long picture costs little memory.
#pragma once

#include "app/ImportPreviewRunner.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The crop view's picture fits in this; each frame's thumbnail in the smaller size.
constexpr int32_t kSourceViewWidth = 320;
constexpr int32_t kSourceViewHeight = 240;
constexpr int32_t kThumbnailWidth = 80;
constexpr int32_t kThumbnailHeight = 60;
// Thumbnails beyond this many frames are not kept (their frames still count).
constexpr int32_t kMaxThumbnails = 2000;

struct SourcePicture
{
    bool ok = false;
    std::string reason; // why not, when not ok
    int32_t width = 0;  // as shown (after the EXIF orientation)
    int32_t height = 0;
    int32_t frameCount = 0;
    std::vector<int32_t> delays; // of every frame, hundredths as stored
    PreviewImage view;           // frame 0 within kSourceViewWidth x kSourceViewHeight
    std::vector<PreviewImage> thumbnails;
    // A video clip: its frames are those of the range read, and the clip lasts clipSeconds.
    bool clip = false;
    double clipSeconds = 0.0;
};

// Reads the picture (of a video clip, the part range takes); stop (when given) is asked between
// frames and abandons the reading.
SourcePicture ReadSourcePicture(const std::vector<uint8_t>& bytes,
                                const std::function<bool()>& stop = {},
                                const ClipRange& range = ClipRange{});

// ReadSourcePicture on a thread of its own, its result to done on that thread. The destructor
// stops the reading and waits, so no callback comes after it. bytes must outlive the reader.
class CSourceReader
{
public:
    CSourceReader(const std::vector<uint8_t>& bytes, std::function<void(SourcePicture)> done,
                  const ClipRange& range = ClipRange{});
    ~CSourceReader();
    CSourceReader(const CSourceReader&) = delete;
    CSourceReader& operator=(const CSourceReader&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
