// The description of an image that `jovtool info` prints and `jovtool frames` reuses.
#pragma once

#include "imaging/readers/ImageReader.h"

#include <string>
#include <vector>

class CByteSource;

// The image and every frame as its reader describes them, without decoding any pixels.
// Throws the library's exceptions (the reader is closed again either way).
void DescribeImage(CByteSource* source, ImageInfo* info, std::vector<FrameInfo>* frames);

// A 0x00BBGGRR colour as "#RRGGBB".
std::string ColourText(uint32_t colour);

// Prints the description of the picture at path, as text or as one JSON object. Returns the
// command's exit status; a failure is reported as every failure is.
int PrintImageInfo(const std::string& path, bool json);
