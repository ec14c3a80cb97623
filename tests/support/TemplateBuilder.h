// Builds template files (.jov) byte by byte in tests, well-formed or deliberately broken.
#pragma once

#include "platform/Rect.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TemplateBuilder
{
public:
    // A header with the version and nonce given and the matching check word.
    TemplateBuilder& Header(uint32_t version = 4097, uint32_t nonce = 0x12345678);
    TemplateBuilder& RawHeader(uint32_t magic, uint32_t version, uint32_t nonce, uint32_t check);
    // A record with its data and, unless pad is false, the zero padding.
    TemplateBuilder& Record(uint32_t type, const std::vector<uint8_t>& data, bool pad = true);
    TemplateBuilder& Platform(uint32_t code);
    TemplateBuilder& Window(int32_t left, int32_t top, int32_t right, int32_t bottom);
    TemplateBuilder& End() { return U32(0); }
    TemplateBuilder& U32(uint32_t value);
    TemplateBuilder& Bytes(const std::vector<uint8_t>& bytes);

    const std::vector<uint8_t>& Data() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// A well-formed template: header, platform, window and image records, end.
std::vector<uint8_t> MakeTemplate(uint32_t platform, const RECT& window,
                                  const std::vector<uint8_t>& gif);

// Reading back a template we wrote: the little-endian word at offset at (which must lie inside).
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at);
// The platform code and the window's left, top, right, bottom of a template written as the tool
// writes it (the platform record first, then the window record); empty for a file under 60 bytes.
std::vector<uint32_t> PlatformAndWindow(const std::string& path);

// n bytes counting up from first: recognisable record data.
std::vector<uint8_t> CountingBytes(size_t n, uint8_t first = 1);
