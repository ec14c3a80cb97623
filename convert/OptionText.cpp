/*
 * Turns the text typed for an import option into its typed value. Each parser checks the text
 * first and writes through its output pointer only on success, so a refused option leaves the
 * earlier setting in place. Whole numbers go through ParseWhole, colours through ParseHexColour
 * and times through ParseClipTime, while the enum options are compared with the names of their own
 * values. The returned string is both the result flag and the message: a caller tests whether it
 * is empty.
 */
#include "convert/OptionText.h"

#include "convert/VideoClip.h"
#include "platform/StringTable.h"
#include "template/RectText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {
// The cap on length is what keeps the later std::stoi and std::stoull calls from throwing on a
// number out of range. The cast matters because std::isdigit is undefined for a negative char.
bool AllDigits(const std::string& text, size_t most)
{
    return !text.empty() && text.size() <= most &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// A whole number of at most most digits from lowest to highest into *out; false otherwise.
bool ParseWhole(const std::string& text, size_t most, int lowest, int highest, int* out)
{
    // Signs, spaces and empty text stop here, so std::stoi sees digits only.
    if (!AllDigits(text, most))
        return false;
    const int value = std::stoi(text);
    if (value < lowest || value > highest)
        return false;
    *out = value;
    return true;
}

const char* const kTimeForm = "seconds (2.5) or minutes and seconds (1:02.5)";
} // namespace

std::string ParsePlatformOption(const std::string& text, ImportPlatform* platform)
{
    // The match is exact, capitals included.
    for (const ImportPlatform p :
         {ImportPlatform::Auto, ImportPlatform::PocketPC, ImportPlatform::SmartPhone})
        if (text == ImportPlatformName(p)) {
            *platform = p;
            return std::string();
        }
    return "takes pocket-pc, smartphone or auto";
}

std::string ParseModeOption(const std::string& text, FitMode* mode)
{
    for (const FitMode m : {FitMode::Fill, FitMode::Fit, FitMode::Stretch})
        if (text == FitModeName(m)) {
            *mode = m;
            return std::string();
        }
    return "takes fill, fit or stretch";
}

std::string ParseCropOption(const std::string& text, std::optional<CropRect>* crop)
{
    TypedRect rect;
    if (std::string problem = ParseRectText(text, &rect); !problem.empty())
        return problem;
    *crop = CropRect{rect.x, rect.y, rect.w, rect.h};
    return std::string();
}

namespace {

// Six hex digits as 0xRRGGBB; false for any other text.
bool ParseHexColour(const std::string& text, unsigned long* rgb)
{
    // Checked before std::strtoul, which by itself would take leading spaces, a sign or a 0x
    // prefix and stop quietly at the first bad character.
    if (text.size() != 6 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        }))
        return false;
    *rgb = std::strtoul(text.c_str(), nullptr, 16);
    return true;
}

} // namespace

std::string ParseBackgroundOption(const std::string& text, Background* background)
{
    // A fresh Background also drops any colour an earlier value had set.
    if (text == "transparent") {
        *background = Background{};
        return std::string();
    }
    unsigned long rgb = 0;
    if (!ParseHexColour(text, &rgb))
        return "takes RRGGBB (six hex digits) or transparent";
    background->transparent = false;
    // The casts keep the low eight bits: FF8000 shifted by 16 gives FF, shifted by 8 gives FF80
    // and so 80, and unshifted gives 00.
    background->red = static_cast<uint8_t>(rgb >> 16);
    background->green = static_cast<uint8_t>(rgb >> 8);
    background->blue = static_cast<uint8_t>(rgb);
    return std::string();
}

std::string ParseSettleOption(const std::string& text, SettleColour* colour)
{
    unsigned long rgb = 0;
    if (!ParseHexColour(text, &rgb))
        return "takes RRGGBB (six hex digits)";
    *colour = SettleColour{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                           static_cast<uint8_t>(rgb)};
    return std::string();
}

std::string ParseColorsOption(const std::string& text, int* colors)
{
    // The digit cap counts leading zeros, so 0016 is refused although 16 is in range.
    if (!ParseWhole(text, 3, kMinColors, kMaxColors, colors))
        return FormatString("takes a whole number from %d to %d", kMinColors, kMaxColors);
    return std::string();
}

std::string ParseMaxBytesOption(const std::string& text, uint64_t* bytes)
{
    std::string digits = text;
    uint64_t unit = 1;
    // The suffix is cut off before the digits are checked: 2M leaves 2 and gives 2097152, while K
    // alone leaves nothing and is refused.
    if (!digits.empty() && (digits.back() == 'K' || digits.back() == 'k')) {
        unit = 1024;
        digits.pop_back();
    } else if (!digits.empty() && (digits.back() == 'M' || digits.back() == 'm')) {
        unit = 1024 * 1024;
        digits.pop_back();
    }
    // Twelve digits times a mebibyte stays far inside 64 bits.
    const uint64_t value = AllDigits(digits, 12) ? std::stoull(digits) * unit : 0;
    // Zero stands for malformed text as well as a typed 0, so both get the same message.
    if (value < 1)
        return "takes a whole number of bytes, with K or M after it if wanted";
    *bytes = value;
    return std::string();
}

std::string ParseFpsOption(const std::string& text, int* fps)
{
    if (!ParseWhole(text, 2, 1, kMaxClipFps, fps))
        return FormatString("takes a whole number from 1 to %d", kMaxClipFps);
    return std::string();
}

std::string ParseStartOption(const std::string& text, double* seconds)
{
    double value = 0;
    if (!ParseClipTime(text, &value))
        return std::string("takes a time in ") + kTimeForm;
    *seconds = value;
    return std::string();
}

std::string ParseDurationOption(const std::string& text, double* seconds)
{
    double value = 0;
    // Zero is refused here, since a ClipRange duration of 0 means the default length.
    if (!ParseClipTime(text, &value) || value <= 0)
        return std::string("takes a length of time above 0 in ") + kTimeForm;
    // A length of exactly kMaxClipSeconds passes.
    if (value > kMaxClipSeconds)
        return FormatString("is at most %.0f seconds (1:00.0), not %s", kMaxClipSeconds,
                            text.c_str());
    *seconds = value;
    return std::string();
}
