// Telling templates and GIFs apart by their first bytes.
#include "app/FileKind.h"

#include "app/FileNames.h"
#include "imaging/readers/ImageReader.h"
#include "platform/ByteOrder.h"
#include "platform/File.h"
#include "template/RecordContainer.h"

#include <array>

namespace {
// Enough for the container's magic and every signature format detection looks at.
constexpr size_t kHeadBytes = 64;
} // namespace

FileKind FileKindOfBytes(const uint8_t* head, size_t length) noexcept
{
    if (head == nullptr || length == 0)
        return FileKind::Other;
    // The length test has to come first, since LoadU32LE reads four bytes; a shorter head goes on
    // to the format detection.
    if (length >= 4 && LoadU32LE(head) == CRecordContainer::kMagic)
        return FileKind::Template;
    // The caller may hand over more than a head: of 5000 bytes detection is given 64, of 10 bytes
    // all 10.
    const size_t count = length < kHeadBytes ? length : kHeadBytes;
    return DetectFormatOfBytes(head, count) == FormatGif ? FileKind::Gif : FileKind::Other;
}

FileKind FileKindOf(const std::string& path)
{
    CFileHandle file;
    if (file.OpenForRead(path.c_str()) != 0)
        return FileKind::Unreadable;
    std::array<uint8_t, kHeadBytes> head{};
    // Fewer than 64 bytes is no failure. A count of 0 ends as Other; only a negative one means
    // Unreadable.
    const int64_t got = file.ReadFully(head.data(), head.size());
    if (got < 0)
        return FileKind::Unreadable;
    return FileKindOfBytes(head.data(), static_cast<size_t>(got));
}

bool OpensAsTemplate(const std::string& path)
{
    switch (FileKindOf(path)) {
    case FileKind::Template:
        return true;
    case FileKind::Gif:
        return false;
    // Neither kind settles the question, so both leave the switch for the name test below.
    case FileKind::Other:
    case FileKind::Unreadable:
        break;
    }
    return PathHasExtension(path, ".jov");
}
