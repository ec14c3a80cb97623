// Times of a clip as a person types and reads them.
#include "convert/VideoClip.h"

#include "platform/StringTable.h"

#include <cctype>
#include <cmath>

namespace {
// Digits with at most one decimal point and at least one digit; no sign, no exponent.
bool ParseDecimal(const std::string& text, double* out)
{
    bool digit = false;
    bool point = false;
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) != 0)
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    // A long run of digits is no time anyone means; it would only lose precision.
    if (!digit || text.size() > 12)
        return false;
    *out = std::strtod(text.c_str(), nullptr);
    return std::isfinite(*out);
}
} // namespace

bool ParseClipTime(const std::string& text, double* seconds)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return ParseDecimal(text, seconds);
    const std::string minutesText = text.substr(0, colon);
    const std::string secondsText = text.substr(colon + 1);
    double minutes = 0;
    double rest = 0;
    if (minutesText.find('.') != std::string::npos || !ParseDecimal(minutesText, &minutes) ||
        !ParseDecimal(secondsText, &rest) || rest >= 60)
        return false;
    *seconds = minutes * 60 + rest;
    return true;
}

std::string FormatClipTime(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    const long long tenths = std::llround(seconds * 10);
    return FormatString("%lld:%02lld.%lld", tenths / 600, tenths / 10 % 60, tenths % 10);
}
