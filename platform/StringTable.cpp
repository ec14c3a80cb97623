// The string table and bounded, UTF-8-aware formatting.
#include "platform/StringTable.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Borrowed, never freed here. While it is null every look-up gives an empty text.
const StringTable* g_table = nullptr;
}

const StringTable* SetStringTable(const StringTable* table) noexcept
{
    const StringTable* previous = g_table;
    g_table = table;
    return previous;
}

const StringTable* GetStringTable() noexcept
{
    return g_table;
}

int LoadString(uint32_t id, char* buffer, int size) noexcept
{
    // A negative size must stop here, since the cast to size_t below would turn it into a huge
    // one.
    if (buffer == nullptr || size <= 0)
        return 0;
    buffer[0] = '\0';
    if (g_table == nullptr)
        return 0;
    auto it = g_table->find(id);
    if (it == g_table->end())
        return 0;
    return static_cast<int>(
        CopyTextTruncated(buffer, static_cast<size_t>(size), it->second.c_str()));
}

// A missing id and a text that is itself empty look the same to the caller.
std::string LoadString(uint32_t id)
{
    if (g_table == nullptr)
        return std::string();
    auto it = g_table->find(id);
    return it == g_table->end() ? std::string() : it->second;
}

// For the bytes 61 E2 82 AC cut at 3, lead steps back from 82 to E2 at index 1; that needs 3
// bytes, and 1 + 3 passes 3, so the result is 1. With length 4 the character is complete and 4
// comes back.
size_t Utf8BoundaryPrefix(const char* text, size_t length) noexcept
{
    if (length == 0)
        return 0;
    // Step back over continuation bytes to the lead byte of the last character, then keep that
    // character only if it is complete.
    size_t lead = length - 1;
    size_t back = 0;
    // A UTF-8 character has at most three continuation bytes, so more steps could not find its
    // lead.
    while (lead > 0 && back < 3 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) {
        --lead;
        ++back;
    }
    const unsigned char c = static_cast<unsigned char>(text[lead]);
    size_t need = 1;
    if (c >= 0xF0)
        need = 4;
    else if (c >= 0xE0)
        need = 3;
    else if (c >= 0xC0)
        need = 2;
    else if ((c & 0xC0) == 0x80)
        return length; // not UTF-8 here: nothing to protect
    return lead + need <= length ? length : lead;
}

size_t CopyTextTruncated(char* buffer, size_t size, const char* text) noexcept
{
    if (buffer == nullptr || size == 0)
        return 0;
    if (text == nullptr)
        text = "";
    size_t length = std::strlen(text);
    // Only a text that is too long is cut; one that fits is copied unchecked. The one byte held
    // back is for the terminating zero.
    if (length > size - 1)
        length = Utf8BoundaryPrefix(text, size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return length;
}

namespace {
// vsnprintf returns the length the whole text needs, not what it stored, so a result above size -
// 1 means the text was cut, perhaps in the middle of a character.
size_t FormatTextV(char* buffer, size_t size, const char* format, va_list args) noexcept
{
    if (buffer == nullptr || size == 0)
        return 0;
    va_list copy;
    // vsnprintf uses up the list it is given, so it gets a copy and args stays usable.
    va_copy(copy, args);
    const int needed = std::vsnprintf(buffer, size, format, copy);
    va_end(copy);
    if (needed < 0) {
        buffer[0] = '\0';
        return 0;
    }
    size_t written = static_cast<size_t>(needed);
    if (written > size - 1) {
        written = Utf8BoundaryPrefix(buffer, size - 1);
        buffer[written] = '\0';
    }
    return written;
}
} // namespace

size_t FormatText(char* buffer, size_t size, const char* format, ...) noexcept
{
    va_list args;
    va_start(args, format);
    const size_t n = FormatTextV(buffer, size, format, args);
    va_end(args);
    return n;
}

// Formats twice: the first pass only measures, the second writes. The first works on a copy
// because the second needs the arguments from the start. A formatting error gives an empty string.
std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (needed > 0) {
        // One byte more for the terminating zero, which the assign below leaves out.
        std::vector<char> buf(static_cast<size_t>(needed) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        out.assign(buf.data(), static_cast<size_t>(needed));
    }
    va_end(args);
    return out;
}
