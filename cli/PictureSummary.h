// What `jovtool info` says about a PNG or WebP picture, which the image library's readers do not
// read (the import reads them through libpng and libwebp): its size, frame count and whether it
// has an alpha channel, from the headers alone.
#pragma once

#include "convert/PictureDecoder.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct PictureSummary
{
    ImageFormat format = FormatUnknown;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frameCount = 0;
    bool alpha = false; // an alpha channel, or a PNG's transparency chunk
};

// Whether data starts like a PNG or a WebP file.
bool HasPictureSummary(const uint8_t* data, size_t size) noexcept;

// Reads the summary of a PNG or WebP file. Returns "" or the reason the headers are refused.
std::string SummarizePicture(const uint8_t* data, size_t size, PictureSummary* summary);
