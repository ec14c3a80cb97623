// The decoded image as a whole, kept beside the frame array that LoadFrames hands out.
#pragma once

#include <cstdint>
#include <memory>

class CFrame;

class CFrameSet
{
public:
    CFrameSet() { Reset(); }
    virtual ~CFrameSet() { Clear(); }
    CFrameSet(const CFrameSet&) = delete;
    CFrameSet& operator=(const CFrameSet&) = delete;

    // Every field 0 or null, except spare1, spare2 and background, which become -1.
    void Reset();
    // Frees the buffer, then Reset.
    void Clear();

    int32_t format;
    int32_t spare1;
    int32_t spare2;
    int32_t width;
    int32_t height;
    int32_t colorCount; // 257 for grayscale, else 1 << (bitsPerPixel mod 32)
    uint32_t background;
    int32_t frameCount;
    int32_t reserved;
    std::unique_ptr<uint8_t[]> buffer;
};

// Deletes every non-null frame of an array handed out by LoadFrames, then the array.
void DeleteFrameArray(CFrame** frames, int32_t count) noexcept;

// An owner for a frame array and its count.
class CFrameArray
{
public:
    CFrameArray() = default;
    CFrameArray(CFrame** frames, int32_t count) noexcept
        : m_frames(frames)
        , m_count(count)
    {}
    ~CFrameArray() { Reset(); }
    CFrameArray(CFrameArray&& other) noexcept;
    CFrameArray& operator=(CFrameArray&& other) noexcept;
    CFrameArray(const CFrameArray&) = delete;
    CFrameArray& operator=(const CFrameArray&) = delete;

    void Reset(CFrame** frames = nullptr, int32_t count = 0) noexcept;
    CFrame** Get() const noexcept { return m_frames; }
    int32_t Count() const noexcept { return m_frames != nullptr ? m_count : 0; }
    CFrame* operator[](int32_t i) const noexcept { return m_frames[i]; }

private:
    CFrame** m_frames = nullptr;
    int32_t m_count = 0;
};
