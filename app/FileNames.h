// File-name operations on narrow-character paths, for the caption and the Save As default name.
//
// Two styles of path meet here. A path that contains '/' and no '\' is a POSIX path: only '/'
// separates, and ':' and '\' are ordinary characters. Any other path is read the Windows way:
// '\', '/' and ':' all separate (C:\dir\name.gif, C:name.gif, \\server).
#pragma once

#include <string>

// True when path is POSIX-style as above.
bool IsPosixPath(const std::string& path);

// The part after the last separator, extension included; the whole path when there is none.
std::string PathFileName(const std::string& path);
// PathFileName cut before its last '.', unless that '.' is its first character or there is none:
// C:\dir.x\name gives name, C:\d\.profile gives .profile.
std::string PathTitle(const std::string& path);
// The part before the last separator, the separator excluded; the whole path when there is none.
// A POSIX path whose only separator is the leading '/' gives "/".
std::string PathFolder(const std::string& path);
// The path with a separator appended ('/' for a POSIX path, else '\'), except when it is empty
// or one character long, or already ends in that separator; \\server always gets its '\'.
std::string AddBackslash(const std::string& path);

// Whether the path ends in extension (".gif") after at least one other character, compared
// without regard to case.
bool PathHasExtension(const std::string& path, const char* extension);

// The name Save As offers: the path up to and including its last separator, followed by
// PathTitle (C:\pics\anim.gif gives C:\pics\anim, /home/u/anim.gif gives /home/u/anim, a bare
// anim.gif gives anim).
std::string SaveAsDefaultName(const std::string& path);
