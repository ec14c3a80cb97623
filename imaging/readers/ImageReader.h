// The reader interface that all image decoding goes through. The first eight operations are shared
// and written once here (frame decoding, preview loading); the last four are each format's own.
// Every shared operation opens the reader, works and closes it again, also when it fails, so
// between shared operations a reader is always closed. Failures are thrown as CZEPException*
// (file-system failures of file sources as CFileException*).
#pragma once

#include "imaging/PaletteRecord.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/readers/ImageFormat.h"
#include "platform/Rect.h"

#include <cstddef>
#include <cstdint>

class CByteSource;
class CDibSurface;
class CFrame;
class CFrameSet;

struct ImageInfo
{
    int32_t format;
    int32_t width;
    int32_t height;
    uint32_t background; // 0x00BBGGRR, 0xFFFFFFFF for none
    int32_t bitsPerPixel;
    int32_t frameCount;
    int32_t reserved;
    int32_t resolutionX; // dots per inch, -1 when unknown
    int32_t resolutionY;
    int32_t grayscale;
    PaletteRecord palette;
};

// The scratch state callers give Open: zeros, reserved 1, resolutions -1. The palette is left.
void InitImageInfo(ImageInfo* info);

struct FrameInfo
{
    // Filled by the reader's GetFrameInfo.
    int32_t interlaced;
    int32_t userInput;
    int32_t delay; // hundredths of a second
    int32_t disposal;
    RECT rect;             // the frame in image coordinates
    int32_t transparent;   // palette index, -1 for none
    int32_t bytesPerPixel; // 1 or 3
    int32_t wantMask;
    // Filled by the shared operation once it has made the surface.
    RECT region; // the part of the image to draw into the surface
    uint8_t* bits;
    uint8_t* maskBits;
    int32_t rowPad;
    int32_t surfaceWidth;
    int32_t surfaceHeight;
    PaletteRecord* palette;
};

// Every field 0 and transparent -1: the state before GetFrameInfo.
void InitFrameInfo(FrameInfo* frame);

// Recognises a picture's format by its first bytes; leaves the position as it found it. This and
// the two below read the one signature table that the readers, the app and the import share.
ImageFormat DetectFormat(CByteSource* source);
// The same for bytes in memory (any length; only the first kilobyte is looked at).
ImageFormat DetectFormatOfBytes(const uint8_t* data, size_t size) noexcept;
// The signatures at offset 0 only, without PICT (whose mark lies behind a free 512-byte header):
// for callers that take none of PICT and want the signature a file starts with.
ImageFormat DetectFormatAtStart(const uint8_t* data, size_t size) noexcept;
// Whether the bytes start with a GIF signature of a version the GIF reader decodes: "GIF87a" or
// "GIF89a" (the table recognises any "GIF8").
bool HasKnownGifVersion(const uint8_t* data, size_t size) noexcept;

class CImageReader
{
public:
    virtual ~CImageReader() = default;

    virtual void ReadInfo(CByteSource* source, ImageInfo* info);
    virtual void ReadInfoFromFile(const char* fileName, ImageInfo* info);
    virtual void ReadFrameInfo(CByteSource* source, FrameInfo* frame, int index);
    virtual void LoadPreview(CByteSource* source, CDibSurface* surface, int maxWidth,
                             int maxHeight);
    virtual void LoadPreviewFromFile(const char* fileName, CDibSurface* surface, int maxWidth,
                                     int maxHeight);
    // Every frame at percent / 100 of its own size. *frames receives an array of set->frameCount
    // frames, owned by the caller (DeleteFrameArray); it stays null on failure.
    virtual void LoadFramesScaled(CByteSource* source, CFrameSet* set, CFrame*** frames,
                                  int percent);
    // Every frame, clipped to clip and scaled by size / image size when given.
    virtual void LoadFrames(CByteSource* source, CFrameSet* set, CFrame*** frames, const SIZE* size,
                            const RECT* clip);
    virtual void LoadFramesFromFile(const char* fileName, CFrameSet* set, CFrame*** frames,
                                    const SIZE* size, const RECT* clip);

    // Per format. Open may be given a null info. Close may be called on a closed reader.
    virtual void Open(CByteSource* source, ImageInfo* info) = 0;
    virtual void GetFrameInfo(CByteSource* source, FrameInfo* frame, int index) = 0;
    virtual void DecodeFrame(CByteSource* source, FrameInfo* frame, int index, int quick) = 0;
    virtual void Close() = 0;
    // True for a reader whose DecodeFrame, when it returns normally for a region within the
    // frame's rect, has written every pixel of a surface of the frame's depth: such a surface
    // needs no zero-fill first. The row padding is never the reader's.
    virtual bool DrawsEveryPixel() const noexcept { return false; }

protected:
    CImageReader() = default;
};

// LoadFrames as every caller outside the readers makes it: every frame of the bytes in memory
// (of a source, of a file) into *set, clipped and scaled as LoadFrames takes them, the frame array
// owned by the result. Raises as LoadFrames does; bytes in memory above kMaxSourceBytes, which no
// source can hold, raise IDS_ERR_BAD_ARGUMENT.
CFrameArray LoadFramesFromMemory(CImageReader& reader, const uint8_t* data, size_t size,
                                 CFrameSet* set, const SIZE* scaled = nullptr,
                                 const RECT* clip = nullptr);
CFrameArray LoadFramesFromSource(CImageReader& reader, CByteSource* source, CFrameSet* set,
                                 const SIZE* scaled = nullptr, const RECT* clip = nullptr);
CFrameArray LoadFramesFromPath(CImageReader& reader, const char* fileName, CFrameSet* set,
                               const SIZE* scaled = nullptr, const RECT* clip = nullptr);

// The proportional fit of a source size into a maximum size (force: enlarge small pictures too).
void FitSize(int maxWidth, int maxHeight, int sourceWidth, int sourceHeight, SIZE* out, int force);
