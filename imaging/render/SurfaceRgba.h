// A surface's pixels as RGBA, for the callers that hand pictures on to other libraries (the
// import's stills, jovtool's PNG output).
#pragma once

#include <cstdint>
#include <vector>

class CDibSurface;

// RGBA rows of a surface, packed (width * 4 bytes a row): palette colours for 1-byte surfaces
// (alpha 0 exactly at the transparent index, else 255), opaque colour for 3-byte ones.
std::vector<uint8_t> SurfaceToRgba(const CDibSurface& surface);
