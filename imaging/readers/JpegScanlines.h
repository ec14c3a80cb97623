// A JPEG read a scanline at a time as 8-bit RGBA, at a reduced size when asked (libjpeg's DCT
// scaling), for a caller that uses each row as it comes and never holds the picture: the import
// fits a photo of hundreds of megapixels in the memory of a few of its rows.
#pragma once

#include <cstdint>
#include <memory>

class CByteSource;

// CJpegScanlines owns one libjpeg decompression object. Open reads the header from the source's
// position on (the source must stay alive and unmoved until the object is destroyed), Start
// begins the decode at a reduction, and ReadRow hands over the rows top to bottom.
//
// Failures raise the same CZEPException* as the JPEG reader: a header libjpeg refuses is
// IDS_ERR_BAD_DATA, lack of memory (libjpeg's own limit included) IDS_ERR_OUT_OF_MEMORY. A stream
// that runs out ends as libjpeg's own sources end it (an end-of-image marker and a warning: the
// rest of the rows as libjpeg makes them, mid grey). A fatal error in the scan once rows have
// come is not raised: the decode stops there and every later row is mid grey too, so a damaged
// photo keeps what decoded, as the reader keeps it. Incomplete() tells of either.
class CJpegScanlines
{
public:
    CJpegScanlines();
    ~CJpegScanlines();
    CJpegScanlines(const CJpegScanlines&) = delete;
    CJpegScanlines& operator=(const CJpegScanlines&) = delete;

    void Open(CByteSource* source);
    uint32_t ImageWidth() const noexcept;
    uint32_t ImageHeight() const noexcept;
    // Whether the picture is stored in several scans (progressive, or its components in scans of
    // their own): its DCT coefficients are then held, for every block of the full size whatever
    // the reduction, until the last scan has come.
    bool SeveralScans() const noexcept;
    // The bytes those coefficients take at the reduction last asked for (ReducedSize): libjpeg's
    // two for each of a block's 64, or at an eighth only those that size reads (CJpegCoefficients);
    // 0 for a picture of one scan, which is decoded a row of blocks at a time.
    uint64_t WholeImageBytes() const noexcept;
    // The size the picture is delivered at, reduced by 1, 2, 4 or 8 (libjpeg rounds up).
    void ReducedSize(unsigned reduction, uint32_t* width, uint32_t* height);
    // Starts the decode at a reduction; libjpeg's own buffers may take up to maxMemory bytes (a
    // progressive picture needs all its coefficients at once, but for one decoded at an eighth,
    // whose coefficients are kept apart, as WholeImageBytes says).
    void Start(unsigned reduction, uint64_t maxMemory);
    uint32_t OutputWidth() const noexcept;
    uint32_t OutputHeight() const noexcept;
    // The next row: OutputWidth() RGBA pixels, alpha 255.
    void ReadRow(uint8_t* rgba);
    // Passes over count rows without converting their pixels.
    void SkipRows(uint32_t count);
    // Whether the rows so far lack something: the data ended early or the scan stopped damaged.
    bool Incomplete() const noexcept;

private:
    struct Library;
    std::unique_ptr<Library> m_library;
};
