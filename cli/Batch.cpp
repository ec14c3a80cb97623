// The template names and the progress line of jovtool's batch runs.
#include "cli/Batch.h"

#include "cli/Report.h"

#include <cstdio>
#include <unistd.h>

std::string TemplateName(const std::string& input)
{
    const size_t slash = input.find_last_of('/');
    std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // The dot > 0 test keeps a leading dot: ".gif" gives ".gif.jov", while "a/b.c.gif" loses only
    // its last part and gives "b.c.jov".
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name + ".jov";
}

CProgressLine::CProgressLine()
    : m_enabled(isatty(STDERR_FILENO) == 1)
{}

void CProgressLine::Show(size_t index, size_t count, const std::string& name)
{
    if (!m_enabled)
        return;
    // The old text is wiped first, or a shorter name would leave the tail of a longer one on the
    // line.
    Clear();
    std::fprintf(stderr, "[%zu/%zu] %s", index, count, OneLine(name).c_str());
    std::fflush(stderr);
    m_shown = true;
}

void CProgressLine::Clear()
{
    if (!m_shown)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_shown = false;
}
