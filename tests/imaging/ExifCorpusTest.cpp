// The EXIF files of the corpus: the locator's answer against the thumbnail positions the
// suites' EXIF.tsv tables give, and a preview of every file without a crash.
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/ExifThumbnail.h"
#include "imaging/render/DibSurface.h"
#include "support/LibraryError.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// One table line keyed by column name. A missing column or cell reads as an empty string and,
// unlike std::map's own operator[], the lookup adds nothing.
struct TsvRow
{
    std::map<std::string, std::string> fields;
    const std::string& operator[](const std::string& name) const
    {
        // Static because a reference to it is returned.
        static const std::string kNone;
        const auto it = fields.find(name);
        return it == fields.end() ? kNone : it->second;
    }
};

// The first line with content names the columns. A file that cannot be opened yields no rows and
// no error.
std::vector<TsvRow> ReadTsv(const fs::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> header;
    std::vector<TsvRow> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream split(line);
        std::string cell;
        while (std::getline(split, cell, '\t'))
            cells.push_back(cell);
        if (header.empty()) {
            header = cells;
            continue;
        }
        TsvRow row;
        // getline reports no empty cell after a final tab, so a line can have fewer cells than the
        // header; the missing ones stay unset.
        for (size_t i = 0; i < header.size() && i < cells.size(); ++i)
            row.fields[header[i]] = cells[i];
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(ExifCorpus, LocatorAgreesWithTheThumbnailTables)
{
    const fs::path corpus = JOV_CORPUS_DIR;
    int checked = 0;
    for (const char* suite : {"exif-samples", "libexif-testdata", "pillow-misc"}) {
        const fs::path table = corpus / suite / "EXIF.tsv";
        if (!fs::is_regular_file(table)) {
            // A missing table fails the test, but the remaining suites are still checked.
            ADD_FAILURE() << "missing " << table;
            continue;
        }
        for (const TsvRow& row : ReadTsv(table)) {
            const std::string relative = std::string(suite) + "/" + row["file"];
            SCOPED_TRACE(relative);
            // A thumbnail counts when it has an offset, lies inside APP1 and runs from the JPEG
            // start marker FFD8 to the end marker FFD9; for other rows Locate must return 0.
            const bool listed =
                !row["thumb_offset"].empty() && row["thumb_within_app1"] == "True" &&
                row["thumb_starts_FFD8"] == "True" && row["thumb_ends_FFD9"] == "True";
            // Ricoh_Caplio_RR330.jpg gives compression 1 before its JPEG tags: the walk stops
            // there and the tag-less search finds the same stream through the long values.
            const int wantFound = listed ? 1 : 0;
            CExifThumbnail locator;
            uint32_t offset = 0;
            uint32_t length = 0;
            const int found = locator.Locate((corpus / relative).c_str(), &offset, &length);
            EXPECT_EQ(found, wantFound);
            // Positions are compared as decimal text, and just when both sides report a thumbnail;
            // a disagreement has already failed above.
            if (found == 1 && listed) {
                EXPECT_EQ(std::to_string(offset), row["thumb_offset"]);
                EXPECT_EQ(std::to_string(length), row["thumb_length"]);
            }
            ++checked;
        }
    }
    // Without this check, tables that hold no rows would pass.
    EXPECT_GT(checked, 0) << "corpus not found at " << corpus;
}

TEST(ExifCorpus, EveryFilePreviewsOrFailsWithALibraryError)
{
    const fs::path corpus = JOV_CORPUS_DIR;
    int files = 0;
    int previews = 0;
    for (const char* suite : {"exif-samples", "libexif-testdata", "pillow-misc/exif"}) {
        if (!fs::is_directory(corpus / suite)) {
            ADD_FAILURE() << "missing " << corpus / suite;
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(corpus / suite)) {
            const std::string ext = entry.path().extension().string();
            // The comparison is case-sensitive: a file ending in .JPG is not counted, which
            // matters for the total at the end.
            if (!entry.is_regular_file() || (ext != ".jpg" && ext != ".jpeg"))
                continue;
            SCOPED_TRACE(entry.path().string());
            // Reader and surface are new for each file, so IsEmpty after an error speaks of this
            // file alone.
            CAutoImageReader reader;
            CDibSurface surface;
            const LibraryError error = CatchLibraryError(
                [&] { reader.LoadPreviewFromFile(entry.path().c_str(), &surface, 160, 120); });
            if (error.raised) {
                EXPECT_NE(error.code, 0u) << error;
                EXPECT_TRUE(surface.IsEmpty());
            } else {
                EXPECT_LE(surface.Width(), 160);
                EXPECT_LE(surface.Height(), 120);
                ++previews;
            }
            ++files;
        }
    }
    // Stops here when no file was found, since the count below would then fail with a misleading
    // 0.
    ASSERT_GT(files, 0) << "corpus not found at " << corpus;
    // Only the stripped files of libexif's suite (no picture, a 4-byte placeholder thumbnail)
    // fail.
    EXPECT_EQ(files - previews, 7);
}
