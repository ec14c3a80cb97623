// The two platforms a template is made for, the window a new template starts with, and the rules
// every transparent window obeys. One table serves the container's records, the document, the
// window and jovtool, so a size or a name is written down once.
#pragma once

#include <array>
#include <cstdint>
#include <string>

enum PlatformCode : uint32_t
{
    kPlatformSmartPhone = 1,
    kPlatformPocketPC = 2,
};

struct PlatformSpec
{
    uint32_t code;    // as the platform record stores it
    const char* name; // as the user reads it
    int32_t width;    // the template image's size
    int32_t height;
};

inline constexpr std::array<PlatformSpec, 2> kPlatforms = {{
    {kPlatformSmartPhone, "SmartPhone", 176, 180},
    {kPlatformPocketPC, "Pocket PC", 218, 172},
}};
inline constexpr const PlatformSpec& kSmartPhoneSpec = kPlatforms[0];
inline constexpr const PlatformSpec& kPocketPCSpec = kPlatforms[1];

// The platform of a code, or null for a code that names none.
const PlatformSpec* FindPlatform(uint32_t code) noexcept;
// The platform whose template image is width x height, or null.
const PlatformSpec* FindPlatformBySize(int32_t width, int32_t height) noexcept;
// Pocket PC or SmartPhone, as a yes/no flag keeps it.
const PlatformSpec& PlatformFor(bool pocketPC) noexcept;

// The transparent window in pixels of the template image: left, top, width, height.
struct TransparentWindow
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

inline bool operator==(const TransparentWindow& a, const TransparentWindow& b) noexcept
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
inline bool operator!=(const TransparentWindow& a, const TransparentWindow& b) noexcept
{
    return !(a == b);
}

// The sample photo's size, which a new template's window takes.
constexpr int32_t kDefaultWindowWidth = 60;
constexpr int32_t kDefaultWindowHeight = 80;

// The 60 x 80 window centred in the platform's image (79, 46 for Pocket PC; 58, 50 for
// SmartPhone).
TransparentWindow DefaultWindow(const PlatformSpec& platform) noexcept;

// Whether X, Y, W, H form a window inside an imageWidth x imageHeight image: 0 <= X, 0 <= Y,
// W >= 1, H >= 1, X + W <= width, Y + H <= height.
bool IsWindowInside(int64_t x, int64_t y, int64_t w, int64_t h, int32_t imageWidth,
                    int32_t imageHeight) noexcept;

// Sets *window to X, Y, W, H when they form a window inside the platform's image. Otherwise
// *window is left as it was and the result says why, as "does not fit the 218x172 Pocket PC
// image: X + W is 260, more than 218"; empty when the window was set.
[[nodiscard]] std::string TrySetWindow(TransparentWindow* window, const PlatformSpec& platform,
                                       int64_t x, int64_t y, int64_t w, int64_t h);

// The window pulled inside the platform's image: W = min(W, width), then X moves left when
// X + W passes the width; the same for H and Y. Nothing else is clamped.
TransparentWindow FitWindow(TransparentWindow window, const PlatformSpec& platform) noexcept;
