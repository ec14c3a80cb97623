// The application's own texts: the title, the messages of the commands, the dialog filters. They
// are shown exactly as they stand here. Texts that name a file are built by FormatPathMessage,
// which substitutes the path as plain text: a path is never used as a format string.
#pragma once

#include <cstddef>
#include <string>

constexpr const char kAppTitle[] = "Orvane Caller ID JOV Tool";
constexpr const char kUntitled[] = "Untitled";
constexpr const char kCaptionSeparator[] = " - ";
constexpr const char kAboutProgram[] = "Orvane Caller ID JOV Tool";
constexpr const char kAboutVersion[] = "Ver 2.0";

constexpr const char kMsgUnableToOpen[] = "Unable to open file '%s'.";
constexpr const char kMsgOpenOutOfMemory[] = "Unable to open file '%s'.\nOut of memory!";
constexpr const char kMsgNotValidImage[] = "File '%s' is not a valid image file.";
constexpr const char kMsgImageSize[] =
    "For Pocket PC the image size must be %dx%d.\nFor SmartPhone the image size must be %dx%d.";
constexpr const char kMsgNotValidTemplate[] = "File '%s' is not a valid JOV file.";
constexpr const char kMsgSaveFailed[] = "Failed to save JVO file.\n%s";
constexpr const char kMsgAskToSave[] = "Do you want to save current settings into a JOV file?";
constexpr const char kMsgStartupOutOfMemory[] =
    "Unable to start the program because out of memory!";

constexpr const char kGifFilter[] = "Gif Files (*.gif)|*.gif||";
constexpr const char kTemplateFilter[] = "Caller ID template files (*.jov)|*.jov||";
// Import Picture's file dialog: every format the importer reads, the usual video clips' names,
// then any file (the importer tells formats by content, so a picture with a wrong or no
// extension imports too, and so does a clip in any container FFmpeg reads).
constexpr const char kPictureFilter[] =
    "Picture Files (*.gif *.png *.jpg *.jpeg *.bmp *.webp)|*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.webp|"
    "Video Clips (*.mp4 *.m4v *.mov *.webm *.mkv *.avi *.3gp)|"
    "*.mp4;*.m4v;*.mov;*.webm;*.mkv;*.avi;*.3gp|"
    "All Files (*)|*||";
// A failed import: the file's name, then the importer's reason on a line of its own.
constexpr const char kMsgImportFailed[] = "Unable to import file '%s'.";
// An imported picture whose GIF could not be made again with the hole at the window's new place.
constexpr const char kMsgRecutFailed[] =
    "Unable to cut the transparent window at its new place.\n%s";
constexpr const char kTemplateExtension[] = "jov";

// Texts built from a path hold at most this many bytes (a cut never splits a UTF-8 character).
constexpr size_t kMaxMessageBytes = 1023;

// templateText with its one "%s" replaced by argument, taken literally (a '%' in the argument
// stays a '%'), cut to kMaxMessageBytes on a character boundary.
std::string FormatPathMessage(const char* templateText, const std::string& argument);

// The image-size message filled with 218, 172, 176 and 180.
std::string ImageSizeMessage();

// A filter in the "Description (*.ext)|*.ext||" form as a file dialog shows it:
// "Description (*.ext)" (each description up to its '|', several joined by ";;").
std::string DialogFilter(const char* filter);
