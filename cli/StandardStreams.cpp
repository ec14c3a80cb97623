// Standard input and output as jovtool's files.
#include "cli/StandardStreams.h"

#include "convert/ImportLimits.h"
#include "platform/Streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unistd.h>

namespace {
// Lets "-" and piped descriptors stand in for files. SpoolStreamOperands copies each stream once
// and puts the copy's path in place of the operand; ShownName searches the same table to turn that
// path back into the user's name. For output, WatchStandardOutput routes stdout through
// WriteStandardOutput, which keeps the first error in g_outputError for FinishStandardOutput to
// report. So watching must start before the first print, and finishing must follow the last.
struct Spool
{
    std::string shownName;
    std::unique_ptr<SpooledStream> stream;
};

// By descriptor: each stream is read once, and its copy stays open until the program ends.
std::map<int, Spool>& Spools()
{
    static std::map<int, Spool> spools;
    return spools;
}

// The descriptor an operand reads as a stream, or -1 for an ordinary path.
int StreamDescriptor(const std::string& operand)
{
    if (operand == kStandardStreamName)
        return STDIN_FILENO;
    // A path to a descriptor that is not a stream gives -1 and is opened like any path, whereas
    // "-" counts as a stream whatever standard input is.
    const int fd = OwnDescriptorOfPath(operand);
    return fd >= 0 && IsStreamDescriptor(fd) ? fd : -1;
}

int g_outputError = 0; // the first write to standard output that failed, as errno

ssize_t WriteStandardOutput(void*, const char* data, size_t size)
{
    CFileHandle out(STDOUT_FILENO);
    const int error = out.WriteFully(data, size);
    out.Release();
    if (error == 0)
        return static_cast<ssize_t>(size);
    // Only the first error is kept, so a later one cannot hide the original cause.
    if (g_outputError == 0)
        g_outputError = error;
    errno = error;
    return -1;
}

Failure SpoolFailure(const std::string& name, int error)
{
    // EFBIG here means that the copy passed the kMaxPictureBytes given to SpoolStream.
    if (error == EFBIG)
        return Failure{name, "too_large",
                       "more than " + std::to_string(kMaxPictureBytes) +
                           " bytes, the most a picture file may hold",
                       "", kExitFailure};
    return Failure{name, "read_failed", std::string("cannot be read: ") + std::strerror(error), "",
                   kExitFailure};
}
} // namespace

bool SpoolStreamOperands(std::vector<std::string>* operands, Failure* failure)
{
    for (std::string& operand : *operands) {
        const int fd = StreamDescriptor(operand);
        if (fd < 0)
            continue;
        // Looked up by descriptor, not by spelling: "-" and then "/dev/stdin" share one copy, and
        // both are shown as "-", the first name given.
        auto found = Spools().find(fd);
        if (found == Spools().end()) {
            auto stream = std::make_unique<SpooledStream>();
            // The table is filled only after a successful copy, so it holds no half-read stream.
            // Operands before the failing one have already been replaced.
            if (const int error = SpoolStream(fd, kMaxPictureBytes, stream.get()); error != 0) {
                *failure = SpoolFailure(operand, error);
                return false;
            }
            found = Spools().emplace(fd, Spool{operand, std::move(stream)}).first;
        }
        operand = found->second.stream->path;
    }
    return true;
}

std::string ShownName(const std::string& path)
{
    for (const auto& [fd, spool] : Spools())
        if (spool.stream->path == path)
            return spool.shownName;
    return path;
}

bool IsStandardOutput(const std::string& output) noexcept
{
    return output == kStandardStreamName;
}

std::string StandardOutputConflict(const CCommandLine& line)
{
    // With any other output there is nothing to clash. When both conflicts below apply, several
    // inputs are reported first.
    if (!IsStandardOutput(line.Value("-o")))
        return std::string();
    if (line.Operands().size() > 1)
        return "-o - writes one file to standard output; several inputs need a folder";
    if (line.Has("--json"))
        return "-o - and --json would both write to standard output";
    return std::string();
}

void WatchStandardOutput()
{
    const cookie_io_functions_t io{nullptr, WriteStandardOutput, nullptr, nullptr};
    FILE* watched = fopencookie(nullptr, "w", io);
    // The ordinary stdout then stays in use, and FinishStandardOutput has only ferror and errno to
    // go by.
    if (watched == nullptr)
        return;
    // A terminal sees each line as it is printed, as with the usual stdout.
    setvbuf(watched, nullptr, isatty(STDOUT_FILENO) == 1 ? _IOLBF : _IOFBF, BUFSIZ);
    // glibc's stdout is a variable that can be assigned, so later printf and fputs calls write to
    // the watched stream.
    stdout = watched;
}

bool FinishStandardOutput(Failure* failure)
{
    // Cleared so that a value found below comes from this flush and not from an earlier call.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    // A flush can succeed after an earlier write has failed, so the stream's error flag and the
    // recorded error are checked as well.
    if (flushed && std::ferror(stdout) == 0 && g_outputError == 0)
        return true;
    // The recorded error is preferred, then the flush's errno; EIO makes sure there is always a
    // reason to print.
    const int error = g_outputError != 0 ? g_outputError : errno != 0 ? errno : EIO;
    *failure =
        WriteFailure("standard output", std::string("cannot be written: ") + std::strerror(error));
    return false;
}
