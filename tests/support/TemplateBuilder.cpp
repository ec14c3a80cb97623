// Template file builder for tests.
#include "support/TemplateBuilder.h"

#include "platform/ByteOrder.h"
#include "support/ByteWriter.h"
#include "support/TempDir.h"
#include "template/RecordContainer.h"
#include "template/TemplateRecords.h"

#include <stdexcept>

// Assembles a template's bytes in one growing vector. The calls append in the order they are made
// and return the builder, so a chain reads like the file: header, records, end marker. Nothing
// checks that order or the values, which is how tests get broken files. The free functions below
// supply record data and read words back out of finished templates.
TemplateBuilder& TemplateBuilder::Header(uint32_t version, uint32_t nonce)
{
    return RawHeader(CRecordContainer::kMagic, version, nonce,
                     CRecordContainer::CheckWord(nonce, version));
}

TemplateBuilder& TemplateBuilder::RawHeader(uint32_t magic, uint32_t version, uint32_t nonce,
                                            uint32_t check)
{
    return U32(magic).U32(version).U32(nonce).U32(check);
}

TemplateBuilder& TemplateBuilder::Record(uint32_t type, const std::vector<uint8_t>& data, bool pad)
{
    U32(type).U32(static_cast<uint32_t>(data.size())).Bytes(data);
    // The length word written above keeps the unpadded size. Five data bytes get (4 - 1) % 4 = 3
    // zeros; for eight, the outer % 4 turns 4 into 0.
    if (pad)
        m_bytes.resize(m_bytes.size() + (4 - data.size() % 4) % 4, 0);
    return *this;
}

TemplateBuilder& TemplateBuilder::Platform(uint32_t code)
{
    return U32(kRecordPlatform).U32(4).U32(code);
}

TemplateBuilder& TemplateBuilder::Window(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return U32(kRecordWindow)
        .U32(16)
        .U32(static_cast<uint32_t>(left))
        .U32(static_cast<uint32_t>(top))
        .U32(static_cast<uint32_t>(right))
        .U32(static_cast<uint32_t>(bottom));
}

TemplateBuilder& TemplateBuilder::U32(uint32_t value)
{
    bytes::AppendU32LE(m_bytes, value);
    return *this;
}

TemplateBuilder& TemplateBuilder::Bytes(const std::vector<uint8_t>& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<uint8_t> CountingBytes(size_t n, uint8_t first)
{
    std::vector<uint8_t> out(n);
    // The cast wraps after 255: counting from 1, element 255 is 0 again.
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(first + i);
    return out;
}

std::vector<uint8_t> MakeTemplate(uint32_t platform, const RECT& window,
                                  const std::vector<uint8_t>& gif)
{
    return TemplateBuilder()
        .Header()
        .Platform(platform)
        .Window(window.left, window.top, window.right, window.bottom)
        .Record(2, gif)
        .End()
        .Data();
}

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at)
{
    // Subtracting after the first test avoids at + 4, which could wrap for a huge offset and pass.
    if (at > bytes.size() || bytes.size() - at < 4)
        throw std::out_of_range("U32At: past the end of the bytes");
    return LoadU32LE(bytes.data() + at);
}

std::vector<uint32_t> PlatformAndWindow(const std::string& path)
{
    const std::vector<uint8_t> b = ReadFileBytes(path);
    if (b.size() < 60)
        return {};
    // The header takes 16 bytes, so the platform record's type, length and code are at 16, 20 and
    // 24. The window record starts at 28 and its four numbers at 36.
    return {U32At(b, 24), U32At(b, 36), U32At(b, 40), U32At(b, 44), U32At(b, 48)};
}
