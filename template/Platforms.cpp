// The platform table's look-ups and the transparent window's rules.
#include "template/Platforms.h"

#include "platform/StringTable.h"

// The result points into the constant table, so it stays valid and is not to be freed.
const PlatformSpec* FindPlatform(uint32_t code) noexcept
{
    for (const PlatformSpec& p : kPlatforms)
        if (p.code == code)
            return &p;
    return nullptr;
}

// Both sides must match: 176 x 180 finds SmartPhone, 180 x 176 finds nothing.
const PlatformSpec* FindPlatformBySize(int32_t width, int32_t height) noexcept
{
    for (const PlatformSpec& p : kPlatforms)
        if (p.width == width && p.height == height)
            return &p;
    return nullptr;
}

const PlatformSpec& PlatformFor(bool pocketPC) noexcept
{
    return pocketPC ? kPocketPCSpec : kSmartPhoneSpec;
}

TransparentWindow DefaultWindow(const PlatformSpec& platform) noexcept
{
    return TransparentWindow{(platform.width - kDefaultWindowWidth) / 2,
                             (platform.height - kDefaultWindowHeight) / 2, kDefaultWindowWidth,
                             kDefaultWindowHeight};
}

namespace {
// The first rule the window breaks, or "".
std::string BrokenRule(int64_t x, int64_t y, int64_t w, int64_t h, int32_t width, int32_t height)
{
    // The order decides which message the user sees when several rules are broken. The sums come
    // last, so they are only reported for a window whose own four values are acceptable.
    if (x < 0)
        return "X is below 0";
    if (y < 0)
        return "Y is below 0";
    if (w < 1)
        return "W is below 1";
    if (h < 1)
        return "H is below 1";
    if (x + w > width)
        return FormatString("X + W is %lld, more than %d", static_cast<long long>(x + w), width);
    if (y + h > height)
        return FormatString("Y + H is %lld, more than %d", static_cast<long long>(y + h), height);
    return std::string();
}

// Values beyond this are far outside any image; capping them keeps the sums from overflowing.
constexpr int64_t kFarOutside = int64_t{1} << 40;

// Two capped values add up to at most 2^41 in size, well within 64 bits. The cap lies far above
// any 32-bit image size and keeps the sign, so no comparison with the image changes its outcome.
int64_t Capped(int64_t v) noexcept
{
    return v > kFarOutside ? kFarOutside : (v < -kFarOutside ? -kFarOutside : v);
}
} // namespace

bool IsWindowInside(int64_t x, int64_t y, int64_t w, int64_t h, int32_t imageWidth,
                    int32_t imageHeight) noexcept
{
    x = Capped(x);
    y = Capped(y);
    w = Capped(w);
    h = Capped(h);
    return x >= 0 && y >= 0 && w >= 1 && h >= 1 && x + w <= imageWidth && y + h <= imageHeight;
}

std::string TrySetWindow(TransparentWindow* window, const PlatformSpec& platform, int64_t x,
                         int64_t y, int64_t w, int64_t h)
{
    // Once this holds, all four values lie between 0 and the image's size, so the casts to 32 bits
    // lose nothing.
    if (IsWindowInside(x, y, w, h, platform.width, platform.height)) {
        *window = TransparentWindow{static_cast<int32_t>(x), static_cast<int32_t>(y),
                                    static_cast<int32_t>(w), static_cast<int32_t>(h)};
        return std::string();
    }
    // BrokenRule gets the same capped values that IsWindowInside tested, so it finds the rule that
    // failed there. For huge input the sum in the message is therefore the capped one.
    return FormatString("does not fit the %dx%d %s image: ", platform.width, platform.height,
                        platform.name) +
           BrokenRule(Capped(x), Capped(y), Capped(w), Capped(h), platform.width, platform.height);
}

// The size is cut before the position, because the position is worked out from the cut size. On a
// width of 218, x 200 with w 60 moves to x 158, and x 200 with w 300 becomes x 0 with w 218. A
// negative x stays negative.
TransparentWindow FitWindow(TransparentWindow window, const PlatformSpec& platform) noexcept
{
    if (window.w > platform.width)
        window.w = platform.width;
    // Added in 64 bits, since x may be close to the 32-bit limit.
    if (int64_t{window.x} + window.w > platform.width)
        window.x = platform.width - window.w;
    if (window.h > platform.height)
        window.h = platform.height;
    if (int64_t{window.y} + window.h > platform.height)
        window.y = platform.height - window.h;
    return window;
}
