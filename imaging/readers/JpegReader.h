// The JPEG reader: JFIF and EXIF streams (and whatever else libjpeg accepts) decoded through
// libjpeg's 6b programming interface straight from a byte source held in memory.
#pragma once

#include "imaging/readers/ImageReader.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

// CJpegReader owns one libjpeg decompression object between Open and Close. Open starts at the
// source's current position (so a thumbnail inside a file can be decoded by seeking to it first)
// and hands libjpeg the rest of the source without copying; the source's position never moves.
//
// libjpeg reports errors through error_exit, which here jumps back to the thin wrapper around the
// library call that is running; the wrapper's caller then throws the CZEPException. No C++
// exception ever crosses libjpeg's own frames. A damaged or truncated scan is not an error:
// libjpeg's warnings let the decode go on to the last row, as djpeg does, and a fatal error
// there keeps the rows written so far and the rest of the surface as it was. Lack of memory
// (also the library's own limit, set to the remaining decode budget) always passes on.
class CJpegReader final : public CImageReader
{
public:
    // A stream stops as damaged after this many scans: a progressive file of thousands of
    // tiny scans would otherwise keep the decoder busy for as long as it likes.
    static constexpr int kMaxScans = 500;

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

    // The error manager libjpeg sees: its own record first, then where error_exit jumps to and
    // the message code it stored.
    struct ErrorManager
    {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
        int code;
    };

private:
    struct Crop
    {
        int32_t x;
        int32_t y;
        int64_t width;
        int64_t height;
    };

    [[noreturn]] void RaiseLibraryError() const;
    void InstallSource(CByteSource* source);
    void ChooseReduction(const FrameInfo& frame, Crop* crop, int64_t* imageWidth,
                         int64_t* imageHeight);
    void SetMemoryBudget(const FrameInfo& frame);
    void DecodeCrop(FrameInfo* frame, Crop crop, int quick);
    void ReadScanline(uint8_t* row);
    void SkipScanlines(JDIMENSION count, uint8_t* row);
    void StoreRow(const uint8_t* line, uint8_t* out, const FrameInfo& frame, int64_t firstColumn,
                  int64_t cropWidth) const;

    bool m_created = false;
    jpeg_decompress_struct m_decompressor;
    ErrorManager m_errorManager;
    jpeg_progress_mgr m_progress;
};
