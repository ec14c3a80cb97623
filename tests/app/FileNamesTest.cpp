// The file-name operations on Windows-style and POSIX paths, and the Save As default name.
#include "app/FileNames.h"

#include "support/RowNames.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {
// One path with the result expected from each of the four functions, so that a row shows how they
// agree on where the name and its extension begin.
struct PathCase
{
    const char* name;
    const char* path;
    const char* fileName;
    const char* title;
    const char* folder;
    const char* saveAsName;
};

// The style of the path decides what separates: the colon splits "C:x.gif" but is part of the name
// in "/tmp/a:b.gif". Only the last dot of the file name starts an extension, and not when it is
// the first character, so "b.c.gif" has the title "b.c" and ".profile" stays whole. A dot in a
// folder is not taken for one. A root keeps its slash in "/", while the drive root gives "C:".
// With no separator, the folder is the whole name.
const PathCase kPathCases[] = {
    {"WindowsFile", "C:\\pics\\anim.gif", "anim.gif", "anim", "C:\\pics", "C:\\pics\\anim"},
    {"WindowsDottedFolder", "C:\\dir.x\\name", "name", "name", "C:\\dir.x", "C:\\dir.x\\name"},
    {"WindowsDotFile", "C:\\d\\.profile", ".profile", ".profile", "C:\\d", "C:\\d\\.profile"},
    {"WindowsDriveRoot", "C:\\file.gif", "file.gif", "file", "C:", "C:\\file"},
    {"WindowsDriveRelative", "C:x.gif", "x.gif", "x", "C", "C:x"},
    {"WindowsTwoDots", "C:\\a\\b.c.gif", "b.c.gif", "b.c", "C:\\a", "C:\\a\\b.c"},
    {"MixedSeparators", "C:\\a/b.gif", "b.gif", "b", "C:\\a", "C:\\a/b"},
    {"PosixFile", "/home/u/anim.gif", "anim.gif", "anim", "/home/u", "/home/u/anim"},
    {"PosixRoot", "/x.gif", "x.gif", "x", "/", "/x"},
    {"PosixColonIsOrdinary", "/tmp/a:b.gif", "a:b.gif", "a:b", "/tmp", "/tmp/a:b"},
    {"PosixDotFolder", "/srv/v1.2/pic", "pic", "pic", "/srv/v1.2", "/srv/v1.2/pic"},
    {"PosixHidden", "/home/u/.gif", ".gif", ".gif", "/home/u", "/home/u/.gif"},
    {"BareName", "anim.gif", "anim.gif", "anim", "anim.gif", "anim"},
    {"Empty", "", "", "", "", ""},
};

JOV_PRINT_ROW_NAME(PathCase)

class PathOperations : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(PathOperations, SplitThePath)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(PathFileName(c.path), c.fileName);
    EXPECT_EQ(PathTitle(c.path), c.title);
    EXPECT_EQ(PathFolder(c.path), c.folder);
    EXPECT_EQ(SaveAsDefaultName(c.path), c.saveAsName);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathOperations, ::testing::ValuesIn(kPathCases), RowName());

TEST(AddBackslash, AppendsTheSeparatorOfThePathsStyle)
{
    // A leading slash selects "/"; other paths get a backslash, even a bare "folder". A separator
    // already at the end is not doubled, and the empty and one-character paths come back
    // unchanged.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"C", "C"},
        {"/", "/"},
        {"C:", "C:\\"},
        {"C:\\", "C:\\"},
        {"C:\\pics", "C:\\pics\\"},
        {"\\\\server", "\\\\server\\"},
        {"\\\\server\\share", "\\\\server\\share\\"},
        {"/home/u", "/home/u/"},
        {"/home/u/", "/home/u/"},
        {"folder", "folder\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(AddBackslash(c.in), c.out);
    }
}
} // namespace

TEST(FileNames, PathHasExtensionIgnoresCaseAndNeedsANameBeforeIt)
{
    EXPECT_TRUE(PathHasExtension("/home/u/anim.GIF", ".gif"));
    EXPECT_TRUE(PathHasExtension("a.jov", ".jov"));
    // A name that is nothing but the extension does not count, in line with the title of a dot
    // file above.
    EXPECT_FALSE(PathHasExtension(".gif", ".gif"));
    EXPECT_FALSE(PathHasExtension("anim.gif.txt", ".gif"));
    EXPECT_FALSE(PathHasExtension("", ".gif"));
}
