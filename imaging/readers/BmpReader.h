// The Windows bitmap reader: the 14-byte file header followed by the 12-byte OS/2 1.x core header,
// the 40-byte information header or the 64-byte OS/2 2.x header (of which the first 40 bytes are
// used); 1, 2, 4, 8, 16, 24 and 32 bits per pixel; run-length coding at 4 and 8 bits per pixel.
//
// A bitmap has exactly one frame. Open parses the headers and keeps what DecodeFrame needs;
// DecodeFrame reads the pixel data from the same byte source and writes the requested region,
// clipped and scaled by nearest neighbour, straight into the surface memory that the FrameInfo
// describes. Failures are thrown as CZEPException* (module 38001) or, for data that ends early,
// the byte source's IDS_ERR_END_OF_DATA; nothing the reader allocates outlives a failure.
//
// Decisions about malformed files:
// - A negative height means rows stored top-down; the image reports its absolute value. A
//   negative width, a height of INT32_MIN and zero sizes are bad data.
// - Only the layouts named above are read. Later Windows headers (52, 56, 108, 124 bytes) are
//   refused as bad data, 16-bit channels are shifted into the top bits of their byte, the masks
//   of 32-bit images are not read and compression is ignored at 1, 2, 24 and 32 bits.
// - An unsupported bit depth opens; DecodeFrame then refuses it.
// - Run-length rows: pixels the data does not supply are index 0; see BmpRle.cpp.
#pragma once

#include "imaging/readers/ImageReader.h"

#include <cstdint>

class CBmpReader final : public CImageReader
{
public:
    CBmpReader() { Close(); }
    ~CBmpReader() override { Close(); }

    void Open(CByteSource* source, ImageInfo* info) override;
    void GetFrameInfo(CByteSource* source, FrameInfo* frame, int index) override;
    void DecodeFrame(CByteSource* source, FrameInfo* frame, int index, int quick) override;
    void Close() override;

private:
    void ReadCoreHeader(CByteSource* source);
    void ReadInfoHeader(CByteSource* source, uint32_t headerSize);
    void ReadPalette(CByteSource* source, PaletteRecord* palette);
    void FillImageInfo(CByteSource* source, ImageInfo* info);
    int32_t OutputBytesPerPixel() const { return m_bitsPerPixel <= 8 ? 1 : 3; }

    uint32_t m_pixelDataOffset;
    int32_t m_width;
    int32_t m_height; // rows, always positive once open
    int32_t m_colorsUsed;
    uint32_t m_palettePosition;
    int32_t m_paletteEntrySize;
    int32_t m_bitsPerPixel;
    int32_t m_is565;
    int32_t m_compression;
    int32_t m_resolutionX;
    int32_t m_resolutionY;
    bool m_topDown;
};
