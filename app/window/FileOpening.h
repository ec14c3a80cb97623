// Files that reach the window without its file dialog: one dropped onto it, or the one named on
// the command line (a double-click on a template, the desktop's "open with"). Each runs the
// command the file dialog would have run for it, Load GIF or Open; a picture Load GIF refuses
// goes to the import dialog.
#pragma once

#include <optional>
#include <string>

class QMimeData;

enum class FileCommand
{
    LoadGif,
    OpenTemplate,
};

// The command for a dropped file: a drop takes a .gif or .jov name or a picture's (.png, .jpg,
// .jpeg, .bmp, .webp; the extension in any case), then the content decides as for the file
// named at start; a file of another name is taken when its content is a template, a picture or
// a video clip the import reads; any other file is not taken. A picture or clip is loaded as a GIF,
// which hands it on to the import dialog when Load GIF refuses it.
std::optional<FileCommand> CommandForDroppedFile(const std::string& path);
// The command for the file named at start: a template by its content is opened, a GIF loaded,
// whatever the name; a file that is neither goes by its name (OpensAsTemplate), so its message
// says what is wrong with it.
FileCommand CommandForStartFile(const std::string& path);

// The one local file of a drag, as the path's bytes, when it is exactly one file that a drop
// takes. Nothing for several files, a remote URL or another extension.
std::optional<std::string> DroppedFile(const QMimeData* data);

// What the command line asks for once Qt took its own options (argv[0] is the program): at most
// one file; "--" ends the options, so a file may start with '-'.
struct StartArguments
{
    std::optional<std::string> file;
    std::string error; // not empty: the command line is wrong, and this says why
};
StartArguments ParseStartArguments(int argc, char** argv);
// The same judgement of the whole command line before Qt has seen it, so that a wrong one is
// told without a display: Qt's own options (-platform NAME, -style=NAME, -reverse, ...) are
// passed over, the rest as ParseStartArguments reads it.
StartArguments ParseFullArguments(int argc, char** argv);

constexpr const char kStartUsage[] = "Usage: templatetool [FILE]";
