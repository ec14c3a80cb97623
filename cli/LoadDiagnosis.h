// One-line reasons for the commands that work through many files (check, batch create): why a
// GIF or a template file was refused, with what the library said where it said something. The
// window shows its fixed messages instead; these add the detail a user fixing files needs.
#pragma once

#include "app/TemplateDocument.h"

#include <string>

// Why LoadGifFile(path) ended with status (anything but Loaded). doc is the document it ran on,
// still holding whatever it read.
std::string GifLoadReason(LoadStatus status, const std::string& path, const CTemplateDocument& doc);

// "Pocket PC" or "SmartPhone", for the document's platform.
const char* PlatformName(const CTemplateDocument& doc);
