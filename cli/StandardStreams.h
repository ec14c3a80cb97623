// "-" as a file: standard input for every FILE operand and standard output for every -o, as
// other command-line picture tools take it. Input from a stream is copied into a temporary file
// first (within the size a picture file may have), so that the commands read it as any file;
// the user still sees the name given ("-", "/dev/stdin").
#pragma once

#include "cli/CommandLine.h"
#include "cli/Report.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr char kStandardStreamName[] = "-";

// Replaces each operand that reads a stream ("-", or a path naming a pipe this process holds
// open: /dev/stdin, /dev/fd/N) by a path to its copy; the same stream given twice is read once.
// False with *failure when the stream cannot be read or holds more than a picture file may.
bool SpoolStreamOperands(std::vector<std::string>* operands, Failure* failure);

// The name the user gave for a path SpoolStreamOperands put in its place; any other path as it
// is.
std::string ShownName(const std::string& path);

// Whether -o names standard output.
bool IsStandardOutput(const std::string& output) noexcept;

// For a command whose -o output may be standard output: a usage failure's message when that
// cannot work with the rest of the command line (several inputs, or --json, which prints on
// standard output as well), else "".
std::string StandardOutputConflict(const CCommandLine& line);

// Puts standard output (stdout) behind a stream that remembers why a write failed, so that the
// end of the run can say so whichever print met the failure. Called once, before anything is
// printed.
void WatchStandardOutput();

// Flushes standard output. False with *failure ("standard output: cannot be written: REASON")
// when anything printed there could not be written.
bool FinishStandardOutput(Failure* failure);
