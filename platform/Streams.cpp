// Standard streams as files.
#include "platform/Streams.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr size_t kChunk = 64 * 1024;

// An unnamed temporary file: created by mkstemp and unlinked at once, so it goes away with the
// descriptor whatever becomes of the process.
int CreateUnnamedFile(CFileHandle* file) noexcept
{
    // mkstemp overwrites the six X characters in place, so the pattern has to be a writable
    // string; afterwards it holds the real name, which unlink needs.
    std::string pattern = TempFolder() + "/jov-stream-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return errno;
    unlink(pattern.c_str());
    *file = CFileHandle(fd);
    return 0;
}

int ReadSome(int fd, void* buffer, size_t n, ssize_t* got) noexcept
{
    // A signal can interrupt a read before any byte arrives; that is retried, not reported. At the
    // end of the stream the result is 0 with *got at 0.
    do {
        *got = read(fd, buffer, n);
    } while (*got < 0 && errno == EINTR);
    return *got < 0 ? errno : 0;
}
} // namespace

std::string TempFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

int SpoolStream(int fd, uint64_t maxBytes, SpooledStream* spooled) noexcept
{
    CFileHandle copy;
    if (const int error = CreateUnnamedFile(&copy); error != 0)
        return error;
    std::array<uint8_t, kChunk> buffer;
    uint64_t total = 0;
    for (;;) {
        ssize_t got = 0;
        if (const int error = ReadSome(fd, buffer.data(), buffer.size(), &got); error != 0)
            return error;
        if (got == 0)
            break;
        total += static_cast<uint64_t>(got);
        // The limit is checked before the chunk is written. With maxBytes 10, reads of 8 and then
        // 3 bytes give 11, and the 3 are not stored; exactly 10 bytes pass.
        if (total > maxBytes)
            return EFBIG;
        if (const int error = copy.WriteFully(buffer.data(), static_cast<size_t>(got)); error != 0)
            return error;
    }
    // Writing left the offset at the end, so a reader using the descriptor itself would find
    // nothing without this rewind.
    if (lseek(copy.Fd(), 0, SEEK_SET) != 0)
        return errno;
    // The path takes the descriptor's number before the move empties copy. *spooled is first
    // touched here, so every earlier failure leaves it as it was.
    spooled->path = "/proc/self/fd/" + std::to_string(copy.Fd());
    spooled->file = std::move(copy);
    spooled->bytes = total;
    return 0;
}

int OwnDescriptorOfPath(const std::string& path) noexcept
{
    if (path == "/dev/stdin")
        return STDIN_FILENO;
    if (path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::string start = prefix;
        // One to six characters may follow the prefix, so the number is at most 999999 and cannot
        // overflow an int. "/dev/fd/12" gives 1, then 1 * 10 + 2 = 12.
        if (path.rfind(start, 0) != 0 || path.size() == start.size() ||
            path.size() > start.size() + 6)
            continue;
        int fd = 0;
        for (size_t i = start.size(); i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9')
                return -1;
            fd = fd * 10 + (path[i] - '0');
        }
        // A well-formed number counts only if that descriptor is open; F_GETFD fails on a closed
        // one.
        return fcntl(fd, F_GETFD) != -1 ? fd : -1;
    }
    return -1;
}

bool IsStreamDescriptor(int fd) noexcept
{
    struct stat st
    {
    };
    // A terminal or a regular file gives false, as does a descriptor that fstat cannot examine.
    return fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}
