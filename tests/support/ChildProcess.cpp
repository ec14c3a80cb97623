// Child processes with an address-space limit for the hostile-input tests.
#include "support/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro, Clang through __has_feature. The latter needs
// its own nested test, because a preprocessor without it could not parse the call.
#define JOV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JOV_TEST_ASAN 1
#endif
#endif

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
// Asked at run time, since the same binary may run with or without valgrind.
#define JOV_TEST_ON_VALGRIND() (RUNNING_ON_VALGRIND != 0)
#else
#define JOV_TEST_ON_VALGRIND() false
#endif

namespace {
// Runs in the child, after fork. Failure leaves with status 125 before any work is done.
void LimitChild(uint64_t addressSpaceBytes, unsigned timeoutSeconds)
{
    if (AddressSpaceLimited()) {
        // Setting the hard limit along with the soft one keeps the work from simply raising it
        // again.
        const rlimit limit{addressSpaceBytes, addressSpaceBytes};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(125);
    }
    // The default action of SIGALRM ends the process, so a timeout shows up as a signal in the
    // outcome. A pending alarm survives execv.
    alarm(timeoutSeconds);
}

void Redirect(int target, const std::string& path)
{
    const int fd =
        open(path.empty() ? "/dev/null" : path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, target) < 0)
        _exit(126);
    close(fd);
}

// Waits for the child and fills in how it ended and what it cost.
ChildOutcome Reap(pid_t pid, std::chrono::steady_clock::time_point start)
{
    ChildOutcome outcome;
    int status = 0;
    rusage usage{};
    // wait4 also returns the resource usage of this one child. An interrupted wait is retried; any
    // other error gives the default outcome, with exited false.
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return outcome;
    }
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.peakRssBytes = static_cast<uint64_t>(usage.ru_maxrss) * 1024; // kilobytes on Linux
    outcome.exited = WIFEXITED(status);
    if (outcome.exited)
        outcome.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    return outcome;
}
} // namespace

bool AddressSpaceLimited()
{
#if defined(JOV_TEST_ASAN)
    return false;
#else
    return !JOV_TEST_ON_VALGRIND();
#endif
}

bool WithinPeak(const ChildOutcome& outcome, uint64_t limitBytes)
{
    return !AddressSpaceLimited() || outcome.peakRssBytes < limitBytes;
}

ChildOutcome RunInChild(const std::function<uint32_t()>& work, uint64_t addressSpaceBytes,
                        unsigned timeoutSeconds)
{
    int fds[2];
    if (pipe(fds) != 0)
        return ChildOutcome{};
    // Empties the stdio buffers before fork, otherwise the child would inherit pending text and
    // could print it a second time.
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return ChildOutcome{};
    }
    if (pid == 0) {
        close(fds[0]);
        LimitChild(addressSpaceBytes, timeoutSeconds);
        const uint32_t result = work();
        const ssize_t written = write(fds[1], &result, sizeof result);
        // Status 124 marks a result that could not be sent in full.
        _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 124);
    }
    // The parent must drop its write end before reading. If it stayed open, a child that died
    // without a result would never produce end of file and the read would block forever.
    close(fds[1]);
    uint32_t result = 0;
    ssize_t got = 0;
    do {
        got = read(fds[0], &result, sizeof result);
    } while (got < 0 && errno == EINTR);
    close(fds[0]);
    ChildOutcome outcome = Reap(pid, start);
    // A killed child leaves the pipe empty, so got is 0 and the result stays 0.
    outcome.reported = got == static_cast<ssize_t>(sizeof result);
    outcome.result = result;
    return outcome;
}

ChildOutcome RunProgramInChild(const std::vector<std::string>& argv, uint64_t addressSpaceBytes,
                               const std::string& stdoutPath, const std::string& stderrPath,
                               unsigned timeoutSeconds)
{
    // Built before fork, pointing into the strings of argv. argv needs at least one element, as
    // args[0] is the path to run.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return ChildOutcome{};
    if (pid == 0) {
        Redirect(STDOUT_FILENO, stdoutPath);
        Redirect(STDERR_FILENO, stderrPath);
        LimitChild(addressSpaceBytes, timeoutSeconds);
        execv(args[0], args.data());
        // Reached only when execv fails. The parent then sees a normal exit with status 127, which
        // also counts as reported.
        _exit(127);
    }
    ChildOutcome outcome = Reap(pid, start);
    outcome.reported = outcome.exited;
    // After a signal exitStatus is still -1, so result becomes 0xFFFFFFFF.
    outcome.result = static_cast<uint32_t>(outcome.exitStatus);
    return outcome;
}

std::string DescribeOutcome(const ChildOutcome& outcome)
{
    char text[128];
    std::snprintf(text, sizeof text, "peak %.1f MiB, %.2f s%s",
                  static_cast<double>(outcome.peakRssBytes) / (1024.0 * 1024.0), outcome.seconds,
                  AddressSpaceLimited() ? "" : " (not limited: sanitizer or valgrind)");
    return text;
}
