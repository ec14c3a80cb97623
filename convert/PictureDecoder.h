// Reading any picture the tool imports into full RGBA canvases, frame by frame, with timing.
// The format is found by content: GIF, PNG, JPEG, BMP, WebP (still or animated), or a video clip
// in any container the system's libavformat recognises (MP4, MOV, WebM, MKV...). A decoder first
// describes the picture to the sink (size as shown, frame count, loop count), then hands it each
// frame as the whole picture at that moment, composited and oriented; the canvas passed is
// reused for the next frame. Failures raise CConvertException* (or the image library's
// CZEPException*) before the sink sees a frame that is not whole.
#pragma once

#include "convert/Canvas.h"
#include "convert/ImportLimits.h"
#include "imaging/readers/ImageFormat.h"
#include "platform/Rect.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The most of a file DetectPictureFormat looks at: the head of a file this long tells its format
// as the whole file does.
constexpr size_t kPictureDetectBytes = size_t(1) << 20;

// By content: the image library's signature table (ImageReader.h), then libavformat's probe for
// a video container. One of FormatGif, FormatPng, FormatJpeg, FormatBmp, FormatWebp, FormatVideo,
// or FormatUnknown for any other (a format the import does not read); FormatName names it.
ImageFormat DetectPictureFormat(const uint8_t* data, size_t size) noexcept;

constexpr int32_t kNoLoopCount = -1; // the picture plays once and says nothing about looping

struct PictureHeader
{
    ImageFormat format = FormatUnknown;
    int32_t width = 0; // as shown: after the EXIF orientation of a JPEG
    int32_t height = 0;
    int32_t frameCount = 0;
    int32_t loopCount = kNoLoopCount; // 0: forever
    std::string container;            // a clip's ("mp4", "webm", "mov"...); empty otherwise
};

// The header of a still picture: one frame of width x height.
PictureHeader StillHeader(ImageFormat format, int32_t width, int32_t height);

// The rows of a still picture, handed over top to bottom: a decoder that makes rows one at a time
// gives them to a sink this way, so that the sink need not hold the whole picture.
class CRowSource
{
public:
    virtual ~CRowSource() = default;
    // The next row (width RGBA pixels), valid until the next call. Raises when the picture
    // does not decode.
    virtual const uint8_t* NextRow() = 0;
    // Passes over the next row without it being made where the decoder can (cheaper), or as
    // NextRow otherwise.
    virtual void SkipRow() { NextRow(); }
};

// One row of a pass of a still picture stored in passes (an interlaced PNG): count pixels of
// picture row y, at columns x0, x0 + xStep, x0 + 2 xStep... Each pass is a grid over the whole
// picture; its rows come top to bottom, the passes one after another, and every pixel of the
// picture comes once in all.
struct PassRow
{
    int32_t y = 0;
    int32_t x0 = 0;
    int32_t xStep = 1;
    int32_t count = 0;
    const uint8_t* pixels = nullptr; // count RGBA pixels, valid until the next row is asked for
};

class CPassSource
{
public:
    virtual ~CPassSource() = default;
    // The next row of a pass into *row; false after the last one. Raises when the picture does
    // not decode.
    virtual bool NextRow(PassRow* row) = 0;
};

class CFrameSink
{
public:
    virtual ~CFrameSink() = default;
    // The picture as declared, before any large allocation. Returns the largest reduction the
    // sink accepts (1, 2, 4 or 8): a JPEG may then be decoded at 1/reduction of its size, and
    // its canvases are smaller than the header says. May raise to refuse the picture.
    virtual int Begin(const PictureHeader& header) = 0;
    // One frame: the whole canvas and its display time in hundredths of a second.
    virtual void Frame(const RgbaImage& canvas, int32_t delay) = 0;
    // In place of Frame, from a decoder that makes each canvas anew: the sink may take the
    // canvas's pixels, leaving *canvas with other pixels (of any size, or none) for the decoder
    // to overwrite. The default hands the canvas to Frame.
    virtual void TakeFrame(RgbaImage* canvas, int32_t delay) { Frame(*canvas, delay); }
    // In place of Frame, from a decoder of a still picture that makes rows one at a time: the
    // picture (width x height as decoded, the size reduced when Begin allowed it) row by row.
    // The sink reads every row in order, or skips those it does not need. The default puts the
    // rows together as one canvas, within the limits' canvas size, and hands it to Frame.
    virtual void Still(int32_t width, int32_t height, CRowSource& rows, const ImportLimits& limits);
    // In place of Frame, from a decoder of a still picture stored in passes: the picture's pixels
    // pass by pass. The sink reads every row. The default puts the pixels together as one canvas,
    // within the limits' canvas size, and hands it to Frame.
    virtual void StillInPasses(int32_t width, int32_t height, CPassSource& rows,
                               const ImportLimits& limits);
    // Just before Frame, from a decoder that knows it: the part of the canvas that may differ
    // from the frame before (the whole canvas for the first frame). A frame without it may
    // differ anywhere.
    virtual void FrameChanges(const RECT& changed) { (void)changed; }
    // Now and then while a decoder works without delivering a frame (a clip decodes from the
    // keyframe before its start): a chance to cancel. May raise to stop the decoder.
    virtual void Working() {}
    // Something the picture lacks that did not stop it decoding (a JPEG or a video clip cut
    // short, damaged packets of a clip), in words for the user, before the frame it concerns or
    // after the last.
    virtual void Warning(const std::string& text) { (void)text; }
};

// Every row of a width x height picture from rows, as one image. The caller has checked the size
// against its limits.
RgbaImage ReadAllRows(CRowSource& rows, int32_t width, int32_t height);

// Which part of a video clip an import takes, and how many frames a second it keeps. A picture
// that is not a clip ignores it.
constexpr int kDefaultClipFps = 15;
constexpr int kMaxClipFps = 50; // a GIF delay of 2 hundredths: browsers slow anything shorter
constexpr double kDefaultClipSeconds = 5.0;
// The longest range an import takes, so that nobody builds a template of thousands of frames
// by accident.
constexpr double kMaxClipSeconds = 60.0;
struct ClipRange
{
    double start = 0.0;        // seconds from the clip's beginning
    double duration = 0.0;     // seconds; 0 takes kDefaultClipSeconds, or the rest when shorter
    int fps = kDefaultClipFps; // 1 to kMaxClipFps; never more than the clip's own rate
};

// The clip's range and the threads its decoder may run (0: as many as the machine has) apply to
// a video clip only.
void DecodePicture(const uint8_t* data, size_t size, const ImportLimits& limits, CFrameSink& sink,
                   const ClipRange& clip = ClipRange{}, unsigned threads = 0);

// The per-format decoders behind DecodePicture.
void DecodeGifPicture(const uint8_t* data, size_t size, const ImportLimits& limits,
                      CFrameSink& sink);
void DecodePngPicture(const uint8_t* data, size_t size, const ImportLimits& limits,
                      CFrameSink& sink);
void DecodeWebpPicture(const uint8_t* data, size_t size, const ImportLimits& limits,
                       CFrameSink& sink);
// JPEG, with its EXIF orientation applied.
void DecodeJpegPicture(const uint8_t* data, size_t size, const ImportLimits& limits,
                       CFrameSink& sink);
// A video clip through libavformat and libavcodec: the frames of clip.fps a second over the
// range, each the source frame shown at that moment (its display matrix applied like an EXIF
// orientation), with delays whose rounding is carried from frame to frame.
void DecodeVideoPicture(const uint8_t* data, size_t size, const ImportLimits& limits,
                        const ClipRange& clip, unsigned threads, CFrameSink& sink);
// BMP: the information headers of 40 to 124 bytes, uncompressed or with bit fields, read row by
// row; other bitmaps through DecodeStillPicture.
void DecodeBmpPicture(const uint8_t* data, size_t size, const ImportLimits& limits,
                      CFrameSink& sink);
// BMP through the image library's reader (the OS/2 headers, run-length compression).
void DecodeStillPicture(const uint8_t* data, size_t size, const ImportLimits& limits,
                        CFrameSink& sink);

// The loop count of a GIF's NETSCAPE2.0 extension, or kNoLoopCount.
int32_t ReadGifLoopCount(const uint8_t* data, size_t size);

// Raises when a still picture of width x height, decoded row by row, breaks the limits.
void CheckStillLimits(int64_t width, int64_t height, const ImportLimits& limits);
// Raises when frameCount canvases of width x height break the limits.
void CheckCanvasLimits(int64_t width, int64_t height, int64_t frameCount,
                       const ImportLimits& limits);
