// One decoded frame: its timing and placement, copied from the reader's FrameInfo, and its own
// surface. The frame array that LoadFrames hands out owns its frames.
#pragma once

#include "imaging/render/DibSurface.h"
#include "platform/Rect.h"

#include <cstdint>

class CFrame
{
public:
    CFrame() { Reset(); }
    virtual ~CFrame() { Reset(); }
    CFrame(const CFrame&) = delete;
    CFrame& operator=(const CFrame&) = delete;

    // delay 0, disposal 1, the flags 0, rect and region empty. The surface is not touched.
    void Reset() noexcept
    {
        delay = 0;
        disposal = 1;
        interlaced = 0;
        userInput = 0;
        reserved = 0;
        rect = RECT{0, 0, 0, 0};
        region = RECT{0, 0, 0, 0};
    }

    uint16_t delay; // hundredths of a second
    uint8_t disposal;
    uint8_t interlaced;
    uint8_t userInput;
    uint8_t reserved;
    RECT rect;   // the frame in image coordinates
    RECT region; // the part of the image decoded into the surface
    CDibSurface surface;
};
