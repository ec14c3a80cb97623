// Saves that fail part-way, seen from the document: the earlier template stays byte for byte, no
// temporary file is left beside it, the window shows "Failed to save JVO file.\n%s" with the
// code's text, and the document keeps its unsaved changes. The faults are injected into the
// platform's file layer; nothing fills a real disk.
#include "AppFixtures.h"
#include "platform/ErrorCodes.h"
#include "platform/File.h"
#include "platform/StringTable.h"
#include "support/RowNames.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace {
// The writes of one save: 1 header, 2-3 platform record, 4-5 window record, 6-8 image record
// (head, data, padding), 9 end marker.
FileFaults WriteFault(int n, int error)
{
    FileFaults f;
    f.failWriteNumber = n;
    f.error = error;
    return f;
}

FileFaults SyncFault()
{
    FileFaults f;
    f.failSync = true;
    return f;
}

FileFaults RenameFault(int error)
{
    FileFaults f;
    f.failRename = true;
    f.error = error;
    return f;
}

struct SaveFaultCase
{
    const char* name;
    FileFaults faults;
};

JOV_PRINT_ROW_NAME(SaveFaultCase)

// An opened template with an unsaved change, and a second template beside it for Save As.
class SaveFailure : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        const Bytes gif = MakeGif(218, 172, 2);
        path = File("caller.jov", TemplateBuilder()
                                      .Header()
                                      .Platform(2)
                                      .Window(79, 46, 139, 126)
                                      .Record(2, gif)
                                      .End()
                                      .Data());
        other = File("other.jov", TemplateBuilder()
                                      .Header(4097, 7)
                                      .Platform(2)
                                      .Window(1, 2, 3, 4)
                                      .Record(2, gif)
                                      .End()
                                      .Data());
        OpenTemplate(path);
        ASSERT_TRUE(requests.errors.empty());
        requests.Type(WindowField::X, "5");
        ASSERT_TRUE(doc.IsModified());
        before = ReadBytes(path);
        otherBefore = ReadBytes(other);
        listing = dir.List();
    }

    void ExpectNothingChanged()
    {
        ASSERT_EQ(requests.errors.size(), 1u);
        EXPECT_EQ(requests.errors[0], "Failed to save JVO file.\n" + LoadString(IDS_ERR_FILE_IO));
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(ReadBytes(other), otherBefore);
        EXPECT_EQ(dir.List(), listing); // no temporary left behind
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(requests.controls.saveEnabled);
        EXPECT_TRUE(doc.HasFlag(kFromTemplate));
        EXPECT_EQ(doc.Path(), path);
        EXPECT_EQ(doc.X(), 5);
    }

    std::string path;
    std::string other;
    Bytes before;
    Bytes otherBefore;
    std::vector<std::string> listing;
};

class SaveFault : public SaveFailure, public ::testing::WithParamInterface<SaveFaultCase>
{
};

TEST_P(SaveFault, SaveAndSaveAsKeepTheEarlierTemplate)
{
    {
        CFileFaultScope faults(GetParam().faults);
        EXPECT_EQ(doc.OnSave(), SaveOutcome::Failed);
    }
    ExpectNothingChanged();

    requests.errors.clear();
    requests.savePaths.push_back(other);
    {
        CFileFaultScope faults(GetParam().faults);
        EXPECT_EQ(doc.OnSaveAs(), SaveOutcome::Failed);
    }
    ExpectNothingChanged();

    // Without the fault the same save goes through: the fault was the only obstacle.
    requests.errors.clear();
    EXPECT_EQ(doc.OnSave(), SaveOutcome::Saved);
    EXPECT_TRUE(requests.errors.empty());
    EXPECT_NE(ReadBytes(path), before);
    EXPECT_EQ(dir.List(), listing);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveFault,
    ::testing::Values(SaveFaultCase{"DiskFullAtTheHeader", WriteFault(1, ENOSPC)},
                      SaveFaultCase{"DiskFullInTheImage", WriteFault(7, ENOSPC)},
                      SaveFaultCase{"DiskFullAtTheEndMarker", WriteFault(9, ENOSPC)},
                      SaveFaultCase{"WriteError", WriteFault(4, EIO)},
                      SaveFaultCase{"SyncError", SyncFault()},
                      SaveFaultCase{"RenameError", RenameFault(EIO)},
                      SaveFaultCase{"RenameAcrossDevices", RenameFault(EXDEV)}),
    RowName());

// Destinations the save cannot replace: the folder is left as it was, whatever it held.
TEST_F(SaveFailure, SaveAsOntoAFolderOrIntoAMissingFolderLeavesEverything)
{
    const std::string folder = dir.Path("folder.jov");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    listing = dir.List();
    for (const std::string& target : {folder, dir.Path("missing/caller.jov")}) {
        SCOPED_TRACE(target);
        requests.errors.clear();
        requests.savePaths.push_back(target);
        EXPECT_EQ(doc.OnSaveAs(), SaveOutcome::Failed);
        ExpectNothingChanged();
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}
} // namespace
