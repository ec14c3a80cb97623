// Runs a piece of library code and reports what it threw, so tests can check an error's code and
// diagnostic numbers in one line. Caught exceptions are always freed.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

struct LibraryError
{
    bool raised = false;    // anything at all was thrown
    bool fileError = false; // a CFileException
    uint32_t code = 0;      // the CZEPException's fields, 0 for other exceptions
    uint32_t module = 0;
    uint32_t context = 0;
    uint32_t line = 0;
};

LibraryError CatchLibraryError(const std::function<void()>& work);

// What a test expects: the code, module and context (the line when non-zero).
struct ExpectedError
{
    uint32_t code;
    uint32_t module;
    uint32_t context;
    uint32_t line = 0;
};

bool Matches(const LibraryError& got, const ExpectedError& want);
std::ostream& operator<<(std::ostream& out, const LibraryError& error);
