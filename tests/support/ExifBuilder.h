// EXIF wrappers built by hand for the tests: a JPEG file whose APP1 segment holds TIFF data with
// two image directories, the second pointing at an embedded thumbnail.
#pragma once

#include "support/ByteWriter.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

constexpr uint32_t kThumbOffset = 0xFFFF0001; // placeholder: the thumbnail's TIFF offset
constexpr uint32_t kThumbLength = 0xFFFF0002; // placeholder: its length

struct TiffEntry
{
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
};

// An EXIF JPEG file: SOI, optional JFIF APP0, APP1 "Exif" with the TIFF data (IFD0 at 8, IFD1
// after it, then the thumbnail), and a few bytes standing in for the picture.
struct ExifFile
{
    bool bigEndian = false;
    bool app0 = false;
    uint8_t app0Length =
        16; // the JFIF APP0's length field; the segment is 16 bytes whatever it says
    std::string identifier = "Exif"; // APP1's identifier, written with two zero bytes after it
    uint16_t byteOrder = 0;          // overrides "II"/"MM" when not 0
    bool withIfd1 = true;
    std::vector<TiffEntry> ifd1 = {
        {259, 3, 1, 6}, {513, 4, 1, kThumbOffset}, {514, 4, 1, kThumbLength}};
    std::vector<uint8_t> thumbnail = {0xFF, 0xD8, 0xFF, 0xDB, 1, 2, 3, 0xFF, 0xD9};
    int app1LengthDelta = 0; // added to the true APP1 length
    uint32_t ifd0OffsetOverride = 0;
    uint16_t ifd1CountOverride = 0;
    std::vector<uint8_t> tail = {0xFF, 0xDB, 0x00, 0x04, 0, 0, 0xFF, 0xD9};

    std::vector<uint8_t> tiff;
    void U16(uint16_t v) { bigEndian ? bytes::AppendU16BE(tiff, v) : bytes::AppendU16LE(tiff, v); }
    void U32(uint32_t v) { bigEndian ? bytes::AppendU32BE(tiff, v) : bytes::AppendU32LE(tiff, v); }
    void Directory(const std::vector<TiffEntry>& entries, uint16_t countOverride, uint32_t next,
                   uint32_t thumbAt)
    {
        U16(countOverride != 0 ? countOverride : static_cast<uint16_t>(entries.size()));
        for (const TiffEntry& e : entries) {
            U16(e.tag);
            U16(e.type);
            U32(e.count);
            const uint32_t v = e.value == kThumbOffset   ? thumbAt
                               : e.value == kThumbLength ? static_cast<uint32_t>(thumbnail.size())
                                                         : e.value;
            if (e.type == 3 && e.count == 1) {
                U16(static_cast<uint16_t>(v)); // a short sits in the first half of the field
                U16(0);
            } else {
                U32(v);
            }
        }
        U32(next);
    }

    // The file's bytes; *thumbAt receives the thumbnail's file offset.
    std::vector<uint8_t> Build(uint32_t* thumbAt = nullptr)
    {
        const std::vector<TiffEntry> ifd0 = {{271, 2, 4, 0x4E4F4E45}};
        const uint32_t ifd1At = 8 + 2 + 12 + 4;
        const uint32_t thumbInTiff = ifd1At + 2 + 12 * static_cast<uint32_t>(ifd1.size()) + 4;
        tiff.clear();
        const uint16_t order = byteOrder != 0 ? byteOrder : (bigEndian ? 0x4D4D : 0x4949);
        tiff.push_back(static_cast<uint8_t>(order >> 8));
        tiff.push_back(static_cast<uint8_t>(order));
        U16(42);
        U32(ifd0OffsetOverride != 0 ? ifd0OffsetOverride : 8);
        Directory(ifd0, 0, withIfd1 ? ifd1At : 0, thumbInTiff);
        if (withIfd1)
            Directory(ifd1, ifd1CountOverride, 0, thumbInTiff);
        tiff.insert(tiff.end(), thumbnail.begin(), thumbnail.end());

        std::vector<uint8_t> file = {0xFF, 0xD8};
        if (app0) {
            const uint8_t jfif[] = {0xFF, 0xE0, 0, app0Length, 'J', 'F', 'I', 'F', 0,
                                    1,    1,    0, 0,          1,   0,   1,   0,   0};
            file.insert(file.end(), std::begin(jfif), std::end(jfif));
        }
        const int app1Length = static_cast<int>(tiff.size()) + 8 + app1LengthDelta;
        const uint8_t app1[] = {0xFF, 0xE1, static_cast<uint8_t>(app1Length >> 8),
                                static_cast<uint8_t>(app1Length)};
        file.insert(file.end(), std::begin(app1), std::end(app1));
        file.insert(file.end(), identifier.begin(), identifier.end());
        file.insert(file.end(), {0, 0});
        if (thumbAt != nullptr)
            *thumbAt = static_cast<uint32_t>(file.size()) + thumbInTiff;
        file.insert(file.end(), tiff.begin(), tiff.end());
        file.insert(file.end(), tail.begin(), tail.end());
        return file;
    }
};
