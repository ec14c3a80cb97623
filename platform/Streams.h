// Reading a stream (a pipe, a terminal) as if it were a file. The tools take "-" for standard input
// and output; a stream cannot be mapped or read twice, so it is copied into an unnamed temporary
// file that the readers then open by a path like any other file.
#pragma once

#include "platform/File.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct SpooledStream
{
    CFileHandle file; // the temporary copy, open for reading; removed from its folder already
    uint64_t bytes = 0;
    // A path that opens the copy while file stays open ("/proc/self/fd/N").
    std::string path;
};

// Copies everything readable from fd into a temporary file in $TMPDIR (or /tmp). Returns 0, or
// EFBIG as soon as more than maxBytes arrive (nothing past the limit is kept), or the errno
// value of a failed read or write.
[[nodiscard]] int SpoolStream(int fd, uint64_t maxBytes, SpooledStream* spooled) noexcept;

// Where temporary files go: $TMPDIR, or /tmp.
std::string TempFolder();

// The open descriptor of ours that path names ("/dev/stdin", "/dev/stdout", "/dev/stderr",
// "/dev/fd/N", "/proc/self/fd/N"), or -1.
int OwnDescriptorOfPath(const std::string& path) noexcept;

// Whether fd is a pipe or a socket: a stream, which can be read only once and has no size.
bool IsStreamDescriptor(int fd) noexcept;
