// The palette record that passes between the readers, the surfaces and the compositor: a version
// word, the count of entries in use and 256 entries of red, green, blue and a flags byte. Readers
// fill it; a 1-byte surface owns one; the compositor reads entry i for pixel value i whatever the
// count says.
#pragma once

#include <cstdint>

struct PaletteEntry
{
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t flags;
};

constexpr uint16_t kPaletteVersion = 0x30;

struct PaletteRecord
{
    uint16_t version;
    uint16_t count; // entries in use, 0 for none
    PaletteEntry entries[256];
};
