// Temporary file, sync and rename: the safe replacement of a file.
#include "platform/SafeFile.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// mkstemp's six placeholder characters, and room for the dot and the suffix in a name of at
// most NAME_MAX bytes.
constexpr char kTempSuffix[] = ".XXXXXX";
// The longest temporary name is 1 + 200 + 7 = 208 bytes, below the usual NAME_MAX of 255.
constexpr size_t kMaxBaseForTemp = 200;

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a.txt" the slash is at 0 and the part before it is empty, so the root is named
    // outright; "out/a.txt" gives "out".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

unsigned CurrentUmask() noexcept
{
    // The mask can be read only by setting it, so the second call puts the old value back at once.
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<unsigned>(mask);
}

// A symbolic link at the destination stays a link: we replace the file it points to.
std::string ResolveDestination(const char* destination)
{
    struct stat st
    {
    };
    if (lstat(destination, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = realpath(destination, nullptr)) {
            std::string target = resolved;
            std::free(resolved);
            return target;
        }
    }
    return destination;
}

// A rename changes the folder's entries, and syncing the file alone does not make those durable.
// Failures here are ignored, as the new file is already in place.
void SyncFolder(const std::string& folder) noexcept
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}
} // namespace

int CreateTempFile(const std::string& destination, unsigned mode, CFileHandle* file,
                   std::string* tempPath) noexcept
{
    if (const int fault = InjectedFault(FileOperation::CreateTemp); fault != 0)
        return fault;
    try {
        const std::string folder = FolderOf(destination);
        std::string name = "." + BaseOf(destination).substr(0, kMaxBaseForTemp) + kTempSuffix;
        // The temporary file sits beside the destination because rename() cannot cross file
        // systems. "out/a.txt" gives "out/.a.txt.XXXXXX"; a bare name stays bare.
        std::string path = destination.find('/') == std::string::npos ? name : folder + "/" + name;
        // mkostemp writes the chosen characters into path itself, so afterwards path holds the
        // real name.
        const int fd = mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0)
            return errno;
        // mkostemp creates the file for its owner only. fchmod ignores the umask, so mode must
        // already have it applied; the mask 0777 drops the set-ID and sticky bits.
        if (fchmod(fd, static_cast<mode_t>(mode & 0777)) != 0) {
            const int e = errno;
            close(fd);
            unlink(path.c_str());
            return e;
        }
        *file = CFileHandle(fd);
        *tempPath = std::move(path);
        return 0;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

int RenameFile(const std::string& from, const std::string& to, CommitSync sync) noexcept
{
    if (const int fault = InjectedFault(FileOperation::Rename); fault != 0)
        return fault;
    // rename() swaps the name in one step: a reader opening the destination finds either the old
    // file or the new one, never a partial one.
    if (rename(from.c_str(), to.c_str()) != 0)
        return errno;
    if (sync == CommitSync::Unsynced)
        return 0;
    try {
        SyncFolder(FolderOf(to));
    } catch (const std::bad_alloc&) {
        // The rename is done; the folder sync is only a courtesy.
    }
    return 0;
}

void RemoveFile(const std::string& path) noexcept
{
    if (!path.empty())
        unlink(path.c_str());
}

int CSafeFile::Create(const char* destination) noexcept
{
    // Drops the temporary file of an earlier Create that was not committed, so the object can be
    // used again.
    Discard();
    if (destination == nullptr || *destination == '\0')
        return ENOENT;
    try {
        const std::string target = ResolveDestination(destination);
        // The mode for a new file: with a umask of 022 it is 0644. An existing file's own mode
        // replaces it below.
        unsigned mode = 0666u & ~CurrentUmask();
        struct stat st
        {
        };
        if (stat(target.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                return EISDIR;
            if (!S_ISREG(st.st_mode))
                return EINVAL;
            // Ask the file itself whether we may write it; opening without O_TRUNC changes
            // nothing.
            const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            // Replacing a file needs write permission on its folder only, so without this probe a
            // read-only file would be replaced.
            if (fd < 0)
                return errno;
            close(fd);
            mode = static_cast<unsigned>(st.st_mode);
        } else if (errno != ENOENT) {
            // A missing destination is the normal case of a new file; other errors, such as a
            // folder that may not be searched, end here.
            return errno;
        }
        if (const int rc = CreateTempFile(target, mode, &m_file, &m_tempPath); rc != 0)
            return rc;
        m_destination = target;
        m_written = 0;
        return 0;
    } catch (const std::bad_alloc&) {
        Discard();
        return ENOMEM;
    }
}

int CSafeFile::Write(const void* data, size_t n) noexcept
{
    if (!m_file.IsOpen())
        return EBADF;
    if (const int rc = m_file.WriteFully(data, n); rc != 0)
        return rc;
    // Counted only after the whole block was written, so a failed write adds nothing.
    m_written += n;
    return 0;
}

int CSafeFile::Commit(CommitSync sync) noexcept
{
    if (!m_file.IsOpen())
        return EBADF;
    // The order matters: the data is synced before the rename, so that after a crash the
    // destination's name does not lead to a file whose contents never reached the disk.
    int rc = sync == CommitSync::Synced ? m_file.Sync() : 0;
    // Close runs even when the sync failed, but its error counts only if there was none before;
    // the first failure is the one reported.
    if (const int closed = m_file.Close(); rc == 0)
        rc = closed;
    if (rc == 0)
        rc = RenameFile(m_tempPath, m_destination, sync);
    if (rc != 0) {
        // The destination has not been replaced at this point, so removing the temporary file
        // leaves the old contents standing.
        Discard();
        return rc;
    }
    // The temporary name no longer exists after the rename; clearing it keeps a later Discard from
    // unlinking whatever might bear that name by then.
    m_tempPath.clear();
    return 0;
}

// May be called at any time and more than once: a closed handle and an empty path are both passed
// over.
void CSafeFile::Discard() noexcept
{
    m_file.Close();
    RemoveFile(m_tempPath);
    m_tempPath.clear();
}
