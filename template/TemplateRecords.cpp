// Template records: the platform table, record parsing and the save writer.
#include "template/TemplateRecords.h"

#include "template/RecordContainer.h"

#include <array>

namespace {
constexpr std::array<PlatformSpec, 2> kPlatforms = {{
    {kPlatformSmartPhone, "SmartPhone", 176, 180},
    {kPlatformPocketPC, "Pocket PC", 218, 172},
}};

uint32_t GetU32(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void PutU32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}
} // namespace

const PlatformSpec* FindPlatform(uint32_t code) noexcept
{
    for (const PlatformSpec& p : kPlatforms)
        if (p.code == code)
            return &p;
    return nullptr;
}

bool ParsePlatformRecord(const uint8_t* data, uint32_t length, uint32_t* code) noexcept
{
    if (data == nullptr || length < kPlatformRecordLength)
        return false;
    *code = GetU32(data);
    return true;
}

bool ParseWindowRecord(const uint8_t* data, uint32_t length, RECT* window) noexcept
{
    if (data == nullptr || length < kWindowRecordLength)
        return false;
    // The file holds two's-complement numbers; the conversion to int32_t keeps them.
    SetRect(window, static_cast<int32_t>(GetU32(data)), static_cast<int32_t>(GetU32(data + 4)),
            static_cast<int32_t>(GetU32(data + 8)), static_cast<int32_t>(GetU32(data + 12)));
    return true;
}

uint32_t WriteTemplateFile(const char* path, uint32_t platformCode, const RECT& window,
                           const uint8_t* image, uint32_t imageLength)
{
    std::array<uint8_t, kPlatformRecordLength> platform{};
    PutU32(platform.data(), platformCode);
    std::array<uint8_t, kWindowRecordLength> rect{};
    PutU32(&rect[0], static_cast<uint32_t>(window.left));
    PutU32(&rect[4], static_cast<uint32_t>(window.top));
    PutU32(&rect[8], static_cast<uint32_t>(window.right));
    PutU32(&rect[12], static_cast<uint32_t>(window.bottom));

    CRecordContainer container;
    uint32_t rc = container.Create(path);
    if (rc == 0)
        rc = container.WriteRecord(kRecordPlatform, kPlatformRecordLength, platform.data());
    if (rc == 0)
        rc = container.WriteRecord(kRecordWindow, kWindowRecordLength, rect.data());
    if (rc == 0)
        rc = container.WriteRecord(kRecordImage, imageLength, image);
    const uint32_t finished = container.Finish(rc == 0);
    return rc != 0 ? rc : finished;
}
