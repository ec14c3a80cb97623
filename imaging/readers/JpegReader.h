// The JPEG reader: JFIF and EXIF streams (and whatever else libjpeg accepts) decoded through
// libjpeg's 6b programming interface straight from a byte source held in memory.
#pragma once

#include "imaging/readers/ImageReader.h"
#include "imaging/readers/JpegLibrary.h"

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

// CJpegReader owns one libjpeg decompression object between Open and Close. Open starts at the
// source's current position (so a thumbnail inside a file can be decoded by seeking to it first)
// and hands libjpeg the rest of the source without copying; the source's position never moves.
//
// libjpeg reports errors through error_exit, which jumps back to the guard around the library
// call that is running (JpegLibrary.h); the guard's caller then throws the CZEPException. No C++
// exception ever crosses libjpeg's own frames. A damaged or truncated scan is not an error:
// libjpeg's warnings let the decode go on to the last row, as djpeg does, and a fatal error
// there keeps the rows written so far and the rest of the surface as it was. Lack of memory
// (also the library's own limit, set to the remaining decode budget) always passes on.
class CJpegReader final : public CImageReader
{
public:
    static constexpr int kMaxScans = kJpegMaxScans;

    CJpegReader();
    ~CJpegReader() override { Close(); }
    CJpegReader(const CJpegReader&) = delete;
    CJpegReader& operator=(const CJpegReader&) = delete;

    void Open(CByteSource* source, ImageInfo* info) override;
    void GetFrameInfo(CByteSource* source, FrameInfo* frame, int index) override;
    void DecodeFrame(CByteSource* source, FrameInfo* frame, int index, int quick) override;
    void Close() override;

    // What the last DecodeFrame asked of libjpeg: the reduction denominator (1 for none) and the
    // size libjpeg delivered. Meaningful until Close.
    unsigned GetScaleDenom() const noexcept { return m_decompressor.scale_denom; }
    JDIMENSION GetOutputWidth() const noexcept { return m_decompressor.output_width; }
    JDIMENSION GetOutputHeight() const noexcept { return m_decompressor.output_height; }
    // Whether the last DecodeFrame made the picture from less than it needed: the data ended
    // before the picture did, or a damaged scan stopped the decode. The rows it kept are all
    // there is. Meaningful until the next Open.
    bool Incomplete() const noexcept { return m_incomplete || m_errorManager.dataEnded; }

private:
    // The part of the picture to show, in the coordinates of the picture libjpeg delivers.
    struct Crop
    {
        int32_t x;
        int32_t y;
        int64_t width;
        int64_t height;
    };
    struct Scanlines; // the line buffer and column map of one decode (JpegReader.cpp)

    // Runs work (libjpeg calls) inside the library guard; a library failure is raised.
    template <class Work> void RunLibrary(Work work);
    [[noreturn]] void RaiseLibraryError() const;
    void FillImageInfo(ImageInfo* info) const;
    void DecodeCrop(FrameInfo* frame, Crop crop, int quick);
    // The decode's settings, up to jpeg_start_decompress; crop and the image size become those
    // of the picture libjpeg will deliver.
    void StartDecode(const FrameInfo& frame, int quick, Crop* crop, int64_t* imageWidth,
                     int64_t* imageHeight);
    void ChooseReduction(const FrameInfo& frame, Crop* crop, int64_t* imageWidth,
                         int64_t* imageHeight);
    void SetMemoryBudget(const FrameInfo& frame);
    void PlaceScanlines(FrameInfo* frame, const Crop& crop, bool direct, Scanlines* lines);
    void ReadScanline(uint8_t* row);
    void SkipScanlines(JDIMENSION count, uint8_t* row);

    bool m_created = false;
    bool m_incomplete = false; // the last decode stopped at a damaged scan
    jpeg_decompress_struct m_decompressor;
    JpegErrorManager m_errorManager;
    jpeg_progress_mgr m_progress;
};
