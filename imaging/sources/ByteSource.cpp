// Byte sources over memory and over mapped files.
#include "imaging/sources/ByteSource.h"

#include "imaging/ZepException.h"
#include "platform/ByteOrder.h"

#include <cerrno>
#include <memory>

namespace {
// Diagnostic line numbers of the byte-source raise sites.
constexpr uint32_t kLineReadPastEnd = 11;
constexpr uint32_t kLineSeekPastEnd = 12;
constexpr uint32_t kLineMemoryBadArgument = 13;
constexpr uint32_t kLineFileBadArgument = 14;
} // namespace

// A new length always starts at position 0, so the position cannot be left beyond a shorter
// window.
void CByteSource::SetLength(uint32_t length)
{
    m_length = length;
    m_position = 0;
}

const uint8_t* CByteSource::Peek(uint32_t* count) const
{
    // With 10 bytes and the position at 8, a count of 4 becomes 2.
    if (count != nullptr && *count > Remaining())
        *count = Remaining();
    return GetPointer();
}

const uint8_t* CByteSource::GetPointer() const
{
    return m_start == nullptr ? nullptr : m_start + m_position;
}

const uint8_t* CByteSource::Read(uint32_t n)
{
    // Comparing n with what remains, rather than position + n with the length, cannot wrap in 32
    // bits.
    if (n > Remaining())
        RaiseError(IDS_ERR_END_OF_DATA, kModuleByteSource, 0, kLineReadPastEnd);
    const uint8_t* p = GetPointer();
    m_position += n;
    return p;
}

const uint8_t* CByteSource::Seek(int32_t offset, int origin)
{
    // An origin other than kSeekBegin or kSeekEnd counts from the current position.
    int64_t base = m_position;
    if (origin == kSeekBegin)
        base = 0;
    else if (origin == kSeekEnd)
        base = m_length;
    // With length 10, offset -3 from the end gives 7. A target equal to the length is allowed and
    // leaves nothing to read.
    const int64_t target = base + offset;
    if (target < 0 || target > int64_t{m_length})
        RaiseError(IDS_ERR_END_OF_DATA, kModuleByteSource, 0, kLineSeekPastEnd);
    m_position = static_cast<uint32_t>(target);
    return GetPointer();
}

void CByteSource::SeekTo(uint32_t position)
{
    // Checked before the first step, since a failure in the second Seek would come after the
    // position had moved.
    if (position > m_length)
        RaiseError(IDS_ERR_END_OF_DATA, kModuleByteSource, 0, kLineSeekPastEnd);
    constexpr uint32_t kMaxStep = 0x7FFFFFFFu;
    const uint32_t first = position < kMaxStep ? position : kMaxStep;
    Seek(static_cast<int32_t>(first), kSeekBegin);
    if (position > first)
        Seek(static_cast<int32_t>(position - first), kSeekCurrent);
}

uint16_t CByteSource::ReadU16LE()
{
    return LoadU16LE(Read(2));
}

uint32_t CByteSource::ReadU32LE()
{
    return LoadU32LE(Read(4));
}

void CMemorySource::Open(const uint8_t* data, uint32_t length)
{
    // A rejected call throws before any change, so an earlier window stays in place.
    if (data == nullptr || length == 0)
        RaiseError(IDS_ERR_BAD_ARGUMENT, kModuleByteSource, 0, kLineMemoryBadArgument);
    SetStart(data);
    SetLength(length);
}

void CMemorySource::Close()
{
    // With the length at 0, a read of 1 byte or more throws instead of handing out a null pointer.
    SetStart(nullptr);
    SetLength(0);
}

void CMappedFileSource::Open(const char* fileName)
{
    if (fileName == nullptr || *fileName == '\0')
        RaiseError(IDS_ERR_BAD_ARGUMENT, kModuleByteSource, 0, kLineFileBadArgument);
    // A source opened before must not keep pointing into a view that a failed re-open unmapped.
    Close();
    // Stored before the steps that can fail, so GetName tells the name even after a failed open;
    // Close does not clear it.
    m_name = fileName;
    int error = 0;
    const PathKind kind = GetPathKind(fileName, &error);
    if (kind == PathKind::Missing)
        CFileException::ThrowOsError(error, fileName);
    if (kind == PathKind::Directory)
        CFileException::ThrowOsError(EISDIR, fileName);
    if (const int rc = m_file.OpenForRead(fileName); rc != 0)
        CFileException::ThrowOsError(rc, fileName);
    const int64_t size = m_file.Size();
    if (size < 0)
        CFileException::ThrowOsError(errno, fileName);
    // This limit keeps the cast to 32 bits below lossless: 4294967295 bytes pass, 4294967296 raise
    // EFBIG.
    if (static_cast<uint64_t>(size) > kMaxSourceBytes)
        CFileException::ThrowOsError(EFBIG, fileName);
    if (const int rc = m_mapping.Map(m_file, static_cast<uint64_t>(size)); rc != 0)
        CFileException::ThrowOsError(rc, fileName);
    // The window is set only once the mapping has succeeded; a throw above leaves it null with
    // length 0.
    SetStart(m_mapping.Data());
    SetLength(static_cast<uint32_t>(size));
}

void CMappedFileSource::Close()
{
    // The window is cleared before the unmapping, so the source does not point into a view that is
    // gone.
    SetStart(nullptr);
    SetLength(0);
    m_mapping.Unmap();
    m_file.Close();
}

void OpenFileSource(const char* fileName, CByteSource** out)
{
    *out = nullptr;
    // The unique_ptr frees the source if Open throws; ownership passes to the caller only after
    // success.
    auto source = std::make_unique<CMappedFileSource>();
    source->Open(fileName);
    *out = source.release();
}
