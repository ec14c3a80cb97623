// What the batch runs of jovtool create and import share: the run itself, the template file a
// batch writes for each input, and the progress line it shows on a terminal.
#pragma once

#include "cli/Report.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The template's name for an input: its file name after the last '/', without its extension,
// and ".jov"; "stdin.jov" for standard input ("-").
std::string TemplateName(const std::string& input);

// "[3/10] name.gif" on one line of a terminal, rewritten for each file; nothing when standard
// error is not a terminal or the run is quiet. A terminal that TERM calls "dumb" gets no escape
// sequences: the line is blanked with spaces instead.
class CProgressLine
{
public:
    explicit CProgressLine(bool quiet = false);
    void Show(size_t index, size_t count, const std::string& name);
    // Before any other line is printed, and at the end.
    void Clear();

private:
    bool m_enabled;
    bool m_dumb;
    size_t m_shownLength = 0; // columns of the line on screen; 0 when none is shown
};

// How a batch went: the templates made, the inputs that failed (in order) and the worst failure's
// exit status (kExitOk when none failed).
struct BatchOutcome
{
    size_t made = 0;
    std::vector<std::string> failed;
    int status = kExitOk;
};

// One batch of create or import: each input in order gets the template TemplateName names in
// folder, with the progress line (none when quiet). An input whose template an earlier input of
// the run wrote fails as already written, so that two files of one name from different folders
// never replace each other; make(input, output, &failure) makes the others and says whether it
// did. made(input, output) or failed(failure) is told each outcome, once the progress line is
// cleared (failed after the failure's line is printed).
BatchOutcome
RunTemplateBatch(const std::vector<std::string>& inputs, const std::string& folder, bool quiet,
                 const std::function<bool(const std::string&, const std::string&, Failure*)>& make,
                 const std::function<void(const std::string&, const std::string&)>& made,
                 const std::function<void(const Failure&)>& failed);
