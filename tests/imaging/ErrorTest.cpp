// Error texts: the code's text or the generic one, then the diagnostic numbers; produced once,
// cut on a character boundary, nothing for a buffer of size 0.
#include "imaging/ZepException.h"
#include "platform/StringTable.h"
#include "support/RowNames.h"
#include "support/ScopedStringTable.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {
// size must be from 1 to kMessageSize: a larger one would claim more room than buffer has, and 0
// writes nothing, leaving the returned bytes uninitialised.
std::string MessageOf(CZEPException& e, unsigned size = CZEPException::kMessageSize)
{
    char buffer[CZEPException::kMessageSize];
    EXPECT_TRUE(e.GetErrorMessage(buffer, size));
    return buffer;
}

struct TextCase
{
    const char* name;
    StringTable table;
    uint32_t module, context, line;
    const char* expected;
};

// 46023 is the code the test constructs and 46001 holds the generic text. The expected tail is
// module, context, line and extra, the last being 0 in this test: 750, 0, 11 gives "\n750:0:11:0"
// even with no text before it.
const TextCase kTextCases[] = {
    {"CodeTextAndNumbers",
     {{46023, "Ended."}, {46001, "Generic."}},
     750,
     0,
     11,
     "Ended.\n750:0:11:0"},
    {"FallsBackToGeneric", {{46001, "Generic."}}, 750, 0, 11, "Generic.\n750:0:11:0"},
    {"NeitherTextNumbersOnly", {}, 750, 0, 11, "\n750:0:11:0"},
    {"AllZeroNumbersAppendNothing", {{46023, "Ended."}}, 0, 0, 0, "Ended."},
    {"EmptyCodeTextCountsAsMissing",
     {{46023, ""}, {46001, "Generic."}},
     38003,
     33,
     412,
     "Generic.\n38003:33:412:0"},
    {"LargeNumbersUnsigned", {{46023, "E"}}, 0xFFFFFFFF, 1, 2, "E\n4294967295:1:2:0"},
};

class ErrorText : public testing::TestWithParam<TextCase>
{
};

JOV_PRINT_ROW_NAME(TextCase)

TEST_P(ErrorText, FollowsTheFallbackRules)
{
    const TextCase& row = GetParam();
    ScopedTable scope(&row.table);
    CZEPException e(IDS_ERR_END_OF_DATA, row.module, row.context, row.line, 0);
    EXPECT_EQ(row.expected, MessageOf(e));
    EXPECT_EQ(row.expected, MessageOf(e)) << "a second call returns the same text";
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorText, testing::ValuesIn(kTextCases), RowName());

TEST(ZepException, TextIsFixedAtTheFirstCall)
{
    StringTable table = {{46024, "Bad."}};
    ScopedTable scope(&table);
    CZEPException e(IDS_ERR_BAD_DATA, 38001, 137, 5, 0);
    EXPECT_EQ("Bad.\n38001:137:5:0", MessageOf(e));
    // The entry changes between two calls on one object; the second must still return the text of
    // the first.
    table[46024] = "Changed.";
    EXPECT_EQ("Bad.\n38001:137:5:0", MessageOf(e));
}

TEST(ZepException, BufferSizesAroundTheTextLength)
{
    const StringTable table = {{46024, "Caf\xC3\xA9"}}; // 5 bytes, the last two one character
    ScopedTable scope(&table);
    CZEPException e(IDS_ERR_BAD_DATA, 0, 0, 0, 0);
    EXPECT_EQ("Caf\xC3\xA9", MessageOf(e, 6)) << "length + 1 holds it all";
    // Size 5 leaves 4 bytes for text, "Caf" and the first half of the last character. A lone half
    // would be invalid UTF-8, so it goes too.
    EXPECT_EQ("Caf", MessageOf(e, 5)) << "one short drops the whole last character";
    CZEPException ascii(IDS_ERR_FAILED, 0, 0, 0, 0);
    const StringTable plain = {{46000, "abcdef"}};
    // This table arrives after ascii was constructed: an exception without format arguments finds
    // its text at the first call.
    ScopedTable plainScope(&plain);
    EXPECT_EQ("abcdef", MessageOf(ascii, 7));
    EXPECT_EQ("abcde", MessageOf(ascii, 6));
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_TRUE(ascii.GetErrorMessage(buffer, 0));
    // The array has no terminator, so the length must be given.
    EXPECT_EQ(std::string("xxxx"), std::string(buffer, 4)) << "size 0 receives nothing";
}

TEST(ZepException, LongTextsAreCutTo511Bytes)
{
    // 600 bytes exceed the limit, so the numbers, which would follow the text, are lost as well
    // and the expected strings end in 'a'.
    const StringTable table = {{46024, std::string(600, 'a')}};
    ScopedTable scope(&table);
    CZEPException e(IDS_ERR_BAD_DATA, 1, 2, 3, 0);
    EXPECT_EQ(std::string(511, 'a'), MessageOf(e));
    CZEPException formatted(IDS_ERR_BAD_DATA, 1, 2, 3, 0, 1);
    EXPECT_EQ(std::string(511, 'a'), MessageOf(formatted));
}

TEST(ZepException, FormatArgumentsFillTheTextAtConstruction)
{
    const StringTable table = {{46024, "%s at %lu"}, {46001, "Generic."}};
    ScopedTable scope(&table);
    // %lu reads an unsigned long, hence 12ul; a plain 12 would not match the conversion.
    CZEPException e(IDS_ERR_BAD_DATA, 38003, 64, 7, 0, 1, "block", 12ul);
    EXPECT_EQ("block at 12\n38003:64:7:0", MessageOf(e));
    // A code without a text takes the generic one, without numbers.
    CZEPException other(IDS_ERR_NO_FRAMES, 30001, 144, 1, 0, 1);
    EXPECT_EQ("Generic.", MessageOf(other));
}

TEST(ZepException, RaiseThrowsAHeapObjectCaughtThroughTheBase)
{
    try {
        RaiseError(IDS_ERR_END_OF_DATA, kModuleByteSource, 0, 11);
        FAIL() << "RaiseError returned";
    } catch (CException* caught) {
        // Wraps the pointer before the first ASSERT, because a failed ASSERT leaves the test at
        // once.
        ExceptionPtr owner(caught);
        ASSERT_TRUE(caught->IsKindOf<CZEPException>());
        EXPECT_FALSE(caught->IsKindOf<CFileException>());
        // The static_cast relies on the IsKindOf check above, which ends the test for another
        // type.
        auto* e = static_cast<CZEPException*>(caught);
        // These pin the numbers behind the names: IDS_ERR_END_OF_DATA is 46023 and
        // kModuleByteSource is 750, the values the table of text cases uses.
        EXPECT_EQ(46023u, e->GetCode());
        EXPECT_EQ(750u, e->GetModule());
        EXPECT_EQ(0u, e->GetContext());
        EXPECT_EQ(11u, e->GetLine());
        EXPECT_EQ(0u, e->GetExtra());
    }
}

TEST(FileException, CarriesTheOsErrorAndTheName)
{
    try {
        CFileException::ThrowOsError(ENOENT, "a.gif");
    } catch (CException* caught) {
        ExceptionPtr owner(caught);
        ASSERT_TRUE(caught->IsKindOf<CFileException>());
        auto* e = static_cast<CFileException*>(caught);
        EXPECT_EQ(ENOENT, e->GetOsError());
        EXPECT_EQ("a.gif", e->GetFileName());
        char text[64];
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        // The 7 bytes are the name, a colon and a space; the wording after them is left open.
        EXPECT_EQ(0, std::strncmp(text, "a.gif: ", 7));
    }
}
} // namespace
