// Temporary until the preview renderer lands: the 220 x 180 picture filled with the background.
#pragma once

#include "app/TemplateDocument.h"

#include <vector>

// Fills a 24-bit picture with the document's background colour and lends out its bytes and row
// stride. Render takes red from the colour's low byte and stores blue, green, red: 0x00FF8040
// becomes FF, 80, 40. Until the first Render the picture is all zeros, black.
class CPreviewRenderer
{
public:
    static constexpr int kWidth = 220;
    static constexpr int kHeight = 180;
    CPreviewRenderer() : m_bits(kWidth * kHeight * 3) {}
    bool IsReady() const { return true; }
    const uint8_t* Bits() const { return m_bits.data(); }
    int Stride() const { return kWidth * 3; }
    void Render(const CTemplateDocument& document)
    {
        const uint32_t c = document.BackgroundColour();
        for (size_t i = 0; i < m_bits.size(); i += 3) {
            m_bits[i] = static_cast<uint8_t>(c >> 16);
            m_bits[i + 1] = static_cast<uint8_t>(c >> 8);
            m_bits[i + 2] = static_cast<uint8_t>(c);
        }
    }

private:
    std::vector<uint8_t> m_bits;
};
