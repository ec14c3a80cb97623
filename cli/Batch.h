// What the batch runs of jovtool create and import share: the template file a batch writes for
// each input, and the progress line it shows on a terminal.
#pragma once

#include <cstddef>
#include <string>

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
