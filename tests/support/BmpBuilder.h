// A small test-only writer of Windows bitmaps, and a decoder helper that drives a reader straight
// into a buffer of our own (a hand-filled FrameInfo), so tests can build a file byte by byte and
// look at the pixels as a picture of index digits.
#pragma once

#include "imaging/readers/ImageReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct BmpSpec
{
    uint32_t headerSize = 40; // 12 writes the core header; anything else the information header,
                              // padded with zeros (or headerFill) up to the size
    int32_t width = 1;
    int32_t height = 1; // negative: rows stored top-down
    uint16_t planes = 1;
    uint16_t bitsPerPixel = 8;
    uint32_t compression = 0;
    int32_t pixelsPerMetreX = 0;
    int32_t pixelsPerMetreY = 0;
    uint32_t colorsUsed = 0;
    uint8_t headerFill = 0;              // the bytes past the first 40 of a longer header
    std::vector<uint32_t> palette;       // 0x00RRGGBB, written blue, green, red (and 0 unless core)
    std::vector<uint32_t> masks;         // written right after the header
    std::vector<uint8_t> pixels;         // the pixel data exactly as stored
    std::optional<uint32_t> pixelOffset; // default: right after the palette
    std::optional<uint32_t> imageSize;   // the header's image size; default: the pixels' size
};

std::vector<uint8_t> BuildBmp(const BmpSpec& recipe);
// A 24-bit bottom-up bitmap of one grey (0x80), with the information header.
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height);

// Stored rows of palette indices. rows are given top row first, one hex digit per pixel; they
// are packed at 1, 2, 4 or 8 bits per pixel, padded to 4 bytes and stored bottom-up (or
// top-down).
std::vector<uint8_t> PackIndexRows(const std::vector<std::string>& rows, int bitsPerPixel,
                                   bool topDown = false);
// Stored rows of raw pixel bytes (top row first), each padded to 4 bytes.
std::vector<uint8_t> PackByteRows(const std::vector<std::vector<uint8_t>>& rows,
                                  bool topDown = false);
// A palette of n distinct colours: entry k is 0x00RRGGBB with red k, green 255 - k, blue k / 2.
std::vector<uint32_t> TestPalette(int n);

// What a decode produced: tight rows, top first, and the palette the reader filled.
struct DecodedPicture
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0;
    std::vector<uint8_t> pixels;
    PaletteRecord palette{};
    ImageInfo info{};

    // Rows of hex index digits joined by '|' ("0110|1001"); indices above 15 print as '*'.
    std::string Indices() const;
};

// Open, GetFrameInfo and DecodeFrame of reader on bytes, into a surface of our own of
// surfaceWidth x surfaceHeight (the region's size when 0) whose bytes start as 0xEE so unwritten
// pixels show. region defaults to the whole frame. Exceptions pass on; the reader is closed.
DecodedPicture DecodeInto(CImageReader& reader, const std::vector<uint8_t>& bytes,
                          const RECT* region = nullptr, int32_t surfaceWidth = 0,
                          int32_t surfaceHeight = 0);

// The error of a thrown library exception as "code module:context:line", or "none".
std::string ErrorOf(CImageReader& reader, const std::vector<uint8_t>& bytes,
                    const RECT* region = nullptr, int32_t surfaceWidth = 0,
                    int32_t surfaceHeight = 0);
