// Helpers shared by the jovtool commands: PNG and whole-file output, surfaces as RGBA.
#pragma once

#include "cli/Json.h"
#include "imaging/render/SurfaceRgba.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CDibSurface;

// An 8-bit RGBA (channels 4) or RGB (channels 3) PNG of width x height from rows packed without
// padding, into *bytes. Returns "" or the reason it failed.
std::string EncodePng(int width, int height, int channels, const uint8_t* pixels,
                      std::vector<uint8_t>* bytes);

// Encodes the PNG and writes it as WriteWholeFile does. Returns false with a reason in *error
// (which does not repeat the path).
bool WritePng(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
              std::string* error);
// A surface as an RGBA PNG, written as WritePng does.
bool WriteSurfacePng(const std::string& path, const CDibSurface& surface, std::string* error);

// Whether an output goes straight into a stream rather than replacing a file: "-" (standard
// output), a descriptor of ours (/dev/stdout, /dev/fd/N, whatever it is), or a pipe, device or
// socket standing at path (/dev/null).
bool WritesStream(const std::string& path);

// Writes bytes to path whole or not at all: an earlier file there survives a failure. A stream
// (WritesStream) is written straight. The new file replaces the old at once, without waiting for
// the disk (templates, written by WriteTemplateFile, are synced). Returns an empty text, or
// "cannot be written: REASON" (without the path).
std::string WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
