// Helpers of the GIF reader tests: decode one frame straight through CGifReader into a buffer
// laid out as a surface, and catch library errors as values.
#pragma once

#include "imaging/ZepException.h"
#include "imaging/readers/GifReader.h"
#include "imaging/sources/ByteSource.h"
#include "support/GifBuilder.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace giftest {

// A caught library error, or code 0 when the call succeeded.
struct Failure
{
    uint32_t code = 0;
    uint32_t module = 0;
    uint32_t context = 0;
    uint32_t line = 0;

    bool operator==(const Failure& o) const
    {
        return code == o.code && module == o.module && context == o.context && line == o.line;
    }
    bool operator!=(const Failure& o) const { return !(*this == o); }
};

inline std::string Describe(const Failure& f)
{
    return std::to_string(f.code) + " (" + std::to_string(f.module) + ", " +
           std::to_string(f.context) + ", " + std::to_string(f.line) + ")";
}

// Runs fn; a CZEPException becomes a Failure. Any other exception escapes (and fails the test).
inline Failure Catch(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (CException* e) {
        ExceptionPtr owner(e);
        if (auto* z = dynamic_cast<CZEPException*>(e))
            return Failure{z->GetCode(), z->GetModule(), z->GetContext(), z->GetLine()};
        return Failure{1, 0, 0, 0};
    }
    return Failure{};
}

constexpr uint8_t kUntouched = 0xEE;

// A decoded frame in a surface-like buffer (stride rounded up to 4).
struct Decoded
{
    FrameInfo info{};
    PaletteRecord palette{};
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    std::vector<uint8_t> pixels;

    // Rows as index characters separated by '|'.
    std::string Text() const
    {
        return gif::IndexText(pixels.data(), static_cast<size_t>(width),
                              static_cast<size_t>(height), static_cast<size_t>(stride));
    }
};

struct DecodeRequest
{
    int index = 0;
    const RECT* region = nullptr; // default: the frame's rect
    const SIZE* size = nullptr;   // default: the region's size
};

// Opens bytes and decodes one frame. Throws what the reader throws.
inline Decoded DecodeFrame(CGifReader& reader, CMemorySource& source, const DecodeRequest& request)
{
    Decoded out;
    InitFrameInfo(&out.info);
    out.info.palette = &out.palette;
    reader.GetFrameInfo(&source, &out.info, request.index);
    out.info.region = request.region != nullptr ? *request.region : out.info.rect;
    // Hostile files declare frames of up to 65535 x 65535; decode only a corner of those.
    RECT& g = out.info.region;
    if (request.region == nullptr && RectWidth(g) * RectHeight(g) > (int64_t{1} << 24)) {
        g.right = g.left + static_cast<int32_t>(std::min<int64_t>(RectWidth(g), 512));
        g.bottom = g.top + static_cast<int32_t>(std::min<int64_t>(RectHeight(g), 512));
    }
    const RECT& r = out.info.region;
    out.width = request.size != nullptr ? request.size->cx : r.right - r.left;
    out.height = request.size != nullptr ? request.size->cy : r.bottom - r.top;
    if (out.width < 0 || out.height < 0)
        out.width = out.height = 0;
    out.stride = (out.width + 3) / 4 * 4;
    out.pixels.assign(static_cast<size_t>(out.stride) * static_cast<size_t>(out.height),
                      kUntouched);
    out.info.bits = out.pixels.empty() ? nullptr : out.pixels.data();
    out.info.rowPad = out.stride - out.width;
    out.info.surfaceWidth = out.width;
    out.info.surfaceHeight = out.height;
    reader.DecodeFrame(&source, &out.info, request.index, 0);
    return out;
}

// Opens the bytes and decodes one frame, by the row decoder when rowByRow.
inline Decoded DecodeBytes(const gif::Bytes& bytes, const DecodeRequest& request = {},
                           bool rowByRow = false)
{
    CMemorySource source;
    source.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    CGifReader reader;
    reader.SetRowDecoding(rowByRow);
    ImageInfo info;
    InitImageInfo(&info);
    reader.Open(&source, &info);
    return DecodeFrame(reader, source, request);
}

// Opens and decodes every frame at its own size; the first failure is returned.
inline Failure DecodeAll(const uint8_t* data, size_t size, std::vector<Decoded>* frames = nullptr,
                         ImageInfo* image = nullptr)
{
    return Catch([&] {
        CMemorySource source;
        source.Open(data, static_cast<uint32_t>(size));
        CGifReader reader;
        ImageInfo scratch;
        ImageInfo& info = image != nullptr ? *image : scratch;
        InitImageInfo(&info);
        reader.Open(&source, &info);
        for (int i = 0; i < info.frameCount; ++i) {
            Decoded d = DecodeFrame(reader, source, DecodeRequest{i});
            if (frames != nullptr)
                frames->push_back(std::move(d));
        }
    });
}

inline const Failure kBadCode{IDS_ERR_BAD_DATA, kModuleGif, 64, 412};

} // namespace giftest
