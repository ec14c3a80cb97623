// The records of a template file: the platform it is made for, the transparent window and the
// GIF picture's bytes. Parsing here only decodes a record; whether an opened file is accepted as
// a template is decided above this layer, where its picture is decoded.
#pragma once

#include "platform/Rect.h"
#include "template/Platforms.h"

#include <cstdint>

enum TemplateRecordType : uint32_t
{
    kRecordPlatform = 1, // 4 bytes: the platform code
    kRecordImage = 2,    // the GIF file's bytes, unchanged
    kRecordWindow = 3,   // 16 bytes: signed left, top, right, bottom (right, bottom exclusive)
};

constexpr uint32_t kPlatformRecordLength = 4;
constexpr uint32_t kWindowRecordLength = 16;

// The platform code of a platform record. False, with nothing read, for a record shorter than
// 4 bytes (the writer never makes one; such a record is not adopted).
bool ParsePlatformRecord(const uint8_t* data, uint32_t length, uint32_t* code) noexcept;
// The window of a window record. False, with nothing read, for a record shorter than 16 bytes.
bool ParseWindowRecord(const uint8_t* data, uint32_t length, RECT* window) noexcept;

// Writes a whole template file in the fixed order: platform, window, image, end marker. The
// sequence stops at the first failing step, whose code is the result; on any failure the file
// at path is as it was before. 0 on success.
[[nodiscard]] uint32_t WriteTemplateFile(const char* path, uint32_t platformCode,
                                         const RECT& window, const uint8_t* image,
                                         uint32_t imageLength);
