// Reading "X,Y,W,H" and naming a typed window in its refusal.
#include "template/RectText.h"

#include "platform/StringTable.h"

namespace {
// Larger numbers are refused while they are read, so that no sum can overflow.
constexpr int64_t kMostBeforeDigit = 1000000000000LL;

// One whole number at text[*at], '-' allowed first; false when there is no digit.
bool ReadWhole(const std::string& text, size_t* at, int64_t* out)
{
    size_t i = *at;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    const size_t start = i;
    int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Checked before the multiplication, so the value never passes 10000000000009 and adding
        // two of them stays far inside 64 bits.
        if (value > kMostBeforeDigit)
            return false;
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    // start lies after the sign, so a lone "-" is refused like an empty field. *at and *out change
    // only on success.
    if (i == start)
        return false;
    *out = negative ? -value : value;
    *at = i;
    return true;
}
} // namespace

std::string RectText(int64_t x, int64_t y, int64_t w, int64_t h)
{
    // int64_t may be long or long long depending on the platform; the casts make the arguments
    // match %lld.
    return FormatString("%lld,%lld,%lld,%lld", static_cast<long long>(x), static_cast<long long>(y),
                        static_cast<long long>(w), static_cast<long long>(h));
}

TypedRect TypedRectOf(int64_t x, int64_t y, int64_t w, int64_t h)
{
    return TypedRect{RectText(x, y, w, h), x, y, w, h};
}

std::string ParseRectText(const std::string& text, TypedRect* rect)
{
    const char* const refusal = "takes X,Y,W,H (four whole numbers)";
    int64_t values[4] = {0, 0, 0, 0};
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        // The test itself steps over the comma, leaving at on the next number's first character.
        // Spaces are not skipped, so "10, 20,60,80" is refused.
        if (i > 0 && (at >= text.size() || text[at++] != ','))
            return refusal;
        if (!ReadWhole(text, &at, &values[i]))
            return refusal;
    }
    // Anything after the fourth number refuses the whole text, as in "1,2,3,4,5".
    if (at != text.size())
        return refusal;
    *rect = TypedRect{text, values[0], values[1], values[2], values[3]};
    return std::string();
}

std::string PlaceTypedWindow(const TypedRect& typed, const PlatformSpec& platform,
                             TransparentWindow* window)
{
    const std::string refusal = TrySetWindow(window, platform, typed.x, typed.y, typed.w, typed.h);
    // An empty refusal means the window has been set, and it is passed on as success. Otherwise
    // typed.text is quoted, so leading zeros appear as they were typed.
    return refusal.empty() ? refusal : "the window " + typed.text + " " + refusal;
}
