// POSIX file operations.
#include "platform/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// One set of faults and one write count serve every handle in the process, with no lock around
// them.
FileFaults g_faults;
int g_writesSeen = 0;
} // namespace

void SetFileFaults(const FileFaults& faults) noexcept
{
    g_faults = faults;
    g_writesSeen = 0;
}

void ClearFileFaults() noexcept
{
    SetFileFaults(FileFaults());
}

int InjectedFault(FileOperation operation) noexcept
{
    switch (operation) {
    case FileOperation::Write:
        // Writes are not counted while no write fault is set, so the count starts from the moment
        // of SetFileFaults.
        if (g_faults.failWriteNumber <= 0)
            return 0;
        // One write alone fails: with failWriteNumber 2 the first call counts 1 and passes, the
        // second counts 2 and fails, and the third passes again.
        return ++g_writesSeen == g_faults.failWriteNumber ? g_faults.error : 0;
    case FileOperation::Sync:
        return g_faults.failSync ? g_faults.error : 0;
    case FileOperation::Close:
        return g_faults.failClose ? g_faults.error : 0;
    case FileOperation::Rename:
        return g_faults.failRename ? g_faults.error : 0;
    case FileOperation::CreateTemp:
        return g_faults.failCreateTemp ? g_faults.error : 0;
    case FileOperation::Read:
        return g_faults.failRead ? g_faults.error : 0;
    }
    return 0;
}

PathKind GetPathKind(const char* path, int* error) noexcept
{
    if (error != nullptr)
        *error = 0;
    struct stat st
    {
    };
    // The null test comes first, so stat never sees a null path; errno then says nothing about
    // this call, which is why EINVAL is given instead.
    if (path == nullptr || stat(path, &st) != 0) {
        if (error != nullptr)
            *error = path == nullptr ? EINVAL : errno;
        return PathKind::Missing;
    }
    if (S_ISREG(st.st_mode))
        return PathKind::Regular;
    if (S_ISDIR(st.st_mode))
        return PathKind::Directory;
    return PathKind::Other;
}

CFileHandle::~CFileHandle()
{
    Close();
}

CFileHandle::CFileHandle(CFileHandle&& other) noexcept
    : m_fd(other.Release())
{}

CFileHandle& CFileHandle::operator=(CFileHandle&& other) noexcept
{
    // Without this test a self-move would close the descriptor and leave the handle empty.
    if (this != &other) {
        Close();
        m_fd = other.Release();
    }
    return *this;
}

int CFileHandle::OpenForRead(const char* path) noexcept
{
    Close();
    if (path == nullptr || *path == '\0')
        return ENOENT;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0) {
        // Saved before close(), which may change errno itself.
        const int e = errno;
        close(fd);
        return e;
    }
    // The type is read from the open descriptor, not from the path, so it belongs to the very file
    // that will be read even if the path is replaced meanwhile.
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    // Reads of a regular file never block; clear the flag so later reads behave plainly.
    if (const int flags = fcntl(fd, F_GETFL); flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // The member is set only after every check has passed; on each error return the handle stays
    // closed.
    m_fd = fd;
    return 0;
}

int64_t CFileHandle::Size() const noexcept
{
    struct stat st
    {
    };
    if (m_fd < 0 || fstat(m_fd, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t CFileHandle::ReadFully(void* buffer, size_t n) noexcept
{
    // Callers read errno after a result of -1, so an injected fault has to set it as read() would.
    if (const int fault = InjectedFault(FileOperation::Read); fault != 0) {
        errno = fault;
        return -1;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        // One read() may give less than was asked for: with n = 100 and a first read of 60, the
        // next asks for 40 at out + 60.
        const ssize_t got = read(m_fd, out + done, n - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // Zero means the end of the file, so the caller gets the shorter count and not an error.
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

int CFileHandle::WriteFully(const void* data, size_t n) noexcept
{
    // A closed handle is refused before the fault lookup, so such a call does not use up a number
    // in the write count.
    if (m_fd < 0)
        return EBADF;
    if (const int fault = InjectedFault(FileOperation::Write); fault != 0)
        return fault;
    const auto* in = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < n) {
        const ssize_t put = write(m_fd, in + done, n - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write that makes no progress would otherwise repeat this loop forever.
        if (put == 0)
            return EIO;
        done += static_cast<size_t>(put);
    }
    return 0;
}

int CFileHandle::Sync() noexcept
{
    if (const int fault = InjectedFault(FileOperation::Sync); fault != 0)
        return fault;
    return fsync(m_fd) == 0 ? 0 : errno;
}

int CFileHandle::Close() noexcept
{
    // Closing a closed handle succeeds and never reaches the fault lookup, so the destructor can
    // follow an explicit Close() or a Release().
    if (m_fd < 0)
        return 0;
    const int rc = close(m_fd);
    const int error = rc == 0 ? 0 : errno;
    // Cleared even when close() failed: a second attempt on the same number could close a file
    // that another thread has opened since.
    m_fd = -1;
    // An injected failure still closes the descriptor, as a real failed close() does.
    if (const int fault = InjectedFault(FileOperation::Close); fault != 0)
        return fault;
    return error;
}

// Hands the descriptor to the caller, who must now close it; the destructor then finds -1 and does
// nothing.
int CFileHandle::Release() noexcept
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

int ReadWholeFile(const char* path, std::vector<uint8_t>* bytes, uint64_t maxBytes)
{
    bytes->clear();
    CFileHandle file;
    if (const int rc = file.OpenForRead(path); rc != 0)
        return rc;
    const int64_t size = file.Size();
    if (size < 0)
        return errno;
    // The cast is sound because a negative size has already returned. The limit is checked before
    // memory is asked for, so a huge file costs no allocation.
    if (static_cast<uint64_t>(size) > maxBytes)
        return EFBIG;
    try {
        bytes->resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    const int64_t got = file.ReadFully(bytes->data(), bytes->size());
    if (got < 0) {
        const int e = errno;
        bytes->clear();
        return e;
    }
    // Fewer bytes than Size() promised would leave a zero-filled tail in the vector, so the result
    // is dropped whole. Bytes appended after Size() are not read.
    if (got != size) {
        bytes->clear();
        return EIO; // the file shrank while we read it
    }
    return 0;
}

CFileMapping::~CFileMapping()
{
    Unmap();
}

int CFileMapping::Map(const CFileHandle& file, uint64_t length) noexcept
{
    // The old mapping goes first, so after a failed Map the object is empty and does not still
    // show the previous file.
    Unmap();
    if (length == 0)
        return EINVAL;
    if (length > SIZE_MAX)
        return EFBIG;
    // The mapping does not depend on the descriptor once made, so the file handle may be closed
    // while the data is in use.
    void* p = mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_PRIVATE, file.Fd(), 0);
    if (p == MAP_FAILED)
        return errno;
    m_data = static_cast<const uint8_t*>(p);
    m_length = length;
    return 0;
}

void CFileMapping::Unmap() noexcept
{
    if (m_data != nullptr)
        munmap(const_cast<uint8_t*>(m_data), static_cast<size_t>(m_length));
    m_data = nullptr;
    m_length = 0;
}

void ReleaseReadPages(const uint8_t* data, size_t length) noexcept
{
#ifdef MADV_PAGEOUT
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(data);
    // The start is rounded up and the end down, so pages shared with neighbouring bytes are left
    // alone. With 4096-byte pages, data at 5000 and a length of 10000 give 8192 to 12288, one
    // page; a range that holds no whole page gives end <= first and is skipped.
    const uintptr_t first = (start + page - 1) / page * page;
    const uintptr_t end = (start + length) / page * page;
    // MADV_PAGEOUT, unlike MADV_DONTNEED, never discards contents: it is safe on any memory.
    if (data != nullptr && end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_PAGEOUT);
#else
    (void)data;
    (void)length;
#endif
}
