// Pieces the import fuzz targets share: limits far below the program's, so that hostile headers
// fail quickly instead of allocating, and a sink that takes every frame and keeps nothing.
#pragma once

#include "FuzzSupport.h"
#include "convert/ImportLimits.h"
#include "convert/PictureDecoder.h"
#include "imaging/Limits.h"
#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>

namespace fuzz {

inline ImportLimits SmallImportLimits()
{
    ImportLimits limits;
    limits.maxCanvasBytes = 16u << 20;
    limits.maxStreamBytes = 64u << 20;
    limits.maxFittedBytes = 16u << 20;
    return limits;
}

// Reads every pixel it is given, so a canvas handed over half-written shows under the
// sanitizers.
class CTouchingSink final : public CFrameSink
{
public:
    int Begin(const PictureHeader&) override { return 8; }
    void Frame(const RgbaImage& canvas, int32_t) override
    {
        for (const uint8_t byte : canvas.pixels)
            m_sum += byte;
    }

private:
    unsigned m_sum = 0;
};

// Runs one decoder over the input; a refusal ends the run quietly.
template <class Decode> void RunDecoder(const uint8_t* data, size_t size, Decode decode)
{
    LowerDecodeLimits();
    CTouchingSink sink;
    try {
        decode(data, size, SmallImportLimits(), sink);
    } catch (CException* e) {
        e->Delete();
    }
}

} // namespace fuzz
