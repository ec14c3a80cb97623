// The EXIF thumbnail locator. It accepts a file that starts FF D8, optionally one APP0 segment
// (at most the standard JFIF length, so the header fits the 36 bytes read), then an APP1
// segment with the "Exif" identifier. The TIFF data inside is walked to the second image
// directory (the thumbnail's): its tags 513 and 514 give the stream, and when they do not, any
// two long values that point at an FF D8 ... FF D9 stream inside the TIFF data are taken.
//
// Decisions about malformed files: directory offsets, entry counts, entries and values are
// checked in 64 bits against the TIFF data before they are followed; an entry that does not lie
// wholly inside is the end of its directory, a value outside is passed over. The thumbnail must
// lie wholly inside the TIFF data and begin FF D8 and end FF D9.
#include "imaging/readers/ExifThumbnail.h"

#include "imaging/ZepException.h"
#include "imaging/readers/ThumbnailLocator.h"
#include "platform/ByteOrder.h"
#include "platform/File.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kApp0 = 0xE0;
constexpr uint8_t kApp1 = 0xE1;
constexpr uint16_t kBigEndian = 0x4D4D;    // "MM"
constexpr uint16_t kLittleEndian = 0x4949; // "II"
constexpr uint32_t kHeaderBytes = 36;      // read after the start of image
constexpr uint32_t kApp1Header = 10;       // marker, length, "Exif" and two zeros
constexpr uint32_t kMinApp1Length = 16;    // length, identifier and the 8-byte TIFF header
constexpr uint32_t kEntrySize = 12;
constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagThumbnailOffset = 513;
constexpr uint16_t kTagThumbnailLength = 514;
constexpr uint16_t kCompressionJpeg = 6;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeRational = 5;
constexpr uint16_t kTypeSignedRational = 10;

// Diagnostic line numbers of the raise sites; every one is absorbed inside Locate.
constexpr uint32_t kLineDataMemory = 1773;
constexpr uint32_t kLineReadFailed = 1778;
constexpr uint32_t kLineNoSecondDirectory = 1792;
constexpr uint32_t kLineValuesMemory = 1876;

// Bytes per value of a TIFF field type; 0 for types TIFF does not define.
uint32_t UnitOf(uint16_t type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 0;
    }
}

// The TIFF data with every read checked against its size.
struct TiffView
{
    const uint8_t* data;
    uint64_t size;
    uint16_t order;

    bool Inside(uint64_t at, uint64_t count) const { return at <= size && count <= size - at; }
    bool Known() const { return order == kBigEndian || order == kLittleEndian; }

    uint16_t U16(uint64_t at) const
    {
        if (!Known() || !Inside(at, 2))
            return 0;
        const uint8_t* p = data + at;
        return order == kBigEndian ? LoadU16BE(p) : LoadU16LE(p);
    }

    uint32_t U32(uint64_t at) const
    {
        if (!Known() || !Inside(at, 4))
            return 0;
        const uint8_t* p = data + at;
        return order == kBigEndian ? LoadU32BE(p) : LoadU32LE(p);
    }
};

// One directory entry and the first bytes of its value, brought into big-endian order.
struct Entry
{
    uint16_t tag;
    uint16_t type;
    uint32_t unit;
    std::array<uint8_t, 8> value;

    uint16_t First16() const { return LoadU16BE(value.data()); }
    uint32_t First32() const { return LoadU32BE(value.data()); }
};

// Reads entry number index of the directory at `directory`. False when the entry does not lie
// wholly inside the data (*inside false) or its value does not (*inside true).
bool ReadEntry(const TiffView& tiff, uint64_t directory, uint32_t index, Entry* entry, bool* inside)
{
    const uint64_t at = directory + 2 + uint64_t{kEntrySize} * index;
    *inside = tiff.Inside(at, kEntrySize);
    if (!*inside)
        return false;
    entry->tag = tiff.U16(at);
    entry->type = tiff.U16(at + 2);
    entry->unit = UnitOf(entry->type);
    const uint64_t total = uint64_t{entry->unit} * tiff.U32(at + 4);
    uint64_t valueAt = at + 8;
    uint64_t copied = 4;
    if (total > 4) {
        valueAt = tiff.U32(at + 8);
        copied = std::min<uint64_t>(total, entry->value.size());
        if (!tiff.Inside(valueAt, total))
            return false;
    }
    entry->value.fill(0);
    std::memcpy(entry->value.data(), tiff.data + valueAt, static_cast<size_t>(copied));
    // A local copy in big-endian order: each unit reversed for "II" (a rational as two 4-byte
    // halves); bytes are taken as they are.
    const uint32_t swapUnit =
        entry->type == kTypeRational || entry->type == kTypeSignedRational ? 4 : entry->unit;
    if (tiff.order == kLittleEndian && swapUnit > 1)
        for (uint64_t u = 0; u + swapUnit <= copied; u += swapUnit)
            std::reverse(entry->value.begin() + static_cast<long>(u),
                         entry->value.begin() + static_cast<long>(u + swapUnit));
    return true;
}

// Two bytes of the file at offset: false when the file does not hold them.
bool ReadPairAt(const CFileHandle& file, uint64_t offset, uint8_t pair[2])
{
    if (offset > static_cast<uint64_t>(INT64_MAX) - 2)
        return false;
    const ssize_t n = ::pread(file.Fd(), pair, 2, static_cast<off_t>(offset));
    if (n < 0)
        RaiseError(IDS_ERR_FAILED, kModuleExif, 0, kLineReadFailed);
    return n == 2;
}

bool HoldsMarker(const CFileHandle& file, uint64_t offset, uint8_t code)
{
    uint8_t pair[2];
    return ReadPairAt(file, offset, pair) && pair[0] == kMarker && pair[1] == code;
}

} // namespace

int CExifThumbnail::Locate(const char* fileName, uint32_t* offset, uint32_t* length)
{
    *offset = 0;
    *length = 0;
    if (fileName == nullptr)
        return 0;
    CFileHandle file;
    if (file.OpenForRead(fileName) != 0)
        return 0;
    std::array<uint8_t, 2 + kHeaderBytes> head;
    const int64_t got = file.ReadFully(head.data(), head.size());
    if (got < 0)
        CFileException::ThrowOsError(errno, fileName);
    if (got < 2 || head[0] != kMarker || head[1] != kStartOfImage)
        return 0;
    if (got < static_cast<int64_t>(head.size()) || !ParseHeader(head.data() + 2, kHeaderBytes))
        return 0;
    try {
        const int found = Search(file, offset, length);
        m_data.clear();
        if (found == 0)
            *offset = *length = 0;
        return found;
    } catch (CException* e) {
        ExceptionPtr owner(e);
    } catch (const std::bad_alloc&) {
    }
    m_data.clear();
    *offset = *length = 0;
    return 0;
}

bool CExifThumbnail::ParseHeader(const uint8_t* bytes, uint32_t count)
{
    uint32_t p = 0;
    if (bytes[0] == kMarker && bytes[1] == kApp0)
        p += 2 + LoadU16BE(bytes + 2);
    // The APP1 header and the first 8 bytes of TIFF data must lie in what was read.
    if (p > count || count - p < kApp1Header + 8)
        return false;
    const uint8_t* app1 = bytes + p;
    static const uint8_t kExifId[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (app1[0] != kMarker || app1[1] != kApp1 || std::memcmp(app1 + 4, kExifId, 6) != 0)
        return false;
    const uint32_t app1Length = LoadU16BE(app1 + 2);
    // Shorter than its own header and the TIFF header: no thumbnail can be inside.
    if (app1Length < kMinApp1Length)
        return false;
    m_tiffOffset = static_cast<int32_t>(2 + p + kApp1Header);
    m_tiffSize = static_cast<uint16_t>(app1Length - 8);
    m_byteOrder = LoadU16BE(app1 + kApp1Header);
    const TiffView header{app1 + kApp1Header, 8, m_byteOrder};
    m_ifd0Offset = header.U32(4);
    return true;
}

int CExifThumbnail::Search(const CFileHandle& file, uint32_t* offset, uint32_t* length)
{
    if (m_tiffSize == 0)
        return 0;
    try {
        m_data.resize(m_tiffSize);
    } catch (const std::bad_alloc&) {
        RaiseError(IDS_ERR_OUT_OF_MEMORY, kModuleExif, 0, kLineDataMemory);
    }
    // Only the TIFF data is read: the segment may be the last thing in the file.
    const ssize_t n = ::pread(file.Fd(), m_data.data(), m_data.size(), m_tiffOffset);
    if (n != static_cast<ssize_t>(m_data.size()))
        RaiseError(IDS_ERR_FAILED, kModuleExif, 0, kLineReadFailed);
    if (m_ifd0Offset == 0 || !FindIfd1())
        return 0;
    uint64_t candidateOffset = 0;
    uint64_t candidateLength = 0;
    WalkIfd1(&candidateOffset, &candidateLength);
    if ((candidateOffset == 0 || candidateLength == 0) &&
        !SearchLongValues(file, &candidateOffset, &candidateLength))
        return 0;
    if (!CheckCandidate(candidateOffset, candidateLength))
        return 0;
    *offset = static_cast<uint32_t>(candidateOffset);
    *length = static_cast<uint32_t>(candidateLength);
    return 1;
}

bool CExifThumbnail::FindIfd1()
{
    const TiffView tiff{m_data.data(), m_data.size(), m_byteOrder};
    if (!tiff.Inside(m_ifd0Offset, 2))
        return false;
    const uint64_t nextAt =
        uint64_t{m_ifd0Offset} + 2 + uint64_t{kEntrySize} * tiff.U16(m_ifd0Offset);
    if (!tiff.Inside(nextAt, 4))
        return false;
    const uint32_t next = tiff.U32(nextAt);
    if (next == 0)
        RaiseError(IDS_ERR_FAILED, kModuleExif, 0, kLineNoSecondDirectory);
    if (!tiff.Inside(next, 2))
        return false;
    m_ifd1Offset = next;
    return true;
}

void CExifThumbnail::WalkIfd1(uint64_t* offset, uint64_t* length) const
{
    const TiffView tiff{m_data.data(), m_data.size(), m_byteOrder};
    const uint16_t count = tiff.U16(m_ifd1Offset);
    for (uint32_t i = 0; i < count; ++i) {
        Entry entry;
        bool inside = false;
        if (!ReadEntry(tiff, m_ifd1Offset, i, &entry, &inside)) {
            if (!inside)
                return;
            continue;
        }
        const bool number = entry.unit == 2 || entry.unit == 4;
        const uint32_t value = entry.unit == 2 ? entry.First16() : entry.First32();
        if (entry.tag == kTagCompression && entry.First16() != kCompressionJpeg)
            return;
        if (entry.tag == kTagThumbnailOffset && number)
            *offset = static_cast<uint64_t>(m_tiffOffset) + value;
        else if (entry.tag == kTagThumbnailLength && number)
            *length = value;
    }
}

bool CExifThumbnail::SearchLongValues(const CFileHandle& file, uint64_t* offset,
                                      uint64_t* length) const
{
    const TiffView tiff{m_data.data(), m_data.size(), m_byteOrder};
    const uint16_t count = tiff.U16(m_ifd1Offset);
    std::vector<uint32_t> values;
    try {
        for (uint32_t i = 0; i < count; ++i) {
            Entry entry;
            bool inside = false;
            if (ReadEntry(tiff, m_ifd1Offset, i, &entry, &inside)) {
                if (entry.type == kTypeLong)
                    values.push_back(entry.First32());
            } else if (!inside) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        RaiseError(IDS_ERR_OUT_OF_MEMORY, kModuleExif, 0, kLineValuesMemory);
    }
    if (values.size() < 2)
        return false;
    const uint64_t base = static_cast<uint64_t>(m_tiffOffset);
    size_t start = 0;
    while (start < values.size() && !HoldsMarker(file, base + values[start], kStartOfImage))
        ++start;
    if (start == values.size())
        return false;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i == start || values[i] < 2)
            continue;
        if (HoldsMarker(file, base + values[start] + values[i] - 2, kEndOfImage)) {
            *offset = base + values[start];
            *length = values[i];
            return true;
        }
    }
    return false;
}

bool CExifThumbnail::CheckCandidate(uint64_t offset, uint64_t length) const
{
    const uint64_t base = static_cast<uint64_t>(m_tiffOffset);
    if (offset < base || length < 2)
        return false;
    const TiffView tiff{m_data.data(), m_data.size(), m_byteOrder};
    const uint64_t at = offset - base;
    if (!tiff.Inside(at, length))
        return false;
    const uint8_t* p = m_data.data() + at;
    return p[0] == kMarker && p[1] == kStartOfImage && p[length - 2] == kMarker &&
           p[length - 1] == kEndOfImage;
}

bool LocateExifThumbnail(const char* fileName, uint32_t* offset, uint32_t* length)
{
    CExifThumbnail locator;
    return locator.Locate(fileName, offset, length) == 1;
}
