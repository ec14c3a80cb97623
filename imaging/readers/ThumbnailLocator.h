// The hook through which preview loading finds an EXIF thumbnail inside a JPEG file: true with
// the thumbnail stream's offset from the start of the file and its length, false when the file
// has none (every failure of the locator counts as none).
#pragma once

#include <cstdint>

bool LocateExifThumbnail(const char* fileName, uint32_t* offset, uint32_t* length);
