// The library's exception and its text rules: the code's text (or the generic one when the code
// has none), then a line feed and "module:context:line:extra" when any of them is non-zero.
#include "imaging/ZepException.h"

#include "platform/StringTable.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// An empty m_message marks text not built yet. With formatArgs zero the constructor leaves it so,
// and GetErrorMessage fills it on first use.
CZEPException::CZEPException(uint32_t code, uint32_t module, uint32_t context, uint32_t line,
                             uint32_t extra, int formatArgs, ...)
    : CException(true)
    , m_code(code)
    , m_module(module)
    , m_context(context)
    , m_line(line)
    , m_extra(extra)
    , m_message{}
{
    if (formatArgs == 0)
        return;
    char pattern[kMessageSize];
    if (LoadString(code, pattern, sizeof pattern) > 0) {
        va_list args;
        va_start(args, formatArgs);
        // The pattern is one of our own texts, never outside input.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        const int n = std::vsnprintf(m_message, sizeof m_message, pattern, args);
#pragma GCC diagnostic pop
        va_end(args);
        // The return value is the length the whole text needed, so 512 or more means it was cut at
        // 511 bytes, perhaps inside a UTF-8 character.
        if (n < 0)
            m_message[0] = '\0';
        else if (static_cast<size_t>(n) >= sizeof m_message)
            m_message[Utf8BoundaryPrefix(m_message, sizeof m_message - 1)] = '\0';
        AppendDiagnostics();
    }
    if (m_message[0] == '\0')
        LoadString(IDS_ERR_GENERIC, m_message, sizeof m_message);
}

void CZEPException::AppendDiagnostics()
{
    if (m_module == 0 && m_context == 0 && m_line == 0 && m_extra == 0)
        return;
    const size_t used = std::strlen(m_message);
    // Four 32-bit values take at most 40 digits; with the line feed, three colons and the
    // terminator that is 45 bytes.
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "\n%lu:%lu:%lu:%lu",
                  static_cast<unsigned long>(m_module), static_cast<unsigned long>(m_context),
                  static_cast<unsigned long>(m_line), static_cast<unsigned long>(m_extra));
    CopyTextTruncated(m_message + used, sizeof m_message - used, numbers);
}

bool CZEPException::GetErrorMessage(char* buffer, unsigned size, unsigned*)
{
    // The text is built once and kept, so later calls only copy it and the numbers are not
    // appended twice.
    if (m_message[0] == '\0') {
        if (LoadString(m_code, m_message, sizeof m_message) == 0)
            LoadString(IDS_ERR_GENERIC, m_message, sizeof m_message);
        AppendDiagnostics();
    }
    CopyTextTruncated(buffer, size, m_message);
    return true;
}

// Leaves formatArgs at zero, so raising loads no text. Whoever catches the pointer must release it
// with Delete.
void RaiseError(uint32_t code, uint32_t module, uint32_t context, uint32_t line)
{
    throw new CZEPException(code, module, context, line, 0);
}
