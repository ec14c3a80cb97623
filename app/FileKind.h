// What a file is by its content: a template (the container's magic "obrk"), a GIF (its "GIF8"
// signature, as the library's format detection reads it) or something else. The window's start
// file and drops and jovtool decide with this one rule, so a template is a template whatever its
// name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class FileKind
{
    Template,
    Gif,
    Other,      // readable, but neither
    Unreadable, // cannot be opened or read
};

// The kind of a file that starts with these bytes (any length; a short head is Other).
FileKind FileKindOfBytes(const uint8_t* head, size_t length) noexcept;
// The kind of the file at path, from its first bytes.
FileKind FileKindOf(const std::string& path);

// Whether a file reaching the window without a file dialog, or judged by jovtool, is opened as a
// template (true) or loaded as a GIF (false). The content decides; a file that is neither, or
// cannot be read, goes by its name: ".jov" (any case) is opened, anything else loaded as a GIF,
// so the message the user sees is the one for the kind of file the name promised.
bool OpensAsTemplate(const std::string& path);
