// The description of an image that `jovtool info` prints and `jovtool frames` reuses.
#pragma once

#include "cli/Report.h"
#include "imaging/readers/ImageReader.h"

#include <string>
#include <vector>

class CByteSource;

// The image and every frame as its reader describes them, without decoding any pixels.
// Throws the library's exceptions (the reader is closed again either way).
void DescribeImage(CByteSource* source, ImageInfo* info, std::vector<FrameInfo>* frames);

// A 0x00BBGGRR colour as "#RRGGBB".
std::string ColourText(uint32_t colour);

// The description of the picture at path: lines of text, or one JSON object (without a line end).
// False with *failure when it cannot be read or described. PNG and WebP pictures are described
// from their headers (size, frames, alpha), the others by the image library's readers.
bool DescribePictureFile(const std::string& path, bool json, std::string* out, Failure* failure);
