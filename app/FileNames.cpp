// File-name operations for both path styles.
#include "app/FileNames.h"

#include <cstring>
#include <strings.h>

namespace {
bool IsSeparator(char c, bool posix)
{
    // With ':' among the Windows separators, C:name.gif splits after the colon.
    return posix ? c == '/' : (c == '\\' || c == '/' || c == ':');
}

// The index of the last separator, or npos.
size_t LastSeparator(const std::string& path)
{
    const bool posix = IsPosixPath(path);
    // i stays one above the index it tests, so the unsigned counter stops at 0 without wrapping
    // and index 0 is still tested.
    for (size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1], posix))
            return i - 1;
    }
    return std::string::npos;
}

// \\server: two backslashes, a name, no further backslash.
bool IsBareServerName(const std::string& path)
{
    return path.size() > 2 && path[0] == '\\' && path[1] == '\\' &&
           path.find('\\', 2) == std::string::npos;
}
} // namespace

bool IsPosixPath(const std::string& path)
{
    return path.find('/') != std::string::npos && path.find('\\') == std::string::npos;
}

std::string PathFileName(const std::string& path)
{
    const size_t sep = LastSeparator(path);
    // A path that ends in a separator gives an empty name: sep + 1 then equals the size, which
    // substr accepts.
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string PathTitle(const std::string& path)
{
    const std::string name = PathFileName(path);
    // The dot is sought in the name alone, so one in a folder's name cannot cut the path. Only the
    // last counts: a.b.gif gives a.b.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return name;
    return name.substr(0, dot);
}

std::string PathFolder(const std::string& path)
{
    const size_t sep = LastSeparator(path);
    if (sep == std::string::npos)
        return path;
    // The root of a POSIX path is a folder of its own: "/x.gif" lies in "/".
    if (sep == 0 && IsPosixPath(path))
        return "/";
    return path.substr(0, sep);
}

std::string AddBackslash(const std::string& path)
{
    if (IsBareServerName(path))
        return path + '\\';
    // A path without any separator is not POSIX, so plain dir becomes dir\.
    const char separator = IsPosixPath(path) ? '/' : '\\';
    if (path.size() <= 1 || path.back() == separator)
        return path;
    return path + separator;
}

std::string SaveAsDefaultName(const std::string& path)
{
    const size_t sep = LastSeparator(path);
    // Unlike PathFolder this keeps the separator, so the title can be appended directly:
    // C:name.gif gives C:name and /x.gif gives /x.
    const std::string folder = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
    return folder + PathTitle(path);
}

bool PathHasExtension(const std::string& path, const char* extension)
{
    const size_t n = std::strlen(extension);
    // The size test must come first: with a shorter path the subtraction would wrap and point
    // outside the string.
    return path.size() > n && strcasecmp(path.c_str() + path.size() - n, extension) == 0;
}
