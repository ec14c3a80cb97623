// The import's option texts: what each parser takes, what it stores, and the reason it gives for
// what it refuses (a refusal leaves the value as it was).
#include "convert/OptionText.h"

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {
// Parses text into fresh options; "" and the stored value as text, or the refusal.
using Parse = std::function<std::string(const std::string& text, std::string* stored)>;

// Brings option parsers of different value types under one signature, so that a single table can
// check them. Each wrapper starts from a value fixed at file level, runs its parser on the row's
// text, and gives back the refusal along with whatever the value then holds, written as text. The
// table test calls a row's wrapper through a pointer and compares both results, so a parser that
// writes before it refuses fails just as one with the wrong message does.
template <typename Value, typename Show>
Parse Parser(std::string (*parser)(const std::string&, Value*), Value start, Show show)
{
    return [=](const std::string& text, std::string* stored) {
        // The lambda's captured copies are const, so the parser needs a local to write to. Making
        // it anew at each call also keeps one row's stored value from reaching the next row.
        Value value = start;
        const std::string problem = parser(text, &value);
        *stored = show(value);
        return problem;
    };
}

// Six decimals are printed, so 62.5 becomes "62.500000". Rows expecting a time build their text
// through this function too, which keeps both sides in the same form.
std::string Number(double v)
{
    return std::to_string(v);
}
std::string Colour(const Background& b)
{
    // The flag is looked at before the channels: a transparent background shows as the word
    // whatever colour it carries.
    if (b.transparent)
        return "transparent";
    char text[16];
    // Digits come out in lower case with leading zeros kept, which is why the row giving "A0b1C2"
    // expects "a0b1c2".
    std::snprintf(text, sizeof text, "%02x%02x%02x", b.red, b.green, b.blue);
    return text;
}

const Parse kPlatform = Parser(ParsePlatformOption, ImportPlatform::Auto,
                               [](ImportPlatform p) { return std::string(ImportPlatformName(p)); });
const Parse kMode =
    Parser(ParseModeOption, FitMode::Fill, [](FitMode m) { return std::string(FitModeName(m)); });
const Parse kBackground = Parser(ParseBackgroundOption, Background{}, Colour);
// The settle colour has no transparent form, so it is shown through an opaque Background. A
// refused row expects "ffffff", the default it started from.
const Parse kSettle = Parser(ParseSettleOption, SettleColour{}, [](SettleColour c) {
    return Colour(Background{false, c.red, c.green, c.blue});
});
// No accepted numeric row stores 7, so a 7 found afterwards shows that the start value was left
// alone.
const Parse kColors = Parser(ParseColorsOption, 7, [](int v) { return std::to_string(v); });
// The start value must have exactly the type the parser writes, since Value is deduced from both
// arguments; a plain 7 would give int against uint64_t and not compile.
const Parse kMaxBytes =
    Parser(ParseMaxBytesOption, uint64_t(7), [](uint64_t v) { return std::to_string(v); });
const Parse kFps = Parser(ParseFpsOption, 7, [](int v) { return std::to_string(v); });
const Parse kStart = Parser(ParseStartOption, 7.0, Number);
const Parse kDuration = Parser(ParseDurationOption, 7.0, Number);

struct Row
{
    const char* name;
    const Parse* parse;
    const char* text;
    std::string stored;  // the value afterwards (the start value when refused)
    const char* refusal; // "" when taken
};

TEST(OptionTextTest, EachParserTakesItsFormsAndRefusesTheRest)
{
    const char* const wholeColours = "takes a whole number from 2 to 256";
    const char* const bytes = "takes a whole number of bytes, with K or M after it if wanted";
    const char* const time = "takes a time in seconds (2.5) or minutes and seconds (1:02.5)";
    const char* const length =
        "takes a length of time above 0 in seconds (2.5) or minutes and seconds (1:02.5)";
    // The limits are tested from both sides: 2 and 256 colours pass where 1 and 257 do not. K
    // multiplies by 1024, so 40k is 40960. Twelve digits with M give 999999999999 * 1048576 =
    // 1048575999998951424, which still fits in 64 bits, while a thirteenth digit is refused even
    // without a suffix.
    const Row rows[] = {
        {"PlatformName", &kPlatform, "smartphone", "smartphone", ""},
        {"PlatformOtherCase", &kPlatform, "Pocket-PC", "auto",
         "takes pocket-pc, smartphone or auto"},
        {"ModeName", &kMode, "stretch", "stretch", ""},
        {"ModeEmpty", &kMode, "", "fill", "takes fill, fit or stretch"},
        {"BackgroundHex", &kBackground, "A0b1C2", "a0b1c2", ""},
        {"BackgroundTransparent", &kBackground, "transparent", "transparent", ""},
        {"BackgroundShort", &kBackground, "fff", "transparent",
         "takes RRGGBB (six hex digits) or transparent"},
        {"BackgroundNotHex", &kBackground, "12345g", "transparent",
         "takes RRGGBB (six hex digits) or transparent"},
        {"SettleHex", &kSettle, "00Ff80", "00ff80", ""},
        {"SettleNotTransparent", &kSettle, "transparent", "ffffff",
         "takes RRGGBB (six hex digits)"},
        {"ColoursLowest", &kColors, "2", "2", ""},
        {"ColoursHighest", &kColors, "256", "256", ""},
        {"ColoursBelow", &kColors, "1", "7", wholeColours},
        {"ColoursAbove", &kColors, "257", "7", wholeColours},
        {"ColoursSigned", &kColors, "+16", "7", wholeColours},
        {"ColoursLongDigits", &kColors, "0016", "7", wholeColours},
        {"BytesPlain", &kMaxBytes, "1", "1", ""},
        {"BytesKibi", &kMaxBytes, "40k", "40960", ""},
        {"BytesMebi", &kMaxBytes, "2M", "2097152", ""},
        {"BytesLargest", &kMaxBytes, "999999999999M", "1048575999998951424", ""},
        {"BytesZero", &kMaxBytes, "0K", "7", bytes},
        {"BytesSuffixOnly", &kMaxBytes, "K", "7", bytes},
        {"BytesOtherUnit", &kMaxBytes, "3G", "7", bytes},
        {"BytesTooManyDigits", &kMaxBytes, "1000000000000", "7", bytes},
        {"FpsHighest", &kFps, "50", "50", ""},
        {"FpsZero", &kFps, "0", "7", "takes a whole number from 1 to 50"},
        {"FpsAbove", &kFps, "51", "7", "takes a whole number from 1 to 50"},
        {"StartMinutes", &kStart, "1:02.5", Number(62.5), ""},
        {"StartZero", &kStart, "0", Number(0), ""},
        {"StartWords", &kStart, "soon", Number(7), time},
        {"StartNegative", &kStart, "-1", Number(7), time},
        {"DurationMinute", &kDuration, "1:00", Number(60), ""},
        {"DurationZero", &kDuration, "0", Number(7), length},
        {"DurationOverAMinute", &kDuration, "60.5", Number(7),
         "is at most 60 seconds (1:00.0), not 60.5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string stored;
        // This call fills stored, so it has to come before the comparison below. Comparing with an
        // empty refusal is what marks a row as accepted.
        EXPECT_EQ((*row.parse)(row.text, &stored), row.refusal);
        EXPECT_EQ(stored, row.stored);
    }
}
} // namespace
