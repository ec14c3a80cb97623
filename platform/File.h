// File operations over POSIX descriptors: what a path is, opening regular files for reading,
// whole-file reads and a read-only mapping of a whole file. Sizes are 64-bit; the callers decide
// what is too large for them.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class PathKind
{
    Missing,
    Regular,
    Directory,
    Other, // FIFO, socket, device
};

// Test hook for the failure paths of writers: makes chosen file operations of this layer fail
// with a given errno value. Nothing in the program sets it; tests and the reliability checks do.
struct FileFaults
{
    int failWriteNumber = 0;     // the n-th CFileHandle::WriteFully from now fails (1 = next)
    bool failSync = false;       // every CFileHandle::Sync fails
    bool failClose = false;      // every CFileHandle::Close fails (the descriptor is still closed)
    bool failRename = false;     // every RenameFile fails
    bool failCreateTemp = false; // every CreateTempFile fails
    bool failRead = false;       // every CFileHandle::ReadFully fails
    int error = EIO;
};

enum class FileOperation
{
    Write,
    Sync,
    Close,
    Rename,
    CreateTemp,
    Read,
};

// Installs faults (the write count starts again from 0); ClearFileFaults removes them.
void SetFileFaults(const FileFaults& faults) noexcept;
void ClearFileFaults() noexcept;
// The errno value an operation must fail with under the installed faults, or 0.
int InjectedFault(FileOperation operation) noexcept;

// Faults for the lifetime of a scope, so a failing test never leaves them behind.
class CFileFaultScope
{
public:
    explicit CFileFaultScope(const FileFaults& faults) noexcept { SetFileFaults(faults); }
    ~CFileFaultScope() { ClearFileFaults(); }
    CFileFaultScope(const CFileFaultScope&) = delete;
    CFileFaultScope& operator=(const CFileFaultScope&) = delete;
};

// What stands at path; errno-style code in *error when it cannot be told (Missing then).
PathKind GetPathKind(const char* path, int* error = nullptr) noexcept;

// An open file descriptor, closed on destruction.
class CFileHandle
{
public:
    CFileHandle() = default;
    explicit CFileHandle(int fd) noexcept
        : m_fd(fd)
    {}
    ~CFileHandle();
    CFileHandle(CFileHandle&& other) noexcept;
    CFileHandle& operator=(CFileHandle&& other) noexcept;
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    // Opens an existing regular file for reading. Opened without blocking, so a FIFO given by
    // mistake never hangs; anything but a regular file is refused (EISDIR, EINVAL). Returns 0 or
    // the errno value.
    [[nodiscard]] int OpenForRead(const char* path) noexcept;

    bool IsOpen() const noexcept { return m_fd >= 0; }
    int Fd() const noexcept { return m_fd; }
    // Size of the open file, or -1 with errno on failure.
    int64_t Size() const noexcept;
    // Reads up to n bytes at the current position, retrying interrupted and short reads; returns
    // the bytes read (less than n only at the end of the file) or -1 on error.
    int64_t ReadFully(void* buffer, size_t n) noexcept;
    // Writes all n bytes or fails; returns 0 or the errno value.
    [[nodiscard]] int WriteFully(const void* data, size_t n) noexcept;
    // fsync; returns 0 or the errno value.
    [[nodiscard]] int Sync() noexcept;
    // Closes; returns 0 or the errno value of close().
    int Close() noexcept;
    int Release() noexcept;

private:
    int m_fd = -1;
};

// Reads a whole regular file into bytes. Returns 0 or the errno value; EFBIG when the file is
// larger than maxBytes.
[[nodiscard]] int ReadWholeFile(const char* path, std::vector<uint8_t>* bytes, uint64_t maxBytes);

// A read-only mapping of a whole file. An empty file cannot be mapped (EINVAL).
class CFileMapping
{
public:
    CFileMapping() = default;
    ~CFileMapping();
    CFileMapping(const CFileMapping&) = delete;
    CFileMapping& operator=(const CFileMapping&) = delete;

    // Maps length bytes of the open file. Returns 0 or the errno value.
    [[nodiscard]] int Map(const CFileHandle& file, uint64_t length) noexcept;
    void Unmap() noexcept;

    const uint8_t* Data() const noexcept { return m_data; }
    uint64_t Length() const noexcept { return m_length; }

private:
    const uint8_t* m_data = nullptr;
    uint64_t m_length = 0;
};

// Asks the kernel to reclaim the whole pages within [data, data + length) that a reader has
// finished with: a mapped file's pages then leave the resident set (and come back from the file
// if read again), so reading a large file once through costs no more memory than its last few
// pages. The contents stay as they were, whatever memory it is; where the kernel cannot reclaim
// (memory without a backing file or swap, an older kernel) nothing happens.
void ReleaseReadPages(const uint8_t* data, size_t length) noexcept;
