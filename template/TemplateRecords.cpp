// Template records: record parsing and the save writer.
#include "template/TemplateRecords.h"

#include "platform/ByteOrder.h"
#include "template/RecordContainer.h"

#include <array>

// Decodes the fixed-length records from bytes the caller keeps, and builds a new file through one
// local container. Each parser checks the pointer and the length before it loads a number, and
// leaves its output alone when it returns false. A longer record passes, with the bytes past the
// fixed length ignored. The writer threads one result code through its steps, so a step runs only
// while the code is still 0.
bool ParsePlatformRecord(const uint8_t* data, uint32_t length, uint32_t* code) noexcept
{
    if (data == nullptr || length < kPlatformRecordLength)
        return false;
    *code = LoadU32LE(data);
    return true;
}

bool ParseWindowRecord(const uint8_t* data, uint32_t length, RECT* window) noexcept
{
    if (data == nullptr || length < kWindowRecordLength)
        return false;
    // The file holds two's-complement numbers; the conversion to int32_t keeps them.
    SetRect(window, static_cast<int32_t>(LoadU32LE(data)),
            static_cast<int32_t>(LoadU32LE(data + 4)), static_cast<int32_t>(LoadU32LE(data + 8)),
            static_cast<int32_t>(LoadU32LE(data + 12)));
    return true;
}

uint32_t WriteTemplateFile(const char* path, uint32_t platformCode, const RECT& window,
                           const uint8_t* image, uint32_t imageLength)
{
    std::array<uint8_t, kPlatformRecordLength> platform{};
    StoreU32LE(platform.data(), platformCode);
    std::array<uint8_t, kWindowRecordLength> rect{};
    StoreU32LE(&rect[0], static_cast<uint32_t>(window.left));
    StoreU32LE(&rect[4], static_cast<uint32_t>(window.top));
    StoreU32LE(&rect[8], static_cast<uint32_t>(window.right));
    StoreU32LE(&rect[12], static_cast<uint32_t>(window.bottom));

    CRecordContainer container;
    uint32_t rc = container.Create(path);
    if (rc == 0)
        rc = container.WriteRecord(kRecordPlatform, kPlatformRecordLength, platform.data());
    if (rc == 0)
        rc = container.WriteRecord(kRecordWindow, kWindowRecordLength, rect.data());
    if (rc == 0)
        rc = container.WriteRecord(kRecordImage, imageLength, image);
    // Runs after a failed step too: Finish(false) then removes the temporary instead of replacing
    // the destination.
    const uint32_t finished = container.Finish(rc == 0);
    // Finish(false) reports 0, so its result alone would turn a failed write into success.
    return rc != 0 ? rc : finished;
}
