// Files: only regular files open (a FIFO never blocks), an empty file cannot be mapped, and the
// fault hook makes the chosen operation fail.
#include "platform/File.h"

#include "platform/Exception.h"
#include "platform/SafeFile.h"
#include "support/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
// Runs the file layer against real files, each test in a TempDir of its own, and checks the errno
// values that calls return, with 0 for success. The first tests open, map and read through
// CFileHandle, CFileMapping and ReadWholeFile. The SafeFile tests follow the order Create, Write,
// Commit: bytes gather in a temporary beside the destination, and the commit puts them in its
// place. A CFileFaultScope makes chosen operations fail while it lives, so the point where it is
// declared decides which calls it reaches.
TEST(File, PathKindsAndReadOpeningRefuseAllButRegularFiles)
{
    TempDir dir;
    const std::string file = dir.Write("f", {1, 2, 3});
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // Starts at -1 so that the 0 expected below can only come from GetPathKind writing it.
    int error = -1;
    EXPECT_EQ(PathKind::Regular, GetPathKind(file.c_str(), &error));
    EXPECT_EQ(0, error);
    EXPECT_EQ(PathKind::Directory, GetPathKind(dir.Root().c_str()));
    EXPECT_EQ(PathKind::Other, GetPathKind(fifo.c_str()));
    EXPECT_EQ(PathKind::Missing, GetPathKind(dir.Path("absent").c_str(), &error));
    EXPECT_EQ(ENOENT, error);
    EXPECT_EQ(PathKind::Missing, GetPathKind(nullptr, &error));

    CFileHandle h;
    EXPECT_EQ(0, h.OpenForRead(file.c_str()));
    EXPECT_EQ(3, h.Size());
    // h still has the regular file open here; the refused open must leave it closed, not holding
    // the old file.
    EXPECT_EQ(EISDIR, h.OpenForRead(dir.Root().c_str()));
    EXPECT_FALSE(h.IsOpen());
    // No writer holds the FIFO open: a blocking open would hang here.
    EXPECT_EQ(EINVAL, h.OpenForRead(fifo.c_str()));
    EXPECT_EQ(ENOENT, h.OpenForRead(dir.Path("absent").c_str()));
    EXPECT_EQ(ENOENT, h.OpenForRead(""));
}

TEST(File, MappingGivesTheWholeFileAndRefusesAnEmptyOne)
{
    TempDir dir;
    CFileHandle h;
    ASSERT_EQ(0, h.OpenForRead(dir.Write("f", {7, 8, 9}).c_str()));
    CFileMapping m;
    ASSERT_EQ(0, m.Map(h, 3));
    ASSERT_NE(nullptr, m.Data());
    EXPECT_EQ(3u, m.Length());
    EXPECT_EQ(9, m.Data()[2]);
    m.Unmap();
    EXPECT_EQ(nullptr, m.Data());

    ASSERT_EQ(0, h.OpenForRead(dir.Write("empty", {}).c_str()));
    EXPECT_EQ(EINVAL, m.Map(h, 0));
    EXPECT_EQ(nullptr, m.Data());
}

TEST(File, ReadWholeFileHonoursItsLimit)
{
    TempDir dir;
    const std::string path = dir.Write("f", {1, 2, 3, 4});
    // Starts with a stale byte: the read must replace the contents, not append to them.
    std::vector<uint8_t> bytes = {9};
    EXPECT_EQ(0, ReadWholeFile(path.c_str(), &bytes, 4));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), bytes);
    // The limit is inclusive: 4 bytes pass at 4 and fail at 3, and the failure also clears what
    // the earlier read left.
    EXPECT_EQ(EFBIG, ReadWholeFile(path.c_str(), &bytes, 3));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(EISDIR, ReadWholeFile(dir.Root().c_str(), &bytes, 100));
    EXPECT_EQ(0, ReadWholeFile(dir.Write("empty", {}).c_str(), &bytes, 100));
    EXPECT_TRUE(bytes.empty());
}

TEST(File, FaultHookFailsTheChosenOperationOnly)
{
    TempDir dir;
    CFileHandle file;
    std::string temp;
    ASSERT_EQ(0, CreateTempFile(dir.Path("x"), 0600, &file, &temp));
    const uint8_t byte = 1;
    {
        FileFaults faults;
        // Counts from 1 and hits that one write only, so the first and third writes below succeed.
        faults.failWriteNumber = 2;
        faults.error = ENOSPC;
        CFileFaultScope scope(faults);
        EXPECT_EQ(0, file.WriteFully(&byte, 1));
        EXPECT_EQ(ENOSPC, file.WriteFully(&byte, 1));
        EXPECT_EQ(0, file.WriteFully(&byte, 1));
        EXPECT_EQ(0, file.Sync());
    }
    EXPECT_EQ(0, file.WriteFully(&byte, 1)) << "the scope removed the faults";
    FileFaults faults;
    faults.failSync = true;
    faults.failRename = true;
    faults.failClose = true;
    faults.failCreateTemp = true;
    CFileFaultScope scope(faults);
    EXPECT_EQ(EIO, file.Sync());
    EXPECT_EQ(EIO, RenameFile(temp, dir.Path("y")));
    EXPECT_EQ(EIO, file.Close());
    EXPECT_FALSE(file.IsOpen()) << "a failed close still closes";
    CFileHandle other;
    std::string otherTemp;
    EXPECT_EQ(EIO, CreateTempFile(dir.Path("x"), 0600, &other, &otherTemp));
    // Two good writes inside the first scope plus one after it; the write that failed with ENOSPC
    // added nothing.
    EXPECT_EQ(3, static_cast<int>(ReadFileBytes(temp).size()));
    // The failed rename left the temporary under its own name (a dot, the destination's name, a
    // 7-character ending), and the failed creation left no second file.
    EXPECT_EQ(std::vector<std::string>{".x" + temp.substr(temp.size() - 7)}, dir.List());
}

TEST(SafeFile, CommitReplacesTheDestinationAtOnce)
{
    TempDir dir;
    const std::string dest = dir.Write("d.txt", {1});
    CSafeFile f;
    ASSERT_EQ(0, f.Create(dest.c_str()));
    ASSERT_EQ(0, f.Write("abc", 3));
    EXPECT_EQ(3u, f.BytesWritten());
    EXPECT_EQ(std::vector<uint8_t>{1}, ReadFileBytes(dest)) << "untouched until the commit";
    EXPECT_EQ(dir.Root(), f.TempPath().substr(0, dir.Root().size())) << "beside the destination";
    ASSERT_EQ(0, f.Commit());
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c'}), ReadFileBytes(dest));
    EXPECT_EQ(std::vector<std::string>{"d.txt"}, dir.List());
    EXPECT_EQ(EBADF, f.Write("a", 1));
    EXPECT_EQ(EBADF, f.Commit());
}

TEST(SafeFile, AnUnsyncedCommitSkipsOnlyTheSync)
{
    TempDir dir;
    const std::string dest = dir.Write("d.txt", {1});
    FileFaults faults;
    faults.failSync = true;
    CFileFaultScope scope(faults);
    {
        CSafeFile f;
        ASSERT_EQ(0, f.Create(dest.c_str()));
        ASSERT_EQ(0, f.Write("abc", 3));
        EXPECT_EQ(EIO, f.Commit()) << "a synced commit fails with its sync";
        EXPECT_EQ(std::vector<uint8_t>{1}, ReadFileBytes(dest));
    }
    CSafeFile f;
    ASSERT_EQ(0, f.Create(dest.c_str()));
    ASSERT_EQ(0, f.Write("abc", 3));
    // The sync fault is still in force, so success here shows that this commit never syncs.
    ASSERT_EQ(0, f.Commit(CommitSync::Unsynced));
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c'}), ReadFileBytes(dest));
    EXPECT_EQ(std::vector<std::string>{"d.txt"}, dir.List()) << "no temporary left";
    faults.failSync = false;
    faults.failRename = true;
    CFileFaultScope renameFails(faults);
    CSafeFile g;
    ASSERT_EQ(0, g.Create(dest.c_str()));
    ASSERT_EQ(0, g.Write("x", 1));
    EXPECT_EQ(EIO, g.Commit(CommitSync::Unsynced));
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c'}), ReadFileBytes(dest));
    // g is still alive, so the failed commit itself has removed the temporary, without waiting for
    // the destructor.
    EXPECT_EQ(std::vector<std::string>{"d.txt"}, dir.List());
}

TEST(SafeFile, CreateRefusesDirectoriesOtherFilesAndMissingFolders)
{
    TempDir dir;
    ASSERT_EQ(0, mkfifo(dir.Path("fifo").c_str(), 0600));
    CSafeFile f;
    EXPECT_EQ(EISDIR, f.Create(dir.Root().c_str()));
    EXPECT_EQ(EINVAL, f.Create(dir.Path("fifo").c_str()));
    EXPECT_EQ(ENOENT, f.Create(dir.Path("none/x").c_str()));
    // Here the parent exists but is no folder, hence ENOTDIR where the missing parent above gives
    // ENOENT.
    EXPECT_EQ(ENOTDIR, f.Create(dir.Path("fifo/x").c_str()));
    EXPECT_EQ(ENOENT, f.Create(""));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(std::vector<std::string>{"fifo"}, dir.List());
}

TEST(SafeFile, RelativeDestinationGetsItsTemporaryInTheWorkingFolder)
{
    TempDir dir;
    // The working folder belongs to the whole process, so it is saved here and restored before dir
    // goes away; getcwd allocates the buffer, which is freed below.
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(0, chdir(dir.Root().c_str()));
    {
        CSafeFile f;
        // EXPECT, not ASSERT: a failed ASSERT would return at once and skip the chdir back.
        EXPECT_EQ(0, f.Create("plain.txt"));
        EXPECT_EQ(0, f.Write("z", 1));
        EXPECT_EQ(0, f.Commit());
    }
    EXPECT_EQ(0, chdir(cwd));
    std::free(cwd);
    EXPECT_EQ(std::vector<std::string>{"plain.txt"}, dir.List());
}
} // namespace
