// How jovtool tells a failure: one line on stderr, "FILE: reason" (or "jovtool COMMAND: reason"
// for a bad command line), the same words in every command; with --json also exactly one object
// on stdout, {"file": ..., "error": {"code": ..., "message": ...}}. The library's diagnostic
// numbers are part of the reason only with --verbose.
#pragma once

#include "cli/Command.h"
#include "platform/Exception.h"

#include <string>

class CException;
struct LoadError;

struct Failure
{
    std::string file;       // the file the failure concerns; empty for a bad command line
    std::string code;       // a short snake_case name, for --json
    std::string message;    // the reason in words, one line, without the file's name
    std::string diagnostic; // the library's numbers ("38003:4:120:0"), shown with --verbose
    int status = kExitFailure;
};

// How failures are told in this run; main sets it once the command is known.
void SetReportOptions(const std::string& command, bool json, bool verbose);
bool JsonReports();

// A bad command line (exit status 2).
Failure UsageFailure(const std::string& message);
// A file that cannot be opened, in the system's words for errno: "cannot be opened: ...".
Failure OpenFailure(const std::string& file, int error);
// A caught library or file exception, as words and numbers.
Failure ExceptionFailure(const std::string& file, CException* e);
// A GIF that the window's Load GIF refuses, in the reader's words.
Failure GifFailure(const std::string& file, const LoadError& error);
// A template file that the window's Open refuses: "template refused: " and the reader's words.
Failure TemplateFailure(const std::string& file, const LoadError& error);
// A file that could not be written.
Failure WriteFailure(const std::string& file, const std::string& message);

// The reason as one line: the message, then " [numbers]" with --verbose.
std::string ReasonText(const Failure& failure);
// {"code": ..., "message": ...} (and "diagnostic" with --verbose).
std::string ErrorJson(const Failure& failure);
// {"file": ..., "error": {...}}: the object a failure prints with --json ("file": null for a bad
// command line; a name that is not UTF-8 also as "file_bytes").
std::string FailureObjectJson(const Failure& failure);

// Prints the line on stderr and, with --json, the failure object on stdout. Returns the status.
int Fail(const Failure& failure);
// Prints the line on stderr only, for a command that prints its own JSON. Returns the status.
int PrintFailureLine(const Failure& failure);

// text with line breaks turned into spaces: every report is one line, whatever a name holds.
std::string OneLine(std::string text);
