// What the jovtool commands that take a window and write template files share: the --window
// option (read by template/RectText.h, as the import reads --crop) and the template file's
// writing.
#pragma once

#include "template/Platforms.h"
#include "template/RectText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CCommandLine;

// The --window option when given, into *window; "" or the usage message ("--window takes
// X,Y,W,H (four whole numbers)").
std::string ParseWindowOption(const CCommandLine& line, std::optional<TypedRect>* window);

// Writes the template file at out: gif (a picture Load GIF accepts for platform) with window, by
// the Save rules. Empty when written, else "cannot be written: REASON" with the system's words
// when the file cannot even be created there, the container's otherwise. A stream ("-",
// /dev/stdout) receives the file's bytes.
std::string WriteTemplateOutput(const std::string& out, const PlatformSpec& platform,
                                const TransparentWindow& window, const std::vector<uint8_t>& gif);
