// The platform table's look-ups, the start-up window and the one rule every transparent window
// obeys, with the reason it gives for a refusal.
#include "template/Platforms.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {
TEST(Platforms, LookUpsByCodeAndBySize)
{
    EXPECT_EQ(FindPlatformBySize(218, 172), &kPocketPCSpec);
    EXPECT_EQ(FindPlatformBySize(176, 180), &kSmartPhoneSpec);
    // Width and height are not interchangeable: the Pocket PC size turned on its side matches no
    // platform.
    EXPECT_EQ(FindPlatformBySize(172, 218), nullptr);
    EXPECT_EQ(FindPlatformBySize(200, 200), nullptr);
    EXPECT_EQ(FindPlatform(kPlatformPocketPC), &kPocketPCSpec);
    EXPECT_EQ(FindPlatform(kPlatformSmartPhone), &kSmartPhoneSpec);
    EXPECT_EQ(&PlatformFor(true), &kPocketPCSpec);
    EXPECT_EQ(&PlatformFor(false), &kSmartPhoneSpec);
}

TEST(Platforms, DefaultWindowIsTheSamplePhotoCentred)
{
    // The 60x80 window is centred: (218 - 60) / 2 = 79 and (172 - 80) / 2 = 46 on Pocket PC, (176
    // - 60) / 2 = 58 and (180 - 80) / 2 = 50 on SmartPhone.
    EXPECT_EQ(DefaultWindow(kPocketPCSpec), (TransparentWindow{79, 46, 60, 80}));
    EXPECT_EQ(DefaultWindow(kSmartPhoneSpec), (TransparentWindow{58, 50, 60, 80}));
}

TEST(Platforms, TrySetWindowTakesOnlyAWindowInsideTheImage)
{
    // The numbers are 64-bit, so the check sees them before they are narrowed to the window's
    // 32-bit fields. In the last row the plain sum would overflow int64_t; the reported
    // 2199023255552 is 2^41, that is 2^40 + 2^40.
    const struct
    {
        const char* name;
        int64_t x, y, w, h;
        const char* reason; // "" when taken
    } cases[] = {
        {"whole image", 0, 0, 218, 172, ""},
        {"one pixel in the far corner", 217, 171, 1, 1, ""},
        {"W = 218 at X = 0", 0, 0, 218, 1, ""},
        {"negative X", -1, 0, 10, 10, "does not fit the 218x172 Pocket PC image: X is below 0"},
        {"negative Y", 0, -5, 10, 10, "does not fit the 218x172 Pocket PC image: Y is below 0"},
        {"zero width", 0, 0, 0, 10, "does not fit the 218x172 Pocket PC image: W is below 1"},
        {"zero height", 0, 0, 10, 0, "does not fit the 218x172 Pocket PC image: H is below 1"},
        {"past the right edge", 200, 0, 60, 80,
         "does not fit the 218x172 Pocket PC image: X + W is 260, more than 218"},
        {"past the bottom edge", 0, 100, 60, 80,
         "does not fit the 218x172 Pocket PC image: Y + H is 180, more than 172"},
        {"sums that would overflow", INT64_MAX, 0, INT64_MAX, 1,
         "does not fit the 218x172 Pocket PC image: X + W is 2199023255552, more than 218"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from 1, 2, 3, 4 shows whether a refused call left the window as it was; a
        // partly stored window would fail the comparison below.
        TransparentWindow window{1, 2, 3, 4};
        const std::string reason = TrySetWindow(&window, kPocketPCSpec, c.x, c.y, c.w, c.h);
        EXPECT_EQ(reason, c.reason);
        if (reason.empty())
            EXPECT_EQ(window,
                      (TransparentWindow{static_cast<int32_t>(c.x), static_cast<int32_t>(c.y),
                                         static_cast<int32_t>(c.w), static_cast<int32_t>(c.h)}));
        else
            EXPECT_EQ(window, (TransparentWindow{1, 2, 3, 4}));
        // The plain yes-or-no check must agree with TrySetWindow() on each row, or callers of the
        // two would accept different windows.
        EXPECT_EQ(IsWindowInside(c.x, c.y, c.w, c.h, 218, 172), reason.empty());
    }
    // A second platform shows that the size and name in the text come from the spec: 150 + 60 =
    // 210 against a width of 176.
    TransparentWindow window;
    EXPECT_EQ(TrySetWindow(&window, kSmartPhoneSpec, 150, 80, 60, 80),
              "does not fit the 176x180 SmartPhone image: X + W is 210, more than 176");
}

// Position and size are both adjusted: once W is cut from 300 to 218, X = 0 is the one place left,
// and likewise Y = 0 once H is 172.
TEST(Platforms, FitWindowPullsTheWindowInsideAndClampsNothingElse)
{
    // X 150, W 60 on SmartPhone: X moves to 116; Y 80 + H 80 fits and stays.
    EXPECT_EQ(FitWindow({150, 80, 60, 80}, kSmartPhoneSpec), (TransparentWindow{116, 80, 60, 80}));
    // A window wider and taller than the image shrinks to it.
    EXPECT_EQ(FitWindow({200, 10, 300, 500}, kPocketPCSpec), (TransparentWindow{0, 0, 218, 172}));
    // A window that already fits comes back unchanged.
    EXPECT_EQ(FitWindow({79, 46, 60, 80}, kPocketPCSpec), (TransparentWindow{79, 46, 60, 80}));
}
} // namespace
