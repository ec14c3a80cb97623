// The "X,Y,W,H" text of --window and --crop, and the refusal that names a typed window.
#include "template/RectText.h"

#include <gtest/gtest.h>

namespace {
// Compared in full, so a change to the parser's wording has to be made here as well.
constexpr const char* kRefused = "takes X,Y,W,H (four whole numbers)";

TEST(RectText, ReadsFourWholeNumbersAndNothingElse)
{
    // When taken is false, want is not looked at. The two long rows mark the limit on digits:
    // thirteen are read, fourteen are refused.
    struct Row
    {
        const char* name;
        const char* text;
        bool taken;
        TypedRect want;
    } rows[] = {
        {"plain", "1,2,30,40", true, {"1,2,30,40", 1, 2, 30, 40}},
        {"negative numbers kept to be refused later",
         "-1,0,-5,1",
         true,
         {"-1,0,-5,1", -1, 0, -5, 1}},
        {"leading zeros", "007,0,1,1", true, {"007,0,1,1", 7, 0, 1, 1}},
        {"thirteen digits",
         "0,0,1,9999999999999",
         true,
         {"0,0,1,9999999999999", 0, 0, 1, 9999999999999}},
        {"fourteen digits", "0,0,1,99999999999999", false, {}},
        {"three numbers", "1,2,3", false, {}},
        {"five numbers", "1,2,3,4,5", false, {}},
        {"empty", "", false, {}},
        {"empty number", "1,,3,4", false, {}},
        {"trailing comma", "1,2,3,4,", false, {}},
        {"space", "1, 2,3,4", false, {}},
        {"sign alone", "-,2,3,4", false, {}},
        {"plus sign", "+1,2,3,4", false, {}},
        {"fraction", "1.5,2,3,4", false, {}},
        {"another separator", "1x2x3x4", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts from values no row expects, so the refused rows can show that a failed parse
        // leaves the output as it was.
        TypedRect got{"untouched", 9, 9, 9, 9};
        const std::string problem = ParseRectText(row.text, &got);
        if (!row.taken) {
            EXPECT_EQ(problem, kRefused);
            EXPECT_EQ(got.text, "untouched");
            EXPECT_EQ(got.x, 9);
            continue;
        }
        // An empty string means success. The text must come back exactly as typed, so "007" keeps
        // its zeros although x is 7.
        EXPECT_EQ(problem, "");
        EXPECT_EQ(got.text, row.want.text);
        EXPECT_EQ(got.x, row.want.x);
        EXPECT_EQ(got.y, row.want.y);
        EXPECT_EQ(got.w, row.want.w);
        EXPECT_EQ(got.h, row.want.h);
    }
}

// The refusal names the window as typed, then says which rule it breaks; a window that fits is
// placed.
TEST(RectText, APlacedWindowIsRefusedInTheWordsItWasTypedIn)
{
    TypedRect typed;
    // The leading zero is there to show up in the refusal: the message repeats 0200 as typed but
    // calculates with 200, and 200 + 60 = 260 is over 218.
    ASSERT_EQ(ParseRectText("0200,0,60,80", &typed), "");
    TransparentWindow window{1, 2, 3, 4};
    EXPECT_EQ(PlaceTypedWindow(typed, kPocketPCSpec, &window),
              "the window 0200,0,60,80 does not fit the 218x172 Pocket PC image: X + W is 260, "
              "more than 218");
    // A refusal must not touch the window, which still holds its starting values; the call after
    // it fits and overwrites all four.
    EXPECT_EQ(window, (TransparentWindow{1, 2, 3, 4}));
    EXPECT_EQ(PlaceTypedWindow(TypedRectOf(5, 6, 60, 80), kSmartPhoneSpec, &window), "");
    EXPECT_EQ(window, (TransparentWindow{5, 6, 60, 80}));
    // The height is too large for 32 bits, so this also checks that formatting does not cut it
    // short.
    EXPECT_EQ(RectText(-1, 0, 1, 9999999999), "-1,0,1,9999999999");
}
} // namespace
