// The built-in sample photo the preview shows in the transparent window when merging: a 60 x 80
// picture at 8 bits per pixel, compiled into the program as a BMP file (resources/).
#pragma once

#include <cstddef>
#include <cstdint>

class CDibSurface;

constexpr int32_t kSamplePhotoWidth = 60;
constexpr int32_t kSamplePhotoHeight = 80;

// The embedded BMP file's bytes; *length receives their count.
const uint8_t* SamplePhotoBmp(size_t* length);

// Decodes the embedded photo into *out: a 60 x 80 surface of palette indices, drawn without
// transparency. False, with *out empty, when it cannot be decoded (no memory); the window
// treats that as a failed start.
bool LoadSamplePhoto(CDibSurface* out);
