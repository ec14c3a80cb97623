// Replacing a file without ever losing the earlier one. The new content goes to a temporary file
// in the destination's folder; only when it is complete (and, unless asked otherwise, synced)
// does a rename put it in the destination's place. Until then, and after any failure, the
// destination is as it was.
#pragma once

#include "platform/File.h"

#include <cstddef>
#include <cstdint>
#include <string>

// How far Commit waits for the disk. Synced: the temporary's data and then the folder reach the
// disk before Commit returns, so the new file survives a crash of the system (a document the
// user saved). Unsynced: only the rename, so other programs see the old file or the whole new
// one, never part of it, and the disk is left to write it in its own time, as copying and
// converting tools do (an output made again from its input; on a busy disk the wait for the
// disk costs many times a small picture's whole import).
enum class CommitSync
{
    Synced,
    Unsynced,
};

// Creates a temporary file beside destination (same folder, so the final rename stays on one
// file system) with mkstemp. The file gets mode, limited to the permission bits. Returns 0 and
// fills *file and *tempPath, or the errno value.
[[nodiscard]] int CreateTempFile(const std::string& destination, unsigned mode, CFileHandle* file,
                                 std::string* tempPath) noexcept;
// rename(2) under the fault hook; on success the folder is synced as well (best effort) unless
// sync is Unsynced.
[[nodiscard]] int RenameFile(const std::string& from, const std::string& to,
                             CommitSync sync = CommitSync::Synced) noexcept;
// Removes a file; its own failure is ignored.
void RemoveFile(const std::string& path) noexcept;

// One replacement of one destination. Create checks the destination and opens the temporary,
// Write appends, Commit syncs, closes and renames; a failed Commit and Discard remove the
// temporary. The destructor discards an uncommitted temporary; it never touches the destination.
class CSafeFile
{
public:
    CSafeFile() = default;
    ~CSafeFile() { Discard(); }
    CSafeFile(const CSafeFile&) = delete;
    CSafeFile& operator=(const CSafeFile&) = delete;

    // Refuses, touching nothing, a destination that is a directory or not a regular file
    // (EISDIR, EINVAL), an existing file that cannot be opened for writing, and a folder that
    // does not exist or takes no new files. The temporary keeps an existing destination's mode;
    // a new file gets 0666 less the umask. A symbolic link is followed: its target is replaced.
    [[nodiscard]] int Create(const char* destination) noexcept;
    [[nodiscard]] int Write(const void* data, size_t n) noexcept;
    // Sync (as sync asks), close, rename over the destination. Any failure removes the
    // temporary.
    [[nodiscard]] int Commit(CommitSync sync = CommitSync::Synced) noexcept;
    // Closes and removes the temporary, if this object has one.
    void Discard() noexcept;

    bool IsOpen() const noexcept { return m_file.IsOpen(); }
    uint64_t BytesWritten() const noexcept { return m_written; }
    const std::string& TempPath() const noexcept { return m_tempPath; }
    const std::string& Destination() const noexcept { return m_destination; }

private:
    std::string m_destination;
    std::string m_tempPath;
    CFileHandle m_file;
    uint64_t m_written = 0;
};
