// The template names and the progress line of jovtool's batch runs.
#include "cli/Batch.h"

#include "cli/Report.h"
#include "cli/StandardStreams.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>

// Runs a list of inputs through a caller's make function, giving each one a template path in a
// single folder and turning every result into a callback, a count and an exit status. TemplateName
// supplies the file name, and the batch loop joins it to the folder and remembers the paths
// already written. CProgressLine shares the terminal with the lines printed for results, so the
// loop shows it before the work and clears it before anything else is reported.
std::string TemplateName(const std::string& input)
{
    if (input == kStandardStreamName)
        return "stdin.jov";
    const size_t slash = input.find_last_of('/');
    std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // A dot in first place is part of the name, not an extension: "a/b.tar.gif" gives "b.tar.jov",
    // while ".gif" gives ".gif.jov" rather than a bare ".jov".
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name + ".jov";
}

namespace {
bool DumbTerminal()
{
    // An unset or empty TERM counts as dumb, since nothing then says that escape sequences are
    // understood.
    const char* term = std::getenv("TERM");
    return term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
}
} // namespace

CProgressLine::CProgressLine(bool quiet)
    : m_enabled(!quiet && isatty(STDERR_FILENO) == 1)
    , m_dumb(DumbTerminal())
{}

void CProgressLine::Show(size_t index, size_t count, const std::string& name)
{
    if (!m_enabled)
        return;
    Clear();
    const std::string line = FormatString("[%zu/%zu] %s", index, count, OneLine(name).c_str());
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // Zero is reserved for "nothing shown", so a line on screen always records at least 1 and
    // Clear will act on it.
    m_shownLength = std::max<size_t>(line.size(), 1);
}

void CProgressLine::Clear()
{
    // A disabled line never leaves zero, so Clear can be called at any time without writing to a
    // redirected stderr.
    if (m_shownLength == 0)
        return;
    // Without an erase sequence the old text is overwritten: "[3/10] a.gif" takes 12 spaces
    // between two carriage returns, which leaves the cursor at the start of the line.
    if (m_dumb)
        std::fputs(("\r" + std::string(m_shownLength, ' ') + "\r").c_str(), stderr);
    else
        std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_shownLength = 0;
}

BatchOutcome
RunTemplateBatch(const std::vector<std::string>& inputs, const std::string& folder, bool quiet,
                 const std::function<bool(const std::string&, const std::string&, Failure*)>& make,
                 const std::function<void(const std::string&, const std::string&)>& made,
                 const std::function<void(const Failure&)>& failed)
{
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    CProgressLine progress(quiet);
    std::map<std::string, std::string> written; // template path -> the input it came from
    BatchOutcome outcome;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string& input = inputs[i];
        const std::string output = prefix + TemplateName(ShownName(input));
        progress.Show(i + 1, inputs.size(), ShownName(input));
        Failure failure;
        bool done = false;
        // With out as the folder, a/x.gif and b/x.gif both lead to out/x.jov, so the second fails
        // here and make is not called. Only successful outputs are recorded, so if the first had
        // failed, the second could still take the name.
        if (const auto earlier = written.find(output); earlier != written.end())
            failure = Failure{input, "already_written",
                              output + " was already written from " + ShownName(earlier->second) +
                                  " in this run",
                              "", kExitFailure};
        else
            done = make(input, output, &failure);
        progress.Clear();
        if (done) {
            written.emplace(output, input);
            ++outcome.made;
            made(input, output);
        } else {
            outcome.failed.push_back(input);
            // The worst failure decides: a window that does not fit is a bad option value.
            outcome.status = std::max(outcome.status, PrintFailureLine(failure));
            failed(failure);
        }
    }
    progress.Clear();
    return outcome;
}
