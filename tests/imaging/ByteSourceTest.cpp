// Byte sources: every read and seek is checked before anything moves, in arithmetic that cannot
// wrap; mapped files must be regular, non-empty and below 4 GiB.
#include "imaging/sources/ByteSource.h"

#include "imaging/ZepException.h"
#include "support/RowNames.h"
#include "support/TempDir.h"

#include <climits>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
// Checks the memory and mapped-file sources through the operations they share: reading, seeking,
// peeking and closing. Failures are caught by two helpers that reduce an exception to a number, a
// library error code or an OS error, so one comparison covers both the throw and its reason. Most
// memory tests share a fixture opened over this block, where byte i holds 0x10 + i and a value
// therefore tells its position. After a refused move they check that position and pointer are
// unchanged. The file tests make their own files in a temporary directory.
const uint8_t kTen[10] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19};

// Runs f, which must throw a CZEPException; returns its code (0 when nothing was thrown).
template <class F> uint32_t CodeThrownBy(F f, uint32_t* line = nullptr)
{
    // Module and context are checked here as well, so a caller's test fails on a wrong origin even
    // when the code is right.
    try {
        f();
    } catch (CException* caught) {
        ExceptionPtr owner(caught);
        // An exception of another kind gives 1, which keeps it apart from 0 for no exception.
        if (!caught->IsKindOf<CZEPException>())
            return 1;
        auto* e = static_cast<CZEPException*>(caught);
        EXPECT_EQ(750u, e->GetModule());
        EXPECT_EQ(0u, e->GetContext());
        if (line != nullptr)
            *line = e->GetLine();
        return e->GetCode();
    }
    return 0;
}

// The OS error of the CFileException that f throws (-1 when something else happens).
template <class F> int OsErrorThrownBy(F f)
{
    // Both a missing exception and one of another class end as -1, which matches none of the errno
    // values the tests expect.
    try {
        f();
    } catch (CException* caught) {
        ExceptionPtr owner(caught);
        if (!caught->IsKindOf<CFileException>())
            return -1;
        return static_cast<CFileException*>(caught)->GetOsError();
    }
    return -1;
}

class MemorySource : public testing::Test
{
protected:
    void SetUp() override { m_source.Open(kTen, sizeof kTen); }

    // Checks position and pointer together, since a refused operation must leave both alone. The
    // pointer comparison also shows that the source works on the caller's block and not on a copy.
    void ExpectAt(uint32_t position)
    {
        EXPECT_EQ(position, m_source.GetPosition());
        EXPECT_EQ(kTen + position, m_source.GetPointer()) << "pointer = start + position";
    }

    CMemorySource m_source;
};

// The reads take 3 + 2 + 4 + 1 bytes and so end exactly at 10. Bytes 3 and 4 are 0x13 and 0x14,
// low byte first, hence 0x1413. Read and ReadByte return addresses, the U16 and U32 reads return
// values.
TEST_F(MemorySource, ReadsToTheLastByteAndNotBeyond)
{
    EXPECT_EQ(kTen, m_source.Read(3));
    EXPECT_EQ(0x1413u, m_source.ReadU16LE());
    EXPECT_EQ(0x18171615u, m_source.ReadU32LE());
    EXPECT_EQ(kTen + 9, m_source.ReadByte());
    ExpectAt(10);
    EXPECT_EQ(kTen + 10, m_source.Read(0)) << "Read(0) at the end gives the end pointer";
    EXPECT_EQ(uint32_t{IDS_ERR_END_OF_DATA}, CodeThrownBy([&] { m_source.Read(1); }));
    ExpectAt(10);
}

TEST_F(MemorySource, OversizedReadsFailWithoutWrapping)
{
    m_source.Read(1);
    uint32_t line = 0;
    // 1 + 0xFFFFFFFF wraps to 0 in 32 bits; the read must still fail.
    EXPECT_EQ(uint32_t{IDS_ERR_END_OF_DATA},
              CodeThrownBy([&] { m_source.Read(0xFFFFFFFF); }, &line));
    EXPECT_NE(0u, line);
    ExpectAt(1);
    // With the position at 1 only 9 bytes are left, so 10 is the smallest count that fails and the
    // Read(9) below just fits.
    EXPECT_EQ(uint32_t{IDS_ERR_END_OF_DATA}, CodeThrownBy([&] { m_source.Read(10); }));
    EXPECT_EQ(uint32_t{IDS_ERR_END_OF_DATA}, CodeThrownBy([&] { m_source.Skip(0xFFFFFFFF); }));
    ExpectAt(1);
    EXPECT_EQ(kTen + 1, m_source.Read(9));
    ExpectAt(10);
    m_source.Skip(0);
    ExpectAt(10);
    EXPECT_EQ(uint32_t{IDS_ERR_END_OF_DATA}, CodeThrownBy([&] { m_source.ReadDword(); }));
    ExpectAt(10);
}

// One seek from a known position. Origin 0 counts from the start and 2 from the end; 1 and the
// unlisted value 7 count from the current position.
struct SeekCase
{
    const char* name;
    uint32_t from;
    int32_t offset;
    int origin;
    int64_t expected; // -1: throws, position unchanged
};

// The end itself is a valid target and one step past it is not: from 5, +5 gives 10 and passes, +6
// gives 11 and throws. The INT32_MIN and INT32_MAX rows would go wrong if the sum were formed in
// 32 bits and wrapped.
const SeekCase kSeekCases[] = {
    {"StartZero", 5, 0, 0, 0},
    {"StartToEnd", 5, 10, 0, 10},
    {"StartMinusOne", 5, -1, 0, -1},
    {"StartPastEnd", 5, 11, 0, -1},
    {"StartMax", 5, INT32_MAX, 0, -1},
    {"EndZero", 5, 0, 2, 10},
    {"EndPlusOne", 5, 1, 2, -1},
    {"EndBackToStart", 5, -10, 2, 0},
    {"EndBeforeStart", 5, -11, 2, -1},
    {"EndMin", 5, INT32_MIN, 2, -1},
    {"CurrentForward", 5, 5, 1, 10},
    {"CurrentBack", 5, -5, 1, 0},
    {"CurrentBeforeStart", 5, -6, 1, -1},
    {"CurrentPastEnd", 5, 6, 1, -1},
    {"CurrentMin", 5, INT32_MIN, 1, -1},
    {"OtherOriginIsCurrent", 5, 2, 7, 7},
};

class MemorySourceSeek : public MemorySource, public testing::WithParamInterface<SeekCase>
{
};

JOV_PRINT_ROW_NAME(SeekCase)

TEST_P(MemorySourceSeek, MovesOnlyWithinTheSource)
{
    const SeekCase& row = GetParam();
    m_source.Seek(static_cast<int32_t>(row.from), 0);
    if (row.expected < 0) {
        EXPECT_EQ(uint32_t{IDS_ERR_END_OF_DATA},
                  CodeThrownBy([&] { m_source.Seek(row.offset, row.origin); }));
        ExpectAt(row.from);
    } else {
        EXPECT_EQ(kTen + row.expected, m_source.Seek(row.offset, row.origin));
        ExpectAt(static_cast<uint32_t>(row.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MemorySourceSeek, testing::ValuesIn(kSeekCases), RowName());

TEST_F(MemorySource, SeekToMovesToAnAbsolutePositionWithinTheSource)
{
    m_source.Seek(4, CByteSource::kSeekBegin);
    m_source.SeekTo(10);
    ExpectAt(10);
    m_source.SeekTo(0);
    ExpectAt(0);
    m_source.Seek(3, CByteSource::kSeekBegin);
    // The last two values are negative when taken as int32_t, so they catch a SeekTo that passes
    // its argument through a signed seek.
    for (const uint32_t past : {11u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(past);
        EXPECT_EQ(uint32_t{IDS_ERR_END_OF_DATA}, CodeThrownBy([&] { m_source.SeekTo(past); }));
        ExpectAt(3);
    }
}

// The count is both input and output: what the caller wants goes in, and the smaller of that and
// the bytes left comes out. At position 4, 100 becomes 6 while 2 stays 2; at the end it becomes 0
// without an exception.
TEST_F(MemorySource, PeekLowersTheCountAndStaysPut)
{
    m_source.Read(4);
    uint32_t count = 100;
    EXPECT_EQ(kTen + 4, m_source.Peek(&count));
    EXPECT_EQ(6u, count);
    count = 2;
    EXPECT_EQ(kTen + 4, m_source.Peek(&count));
    EXPECT_EQ(2u, count);
    m_source.SeekToEnd();
    count = 1;
    m_source.Peek(&count);
    EXPECT_EQ(0u, count);
    EXPECT_EQ(kTen, m_source.Rewind());
}

TEST(MemorySourceOpen, RefusesNullAndEmptyBlocks)
{
    CMemorySource s;
    EXPECT_EQ(uint32_t{IDS_ERR_BAD_ARGUMENT}, CodeThrownBy([&] { s.Open(nullptr, 4); }));
    EXPECT_EQ(uint32_t{IDS_ERR_BAD_ARGUMENT}, CodeThrownBy([&] { s.Open(kTen, 0); }));
    EXPECT_STREQ("", s.GetName());
    s.Open(kTen, 3);
    s.Close();
    EXPECT_EQ(0u, s.GetLength());
    EXPECT_EQ(nullptr, s.GetPointer());
}

TEST(MappedFileSource, ReadsTheFileAndKeepsItsName)
{
    TempDir dir;
    const std::string path = dir.Write("ten.bin", std::vector<uint8_t>(kTen, kTen + 10));
    CByteSource* raw = nullptr;
    OpenFileSource(path.c_str(), &raw);
    // The source comes back through a raw pointer and belongs to the caller from here on.
    std::unique_ptr<CByteSource> source(raw);
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(10u, source->GetLength());
    EXPECT_EQ(path, source->GetName());
    EXPECT_EQ(0x13121110u, source->ReadU32LE());
    EXPECT_EQ(uint32_t{IDS_ERR_END_OF_DATA}, CodeThrownBy([&] { source->Read(0xFFFFFFFF); }));
    EXPECT_EQ(4u, source->GetPosition());
    source->Close();
    EXPECT_EQ(0u, source->GetLength());
    EXPECT_EQ(nullptr, source->GetPointer());
    EXPECT_EQ(path, source->GetName());
}

TEST(MappedFileSource, RefusesWhatIsNotANonEmptyRegularFile)
{
    TempDir dir;
    const std::string empty = dir.Write("empty", {});
    // Opening a FIFO for reading normally waits for a writer, and there is none here; Open must
    // refuse it without hanging.
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    struct Case
    {
        std::string path;
        int osError;
    };
    for (const Case& row : {Case{empty, EINVAL}, Case{dir.Root(), EISDIR},
                            Case{dir.Path("absent"), ENOENT}, Case{fifo, EINVAL}}) {
        SCOPED_TRACE(row.path);
        CMappedFileSource s;
        EXPECT_EQ(row.osError, OsErrorThrownBy([&] { s.Open(row.path.c_str()); }));
        EXPECT_EQ(row.path, s.GetName()) << "the name is kept after a failure";
        EXPECT_EQ(0u, s.GetLength());
        CByteSource* out = &s; // must be cleared
        EXPECT_EQ(row.osError, OsErrorThrownBy([&] { OpenFileSource(row.path.c_str(), &out); }));
        EXPECT_EQ(nullptr, out);
    }
    // A null or empty name is an argument error of the library, not a CFileException with an OS
    // error.
    CMappedFileSource s;
    EXPECT_EQ(uint32_t{IDS_ERR_BAD_ARGUMENT}, CodeThrownBy([&] { s.Open(""); }));
    EXPECT_EQ(uint32_t{IDS_ERR_BAD_ARGUMENT}, CodeThrownBy([&] { s.Open(nullptr); }));
}

// The second Open fails only after a view existed. The source must then look closed, because a
// pointer kept from the first file would refer to a view that is gone.
TEST(MappedFileSource, FailedReopenLeavesNoPointerIntoTheOldView)
{
    TempDir dir;
    CMappedFileSource s;
    s.Open(dir.Write("a", {1, 2, 3}).c_str());
    EXPECT_EQ(EINVAL, OsErrorThrownBy([&] { s.Open(dir.Write("empty", {}).c_str()); }));
    EXPECT_EQ(nullptr, s.GetPointer());
    EXPECT_EQ(0u, s.GetLength());
}

// A signed 32-bit Seek cannot reach past 2 GiB; SeekTo can, and still stops at the end.
TEST(MappedFileSource, SeekToReachesPositionsPast2GiB)
{
    TempDir dir;
    const std::string path = dir.Path("large");
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // 0xC0000000 is 3 GiB. The last byte, at 0xBFFFFFFF, lies beyond INT32_MAX, and reading it
    // from the unwritten file gives 0.
    const uint32_t length = 0xC0000000u;
    const bool sparse = ftruncate(fd, off_t{length}) == 0;
    close(fd);
    if (!sparse)
        GTEST_SKIP() << "no sparse 3 GiB file here";
    CMappedFileSource s;
    s.Open(path.c_str());
    s.SeekTo(length - 1);
    EXPECT_EQ(length - 1, s.GetPosition());
    EXPECT_EQ(0, *s.Read(1));
    EXPECT_EQ(uint32_t{IDS_ERR_END_OF_DATA}, CodeThrownBy([&] { s.SeekTo(length + 1); }));
    EXPECT_EQ(length, s.GetPosition());
}

TEST(MappedFileSource, RefusesFilesOf4GiBAndMore)
{
    TempDir dir;
    const std::string path = dir.Path("huge");
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // 1 << 32 is one more than a 32-bit length can hold and would be cut to 0, so the size has to
    // be compared before it is narrowed. off_t{1} keeps the shift itself out of 32-bit int.
    const bool sparse = ftruncate(fd, off_t{1} << 32) == 0;
    close(fd);
    if (!sparse)
        GTEST_SKIP() << "no sparse 4 GiB file here";
    CMappedFileSource s;
    EXPECT_EQ(EFBIG, OsErrorThrownBy([&] { s.Open(path.c_str()); }));
}
} // namespace
