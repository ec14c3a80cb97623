// Pieces the picture fuzz targets share: the lowered decode limits, loading every frame of an
// input (a library error ends the load quietly), the clip region and output size an input's last
// bytes choose, and the pixel count above which an input is only described.
#pragma once

#include "imaging/Limits.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/readers/ImageReader.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"
#include "platform/Exception.h"
#include "platform/Rect.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzz {

// Decoding time follows the declared picture size: an arithmetic-coded JPEG may legitimately
// describe a huge flat picture in a few bytes. Inputs declaring more than this are only described.
constexpr uint64_t kMaxFuzzPixels = 16u << 20;

inline bool DeclaresTooManyPixels(const ImageInfo& info)
{
    return uint64_t(uint32_t(info.width)) * uint32_t(info.height) > kMaxFuzzPixels;
}

// Far below the program's limits, so that hostile headers fail quickly instead of allocating.
// Set on the first input, as each target runs in a process of its own.
inline void LowerDecodeLimits()
{
    static const bool lowered = [] {
        DecodeLimits limits;
        limits.maxSurfaceBytes = 16u << 20;
        limits.maxDecodeBytes = 32u << 20;
        SetDecodeLimits(limits);
        return true;
    }();
    (void)lowered;
}

// Every frame of the input loaded and freed; a library error ends the load.
inline void DecodeEveryFrame(CImageReader& reader, const uint8_t* data, size_t size,
                             const SIZE* scaled, const RECT* clip)
{
    CFrameSet set;
    try {
        const CFrameArray owner = LoadFramesFromMemory(reader, data, size, &set, scaled, clip);
    } catch (CException* e) {
        e->Delete();
    }
}

// A clip region and an output size taken from an input's last six bytes (the input holds at
// least eight): the region starts below reach on each axis and spans 1 to span pixels.
struct TailPlacement
{
    RECT clip;
    SIZE size;
};

inline TailPlacement PlacementFromTail(const uint8_t* data, size_t size, int32_t reach,
                                       int32_t span)
{
    const uint8_t* tail = data + size - 6;
    const RECT clip{tail[0] % reach, tail[1] % reach, tail[0] % reach + tail[2] % span + 1,
                    tail[1] % reach + tail[3] % span + 1};
    const SIZE scaled{tail[4] % 200 + 1, tail[5] % 200 + 1};
    return {clip, scaled};
}

// A file of the process's own under TMPDIR (else /tmp), for the targets whose code reads or
// writes files by name; made once, rewritten for each input, removed when the process ends.
class CScratchFile
{
public:
    CScratchFile(const char* tag, const char* suffix)
    {
        const char* base = std::getenv("TMPDIR");
        m_path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/jov-fuzz-" +
                 tag + "-XXXXXX" + suffix;
        const int fd =
            mkstemps(m_path.data(), static_cast<int>(std::char_traits<char>::length(suffix)));
        if (fd < 0)
            std::abort();
        close(fd);
    }
    ~CScratchFile() { unlink(m_path.c_str()); }
    CScratchFile(const CScratchFile&) = delete;
    CScratchFile& operator=(const CScratchFile&) = delete;

    const std::string& Path() const noexcept { return m_path; }
    // The whole file replaced by data; false when it cannot be written.
    bool Write(const uint8_t* data, size_t size) const
    {
        std::FILE* file = std::fopen(m_path.c_str(), "wb");
        if (file == nullptr)
            return false;
        const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
        return std::fclose(file) == 0 && written;
    }

private:
    std::string m_path;
};

// A reader's own target: under the lowered limits, every frame of the input at its own size, then
// clipped and scaled by the placement its last bytes choose (see PlacementFromTail).
inline void DecodeWholeThenPlaced(CImageReader& reader, const uint8_t* data, size_t size,
                                  int32_t reach, int32_t span)
{
    LowerDecodeLimits();
    if (size == 0 || size > 0xFFFFFFFFu)
        return;
    DecodeEveryFrame(reader, data, size, nullptr, nullptr);
    if (size < 8)
        return;
    const TailPlacement at = PlacementFromTail(data, size, reach, span);
    DecodeEveryFrame(reader, data, size, &at.size, &at.clip);
}

} // namespace fuzz
