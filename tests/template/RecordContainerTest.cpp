// The template container: header and record checks on read, and saves that never lose the
// earlier file.
#include "template/RecordContainer.h"

#include "platform/ErrorCodes.h"
#include "platform/File.h"
#include "support/ChildProcess.h"
#include "support/RowNames.h"
#include "support/TempDir.h"
#include "support/TemplateBuilder.h"
#include "template/TemplateRecords.h"

#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {
using State = CRecordContainer::State;

// One record with its own copy of the data, so that it can be compared without regard to the
// container's later calls or its closing.
struct Record
{
    uint32_t type;
    std::vector<uint8_t> data;
};

// Reads every record until the end or an error; the error (or 0) lands in *result.
std::vector<Record> ReadAll(CRecordContainer& c, uint32_t* result)
{
    std::vector<Record> records;
    // The bound keeps a reader that never reports the end from hanging the test run; no table here
    // comes near 100 records.
    for (int guard = 0; guard < 100; ++guard) {
        // The type starts non-zero, so the loop cannot take a type that NextRecord() failed to
        // store for the end marker.
        uint32_t type = 99, length = 99;
        const uint8_t* data = nullptr;
        *result = c.NextRecord(&type, &length, &data);
        if (*result != 0 || type == 0)
            break;
        records.push_back({type, std::vector<uint8_t>(data, data + length)});
    }
    return records;
}

// RECT holds edges, not a size: 79 + 60 = 139 and 46 + 80 = 126, the centred 60x80 window on
// Pocket PC.
const RECT kWindow = {79, 46, 139, 126};

// Checks a saved file twice, first byte by byte against the builder and then through the reader,
// so that a mistake shared by writer and reader still shows.
TEST(RecordContainer, SavedTemplateHasTheDocumentedLayoutAndReadsBack)
{
    TempDir dir;
    const std::string path = dir.Path("t.jov");
    const std::vector<uint8_t> gif = CountingBytes(7);
    ASSERT_EQ(0u, WriteTemplateFile(path.c_str(), kPlatformPocketPC, kWindow, gif.data(), 7));

    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    // The fixed part is 16 for the header, 12 for the platform record, 24 for the window record, 8
    // for the image record's head and 4 for the end marker. Seven data bytes then need one of
    // padding.
    ASSERT_EQ(64u + 7 + 1, bytes.size());
    // The builder gets no header because the nonce and check word vary with each save; the
    // comparison therefore starts at offset 16.
    TemplateBuilder expected;
    expected.Platform(2).Window(79, 46, 139, 126).Record(kRecordImage, gif).End();
    EXPECT_EQ(expected.Data(), std::vector<uint8_t>(bytes.begin() + 16, bytes.end()));
    // The first eight bytes do not vary: the magic, then version 4097, which is 0x1001 and so 01
    // 10 00 00 in little-endian order.
    EXPECT_EQ(std::vector<uint8_t>({'o', 'b', 'r', 'k', 0x01, 0x10, 0, 0}),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8));

    CRecordContainer c;
    uint32_t version = 0;
    ASSERT_EQ(0u, c.Open(path.c_str(), &version));
    EXPECT_EQ(4097u, version);
    EXPECT_EQ(State::Reading, c.GetState());
    // Starting at 1 proves that the 0 checked below was stored by ReadAll().
    uint32_t result = 1;
    const std::vector<Record> records = ReadAll(c, &result);
    EXPECT_EQ(0u, result);
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(kRecordPlatform, records[0].type);
    EXPECT_EQ(kRecordWindow, records[1].type);
    EXPECT_EQ(kRecordImage, records[2].type);
    EXPECT_EQ(gif, records[2].data);
    uint32_t code = 0;
    RECT window{};
    ASSERT_TRUE(ParsePlatformRecord(records[0].data.data(), 4, &code));
    ASSERT_TRUE(ParseWindowRecord(records[1].data.data(), 16, &window));
    EXPECT_EQ(2u, code);
    EXPECT_EQ(kWindow, window);
    // The end is reported again and again, never past it.
    uint32_t type = 7;
    EXPECT_EQ(0u, c.NextRecord(&type, nullptr, nullptr));
    EXPECT_EQ(0u, type);
}

TEST(RecordContainer, TwoSavesDifferOnlyInNonceAndCheckWord)
{
    TempDir dir;
    const std::vector<uint8_t> gif = CountingBytes(300);
    ASSERT_EQ(0u, WriteTemplateFile(dir.Path("a.jov").c_str(), 1, kWindow, gif.data(), 300));
    // Without the pause both saves could fall on the same tick and get equal nonces.
    usleep(2000); // let the tick move
    ASSERT_EQ(0u, WriteTemplateFile(dir.Path("b.jov").c_str(), 1, kWindow, gif.data(), 300));
    std::vector<uint8_t> a = ReadFileBytes(dir.Path("a.jov"));
    std::vector<uint8_t> b = ReadFileBytes(dir.Path("b.jov"));
    ASSERT_EQ(a.size(), b.size());
    // The nonce is the tick at the save, so two saves 2 ms apart have different ones, each with
    // its own check word.
    EXPECT_NE(U32At(a, 8), U32At(b, 8));
    for (const std::vector<uint8_t>* file : {&a, &b})
        EXPECT_EQ(U32At(*file, 12),
                  CRecordContainer::CheckWord(U32At(*file, 8), CRecordContainer::kVersion));
    // Bytes 8 to 11 are the nonce and 12 to 15 the check word. With both blanked, the rest of the
    // two files must match exactly.
    std::fill(a.begin() + 8, a.begin() + 16, 0);
    std::fill(b.begin() + 8, b.begin() + 16, 0);
    EXPECT_EQ(a, b);
}

// One file for Open() and what is expected of it. The name is a std::string because some names are
// put together at run time.
struct OpenCase
{
    std::string name;
    std::vector<uint8_t> bytes;
    uint32_t expected;
    // Not the same for all refusals: a file shorter than the header leaves the container in
    // Reading, while the other refused files leave it Closed.
    State stateAfter;
    uint32_t versionOut; // 0: untouched
};

std::vector<OpenCase> OpenCases()
{
    const uint32_t nonce = 77;
    // The bad headers are wrong in one respect each. WrongCheckWord flips one bit of a correct
    // check word; WrongMagic has 0x6B72626E where the magic is 0x6B72626F, with a check word that
    // matches. The version is reported even when the file is refused, so a caller can name it.
    std::vector<OpenCase> cases = {
        {"EmptyFileCannotBeMapped", {}, IDS_ERR_FILE_IO, State::Closed, 0},
        {"Version4098", TemplateBuilder().Header(4098).End().Data(), IDS_ERR_BAD_DATA,
         State::Closed, 4098},
        {"OlderVersionAccepted", TemplateBuilder().Header(4096).End().Data(), 0, State::Reading,
         4096},
        {"WrongCheckWord",
         TemplateBuilder()
             .RawHeader(CRecordContainer::kMagic, 4097, nonce,
                        CRecordContainer::CheckWord(nonce, 4097) ^ 1)
             .End()
             .Data(),
         IDS_ERR_BAD_DATA, State::Closed, 4097},
        {"WrongMagic",
         TemplateBuilder()
             .RawHeader(0x6B72626E, 4097, nonce, CRecordContainer::CheckWord(nonce, 4097))
             .Data(),
         IDS_ERR_BAD_DATA, State::Closed, 4097},
        {"ExactlyTheHeader", TemplateBuilder().Header().Data(), 0, State::Reading, 4097},
    };
    // Every length from 1 to 15 is too short for the header, also when it starts like one.
    const std::vector<uint8_t> header = TemplateBuilder().Header().Data();
    // Prefixes of 8 bytes and more already hold the whole version word, yet the expected version
    // stays 0: nothing is reported from an incomplete header.
    for (size_t n = 1; n < 16; ++n) {
        cases.push_back({"Short" + std::to_string(n),
                         std::vector<uint8_t>(header.begin(), header.begin() + n), IDS_ERR_BAD_DATA,
                         State::Reading, 0});
    }
    return cases;
}

JOV_PRINT_ROW_NAME(OpenCase)

class RecordContainerOpen : public testing::TestWithParam<OpenCase>
{
};

TEST_P(RecordContainerOpen, ChecksTheHeader)
{
    const OpenCase& row = GetParam();
    TempDir dir;
    const std::string path = dir.Write("f.jov", row.bytes);
    CRecordContainer c;
    uint32_t version = 0;
    EXPECT_EQ(row.expected, c.Open(path.c_str(), &version));
    EXPECT_EQ(row.stateAfter, c.GetState());
    EXPECT_EQ(row.versionOut, version);
    // The path is kept even when Open() refuses the file, unlike Create(), which forgets a refused
    // path.
    EXPECT_EQ(path, c.GetPath());
    // A file that ends right after its header, or goes straight to the end marker, is a valid
    // template without records, not an error.
    if (row.expected == 0) {
        uint32_t result = 1;
        EXPECT_TRUE(ReadAll(c, &result).empty());
        EXPECT_EQ(0u, result);
    }
}

// GoogleTest requires the names to be unique within the table and made of letters, digits and
// underscores; a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(Table, RecordContainerOpen, testing::ValuesIn(OpenCases()), RowName());

TEST(RecordContainer, OpenTellsMissingNamesPathsAndUnreadableFilesApart)
{
    TempDir dir;
    // No one writes to this FIFO, so a plain blocking open for reading would wait for ever.
    ASSERT_EQ(0, mkfifo(dir.Path("fifo").c_str(), 0600));
    CRecordContainer c;
    uint32_t version = 5;
    // A null and an empty name are the same mistake to the caller and get the same code, distinct
    // from the one for a name that leads nowhere.
    EXPECT_EQ(uint32_t{IDS_ERR_NO_FILE_NAME}, c.Open(nullptr, &version));
    EXPECT_EQ(uint32_t{IDS_ERR_NO_FILE_NAME}, c.Open("", &version));
    EXPECT_EQ(uint32_t{IDS_ERR_FILE_NOT_FOUND}, c.Open(dir.Path("absent").c_str(), &version));
    // A folder exists, but it is reported like an absent file.
    EXPECT_EQ(uint32_t{IDS_ERR_FILE_NOT_FOUND}, c.Open(dir.Root().c_str(), &version));
    // A FIFO is not a file we read; opening it must neither block nor succeed.
    EXPECT_EQ(uint32_t{IDS_ERR_FILE_IO}, c.Open(dir.Path("fifo").c_str(), &version));
    // None of the five refusals above got as far as a header, so the caller's version must still
    // be 5.
    EXPECT_EQ(5u, version);
    uint32_t type = 0;
    // With nothing open, reading is an error and not an early end, which would look like an empty
    // template.
    EXPECT_EQ(uint32_t{IDS_ERR_BAD_DATA}, c.NextRecord(&type, nullptr, nullptr));
}

TEST(RecordContainer, FilesOf4GiBAndMoreAreRefused)
{
    TempDir dir;
    const std::string path = dir.Write("huge.jov", TemplateBuilder().Header().Data());
    // 2^32 is the first size that a 32-bit length cannot hold; truncated to 32 bits it would be 0.
    // The header is valid, so the size alone must cause the refusal. Extending with truncate()
    // leaves a hole, and file systems that cannot do this skip the test.
    if (truncate(path.c_str(), off_t{1} << 32) != 0)
        GTEST_SKIP() << "no sparse 4 GiB file here";
    CRecordContainer c;
    uint32_t version = 0;
    EXPECT_EQ(uint32_t{IDS_ERR_FILE_IO}, c.Open(path.c_str(), &version));
    EXPECT_EQ(State::Closed, c.GetState());
}

struct RecordCase
{
    const char* name;
    std::vector<uint8_t> body;   // after a good header
    std::vector<uint32_t> types; // the records returned before the result
    uint32_t result;
};

// Record streams around the limits of what counts as an end. Three stray bytes cannot hold a type
// and end the file quietly, while four form a type without a length and are an error. With five
// bytes left, length 5 is accepted even without padding and length 6 is not.
std::vector<RecordCase> RecordCases()
{
    // Five is not a multiple of four, so these records need three bytes of padding and the rows
    // can tell padded from unpadded data. For LengthNear4GiB, the first record's data starts at
    // 24, and 24 + 0xFFFFFFF8 in 32 bits is 16, the start of the same record: a wrapping reader
    // would go round for ever.
    const std::vector<uint8_t> five = CountingBytes(5);
    return {
        {"MissingPaddingAndEndMarker",
         TemplateBuilder().Platform(1).Record(2, five, false).Data(),
         {1, 2},
         0},
        {"MissingEndMarker", TemplateBuilder().Platform(1).Record(2, five).Data(), {1, 2}, 0},
        {"FewerThanFourBytesAfterLastRecord",
         TemplateBuilder().Platform(1).Bytes({9, 9, 9}).Data(),
         {1},
         0},
        {"EndMarkerStopsBeforeGarbage",
         TemplateBuilder().Platform(2).End().U32(0xFFFFFFFF).Data(),
         {1},
         0},
        {"UnknownTypesAreHandedOut",
         TemplateBuilder()
             .Record(7, five)
             .Platform(2)
             .Record(0xFFFFFFFF, {1})
             .Window(0, 0, 1, 1)
             .Record(4, five)
             .Record(2, five)
             .End()
             .Data(),
         {7, 1, 0xFFFFFFFF, 3, 4, 2},
         0},
        {"ZeroLength",
         TemplateBuilder().Platform(1).U32(2).U32(0).U32(0).End().Data(),
         {1},
         IDS_ERR_BAD_DATA},
        {"LengthBeyondTheFile",
         TemplateBuilder().U32(2).U32(10).Bytes(five).End().Data(),
         {},
         IDS_ERR_BAD_DATA},
        {"LengthOneMoreThanTheRest",
         TemplateBuilder().U32(2).U32(6).Bytes(five).Data(),
         {},
         IDS_ERR_BAD_DATA},
        {"LengthExactlyTheRest", TemplateBuilder().U32(2).U32(5).Bytes(five).Data(), {2}, 0},
        // With 32-bit sums these lengths would wrap the cursor back into the file.
        {"LengthNear4GiB",
         TemplateBuilder().U32(2).U32(0xFFFFFFF8).U32(1).U32(1).Data(),
         {},
         IDS_ERR_BAD_DATA},
        {"LengthMax",
         TemplateBuilder().U32(2).U32(0xFFFFFFFF).U32(1).End().Data(),
         {},
         IDS_ERR_BAD_DATA},
        {"TruncatedRecordHeader",
         TemplateBuilder().Platform(1).U32(3).U32(16).Data(),
         {1},
         IDS_ERR_BAD_DATA},
        {"TypeOnly", TemplateBuilder().U32(3).Data(), {}, IDS_ERR_BAD_DATA},
    };
}

JOV_PRINT_ROW_NAME(RecordCase)

class RecordContainerRecords : public testing::TestWithParam<RecordCase>
{
};

TEST_P(RecordContainerRecords, HandsOutRecordsWithinTheFile)
{
    const RecordCase& row = GetParam();
    TempDir dir;
    const std::string path = dir.Write("f.jov", TemplateBuilder().Header().Bytes(row.body).Data());
    CRecordContainer c;
    uint32_t version = 0;
    // Open() looks at the header alone, so it succeeds for broken streams too; the faults come out
    // of NextRecord().
    ASSERT_EQ(0u, c.Open(path.c_str(), &version));
    uint32_t result = 1;
    std::vector<uint32_t> types;
    for (const Record& r : ReadAll(c, &result))
        types.push_back(r.type);
    // Records ahead of a bad one are still handed out, so a caller must not treat what it has read
    // as complete until the result is known.
    EXPECT_EQ(row.types, types);
    EXPECT_EQ(row.result, result);
    if (row.result == 0) {
        // A non-zero start value shows that the repeated call stores 0 again.
        uint32_t type = 5;
        EXPECT_EQ(0u, c.NextRecord(&type, nullptr, nullptr)) << "the end is reported again";
        EXPECT_EQ(0u, type);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RecordContainerRecords, testing::ValuesIn(RecordCases()),
                         RowName());

TEST(RecordContainer, RecordDataPointsIntoTheFile)
{
    TempDir dir;
    // Six bytes from 40 to 45 differ from the type, the length and the zero padding, so a pointer
    // off by a few bytes would be noticed.
    const std::vector<uint8_t> data = CountingBytes(6, 40);
    const std::string path =
        dir.Write("f.jov", TemplateBuilder().Header().Record(9, data).End().Data());
    CRecordContainer c;
    // The version pointer is optional; null is accepted.
    ASSERT_EQ(0u, c.Open(path.c_str(), nullptr));
    uint32_t type = 0, length = 0;
    const uint8_t* p = nullptr;
    ASSERT_EQ(0u, c.NextRecord(&type, &length, &p));
    EXPECT_EQ(9u, type);
    ASSERT_EQ(6u, length);
    // Compared before Close(), because the pointer leads into the container's view of the file and
    // must not be used once that is gone.
    EXPECT_EQ(data, std::vector<uint8_t>(p, p + length));
    c.Close();
    EXPECT_EQ(State::Closed, c.GetState());
    EXPECT_EQ(uint32_t{IDS_ERR_BAD_DATA}, c.NextRecord(&type, &length, &p));
    // A failed call clears the data pointer instead of leaving the stale one from the earlier
    // record.
    EXPECT_EQ(nullptr, p);
}

// A destination holding an earlier template, to check that failures leave it alone.
class RecordContainerSave : public testing::Test
{
protected:
    // Saves platform 1 with three image bytes and keeps the file's exact bytes, nonce included, so
    // even a rewrite with the same content would be detected.
    void SetUp() override
    {
        m_path = m_dir.Path("saved.jov");
        ASSERT_EQ(0u, WriteTemplateFile(m_path.c_str(), 1, kWindow, m_old.data(), 3));
        m_before = ReadFileBytes(m_path);
    }

    // Comparing the folder's list as well as the bytes catches a temporary left behind or a new
    // file that should not exist.
    void ExpectEarlierFileOnly()
    {
        EXPECT_EQ(m_before, ReadFileBytes(m_path));
        EXPECT_EQ(std::vector<std::string>{"saved.jov"}, m_dir.List());
    }

    TempDir m_dir;
    std::string m_path;
    std::vector<uint8_t> m_old = {1, 2, 3};
    std::vector<uint8_t> m_before;
};

// One step of a save that is made to fail, with the name of its test.
struct FaultCase
{
    const char* name;
    FileFaults faults;
};

// Makes the n-th write of a save fail, counted from 1 as in the list above kFaultCases. A change
// in how the container splits its writes shifts these numbers.
FileFaults WriteFault(int n)
{
    FileFaults f;
    f.failWriteNumber = n;
    return f;
}

// Takes a pointer to member, so the table can pick any of the bool faults without a helper for
// each.
FileFaults FlagFault(bool FileFaults::*flag)
{
    FileFaults f;
    f.*flag = true;
    return f;
}

JOV_PRINT_ROW_NAME(FaultCase)

class RecordContainerSaveFault : public RecordContainerSave,
                                 public testing::WithParamInterface<FaultCase>
{
};

// Writes: 1 header, 2-3 platform record, 4-5 window record, 6-8 image record (head, data,
// padding), 9 end marker.
const FaultCase kFaultCases[] = {
    {"HeaderWrite", WriteFault(1)},
    {"PlatformRecordHead", WriteFault(2)},
    {"WindowRecordData", WriteFault(5)},
    {"ImageData", WriteFault(7)},
    {"ImagePadding", WriteFault(8)},
    {"EndMarker", WriteFault(9)},
    {"Sync", FlagFault(&FileFaults::failSync)},
    {"Close", FlagFault(&FileFaults::failClose)},
    {"Rename", FlagFault(&FileFaults::failRename)},
    {"CreateTemporary", FlagFault(&FileFaults::failCreateTemp)},
};

TEST_P(RecordContainerSaveFault, FailedSaveKeepsTheEarlierFileAndNoTemporary)
{
    // Five bytes need padding, which makes the padding write, number 8, take place; with four or
    // eight bytes that row would not hit the step it names.
    const std::vector<uint8_t> gif = CountingBytes(5);
    {
        // The inner block ends the fault's scope before the retry below, which must run without
        // it.
        CFileFaultScope faults(GetParam().faults);
        EXPECT_EQ(uint32_t{IDS_ERR_FILE_IO},
                  WriteTemplateFile(m_path.c_str(), 2, kWindow, gif.data(), 5));
    }
    ExpectEarlierFileOnly();
    // The same save without the fault goes through: the fault was the only obstacle.
    EXPECT_EQ(0u, WriteTemplateFile(m_path.c_str(), 2, kWindow, gif.data(), 5));
    // The new file differs whatever its nonce: it has platform 2 instead of 1 and five image bytes
    // instead of three.
    EXPECT_NE(m_before, ReadFileBytes(m_path));
}

INSTANTIATE_TEST_SUITE_P(Table, RecordContainerSaveFault, testing::ValuesIn(kFaultCases),
                         RowName());

TEST_F(RecordContainerSave, FailedSaveToANewPathLeavesNothing)
{
    const std::string fresh = m_dir.Path("new.jov");
    // Write 3 is the platform record's data, so the save fails after the header has gone out. The
    // check below then finds neither new.jov nor a temporary.
    CFileFaultScope faults(WriteFault(3));
    EXPECT_EQ(uint32_t{IDS_ERR_FILE_IO},
              WriteTemplateFile(fresh.c_str(), 2, kWindow, m_old.data(), 3));
    ExpectEarlierFileOnly();
}

TEST_F(RecordContainerSave, CreateRefusesWhatItCannotReplaceAndTouchesNothing)
{
    ASSERT_EQ(0, mkdir(m_dir.Path("folder").c_str(), 0700));
    ASSERT_EQ(0, mkfifo(m_dir.Path("fifo").c_str(), 0600));
    const std::vector<std::string> before = m_dir.List();
    // Four kinds of path that cannot be saved to: empty, an existing folder, a file in a folder
    // that does not exist, and something that is not a regular file.
    for (const std::string& path : {std::string(), m_dir.Path("folder"),
                                    m_dir.Path("no/such/folder.jov"), m_dir.Path("fifo")}) {
        SCOPED_TRACE(path);
        CRecordContainer c;
        EXPECT_EQ(uint32_t{IDS_ERR_FILE_IO}, c.Create(path.c_str()));
        EXPECT_EQ(State::Closed, c.GetState());
        EXPECT_EQ("", c.GetPath()) << "a refused path is forgotten";
        // Finish(false) after a refused Create() succeeds without doing anything, so a caller can
        // clean up the same way on each path.
        EXPECT_EQ(0u, c.Finish(false));
    }
    CRecordContainer c;
    EXPECT_EQ(uint32_t{IDS_ERR_FILE_IO}, c.Create(nullptr));
    // The folder and the FIFO made above belong in the list, so it is compared with the earlier
    // list and not through ExpectEarlierFileOnly().
    EXPECT_EQ(before, m_dir.List());
    EXPECT_EQ(m_before, ReadFileBytes(m_path));
}

// Permissions do not bind root, so the save is tried in a child process that gives up root for
// the nobody account first. The folder is open to everyone: only the file's own mode refuses,
// and a save that ignored it would replace the file.
TEST_F(RecordContainerSave, CreateRefusesAFileItMayNotWrite)
{
    // Has to differ from the codes Create() returns, since both travel back from the child as the
    // same number.
    constexpr uint32_t kCannotDropRoot = 0xFFFFFFFFu;
    ASSERT_EQ(0, chmod(m_path.c_str(), 0444));
    ASSERT_EQ(0, chmod(m_dir.Root().c_str(), 0777));
    const ChildOutcome outcome = RunInChild(
        [&] {
            constexpr uid_t kNobody = 65534;
            // The order matters: setuid() comes last, because without root the process may no
            // longer change its groups. An ordinary user skips all this, as the file's mode
            // already binds it.
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
                                   setuid(kNobody) != 0 || geteuid() == 0))
                return kCannotDropRoot;
            CRecordContainer c;
            return c.Create(m_path.c_str());
        },
        1ull << 30, 30);
    // The checks are made here in the parent, on the number the child reported. A child that died
    // without reporting must not pass for a refusal.
    ASSERT_TRUE(outcome.reported) << DescribeOutcome(outcome);
    ASSERT_NE(kCannotDropRoot, outcome.result) << "the child could not give up root";
    EXPECT_EQ(uint32_t{IDS_ERR_FILE_IO}, outcome.result);
    ExpectEarlierFileOnly();
}

// Goes through the ways to give up a save: Finish(false), Close() and destruction. In each case
// the earlier file must survive and the temporary must go.
TEST_F(RecordContainerSave, AbandonedSavesRemoveOnlyTheirTemporary)
{
    const std::vector<uint8_t> gif = CountingBytes(9);
    {
        CRecordContainer c;
        ASSERT_EQ(0u, c.Create(m_path.c_str()));
        ASSERT_EQ(0u, c.WriteRecord(kRecordImage, 9, gif.data()));
        // The two entries are saved.jov and the temporary; one entry would mean that the
        // destination itself was being written.
        EXPECT_EQ(2u, m_dir.List().size()) << "the new content goes to a temporary beside it";
        EXPECT_EQ(0u, c.Finish(false));
        ExpectEarlierFileOnly();
        EXPECT_EQ(m_path, c.GetPath());
        EXPECT_EQ(0u, c.Finish(false)) << "a second Finish deletes nothing";
    }
    {
        CRecordContainer c;
        ASSERT_EQ(0u, c.Create(m_path.c_str()));
        c.Close(); // closing while writing abandons the save
        // After Close() there is nothing left to commit, so Finish(true) must report an error;
        // returning 0 would tell the caller that the file was saved.
        EXPECT_EQ(uint32_t{IDS_ERR_FILE_IO}, c.Finish(true));
    }
    {
        CRecordContainer c;
        ASSERT_EQ(0u, c.Create(m_path.c_str()));
    } // destroyed while writing
    ExpectEarlierFileOnly();
    // Finish without commit after Open never deletes the file that was read.
    CRecordContainer reader;
    ASSERT_EQ(0u, reader.Open(m_path.c_str(), nullptr));
    EXPECT_EQ(0u, reader.Finish(false));
    EXPECT_EQ(State::Closed, reader.GetState());
    ExpectEarlierFileOnly();
}

// Refused arguments must neither reach the file nor end the save, which the one good record at the
// end confirms.
TEST_F(RecordContainerSave, WriteRecordRefusesBadArgumentsAndWritesNothing)
{
    const uint8_t byte = 1;
    CRecordContainer c;
    EXPECT_EQ(uint32_t{IDS_ERR_FILE_IO}, c.WriteRecord(1, 1, &byte)) << "not writing";
    ASSERT_EQ(0u, c.Create(m_path.c_str()));
    // Zero is refused on writing because the reader treats a record of length 0 as bad data.
    EXPECT_EQ(uint32_t{IDS_ERR_FILE_IO}, c.WriteRecord(1, 0, &byte));
    EXPECT_EQ(uint32_t{IDS_ERR_FILE_IO}, c.WriteRecord(1, 1, nullptr));
    EXPECT_EQ(uint32_t{IDS_ERR_FILE_IO}, c.WriteRecord(0, 1, &byte)) << "type 0 is the end marker";
    // The pointer leads to a single byte, so the size has to be refused before any data is read.
    EXPECT_EQ(uint32_t{IDS_ERR_FILE_IO}, c.WriteRecord(1, 0xFFFFFFF0, &byte)) << "unreadable size";
    EXPECT_EQ(State::Writing, c.GetState());
    ASSERT_EQ(0u, c.WriteRecord(5, 1, &byte));
    ASSERT_EQ(0u, c.Finish(true));
    EXPECT_EQ(State::Closed, c.GetState());
    const std::vector<uint8_t> bytes = ReadFileBytes(m_path);
    const std::vector<uint8_t> body(bytes.begin() + 16, bytes.end());
    // The body is the good record and the end marker, which Finish(true) added; a trace of the
    // refused calls would make it longer.
    EXPECT_EQ(TemplateBuilder().Record(5, {1}).End().Data(), body);
}

TEST_F(RecordContainerSave, SaveKeepsTheDestinationsModeAndNewFilesFollowTheUmask)
{
    // 0640 differs from the 0644 that a new file gets under the common umask 022, so a mode that
    // was not carried over shows.
    ASSERT_EQ(0, chmod(m_path.c_str(), 0640));
    ASSERT_EQ(0u, WriteTemplateFile(m_path.c_str(), 2, kWindow, m_old.data(), 3));
    struct stat st
    {
    };
    ASSERT_EQ(0, stat(m_path.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);

    // With umask 027 a new file asked for with 0666 ends up as 0666 & ~027 = 0640.
    const mode_t old = umask(027);
    const std::string fresh = m_dir.Path("fresh.jov");
    const uint32_t rc = WriteTemplateFile(fresh.c_str(), 2, kWindow, m_old.data(), 3);
    // The umask belongs to the whole process, so it is restored before the ASSERT, which could
    // leave the test early and pass 027 on to later tests.
    umask(old);
    ASSERT_EQ(0u, rc);
    ASSERT_EQ(0, stat(fresh.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);
}

TEST_F(RecordContainerSave, SaveThroughASymbolicLinkReplacesItsTarget)
{
    const std::string link = m_dir.Path("link.jov");
    // The target is relative and is resolved from the link's own folder, not from the current one.
    ASSERT_EQ(0, symlink("saved.jov", link.c_str()));
    ASSERT_EQ(0u, WriteTemplateFile(link.c_str(), 2, kWindow, m_old.data(), 3));
    struct stat st
    {
    };
    // lstat() describes the link itself, where stat() would follow it. Renaming the temporary over
    // the link's path would have turned the link into a regular file.
    ASSERT_EQ(0, lstat(link.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(m_before, ReadFileBytes(m_path));
    // Two entries are the link and its target, so no temporary is left.
    EXPECT_EQ(2u, m_dir.List().size());
}

TEST(TemplateRecords, PlatformTableAndShortRecords)
{
    const PlatformSpec* sp = FindPlatform(1);
    const PlatformSpec* ppc = FindPlatform(2);
    ASSERT_NE(nullptr, sp);
    ASSERT_NE(nullptr, ppc);
    EXPECT_STREQ("SmartPhone", sp->name);
    EXPECT_EQ(176, sp->width);
    EXPECT_EQ(180, sp->height);
    EXPECT_STREQ("Pocket PC", ppc->name);
    EXPECT_EQ(218, ppc->width);
    EXPECT_EQ(172, ppc->height);
    // The codes on either side of the valid 1 and 2 give null, which callers must be ready for.
    EXPECT_EQ(nullptr, FindPlatform(0));
    EXPECT_EQ(nullptr, FindPlatform(3));

    // Four words, 16 bytes in all, with the sign bit set in the first and third to tell signed
    // from unsigned reading.
    const std::vector<uint8_t> window =
        TemplateBuilder().U32(0xFFFFFFFF).U32(2).U32(0x80000000).U32(4).Data();
    uint32_t code = 9;
    RECT rect = {9, 9, 9, 9};
    // The lengths 3 and 15 are one byte short of what the records need. The outputs, preset to 9,
    // must stay untouched.
    EXPECT_FALSE(ParsePlatformRecord(window.data(), 3, &code));
    EXPECT_FALSE(ParseWindowRecord(window.data(), 15, &rect));
    EXPECT_EQ(9u, code);
    EXPECT_EQ((RECT{9, 9, 9, 9}), rect);
    ASSERT_TRUE(ParseWindowRecord(window.data(), 16, &rect));
    EXPECT_EQ((RECT{-1, 2, INT32_MIN, 4}), rect) << "the numbers are signed";
}

} // namespace
