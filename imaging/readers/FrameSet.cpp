// The frame set and the ownership of the frame array that decoding hands out.
#include "imaging/readers/FrameSet.h"

#include "imaging/render/Frame.h"

void CFrameSet::Reset()
{
    format = 0;
    spare1 = -1;
    spare2 = -1;
    width = 0;
    height = 0;
    colorCount = 0;
    background = 0xFFFFFFFFu;
    frameCount = 0;
    reserved = 0;
}

void CFrameSet::Clear()
{
    buffer.reset();
    Reset();
}

void DeleteFrameArray(CFrame** frames, int32_t count) noexcept
{
    if (frames == nullptr)
        return;
    // The array came from a std::unique_ptr<CFrame*[]>; give it back to one.
    std::unique_ptr<CFrame*[]> owner(frames);
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<CFrame> frame(owner[i]);
        owner[i] = nullptr;
    }
}

CFrameArray::CFrameArray(CFrameArray&& other) noexcept
    : m_frames(other.m_frames)
    , m_count(other.m_count)
{
    other.m_frames = nullptr;
    other.m_count = 0;
}

CFrameArray& CFrameArray::operator=(CFrameArray&& other) noexcept
{
    if (this != &other) {
        Reset(other.m_frames, other.m_count);
        other.m_frames = nullptr;
        other.m_count = 0;
    }
    return *this;
}

void CFrameArray::Reset(CFrame** frames, int32_t count) noexcept
{
    if (frames == m_frames) {
        m_count = count;
        return;
    }
    DeleteFrameArray(m_frames, m_count);
    m_frames = frames;
    m_count = count;
}
