// The description of an image that `jovtool info` prints and `jovtool frames` reuses.
#pragma once

#include "imaging/readers/ImageReader.h"

#include <string>
#include <vector>

// The image and every frame as its reader describes them, without decoding any pixels.
// Throws the library's exceptions (the reader is closed again either way).
void DescribeImage(const char* path, ImageInfo* info, std::vector<FrameInfo>* frames);

// Prints the description of the image at path, as text or as one JSON object. Returns the
// command's exit status; failures are one line on stderr.
int PrintImageInfo(const std::string& path, bool json);
