// The template file container: writing through a safe temporary, reading through a mapping.
#include "template/RecordContainer.h"

#include "platform/ByteOrder.h"
#include "platform/ErrorCodes.h"
#include "platform/Tick.h"

#include <array>

namespace {
// The reader maps whole files and speaks 32-bit offsets, so nothing larger is written or read.
constexpr uint64_t kMaxFileSize = 0xFFFFFFFFu;
// The type and the length, four bytes each.
constexpr uint32_t kRecordHeaderSize = 8;
// A record header and at least one padded group of data.
constexpr uint64_t kMinRecordSize = 12;

// A length of 5 gives 3. The outer remainder turns the 4 that a length of 8 would give into 0.
uint32_t PaddingFor(uint64_t length)
{
    return static_cast<uint32_t>((4 - length % 4) % 4);
}
} // namespace

uint32_t CRecordContainer::Create(const char* path)
{
    if (m_state != State::Closed)
        Close();
    m_path.clear();
    if (path == nullptr || *path == '\0' || m_output.Create(path) != 0)
        return IDS_ERR_FILE_IO;
    m_path = path;
    m_state = State::Writing;

    // The tick makes headers written at different times differ; the check word is computed from it
    // and the version, and CheckHeader repeats that computation.
    const uint32_t nonce = GetTickCount();
    std::array<uint8_t, kHeaderSize> header{};
    StoreU32LE(&header[0], kMagic);
    StoreU32LE(&header[4], kVersion);
    StoreU32LE(&header[8], nonce);
    StoreU32LE(&header[12], CheckWord(nonce, kVersion));
    if (m_output.Write(header.data(), header.size()) != 0)
        return FailWrite();
    return 0;
}

// Refused arguments leave the container writing, so the caller may go on; a failed write ends it
// through FailWrite. A type equal to the end marker is refused because NextRecord would take it
// for the end of the file.
uint32_t CRecordContainer::WriteRecord(uint32_t type, uint32_t length, const void* data)
{
    if (m_state != State::Writing || type == kEndMarker || length == 0 || data == nullptr)
        return IDS_ERR_FILE_IO;
    const uint32_t padding = PaddingFor(length);
    // BytesWritten is 64 bits wide, so this sum does not wrap even for a length near the 32-bit
    // limit.
    const uint64_t after = m_output.BytesWritten() + kRecordHeaderSize + length + padding;
    // Room for the end marker is counted in now, so that Finish stays within the limit too.
    if (after + sizeof kEndMarker > kMaxFileSize)
        return IDS_ERR_FILE_IO;

    std::array<uint8_t, kRecordHeaderSize> head{};
    StoreU32LE(&head[0], type);
    StoreU32LE(&head[4], length);
    const std::array<uint8_t, 4> zeros{};
    // A length of 5 takes 8 + 5 + 3 = 16 bytes, which keeps the next record on a multiple of four.
    if (m_output.Write(head.data(), head.size()) != 0 || m_output.Write(data, length) != 0 ||
        (padding != 0 && m_output.Write(zeros.data(), padding) != 0))
        return FailWrite();
    return 0;
}

uint32_t CRecordContainer::Finish(bool commit)
{
    if (!commit) {
        // Only our own temporary goes; a path remembered from Open is never deleted.
        Close();
        return 0;
    }
    // Committing is an error unless a file is being written; a container that was reading is
    // closed as well.
    if (m_state != State::Writing) {
        Close();
        return IDS_ERR_FILE_IO;
    }
    std::array<uint8_t, 4> marker{};
    StoreU32LE(marker.data(), kEndMarker);
    if (m_output.Write(marker.data(), marker.size()) != 0)
        return FailWrite();
    // A failed Commit has already removed the temporary, so the state is Closed either way.
    const int rc = m_output.Commit();
    m_state = State::Closed;
    return rc == 0 ? 0u : uint32_t{IDS_ERR_FILE_IO};
}

// Once the state is Closed, later WriteRecord calls are refused, so no record can follow a partly
// written one.
uint32_t CRecordContainer::FailWrite()
{
    m_output.Discard();
    m_state = State::Closed;
    return IDS_ERR_FILE_IO;
}

uint32_t CRecordContainer::Open(const char* path, uint32_t* version)
{
    if (m_state != State::Closed)
        Close();
    m_path = path != nullptr ? path : "";
    if (m_path.empty())
        return IDS_ERR_NO_FILE_NAME;
    const PathKind kind = GetPathKind(path);
    if (kind == PathKind::Missing || kind == PathKind::Directory)
        return IDS_ERR_FILE_NOT_FOUND;
    if (m_input.OpenForRead(path) != 0)
        return IDS_ERR_FILE_IO;
    const int64_t size = m_input.Size();
    // Size 0 is refused here as well, before anything is mapped.
    if (size <= 0 || static_cast<uint64_t>(size) > kMaxFileSize)
        return IDS_ERR_FILE_IO;
    if (m_mapping.Map(m_input, static_cast<uint64_t>(size)) != 0)
        return IDS_ERR_FILE_IO;
    m_fileSize = static_cast<uint64_t>(size);
    m_cursor = 0;
    m_state = State::Reading;
    return CheckHeader(version);
}

// Does no bounds check: the caller must know that four bytes from offset lie within the mapping.
uint32_t CRecordContainer::ReadU32At(uint64_t offset) const
{
    return LoadU32LE(m_mapping.Data() + offset);
}

uint32_t CRecordContainer::CheckHeader(uint32_t* version)
{
    if (m_state != State::Reading || m_fileSize < kHeaderSize)
        return IDS_ERR_BAD_DATA;
    const uint32_t magic = ReadU32At(0);
    const uint32_t fileVersion = ReadU32At(4);
    const uint32_t nonce = ReadU32At(8);
    const uint32_t check = ReadU32At(12);
    m_cursor = kHeaderSize;
    // Filled in before the checks, so the caller learns the version even of a file that is then
    // rejected.
    if (version != nullptr)
        *version = fileVersion;
    // Older versions are accepted and newer ones refused. The check word uses the file's own
    // version, so an older file still matches.
    if (magic != kMagic || fileVersion > kVersion || check != CheckWord(nonce, fileVersion)) {
        Close();
        return IDS_ERR_BAD_DATA;
    }
    return 0;
}

// The end of the records is a return of 0 with length 0 and null data; a real record never has
// length 0. The data is not copied: the pointer leads into the mapping and is good only until
// Close.
uint32_t CRecordContainer::NextRecord(uint32_t* type, uint32_t* length, const uint8_t** data)
{
    if (type != nullptr)
        *type = 0;
    if (length != nullptr)
        *length = 0;
    if (data != nullptr)
        *data = nullptr;
    if (m_state != State::Reading)
        return IDS_ERR_BAD_DATA;

    // The cursor passes the end when the last record's padding is missing from the file.
    const uint64_t remaining = m_cursor < m_fileSize ? m_fileSize - m_cursor : 0;
    // Fewer than four bytes left also counts as the end, so a file without its marker can still be
    // read. The cursor does not move here, so further calls report the end again.
    if (remaining < 4 || ReadU32At(m_cursor) == kEndMarker)
        return 0;
    if (remaining < kMinRecordSize)
        return IDS_ERR_BAD_DATA;
    const uint32_t recordType = ReadU32At(m_cursor);
    const uint32_t recordLength = ReadU32At(m_cursor + 4);
    m_cursor += kRecordHeaderSize;
    // At least 12 bytes remained before the header was skipped, so the subtraction cannot go below
    // zero. Comparing with what is left also avoids adding an unchecked length to the cursor.
    if (recordLength == 0 || recordLength > m_fileSize - m_cursor)
        return IDS_ERR_BAD_DATA;
    if (type != nullptr)
        *type = recordType;
    if (length != nullptr)
        *length = recordLength;
    if (data != nullptr)
        *data = m_mapping.Data() + m_cursor;
    // Widened to 64 bits first, because a length near the 32-bit limit plus its padding could
    // wrap.
    m_cursor += uint64_t{recordLength} + PaddingFor(recordLength);
    return 0;
}

// Ends writing and reading alike: an uncommitted temporary is removed, and pointers handed out by
// NextRecord become invalid. m_path is kept.
void CRecordContainer::Close()
{
    m_output.Discard();
    m_mapping.Unmap();
    m_input.Close();
    m_fileSize = 0;
    m_cursor = 0;
    m_state = State::Closed;
}
