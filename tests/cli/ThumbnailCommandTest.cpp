// jovtool thumbnail, run as the user runs it: the preview's size, the EXIF report, usage errors.
#include "RunTool.h"
#include "support/ExifBuilder.h"
#include "support/JpegBuilder.h"
#include "support/ReferencePng.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using RunResult = ToolRun;

// Makes a JPEG of one flat colour: component c has the value 40 + 60 * c, so three components give
// 40, 100, 160 and a single one gives gray 40. The first channel is thus 40 in both cases, which
// lets one check serve gray and colour pictures.
std::vector<uint8_t> Solid(int width, int height, int components)
{
    JpegSpec recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.components = components;
    recipe.pixel = [components](int, int, uint8_t* s) {
        for (int c = 0; c < components; ++c)
            s[c] = static_cast<uint8_t>(40 + 60 * c);
    };
    return EncodeJpeg(recipe);
}

// Uses EXPECT because the ASSERT macros work only in functions returning void. After a failed load
// the test goes on with whatever the picture holds, and its own size checks then report too.
RgbaPicture ReadPng(const std::string& path)
{
    RgbaPicture picture;
    EXPECT_TRUE(LoadReferencePng(path, &picture)) << path;
    return picture;
}

} // namespace

TEST(ThumbnailCommand, PreviewsFromTheExifThumbnailAndSaysSo)
{
    const TempDir dir;
    const std::vector<uint8_t> photo = Solid(400, 300, 3);
    ExifFile exif;
    exif.thumbnail = Solid(48, 36, 3);
    // The first two bytes are the start-of-image marker FF D8. They are dropped so that the tail
    // holds only what follows the marker in the photo.
    exif.tail.assign(photo.begin() + 2, photo.end());
    uint32_t thumbAt = 0;
    // Build also fills in thumbAt, the offset the report must show, so it has to run before the
    // expectations below.
    const std::string image = dir.Write("photo.jpg", exif.Build(&thumbAt));
    const std::string png = dir.Path("out.png");

    const RunResult r = RunJovtool(dir, {"thumbnail", image, "-o", png, "--json"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\"exif_thumbnail\": true"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"thumbnail_offset\": " + std::to_string(thumbAt)), std::string::npos);
    EXPECT_NE(r.out.find("\"thumbnail_length\": " + std::to_string(exif.thumbnail.size())),
              std::string::npos);
    const RgbaPicture written = ReadPng(png);
    // The size shows which picture was used: the 400x300 photo would give 160x120 under the
    // default maximum, while the 48x36 thumbnail already fits and is not enlarged.
    EXPECT_EQ(written.width, 48);
    EXPECT_EQ(written.height, 36);
}

TEST(ThumbnailCommand, FitsThePictureIntoTheMaximum)
{
    struct Case
    {
        const char* name;
        int components;
        std::vector<std::string> extra;
        int wantWidth;
        int wantHeight;
    };
    // The smaller of the two ratios decides. For 400x300 in 100x100 that is 100 / 400 = 0.25,
    // giving 100x75; in 40x90 it is 40 / 400 = 0.1, giving 40x30.
    const Case cases[] = {
        {"default_maximum", 3, {}, 160, 120},
        {"given_maximum", 3, {"--max", "100x100"}, 100, 75},
        {"gray_through_its_palette", 1, {"--max", "40x90"}, 40, 30},
    };
    const TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image =
            dir.Write(std::string(c.name) + ".jpg", Solid(400, 300, c.components));
        const std::string png = dir.Path(std::string(c.name) + ".png");
        std::vector<std::string> args = {"thumbnail", image, "-o", png, "--json"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult r = RunJovtool(dir, args);
        ASSERT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("\"exif_thumbnail\": false"), std::string::npos) << r.out;
        const RgbaPicture written = ReadPng(png);
        EXPECT_EQ(written.width, c.wantWidth);
        EXPECT_EQ(written.height, c.wantHeight);
        // The pixel at column 5, row 5, with four bytes a pixel; in the 160-wide preview that is
        // byte (5 * 160 + 5) * 4 = 3220. Even the smallest preview, 40x30, contains it.
        const uint8_t* pixel = &written.rgba[(5 * static_cast<size_t>(written.width) + 5) * 4];
        // JPEG is lossy, so the flat 40 may come back slightly changed.
        EXPECT_NEAR(pixel[0], 40, 3);
        EXPECT_EQ(pixel[3], 255);
    }
}

TEST(ThumbnailCommand, BadArgumentsAndFiles)
{
    const TempDir dir;
    const std::string image = dir.Write("ok.jpg", Solid(16, 16, 3));
    // Begins like a JPEG, FF D8 FF, but has no picture behind it, so a look at the first bytes is
    // not enough to refuse it.
    const std::string junk = dir.Write("junk.jpg", {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3});
    const std::string png = dir.Path("out.png");
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        int wantStatus;
    };
    // Wrong arguments give status 2 and an unusable input file gives 1. The argument cases name a
    // good image, so nothing but the argument can be the cause.
    const Case cases[] = {
        {"no_output", {"thumbnail", image}, 2},
        {"zero_maximum", {"thumbnail", image, "-o", png, "--max", "0x10"}, 2},
        {"malformed_maximum", {"thumbnail", image, "-o", png, "--max", "10by10"}, 2},
        {"unknown_option", {"thumbnail", image, "-o", png, "--fast"}, 2},
        {"missing_file", {"thumbnail", dir.Path("none.jpg"), "-o", png}, 1},
        {"not_a_picture", {"thumbnail", junk, "-o", png}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunJovtool(dir, c.args).status, c.wantStatus);
    }
}
