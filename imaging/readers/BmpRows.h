// Row decoders of the bitmap reader, one per stored layout. The frame decoder asks one for each
// stored row it needs, in storage order, and tells it how many rows to read past in between.
#pragma once

#include <cstdint>
#include <memory>

class CByteSource;

struct BmpRowLayout
{
    int32_t width; // pixels, at least 1
    int32_t bitsPerPixel;
    int32_t compression;
    bool is565;
};

class CBmpRowDecoder
{
public:
    virtual ~CBmpRowDecoder() = default;
    // Converts the next stored row into out, width pixels of 1 byte (an index) or 3 bytes (blue,
    // green, red). Returns how many leading pixels it wrote; the caller takes the rest of the row
    // as 0 (a run-length row that ends early). With a null out the row is read and dropped.
    virtual int64_t ConvertRow(uint8_t* out) = 0;
    // Reads past the next count stored rows.
    virtual void SkipRows(int64_t count) = 0;
};

// The decoder for a layout, reading at the source's position; null for an unsupported depth.
std::unique_ptr<CBmpRowDecoder> MakeBmpRowDecoder(CByteSource* source, const BmpRowLayout& layout);
// The run-length decoder for 4 or 8 bits per pixel (BmpRle.cpp).
std::unique_ptr<CBmpRowDecoder> MakeBmpRleDecoder(CByteSource* source, int32_t width,
                                                  int32_t bitsPerPixel);

// The next n bytes of the source. A length the source cannot hold fails as any short read does,
// with the source's IDS_ERR_END_OF_DATA.
const uint8_t* ReadSourceBytes(CByteSource* source, uint64_t n);
