// The string table and bounded UTF-8 text: absent texts are empty, cuts never split a character,
// a buffer of size 0 receives nothing.
#include "platform/StringTable.h"

#include "platform/ErrorCodes.h"
#include "support/RowNames.h"
#include "support/ScopedStringTable.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {
TEST(StringTable, LooksUpByNumberAndGivesNothingWhenAbsent)
{
    const StringTable table = {{7, "seven"}, {8, ""}};
    ScopedTable scope(&table);
    char buffer[16];
    // The filler holds no terminator, so the string comparisons below work just when the call has
    // written one.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(5, LoadString(7, buffer, sizeof buffer));
    EXPECT_STREQ("seven", buffer);
    // An absent number empties the buffer, so the text of the previous lookup does not remain in
    // it.
    EXPECT_EQ(0, LoadString(9, buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);
    // A number with an empty text also returns 0, so the return value cannot tell it from an
    // absent one.
    EXPECT_EQ(0, LoadString(8, buffer, sizeof buffer));
    // The size includes the terminator: 4 bytes hold 3 characters.
    EXPECT_EQ(3, LoadString(7, buffer, 4));
    EXPECT_STREQ("sev", buffer);
    EXPECT_EQ("seven", LoadString(7));
    EXPECT_EQ("", LoadString(9));
    {
        // The inner scope replaces the table with none until it ends. Lookups then find nothing
        // and do not fail.
        ScopedTable none(nullptr);
        EXPECT_EQ(0, LoadString(7, buffer, sizeof buffer));
        EXPECT_EQ("", LoadString(7));
    }
}

TEST(StringTable, EveryErrorCodeHasADefaultText)
{
    for (uint32_t code :
         {46000, 46001, 46002, 46003, 46010, 46011, 46014, 46023, 46024, 46025, 46040, 46130}) {
        SCOPED_TRACE(code);
        const auto it = DefaultErrorTexts().find(code);
        // This must stop the test when the code is absent, since the next line dereferences the
        // iterator.
        ASSERT_NE(DefaultErrorTexts().end(), it);
        EXPECT_FALSE(it->second.empty());
    }
    EXPECT_EQ("The data is invalid or damaged.", DefaultErrorTexts().at(IDS_ERR_BAD_DATA));
}

struct CutCase
{
    const char* name;
    const char* text;
    // size is the whole buffer, terminator included. With size 3 there is room for 2 bytes: in
    // "a\xC3\xA9" these are the a and the first half of a character, so that half is dropped and
    // "a" remains.
    size_t size;
    const char* expected;
};

// "é" is 2 bytes (C3 A9), "€" 3 (E2 82 AC), "😀" 4 (F0 9F 98 80).
const CutCase kCutCases[] = {
    {"FitsWhole", "abc", 4, "abc"},
    {"OneShort", "abcd", 4, "abc"},
    {"SizeOneIsEmpty", "abc", 1, ""},
    {"TwoByteWhole", "a\xC3\xA9", 4, "a\xC3\xA9"},
    {"TwoByteCutInside", "a\xC3\xA9", 3, "a"},
    {"ThreeByteCutAfterOne", "ab\xE2\x82\xAC", 4, "ab"},
    {"ThreeByteCutAfterTwo", "ab\xE2\x82\xAC", 5, "ab"},
    {"ThreeByteWhole", "ab\xE2\x82\xAC", 6, "ab\xE2\x82\xAC"},
    {"FourByteCutAfterThree", "\xF0\x9F\x98\x80z", 4, ""},
    {"FourByteWholeThenCut", "\xF0\x9F\x98\x80z", 5, "\xF0\x9F\x98\x80"},
    {"CutBetweenTwoCharacters", "\xC3\xA9\xC3\xA9", 4, "\xC3\xA9"},
    // Bytes that are not UTF-8 are cut where they fall.
    {"StrayContinuationBytes", "\x80\x80\x80\x80\x80", 3, "\x80\x80"},
};

class TextCut : public testing::TestWithParam<CutCase>
{
};

JOV_PRINT_ROW_NAME(CutCase)

TEST_P(TextCut, NeverSplitsACharacter)
{
    const CutCase& row = GetParam();
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    // The return value is the length actually stored. It is not the length the full text would
    // need, which snprintf would return.
    EXPECT_EQ(std::strlen(row.expected), CopyTextTruncated(buffer, row.size, row.text));
    EXPECT_STREQ(row.expected, buffer);
    std::memset(buffer, 'x', sizeof buffer);
    // Formatted text has to be cut by the same rule as copied text.
    EXPECT_EQ(std::strlen(row.expected), FormatText(buffer, row.size, "%s", row.text));
    EXPECT_STREQ(row.expected, buffer);
}

INSTANTIATE_TEST_SUITE_P(Table, TextCut, testing::ValuesIn(kCutCases), RowName());

TEST(StringTable, SizeZeroReceivesNothing)
{
    const StringTable table = {{7, "seven"}};
    ScopedTable scope(&table);
    // The array has no terminator, so the comparison below passes its length of 4. With size 0 not
    // even a terminator may be written.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(0u, CopyTextTruncated(buffer, 0, "abc"));
    EXPECT_EQ(0u, FormatText(buffer, 0, "%d", 12));
    EXPECT_EQ(0, LoadString(7, buffer, 0));
    EXPECT_EQ(std::string("xxxx"), std::string(buffer, 4));
}

TEST(StringTable, FormatsBoundedAndUnbounded)
{
    char buffer[12];
    // The full text has 16 characters. The buffer of 12 keeps the first 11 and the terminator,
    // which cuts the number after 42949.
    EXPECT_EQ(11u, FormatText(buffer, sizeof buffer, "%s=%d:%lu", "ab", -5, 4294967295ul));
    EXPECT_STREQ("ab=-5:42949", buffer);
    // FormatString sizes its own result, so the same arguments come back uncut.
    EXPECT_EQ("ab=-5:4294967295", FormatString("%s=%d:%lu", "ab", -5, 4294967295ul));
    EXPECT_EQ("", FormatString("%s", ""));
}
} // namespace
