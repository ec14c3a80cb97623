// What a caller needs to know about a video clip before importing part of it: its length and
// size, a frame at a given moment (for thumbnails of a range), and the times a person types
// ("12.5", "1:02.5"). The import itself goes through DecodePicture with a ClipRange.
//
// Each function returns a result rather than raising: ok, or the one-line reason (for the caller
// to show beside the file's name). Nothing is printed.
#pragma once

#include "convert/Canvas.h"
#include "convert/ConvertError.h"
#include "convert/ImportLimits.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Whether libavformat's probe takes the bytes for a container it reads (the pictures' own
// formats are recognised first, by their signatures).
bool IsVideoClip(const uint8_t* data, size_t size) noexcept;

struct ClipInfo
{
    bool ok = false;
    ImportProblem problem = ImportProblem::None;
    std::string reason; // why not, when not ok

    int32_t width = 0; // as shown: after the display matrix's rotation
    int32_t height = 0;
    double seconds = 0.0;   // the clip's length; 0 when the container does not say
    double frameRate = 0.0; // frames a second, 0 when unknown
    bool alpha = false;     // its frames carry transparency
    std::string container;  // as its file's suffix names it: "mp4", "mov", "webm", "mkv", "avi"...
    std::string codec;      // "h264", "vp9"...
};
ClipInfo ReadClipInfo(const uint8_t* data, size_t size, const ImportLimits& limits = kImportLimits);

struct ClipFrame
{
    bool ok = false;
    ImportProblem problem = ImportProblem::None;
    std::string reason;
    RgbaImage image; // as shown, at the clip's own size
};
// The frame shown at seconds from the clip's beginning (the last one when seconds is past it),
// decoded on up to threads threads (0: as many as the machine has).
ClipFrame ReadClipFrame(const uint8_t* data, size_t size, double seconds,
                        const ImportLimits& limits = kImportLimits, unsigned threads = 0);

// A time as a person writes it: seconds with decimals ("12", "2.5") or minutes and seconds
// ("1:02.5", "00:05"; the seconds below 60). False for anything else, a negative time included.
bool ParseClipTime(const std::string& text, double* seconds);
// Seconds as "M:SS.s" ("0:02.5", "12:00.0"), to a tenth.
std::string FormatClipTime(double seconds);
