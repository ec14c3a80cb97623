// jovtool render, run as the user runs it: the preview picture of GIFs and template files, played
// frames, merging, colours, and the refusals.
#include "RunTool.h"
#include "app/SamplePhoto.h"
#include "imaging/render/DibSurface.h"
#include "support/GifBuilder.h"
#include "support/ReferencePng.h"
#include "support/TempDir.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Palette of the test GIFs: 0 dark grey (the transparent index), 1 red, 2 green, 3 blue.
const Bytes kPalette = {10, 10, 10, 200, 0, 0, 0, 150, 0, 0, 0, 220};
// The colours repeat kPalette in hexadecimal: 200 is C8, 150 is 96 and 220 is DC. They must be
// changed together with it.
constexpr uint32_t kRed = 0xC80000; // 0xRRGGBB, as the PNG holds it
constexpr uint32_t kGreen = 0x009600;
constexpr uint32_t kBlue = 0x0000DC;
// White and black are not in kPalette. They are what the preview uses for the background and the
// window's outline when --bg and --fg are not given.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

// Frame 0 covers the image in green with a transparent hole where the default window lies;
// frame 1 is a 2 x 2 blue square at (100, 10) whose top-left pixel is transparent.
Bytes AnimatedGif(uint16_t width, uint16_t height, int holeX, int holeY)
{
    gif::ImageSpec whole;
    whole.width = width;
    whole.height = height;
    whole.pixels.assign(size_t{width} * height, 2);
    // The hole is 60 x 80, the size of the default window, and must lie inside the image: the loop
    // writes without a check, so holeX + 60 may not exceed width, nor holeY + 80 height.
    for (int y = holeY; y < holeY + 80; ++y)
        for (int x = holeX; x < holeX + 60; ++x)
            whole.pixels[size_t(y) * width + size_t(x)] = 0;
    // Disposal 1 leaves frame 0 in place, so the transparent pixel of frame 1 shows it. The small
    // square needs an image of at least 102 x 12 to fit.
    return gif::GifBuilder(width, height, 2, kPalette)
        .GraphicControl(1, 10, 0)
        .Image(whole)
        .GraphicControl(1, 10, 0)
        .Image(100, 10, "03|33")
        .Trailer()
        .Build();
}

using RunResult = ToolRun;

// Each test writes its pictures into the fixture's directory, has jovtool render them, and reads
// single pixels of the PNG back as 0xRRGGBB.
class RenderCommand : public ::testing::Test
{
protected:
    RunResult Run(const std::vector<std::string>& args) { return RunJovtool(dir, args); }

    // Renders with args and reads the PNG back.
    RgbaPicture Render(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"render"};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back("-o");
        all.push_back(dir.Path("out.png"));
        const RunResult r = Run(all);
        EXPECT_EQ(r.status, 0) << r.err;
        RgbaPicture picture;
        // Every call writes the same out.png, so the picture is loaded before the next call
        // replaces it.
        EXPECT_TRUE(LoadReferencePng(dir.Path("out.png"), &picture));
        return picture;
    }

    // x and y must lie inside the picture. A pixel takes 4 bytes, so (79, 46) in a picture 218
    // wide starts at (46 * 218 + 79) * 4 = 40428. Alpha is left out of the result.
    static uint32_t At(const RgbaPicture& p, int x, int y)
    {
        const uint8_t* q = &p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4];
        return uint32_t{q[0]} << 16 | uint32_t{q[1]} << 8 | q[2];
    }

    TempDir dir;
};

TEST_F(RenderCommand, StoppedPlayedAndColouredPicturesOfAGif)
{
    // The hole starts at (79, 46), where the centred default window of a 218 x 172 image starts,
    // so the outline and the background can be told from the green frame.
    const std::string gif = dir.Write("anim.gif", AnimatedGif(218, 172, 79, 46));

    RgbaPicture p = Render({gif});
    ASSERT_EQ(p.width, 218);
    ASSERT_EQ(p.height, 172);
    EXPECT_EQ(At(p, 0, 0), kGreen);
    EXPECT_EQ(At(p, 79, 46), kBlack); // the outline of the default 60 x 80 window
    // The outline lies within the window, so its far corner is at 79 + 60 - 1 = 138 and 46 + 80 -
    // 1 = 125.
    EXPECT_EQ(At(p, 138, 125), kBlack);
    EXPECT_EQ(At(p, 81, 48), kWhite);  // the hole shows the background
    EXPECT_EQ(At(p, 100, 10), kGreen); // frame 1 is not drawn yet

    // Frame 1 over frame 0, without the outline; its transparent pixel shows frame 0.
    p = Render({gif, "--frame", "1"});
    EXPECT_EQ(At(p, 79, 46), kWhite);
    EXPECT_EQ(At(p, 100, 10), kGreen);
    EXPECT_EQ(At(p, 101, 10), kBlue);
    EXPECT_EQ(At(p, 101, 11), kBlue);

    // The first colour draws the outline and the second fills the hole. One is given in capitals
    // and one in small letters, and both must be accepted.
    p = Render({gif, "--fg", "C80000", "--bg", "0000dc"});
    EXPECT_EQ(At(p, 79, 46), kRed);
    EXPECT_EQ(At(p, 81, 48), kBlue);
}

TEST_F(RenderCommand, MergeShowsTheSamplePhotoInTheWindow)
{
    CDibSurface photo;
    ASSERT_TRUE(LoadSamplePhoto(&photo));
    const std::string gif = dir.Write("anim.gif", AnimatedGif(218, 172, 79, 46));
    const RgbaPicture p = Render({gif, "--merge"});
    int mismatches = 0;
    // The sample photo is paletted, so each byte of a row is looked up in its palette before it is
    // compared. The edge pixels are included, which shows that a merged picture has no outline.
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 60; ++x) {
            const PaletteEntry& e = photo.Palette()->entries[photo.Row(y)[x]];
            const uint32_t want = uint32_t{e.red} << 16 | uint32_t{e.green} << 8 | e.blue;
            // Counts the differences, so that a wrong picture gives one failure and not up to
            // 4800.
            mismatches += At(p, 79 + x, 46 + y) != want;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The pixel just left of the window still belongs to the frame.
    EXPECT_EQ(At(p, 78, 46), kGreen);
}

TEST_F(RenderCommand, SmartPhoneAndTemplateFiles)
{
    // On the SmartPhone image the centred window starts at (176 - 60) / 2 = 58 and (180 - 80) / 2
    // = 50, and its last pixel is (117, 129).
    const std::string smart = dir.Write("smart.gif", AnimatedGif(176, 180, 58, 50));
    RgbaPicture p = Render({smart});
    ASSERT_EQ(p.width, 176);
    ASSERT_EQ(p.height, 180);
    EXPECT_EQ(At(p, 58, 50), kBlack);
    EXPECT_EQ(At(p, 117, 129), kBlack);
    EXPECT_EQ(At(p, 60, 52), kWhite);

    // A template keeps its own window.
    const std::string jov = dir.Path("t.jov");
    // Makes the template with jovtool's own create command. Its window lies away from the GIF's
    // hole, so the pixels below tell the stored window from the default one.
    const RunResult made = Run({"create", smart, "--window", "10,20,30,40", "-o", jov});
    ASSERT_EQ(made.status, 0) << made.err;
    p = Render({jov});
    ASSERT_EQ(p.width, 176);
    EXPECT_EQ(At(p, 10, 20), kBlack);
    EXPECT_EQ(At(p, 39, 59), kBlack);
    // Inside the stored window but outside the hole, so the frame itself is seen there.
    EXPECT_EQ(At(p, 12, 22), kGreen);
    EXPECT_EQ(At(p, 58, 50), kWhite); // the GIF's own hole, no outline now

    // The option takes the place of the template's own window. A window of 1 x 2 is all outline,
    // and the pixel to its right is untouched.
    p = Render({jov, "--window", "0,0,1,2"});
    EXPECT_EQ(At(p, 0, 0), kBlack);
    EXPECT_EQ(At(p, 0, 1), kBlack);
    EXPECT_EQ(At(p, 1, 0), kGreen);
}

// Each refusal must give one line and a status: 2 when an argument is wrong for this picture or in
// itself, 1 when the file cannot be used at all.
TEST_F(RenderCommand, RefusesWhatTheWindowWouldNotShow)
{
    const std::string gif = dir.Write("anim.gif", AnimatedGif(218, 172, 79, 46));
    gif::ImageSpec square;
    // 200 x 200 fits neither the 218 x 172 of Pocket PC nor the 176 x 180 of SmartPhone.
    square.width = square.height = 200;
    square.pixels.assign(200 * 200, 1);
    const std::string wrongSize = dir.Write(
        "square.gif", gif::GifBuilder(200, 200, 2, kPalette).Image(square).Trailer().Build());
    const std::string text = dir.Write("notes.jov", Bytes{'h', 'e', 'l', 'l', 'o'});
    const std::string out = dir.Path("out.png");
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        int status;
        // Searched for anywhere in stderr. Rows that put the path into it also check that the line
        // names the file.
        std::string message;
    } cases[] = {
        {"window past the image",
         {gif, "--window", "200,0,60,80"},
         2,
         gif + ": the window 200,0,60,80 does not fit the 218x172 Pocket PC image"},
        {"window of width 0", {gif, "--window", "0,0,0,80"}, 2, "does not fit"},
        {"frame past the last",
         {gif, "--frame", "2"},
         2,
         gif + ": --frame 2 is past the last frame: the picture has 2 frames (0 to 1)\n"},
        {"bad colour", {gif, "--fg", "12345"}, 2, "RRGGBB"},
        {"bad window text", {gif, "--window", "1,2,3"}, 2, "X,Y,W,H"},
        {"GIF of neither size",
         {wrongSize},
         1,
         wrongSize + ": the image is 200x200; a template needs 218x172 (Pocket PC)"},
        {"not a template", {text}, 1, text + ": template refused: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"render"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("-o");
        args.push_back(out);
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // Without -o there is nowhere to put the picture, which is a usage error even for a good GIF.
    EXPECT_EQ(Run({"render", gif}).status, 2);
}

} // namespace
