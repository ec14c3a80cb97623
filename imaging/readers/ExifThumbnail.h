// The EXIF thumbnail locator: finds the small JPEG stream a camera embeds in the EXIF block of a
// JPEG file, so that a preview can decode it instead of the whole picture.
#pragma once

#include <cstdint>
#include <vector>

class CFileHandle;

// One search: construct, call Locate once, discard. Locate reads the file itself, by name; it
// never throws except for a read error within the file's first 38 bytes (a CFileException).
// Every other failure, its own internal ones and lack of memory included, is the answer "no
// thumbnail". Every offset and count taken from the file is checked against the TIFF data
// actually read before it is followed.
class CExifThumbnail
{
public:
    CExifThumbnail() = default;

    // 1 when a thumbnail was found: *offset is the file offset of its FF D8, *length its length
    // in bytes. 0 otherwise (both then 0).
    [[nodiscard]] int Locate(const char* fileName, uint32_t* offset, uint32_t* length);

private:
    bool ParseHeader(const uint8_t* bytes, uint32_t count);
    int Search(const CFileHandle& file, uint32_t* offset, uint32_t* length);
    bool FindIfd1();
    void WalkIfd1(uint64_t* offset, uint64_t* length) const;
    bool SearchLongValues(const CFileHandle& file, uint64_t* offset, uint64_t* length) const;
    bool CheckCandidate(uint64_t offset, uint64_t length) const;

    std::vector<uint8_t> m_data; // the TIFF data read from the file
    uint16_t m_tiffSize = 0;
    uint16_t m_byteOrder = 0;
    int32_t m_tiffOffset = 0;
    uint32_t m_ifd0Offset = 0;
    uint32_t m_ifd1Offset = 0; // the second directory, once FindIfd1 found it
};
