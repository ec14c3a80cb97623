// Failure reports of the jovtool commands.
#include "cli/Report.h"

#include "app/PictureLoading.h"
#include "cli/Json.h"
#include "cli/StandardStreams.h"
#include "imaging/ZepException.h"
#include "platform/ErrorCodes.h"
#include "platform/Exception.h"
#include "platform/File.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {
// Builds Failure values and prints them. The functions that return a Failure settle its code,
// words and exit status; ReasonText and ErrorJson render it, and Fail and PrintFailureLine send it
// out. Rendering depends on one shared set of options, so SetReportOptions has to run before a
// failure that should appear as JSON, with diagnostics or under a command's name. File names pass
// through ShownName, so the copy of a stream is reported under the name the user typed.
constexpr const char kCannotBeOpened[] = "cannot be opened: ";

struct ReportOptions
{
    std::string command;
    bool json = false;
    bool verbose = false;
};

// Created on first use with its defaults, so a failure reported before SetReportOptions comes out
// as a plain line under "jovtool" alone.
ReportOptions& Options()
{
    static ReportOptions options;
    return options;
}

// The switch has no default, so a compiler that checks enum switches can point out a new
// enumerator. A value that matches no case still gets the last name.
const char* ProblemName(LoadProblem problem)
{
    switch (problem) {
    case LoadProblem::CannotOpen:
        return "cannot_open";
    case LoadProblem::ReadFailed:
        return "read_failed";
    case LoadProblem::OutOfMemory:
        return "out_of_memory";
    case LoadProblem::NotValidImage:
        return "not_valid_image";
    case LoadProblem::WrongSize:
        return "wrong_size";
    case LoadProblem::NotValidTemplate:
        break;
    }
    return "not_valid_template";
}

// The library's codes by the names a script can test for.
const char* CodeName(uint32_t code)
{
    switch (code) {
    case IDS_ERR_BAD_ARGUMENT:
        return "bad_argument";
    case IDS_ERR_NOT_OPEN:
        return "not_open";
    case IDS_ERR_NO_FILE_NAME:
        return "no_file_name";
    case IDS_ERR_FILE_NOT_FOUND:
        return "file_not_found";
    case IDS_ERR_FILE_IO:
        return "file_io";
    case IDS_ERR_END_OF_DATA:
        return "end_of_data";
    case IDS_ERR_BAD_DATA:
        return "bad_data";
    case IDS_ERR_UNSUPPORTED_FORMAT:
        return "unsupported_format";
    case IDS_ERR_OUT_OF_MEMORY:
        return "out_of_memory";
    case IDS_ERR_NO_FRAMES:
        return "no_frames";
    default:
        return "failed";
    }
}
} // namespace

void SetReportOptions(const std::string& command, bool json, bool verbose)
{
    // Replaces all three options together; nothing of an earlier call remains.
    Options() = ReportOptions{command, json, verbose};
}

bool JsonReports()
{
    return Options().json;
}

Failure UsageFailure(const std::string& message)
{
    // The empty file name is what later makes the line start with the program's name and the JSON
    // say null.
    return Failure{"", "usage", message, "", kExitUsage};
}

Failure OpenFailure(const std::string& file, int error)
{
    // Opening refuses a FIFO or a device with EINVAL, whose text would leave the user guessing.
    const bool special = GetPathKind(file.c_str()) == PathKind::Other;
    return Failure{file, "cannot_open",
                   std::string(kCannotBeOpened) +
                       (special ? "not a regular file" : std::strerror(error)),
                   "", kExitFailure};
}

Failure ExceptionFailure(const std::string& file, CException* e)
{
    // Tested first, so that a file exception gets the same code and words as any other failed
    // opening. A dynamic_cast of a pointer gives null when the type differs. The exception is not
    // deleted here.
    if (const auto* fileError = dynamic_cast<const CFileException*>(e))
        return OpenFailure(file, fileError->GetOsError());
    ExceptionText text = DescribeException(e);
    const auto* library = dynamic_cast<const CZEPException*>(e);
    // Only a CZEPException is asked for a code; the rest are all called "failed".
    return Failure{file, library != nullptr ? CodeName(library->GetCode()) : "failed",
                   std::move(text.words), std::move(text.numbers), kExitFailure};
}

Failure GifFailure(const std::string& file, const LoadError& error)
{
    return Failure{file, ProblemName(error.problem), error.detail, error.diagnostic, kExitFailure};
}

Failure TemplateFailure(const std::string& file, const LoadError& error)
{
    // A file that cannot be opened at all is told in the same words whatever it was meant to be.
    if (error.detail.rfind(kCannotBeOpened, 0) == 0)
        return Failure{file, "cannot_open", error.detail, error.diagnostic, kExitFailure};
    // The prefix goes into the message only; the code still names the problem, for example
    // "wrong_size".
    return Failure{file, ProblemName(error.problem), "template refused: " + error.detail,
                   error.diagnostic, kExitFailure};
}

Failure WriteFailure(const std::string& file, const std::string& message)
{
    return Failure{file, "write_failed", message, "", kExitFailure};
}

std::string ReasonText(const Failure& failure)
{
    std::string text = failure.message;
    // With --verbose, a message "bad data" and numbers "38003:4:120:0" read "bad data
    // [38003:4:120:0]".
    if (Options().verbose && !failure.diagnostic.empty())
        text += " [" + failure.diagnostic + "]";
    return OneLine(text);
}

std::string ErrorJson(const Failure& failure)
{
    // The message needs no OneLine here, because JsonString escapes line breaks.
    std::string json =
        "{\"code\": " + JsonString(failure.code) + ", \"message\": " + JsonString(failure.message);
    if (Options().verbose && !failure.diagnostic.empty())
        json += ", \"diagnostic\": " + JsonString(failure.diagnostic);
    return json + "}";
}

std::string FailureObjectJson(const Failure& failure)
{
    const std::string file =
        failure.file.empty() ? "\"file\": null" : JsonNameMembers("file", ShownName(failure.file));
    return "{" + file + ", \"error\": " + ErrorJson(failure) + "}";
}

int PrintFailureLine(const Failure& failure)
{
    std::string line;
    if (!failure.file.empty()) {
        line = ShownName(failure.file) + ": " + ReasonText(failure);
    } else {
        const std::string& command = Options().command;
        const std::string program = command.empty() ? "jovtool" : "jovtool " + command;
        line = program + ": " + ReasonText(failure);
        // Only usage errors get the hint. For the command "check" and the message "x" the line is
        // "jovtool check: x (see 'jovtool check --help')".
        if (failure.status == kExitUsage)
            line += " (see '" + program + " --help')";
    }
    // ReasonText has cleaned only the reason; the file name in front of it may hold a line break
    // too.
    std::fprintf(stderr, "%s\n", OneLine(line).c_str());
    std::fflush(stderr);
    return failure.status;
}

int Fail(const Failure& failure)
{
    // The object is flushed before the line goes to stderr, so the two keep their order when both
    // streams end in the same place.
    if (Options().json) {
        std::printf("%s\n", FailureObjectJson(failure).c_str());
        std::fflush(stdout);
    }
    return PrintFailureLine(failure);
}

std::string OneLine(std::string text)
{
    // Replaced byte for byte, so the length stays the same and "\r\n" becomes two spaces.
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}
