// jovtool's JSON strings: escaping and UTF-8 repair.
#include "cli/Json.h"

#include <cstdio>

namespace {
// Turns arbitrary bytes into JSON string literals and hex text. Utf8SequenceLength alone decides
// what is well-formed: IsUtf8 walks a text by its lengths and stops at the first 0, while
// JsonString walks the same way but writes a replacement for a 0 and goes on. JsonNameMembers
// builds on both, so a name gets its extra hex member exactly when JsonString had to replace
// something in it.
constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// The length of the well-formed UTF-8 sequence at text[at], or 0 when the byte there does not
// start one. The ranges are those of the Unicode standard's table of well-formed sequences.
size_t Utf8SequenceLength(const std::string& text, size_t at) noexcept
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    // These bounds apply to the second byte alone, the only one whose range depends on the lead;
    // later bytes are checked against 0x80 to 0xBF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        return 0;
    }
    // Must come before byte(at + 1) is read. Both callers keep at below size(), so the subtraction
    // cannot wrap. A text ending in E2 82 has 2 bytes left of 3 and gives 0.
    if (text.size() - at < length)
        return 0;
    // For E0 80 80 low is 0xA0, so the second byte fails here.
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

void AppendEscaped(std::string* out, unsigned char c)
{
    switch (c) {
    case '"':
        *out += "\\\"";
        break;
    case '\\':
        *out += "\\\\";
        break;
    case '\n':
        *out += "\\n";
        break;
    case '\r':
        *out += "\\r";
        break;
    case '\t':
        *out += "\\t";
        break;
    default:
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            *out += buf;
        } else {
            *out += static_cast<char>(c);
        }
    }
}
} // namespace

bool IsUtf8(const std::string& text) noexcept
{
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        if (length == 0) {
            out += kReplacement;
            // Only one byte is skipped, so a good character after a broken lead survives: E2 41
            // becomes U+FFFD and then "A".
            ++at;
        } else if (length == 1) {
            AppendEscaped(&out, static_cast<unsigned char>(text[at]));
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out + "\"";
}

std::string HexBytes(const std::string& text)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(text.size() * 2);
    for (const char ch : text) {
        // Where char is signed, a byte over 0x7F would be negative and index before the table.
        // 0xE9 gives 14 and 9, hence "e9".
        const auto c = static_cast<unsigned char>(ch);
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0xF];
    }
    return hex;
}

std::string JsonNameMembers(const std::string& key, const std::string& name, bool compact)
{
    const std::string separator = compact ? ":" : ": ";
    std::string members = JsonString(key) + separator + JsonString(name);
    if (!IsUtf8(name))
        members += (compact ? "," : ", ") + JsonString(key + "_bytes") + separator +
                   JsonString(HexBytes(name));
    return members;
}
