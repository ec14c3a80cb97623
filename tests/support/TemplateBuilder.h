// Builds template files (.jov) byte by byte in tests, well-formed or deliberately broken.
#pragma once

#include "platform/Rect.h"

#include <cstddef>
#include <cstdint>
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

// n bytes counting up from first: recognisable record data.
std::vector<uint8_t> CountingBytes(size_t n, uint8_t first = 1);
