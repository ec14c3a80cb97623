// The import's option values as a person writes them (jovtool's options): each parser returns ""
// with the value stored, or a one-line reason the text is refused that follows the option's
// name ("--colors takes a whole number from 2 to 256"), the value then untouched. The framing
// and timing values have their parsers beside them (Framing.h, Timing.h).
#pragma once

#include "convert/Fit.h"
#include "convert/Import.h"

#include <cstdint>
#include <optional>
#include <string>

// "pocket-pc", "smartphone" or "auto".
std::string ParsePlatformOption(const std::string& text, ImportPlatform* platform);
// "fill", "fit" or "stretch".
std::string ParseModeOption(const std::string& text, FitMode* mode);
// "X,Y,W,H" (ParseRectText), a crop in the turned picture's pixels; whether it lies inside the
// picture is the import's to say.
std::string ParseCropOption(const std::string& text, std::optional<CropRect>* crop);
// "RRGGBB" (six hex digits) or "transparent".
std::string ParseBackgroundOption(const std::string& text, Background* background);
// "RRGGBB" (six hex digits).
std::string ParseSettleOption(const std::string& text, SettleColour* colour);
// A whole number from kMinColors to kMaxColors.
std::string ParseColorsOption(const std::string& text, int* colors);
// A count of bytes from 1: digits, then K (1024) or M (1024 * 1024) if wanted.
std::string ParseMaxBytesOption(const std::string& text, uint64_t* bytes);
// A video clip's frames a second: a whole number from 1 to kMaxClipFps.
std::string ParseFpsOption(const std::string& text, int* fps);
// Where in a clip to begin: a time as ParseClipTime reads it.
std::string ParseStartOption(const std::string& text, double* seconds);
// How much of a clip to take: a time above 0, at most kMaxClipSeconds.
std::string ParseDurationOption(const std::string& text, double* seconds);
