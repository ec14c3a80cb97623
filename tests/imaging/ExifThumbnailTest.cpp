// The EXIF thumbnail locator on EXIF wrappers built by hand: byte orders, the segment before
// APP1, the thumbnail directory's tags and the tag-less search, and hostile lengths and offsets.
#include "imaging/readers/ExifThumbnail.h"

#include "imaging/readers/AutoImageReader.h"
#include "imaging/render/DibSurface.h"
#include "imaging/sources/ByteSource.h"
#include "support/ExifBuilder.h"
#include "support/JpegBuilder.h"
#include "support/TempDir.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Holds what one Locate call gave back: its return value, 1 or 0 in these tests, and the two
// results it writes through pointers.
struct LocateResult
{
    int found;
    uint32_t offset;
    uint32_t length;
};

// Locate takes a path and not a buffer, so the bytes go to a file first. The name becomes the file
// name, which is why the case names in this file use underscores and no spaces or slashes.
LocateResult LocateIn(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const TempDir dir;
    const std::string path = dir.Write(name + ".jpg", bytes);
    // Starts zeroed. The prefix test starts its results at 7 instead, and that is where the
    // clearing on a miss shows.
    LocateResult r{};
    CExifThumbnail locator;
    r.found = locator.Locate(path.c_str(), &r.offset, &r.length);
    return r;
}

} // namespace

TEST(ExifThumbnail, FindsTheThumbnailByItsTags)
{
    struct Case
    {
        const char* name;
        bool bigEndian;
        bool app0;
        // Where the TIFF data starts in the file. The start marker takes 2 bytes, the APP1 marker
        // 2, its length 2 and the identifier 6, which makes 12. A JFIF APP0 of 2 + 16 bytes in
        // between moves it to 30.
        uint32_t wantTiffOffset;
    };
    const Case cases[] = {
        {"little_endian_right_after_start", false, false, 12},
        {"big_endian_after_jfif", true, true, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExifFile exif;
        exif.bigEndian = c.bigEndian;
        exif.app0 = c.app0;
        uint32_t thumbAt = 0;
        const std::vector<uint8_t> file = exif.Build(&thumbAt);
        const LocateResult r = LocateIn(c.name, file);
        EXPECT_EQ(r.found, 1);
        EXPECT_EQ(r.offset, thumbAt);
        EXPECT_EQ(r.length, 9u);
        // IFD0 at 8 (one entry), IFD1 at 26 (three entries), the thumbnail after it.
        EXPECT_EQ(thumbAt - c.wantTiffOffset, 26u + 2 + 3 * 12 + 4);
    }
}

TEST(ExifThumbnail, OffsetAndLengthAsShortsInBothByteOrders)
{
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        ExifFile exif;
        exif.bigEndian = bigEndian;
        // An entry is tag, type, count and value. Type 3 is a 16-bit number in the first two bytes
        // of the four-byte value field, so reading the whole field as one big-endian number would
        // give the value times 65536.
        exif.ifd1 = {{513, 3, 1, kThumbOffset}, {514, 3, 1, kThumbLength}};
        uint32_t thumbAt = 0;
        const LocateResult r = LocateIn("shorts", exif.Build(&thumbAt));
        EXPECT_EQ(r.found, 1);
        EXPECT_EQ(r.offset, thumbAt);
        EXPECT_EQ(r.length, 9u);
    }
}

TEST(ExifThumbnail, TaglessSearchTakesTwoLongValuesThatFrameAStream)
{
    struct Case
    {
        const char* name;
        std::vector<TiffEntry> ifd1;
        int wantFound;
    };
    // In the unknown-tags row 3 is passed over as a start and 5 as a length, because the stream
    // cut to 5 bytes lacks its end marker. The shorts-only row holds the same offset and length as
    // type 3, which the search does not consider, and a start without a second long value has no
    // length to go with it.
    const Case cases[] = {
        // Compression 1 stops the walk before the tags; the long values still frame the stream.
        {"compression_1_then_tags",
         {{259, 3, 1, 1}, {513, 4, 1, kThumbOffset}, {514, 4, 1, kThumbLength}},
         1},
        // Unknown tags, a long that points nowhere first: the first start, then the first length.
        {"unknown_tags",
         {{700, 4, 1, 3}, {701, 4, 1, kThumbOffset}, {702, 4, 1, 5}, {703, 4, 1, kThumbLength}},
         1},
        {"compression_1_shorts_only",
         {{259, 3, 1, 1}, {513, 3, 1, kThumbOffset}, {514, 3, 1, kThumbLength}},
         0},
        {"one_long_value", {{259, 3, 1, 1}, {513, 4, 1, kThumbOffset}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExifFile exif;
        exif.ifd1 = c.ifd1;
        uint32_t thumbAt = 0;
        const LocateResult r = LocateIn(c.name, exif.Build(&thumbAt));
        EXPECT_EQ(r.found, c.wantFound);
        if (c.wantFound == 1) {
            EXPECT_EQ(r.offset, thumbAt);
            EXPECT_EQ(r.length, 9u);
        }
    }
}

TEST(ExifThumbnail, FilesWithoutAUsableThumbnail)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; what they
        // measure comes from the ExifFile they are given.
        void (*change)(ExifFile*);
    };
    // The APP1 length counts itself, the identifier and the TIFF data, so tiff.size() + 8. The two
    // long deltas therefore make it exactly 12 and 5, and taking 8 off 5 in unsigned arithmetic
    // would give a huge size. A delta of -4 leaves the thumbnail's last four bytes outside the
    // segment. An IFD0 three bytes before the end has room for its two-byte count but not for a
    // 12-byte entry.
    const Case cases[] = {
        {"no_second_directory", [](ExifFile* f) { f->withIfd1 = false; }},
        {"byte_order_neither_mm_nor_ii", [](ExifFile* f) { f->byteOrder = 0x4949 ^ 0x0101; }},
        {"candidate_ends_ff_00", [](ExifFile* f) { f->thumbnail.back() = 0x00; }},
        {"candidate_does_not_start_ff_d8", [](ExifFile* f) { f->thumbnail[1] = 0xD9; }},
        {"app1_length_below_16",
         [](ExifFile* f) { f->app1LengthDelta = -(int(f->tiff.size()) + 8) + 12; }},
        {"app1_length_below_8_wraps",
         [](ExifFile* f) { f->app1LengthDelta = -(int(f->tiff.size()) + 8) + 5; }},
        {"thumbnail_past_the_tiff_data", [](ExifFile* f) { f->app1LengthDelta = -4; }},
        {"ifd0_offset_past_the_data", [](ExifFile* f) { f->ifd0OffsetOverride = 0x7FFFFFF0; }},
        {"ifd0_entries_past_the_data",
         [](ExifFile* f) { f->ifd0OffsetOverride = static_cast<uint32_t>(f->tiff.size()) - 3; }},
        {"length_below_two",
         [](ExifFile* f) {
             // One byte cannot hold the two-byte end marker, and 1 - 2 would wrap in unsigned
             // arithmetic.
             f->ifd1 = {{513, 4, 1, kThumbOffset}, {514, 4, 1, 1}};
         }},
        {"offset_wraps_32_bits",
         [](ExifFile* f) {
             // With the TIFF data at 12, 0xFFFFFFF4 + 12 is 2^32, which 32 bits cut to 0, the
             // place of the file's own FF D8. A bounds check on the wrapped sum would take that
             // for a start.
             f->ifd1 = {{513, 4, 1, 0xFFFFFFF4}, {514, 4, 1, kThumbLength}};
         }},
        {"value_offset_past_the_data",
         [](ExifFile* f) {
             // Two longs need 8 bytes and do not fit the four-byte value field, so the field holds
             // the offset of the values. That offset has to be checked before the values are
             // fetched.
             f->ifd1 = {{513, 4, 2, 0xFFFFFFF0}, {514, 4, 2, 0x7FFFFFF0}};
         }},
        {"length_past_the_data",
         [](ExifFile* f) {
             // Adding 0xFFFFFFFF in 32 bits gives one less than the offset, an end that seems to
             // lie inside the data.
             f->ifd1 = {{513, 4, 1, kThumbOffset}, {514, 4, 1, 0xFFFFFFFF}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExifFile exif;
        exif.Build(); // lays out the TIFF data the changes may measure
        c.change(&exif);
        const LocateResult r = LocateIn(c.name, exif.Build());
        EXPECT_EQ(r.found, 0);
        EXPECT_EQ(r.offset, 0u);
        EXPECT_EQ(r.length, 0u);
    }
}

TEST(ExifThumbnail, OverstatedEntryCountStopsAtTheEndOfTheData)
{
    ExifFile exif;
    // 65535 entries of 12 bytes claim 786420 bytes, far more than the file has. The directory must
    // still be walked as far as the data goes, not refused as a whole.
    exif.ifd1CountOverride = 0xFFFF;
    uint32_t thumbAt = 0;
    const LocateResult r = LocateIn("overstated_count", exif.Build(&thumbAt));
    // The real entries lie inside and are read; the ones claimed beyond the data are not.
    EXPECT_EQ(r.found, 1);
    EXPECT_EQ(r.offset, thumbAt);
}

TEST(ExifThumbnail, SegmentThatEndsTheFileStillCounts)
{
    ExifFile exif;
    // Without a tail the thumbnail's last byte is also the file's last, so the segment end equals
    // the file size. A check that wanted one byte more would refuse this file.
    exif.tail.clear();
    uint32_t thumbAt = 0;
    const LocateResult r = LocateIn("app1_at_end", exif.Build(&thumbAt));
    EXPECT_EQ(r.found, 1);
    EXPECT_EQ(r.offset, thumbAt);
}

// Every prefix of a file is either too short to hold the whole EXIF segment (no thumbnail, and
// both results 0) or holds it (the thumbnail at its place); nothing is read past the end.
TEST(ExifThumbnail, EveryPrefixFindsNothingOrTheWholeThumbnail)
{
    struct Case
    {
        const char* name;
        bool bigEndian;
        bool app0;
        std::vector<TiffEntry> ifd1; // empty: the builder's tags
    };
    const Case cases[] = {
        {"little_endian_tags", false, false, {}},
        {"big_endian_after_jfif", true, true, {}},
        {"tagless_search", false, false, {{700, 4, 1, kThumbOffset}, {701, 4, 1, kThumbLength}}},
    };
    const TempDir dir;
    const std::string path = dir.Path("prefix.jpg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExifFile exif;
        exif.bigEndian = c.bigEndian;
        exif.app0 = c.app0;
        if (!c.ifd1.empty())
            exif.ifd1 = c.ifd1;
        uint32_t thumbAt = 0;
        const std::vector<uint8_t> file = exif.Build(&thumbAt);
        // The thumbnail is the last thing in the segment, so prefixes of this length or longer
        // hold the segment completely.
        const size_t segmentEnd = thumbAt + exif.thumbnail.size();
        for (size_t n = 0; n <= file.size(); ++n) {
            SCOPED_TRACE(n);
            dir.Write("prefix.jpg", std::vector<uint8_t>(file.begin(), file.begin() + long(n)));
            CExifThumbnail locator;
            // Not zero, so that a miss which fails to clear the results shows up.
            uint32_t offset = 7;
            uint32_t length = 7;
            const int found = locator.Locate(path.c_str(), &offset, &length);
            if (n < segmentEnd) {
                // ASSERT ends the test at the first wrong prefix instead of reporting one failure
                // per length; the two traces name the case and the length.
                ASSERT_EQ(found, 0);
                ASSERT_EQ(offset, 0u);
                ASSERT_EQ(length, 0u);
            } else {
                ASSERT_EQ(found, 1);
                ASSERT_EQ(offset, thumbAt);
                ASSERT_EQ(length, exif.thumbnail.size());
            }
        }
    }
}

TEST(ExifThumbnail, HeadersItDoesNotAccept)
{
    ExifFile exif;
    exif.app0 = true;
    const std::vector<uint8_t> good = exif.Build();
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The start marker is followed by FF DB, a quantization table, where APP0 or APP1 is expected.
    // The padding to 200 bytes keeps the file from being refused merely for being short.
    std::vector<uint8_t> noApp1 = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43};
    noApp1.resize(200, 0);
    ExifFile longApp0 = exif;
    longApp0.app0Length = 17; // an APP0 longer than the JFIF one pushes APP1 out of the 36 bytes
    std::vector<uint8_t> noSoi = good;
    noSoi[1] = 0xD9;
    ExifFile notExif = exif;
    notExif.identifier = "Xxif";
    // With the JFIF APP0 the TIFF data starts at 30 and its 8-byte header ends at 38, so the
    // 37-byte file lacks just the last byte of it.
    const Case cases[] = {
        {"no_app0_or_app1", noApp1},
        {"app0_too_long", longApp0.Build()},
        {"no_start_of_image", noSoi},
        {"identifier_not_exif", notExif.Build()},
        {"shorter_than_the_header", std::vector<uint8_t>(good.begin(), good.begin() + 37)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LocateIn(c.name, c.bytes).found, 0);
    }
    CExifThumbnail locator;
    uint32_t offset = 1;
    uint32_t length = 1;
    EXPECT_EQ(locator.Locate(nullptr, &offset, &length), 0);
    CExifThumbnail missing;
    EXPECT_EQ(missing.Locate("/nonexistent/exif.jpg", &offset, &length), 0);
    // It started at 1, so the refused calls clear the result as well.
    EXPECT_EQ(offset, 0u);
}

namespace {
std::vector<uint8_t> SolidJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    JpegSpec recipe;
    recipe.width = width;
    recipe.height = height;
    // The encoder callback takes samples in the order red, green, blue; the surfaces checked below
    // hold blue first.
    recipe.pixel = [=](int, int, uint8_t* s) {
        s[0] = r;
        s[1] = g;
        s[2] = b;
    };
    return EncodeJpeg(recipe);
}

// A photo of solid blue carrying, in its EXIF block, a solid red thumbnail.
std::vector<uint8_t> PhotoWithThumbnail(bool withThumbnail)
{
    const std::vector<uint8_t> photo = SolidJpeg(320, 240, 0, 0, 255);
    ExifFile exif;
    exif.thumbnail = SolidJpeg(40, 30, 255, 0, 0);
    if (!withThumbnail)
        exif.withIfd1 = false;
    // Build writes its own start marker, so the photo's two bytes of FF D8 are left out and the
    // rest follows the EXIF segment.
    exif.tail.assign(photo.begin() + 2, photo.end());
    return exif.Build();
}

// Checks the size and the pixel in the middle. The colors are passed in the surface's order, blue,
// green, red, and may be off by 3 because JPEG is lossy. The depth is asserted first, since the 3
// * x step relies on it.
void ExpectSolid(const CDibSurface& surface, int width, int height, uint8_t b, uint8_t g, uint8_t r)
{
    ASSERT_EQ(surface.Width(), width);
    ASSERT_EQ(surface.Height(), height);
    ASSERT_EQ(surface.BytesPerPixel(), 3);
    const uint8_t* p = surface.Row(height / 2) + 3 * (width / 2);
    EXPECT_NEAR(p[0], b, 3);
    EXPECT_NEAR(p[1], g, 3);
    EXPECT_NEAR(p[2], r, 3);
}
} // namespace

TEST(ExifPreview, JpegFileWithAThumbnailIsPreviewedFromIt)
{
    const TempDir dir;
    const std::string with = dir.Write("with.jpg", PhotoWithThumbnail(true));
    const std::string without = dir.Write("without.jpg", PhotoWithThumbnail(false));
    // The color tells which picture was decoded: red is the thumbnail, blue the photo itself,
    // reduced from 320 x 240 to 160 x 120.
    CAutoImageReader reader;
    CDibSurface surface;
    reader.LoadPreviewFromFile(with.c_str(), &surface, 160, 120);
    // The thumbnail is never enlarged.
    ExpectSolid(surface, 40, 30, 0, 0, 255);
    reader.LoadPreviewFromFile(without.c_str(), &surface, 160, 120);
    ExpectSolid(surface, 160, 120, 255, 0, 0);

    // A memory source has no name, so the thumbnail is not looked for.
    const std::vector<uint8_t> bytes = ReadFileBytes(with);
    CMemorySource memory;
    memory.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    reader.LoadPreview(&memory, &surface, 160, 120);
    ExpectSolid(surface, 160, 120, 255, 0, 0);
}
