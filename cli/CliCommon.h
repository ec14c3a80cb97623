// What the jovtool commands that take a window and write template files share: the --window
// option, the window a template gets, and the template file's writing.
#pragma once

#include "template/Platforms.h"

#include <cstdint>
#include <string>
#include <vector>

// "X,Y,W,H": four decimal whole numbers (a leading '-' allowed, so the caller can say why a
// negative one does not fit). False for anything else.
bool ParseWindowOption(const std::string& text, int64_t out[4]);

// The window a template gets: the one --window gave (windowText as typed, empty when it was not
// given; window its four numbers), or the default one for the platform. The reason, naming the
// window as typed, when the given one does not fit the platform's image; else "".
std::string ChooseWindow(const std::string& windowText, const int64_t window[4],
                         const PlatformSpec& platform, TransparentWindow* chosen);

// Writes the template file at out: gif (a picture Load GIF accepts for platform) with window, by
// the Save rules. Empty when written, else "cannot be written: REASON" with the system's words
// when the file cannot even be created there, the container's otherwise. A stream ("-",
// /dev/stdout) receives the file's bytes.
std::string WriteTemplateOutput(const std::string& out, const PlatformSpec& platform,
                                const TransparentWindow& window, const std::vector<uint8_t>& gif);
