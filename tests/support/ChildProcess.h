// Runs a piece of work, or a program, in a child process with an address-space limit, and reports
// how it ended, its peak resident memory and its time. The hostile-input tests use it to show
// that a case fails with its error without ever needing more memory than the limit allows: an
// allocation past the limit fails in the child, never in the test process.
//
// Sanitizer builds reserve terabytes of address space for their shadow memory, and valgrind runs
// the program inside its own, so there the limit is not applied (AddressSpaceLimited() says so)
// and the peak is not judged (their bookkeeping adds to it); the work still runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ChildOutcome
{
    bool exited = false;   // ended by _exit rather than a signal
    int exitStatus = -1;   // with exited
    int signal = 0;        // otherwise
    bool reported = false; // the work ran to its end and sent its result
    uint32_t result = 0;   // what the work returned
    uint64_t peakRssBytes = 0;
    double seconds = 0;
};

// Whether RunInChild and RunProgramInChild apply their address-space limit in this build.
bool AddressSpaceLimited();

// Whether the peak stayed under the limit; always true where AddressSpaceLimited() is false.
bool WithinPeak(const ChildOutcome& outcome, uint64_t limitBytes);

// Forks; the child sets RLIMIT_AS to addressSpaceBytes (when AddressSpaceLimited()), an alarm of
// timeoutSeconds against hangs, runs work and sends its result back. Nothing the child does
// reaches the test process: it leaves through _exit.
ChildOutcome RunInChild(const std::function<uint32_t()>& work, uint64_t addressSpaceBytes,
                        unsigned timeoutSeconds = 60);

// The same for a program: argv[0] is its path. Its standard output and error go to the files
// given (empty: /dev/null).
ChildOutcome RunProgramInChild(const std::vector<std::string>& argv, uint64_t addressSpaceBytes,
                               const std::string& stdoutPath, const std::string& stderrPath,
                               unsigned timeoutSeconds = 60);

// "peak 12.3 MiB, 0.04 s" for test logs.
std::string DescribeOutcome(const ChildOutcome& outcome);
