// Texts looked up by number, and bounded formatting into caller buffers. Texts are narrow UTF-8;
// a cut never splits a multi-byte sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

using StringTable = std::map<uint32_t, std::string>;

// Makes table the one that LoadString consults (null: no texts at all) and returns the previous
// one. The table must outlive its use; the application installs its own at start-up.
const StringTable* SetStringTable(const StringTable* table) noexcept;
const StringTable* GetStringTable() noexcept;

// Copies the text numbered id into buffer (at most size - 1 bytes and a zero) and returns the
// number of bytes copied; 0 and an empty buffer when there is no such text.
int LoadString(uint32_t id, char* buffer, int size) noexcept;
std::string LoadString(uint32_t id);

// Copies text into buffer, cut at size - 1 bytes on a UTF-8 character boundary. A size of 0
// writes nothing. Returns the number of bytes copied.
size_t CopyTextTruncated(char* buffer, size_t size, const char* text) noexcept;

// The length of the longest prefix of text[0, length) that ends on a character boundary.
size_t Utf8BoundaryPrefix(const char* text, size_t length) noexcept;

// printf-style formatting ("%s", "%d", "%lu" and the rest of printf) into a bounded buffer, cut on
// a character boundary. Returns the number of bytes written.
size_t FormatText(char* buffer, size_t size, const char* format, ...) noexcept
    __attribute__((format(printf, 3, 4)));
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
