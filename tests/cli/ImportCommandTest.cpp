// jovtool import: pictures of other formats and sizes made into GIFs and templates that jovtool
// check and the window's Open accept; --json; the refusals and their exit statuses; batches.
#include "RunTool.h"
#include "app/PictureLoading.h"
#include "support/BmpBuilder.h"
#include "support/GifBuilder.h"
#include "support/GiflibComposite.h"
#include "support/JpegBuilder.h"
#include "support/ReferencePng.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {
// A 24-bit bitmap of width x height with a smooth pattern.
std::vector<uint8_t> Bitmap(int32_t width, int32_t height)
{
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        // The casts keep the low eight bits, so the pattern starts again after 255: at x = 299 the
        // first byte is 43. The formula depends on the position alone, so each call with the same
        // size gives the same picture.
        for (int32_t x = 0; x < width; ++x)
            row.insert(row.end(), {uint8_t(x), uint8_t(y), uint8_t(x + y)});
        rows.push_back(row);
    }
    BmpSpec recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitsPerPixel = 24;
    recipe.pixels = PackByteRows(rows);
    return BuildBmp(recipe);
}

std::vector<uint8_t> Animation()
{
    gif::GifBuilder b(100, 80, 2);
    // The application extension that makes a GIF loop. Its last data block is 3, 1, 0, 0: three
    // bytes, the block's id, and a loop count of 0 in two bytes, which means without end. The JSON
    // test expects this as "loop_count": 0.
    b.Raw({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
    gif::ImageSpec frame;
    frame.width = 100;
    frame.height = 80;
    frame.pixels.assign(100 * 80, 1);
    b.GraphicControl(1, 20).Image(frame);
    // Another index than in the first frame, so the two are not duplicates of each other. The
    // tests expect both to come through the import as separate frames.
    frame.pixels.assign(100 * 80, 2);
    b.GraphicControl(1, 20).Image(frame);
    return b.Trailer().Build();
}

// Without --platform the picture's shape decides: 300x200 and the smaller 100x80 become Pocket PC
// images of 218x172, while 150x200 becomes a SmartPhone image of 176x180. The crop is applied
// before that choice, which is why the wide picture cut to 150x200 ends as a SmartPhone template.
// The suffix of the output selects GIF or template.
TEST(ImportCommand, WritesGifsAndTemplatesThatCheckAccepts)
{
    TempDir dir;
    const std::string wide = dir.Write("wide.bmp", Bitmap(300, 200));
    const std::string tall = dir.Write("tall.bmp", Bitmap(150, 200));
    const std::string anim = dir.Write("anim.gif", Animation());
    struct Row
    {
        const char* name;
        std::vector<std::string> args;
        const char* output;
        const char* check; // what jovtool check says after "ok: "
    };
    // The default window of a template is centred on the image: (218 - 60) / 2 = 79 and (172 - 80)
    // / 2 = 46.
    const Row rows[] = {
        {"WideToPocketPCGif",
         {wide, "-o", dir.Path("a.gif")},
         "a.gif",
         "GIF 218x172 for Pocket PC, 1 frame"},
        {"TallToSmartPhoneGif",
         {tall, "-o", dir.Path("b.gif")},
         "b.gif",
         "GIF 176x180 for SmartPhone, 1 frame"},
        {"PlatformGiven",
         {tall, "-o", dir.Path("c.gif"), "--platform", "pocket-pc", "--mode", "fit", "--background",
          "ff8000", "--colors", "16", "--no-dither"},
         "c.gif",
         "GIF 218x172 for Pocket PC, 1 frame"},
        {"TemplateWithDefaultWindow",
         {wide, "-o", dir.Path("d.jov")},
         "d.jov",
         "template for Pocket PC, window X 79, Y 46, W 60, H 80, 1 frame"},
        {"TemplateWithWindowAndCrop",
         {wide, "-o", dir.Path("e.jov"), "--window", "1,2,30,40", "--crop", "0,0,150,200"},
         "e.jov",
         "template for SmartPhone, window X 1, Y 2, W 30, H 40, 1 frame"},
        {"Animation",
         {anim, "-o", dir.Path("f.jov"), "--settle", "000000"},
         "f.jov",
         "template for Pocket PC, window X 79, Y 46, W 60, H 80, 2 frames"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> args = {"import"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const ToolRun run = RunJovtool(dir, args);
        ASSERT_EQ(run.status, 0) << run.err;
        // A single import without --json is silent on success.
        EXPECT_EQ(run.out, "");
        const ToolRun check = RunJovtool(dir, {"check", dir.Path(r.output)});
        EXPECT_EQ(check.status, 0) << check.out;
        // Compared in full, so that a wrong size, platform, window or frame count fails even
        // though check accepts the file.
        EXPECT_EQ(check.out, dir.Path(r.output) + ": ok: " + r.check + "\n");
    }
    // The template opens as the window's Open reads it.
    EXPECT_TRUE(ReadTemplateFile(dir.Path("f.jov")));
}

TEST(ImportCommand, JsonSaysWhatWasDone)
{
    TempDir dir;
    const std::string anim = dir.Write("anim.gif", Animation());
    const ToolRun run =
        RunJovtool(dir, {"import", anim, "-o", dir.Path("out.gif"), "--json", "--colors", "8"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* part :
         {"\"input_format\": \"GIF\", \"input_container\": null", "\"input_width\": 100",
          "\"input_height\": 80", "\"frames_in\": 2", "\"frames_out\": 2",
          "\"platform\": \"pocket-pc\"", "\"mode\": \"fill\"", "\"loop_count\": 0",
          "\"output_kind\": \"gif\"", "\"warnings\": []"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    // The first newline is also the last character, so nothing follows the object's line.
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1); // one line, one object
    EXPECT_TRUE(run.err.empty()) << run.err;

    // A JPEG cut short is imported with what it has, and says so on stderr and in the JSON.
    JpegSpec recipe;
    recipe.width = 300;
    recipe.height = 200;
    std::vector<uint8_t> jpeg = EncodeJpeg(recipe);
    // The header stays, so the size is still known, and the picture data breaks off partway.
    // Unlike a file of an unknown kind, this gives a warning and status 0.
    jpeg.resize(jpeg.size() / 2);
    const std::string cut = dir.Write("cut.jpg", jpeg);
    const ToolRun warned = RunJovtool(dir, {"import", cut, "-o", dir.Path("cut.gif"), "--json"});
    ASSERT_EQ(warned.status, 0) << warned.err;
    EXPECT_NE(warned.out.find("\"warnings\": [\"the JPEG data ends early"), std::string::npos)
        << warned.out;
    EXPECT_EQ(warned.err.rfind(cut + ": warning: the JPEG data ends early", 0), 0u) << warned.err;

    // --max-bytes, with its suffix, says what it chose.
    const ToolRun small = RunJovtool(
        dir, {"import", cut, "-o", dir.Path("small.gif"), "--json", "--max-bytes", "3K"});
    // The K suffix multiplies by 1024, so 3K is reported as 3072.
    ASSERT_EQ(small.status, 0) << small.err;
    EXPECT_NE(small.out.find("\"max_bytes\": 3072, \"chosen\": {\"colors\": "), std::string::npos)
        << small.out;
    // Measured from the file on disk, so the size in the JSON is checked against what was really
    // written and not just against the limit.
    const size_t written = ReadFileBytes(dir.Path("small.gif")).size();
    EXPECT_LE(written, 3072u);
    // The bytes and the likeness of the GIF chosen, and how many trials it took.
    EXPECT_NE(small.out.find(", \"bytes\": " + std::to_string(written) + ", \"score\": 0."),
              std::string::npos)
        << small.out;
    EXPECT_NE(small.out.find(", \"trials\": "), std::string::npos) << small.out;
}

// The GIF a GIF or template file written holds.
std::vector<uint8_t> GifOf(const std::string& path)
{
    // The length is tested first because size() - 4 is unsigned and would wrap for a shorter path.
    // A template that cannot be read gives an empty vector.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".jov") == 0) {
        TemplateLoad loaded = ReadTemplateFile(path);
        return loaded ? loaded.value->picture.bytes : std::vector<uint8_t>();
    }
    return ReadFileBytes(path);
}

// A template is cut unless --no-cut is given. A GIF is cut only when --cut or --window asks for
// it, and --no-cut wins over --window. The window is reported in the JSON in each case, with "cut"
// saying whether it was applied, and the pixels are then checked to agree.
TEST(ImportCommand, CutsTheWindowByTheOutputAndTheOptions)
{
    TempDir dir;
    const std::string still = dir.Write("still.bmp", Bitmap(300, 200));
    const std::string anim = dir.Write("anim.gif", Animation());
    struct Row
    {
        const char* name;
        std::vector<std::string> args; // after the picture and -o OUTPUT
        // Points at one of the two path strings above, which outlive the rows.
        const std::string* picture;
        const char* output;
        bool cut;
        TransparentWindow window;
    };
    // Both pictures become 218x172 images, so one default window serves each row that gives none.
    const TransparentWindow centred{79, 46, 60, 80};
    const TransparentWindow given{1, 2, 30, 40};
    const Row rows[] = {
        {"TemplateByDefault", {}, &anim, "a.jov", true, centred},
        {"TemplateAtItsWindow", {"--window", "1,2,30,40"}, &still, "b.jov", true, given},
        {"TemplateNotCut", {"--no-cut"}, &anim, "c.jov", false, centred},
        {"GifByDefault", {}, &anim, "d.gif", false, centred},
        {"GifWithAWindow", {"--window", "1,2,30,40"}, &anim, "e.gif", true, given},
        {"GifCut", {"--cut"}, &still, "f.gif", true, centred},
        {"GifWithAWindowNotCut",
         {"--window", "1,2,30,40", "--no-cut"},
         &still,
         "g.gif",
         false,
         given},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> args = {"import", *r.picture, "-o", dir.Path(r.output), "--json"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const ToolRun run = RunJovtool(dir, args);
        ASSERT_EQ(run.status, 0) << run.err;
        const TransparentWindow& w = r.window;
        const std::string json = "\"window\": [" + std::to_string(w.x) + ", " +
                                 std::to_string(w.y) + ", " + std::to_string(w.w) + ", " +
                                 std::to_string(w.h) + "], \"cut\": " + (r.cut ? "true" : "false");
        EXPECT_NE(run.out.find(json), std::string::npos) << run.out;
        // The file is drawn by giflib and not by jovtool's own render, so a mistake shared by its
        // writer and its reader would still show.
        const auto screens = gif::CompositeWithGiflib(GifOf(dir.Path(r.output)));
        ASSERT_EQ(screens.error, 0);
        ASSERT_FALSE(screens.screens.empty());
        // Both pictures are opaque: only a cut window is transparent, in every frame.
        for (const std::vector<uint8_t>& screen : screens.screens)
            for (int y = 0; y < screens.height; ++y)
                for (int x = 0; x < screens.width; ++x) {
                    // The right and bottom edges are exclusive: the window 1,2,30,40 covers x from
                    // 1 to 30 and y from 2 to 41.
                    const bool inside = x >= w.x && x < w.x + w.w && y >= w.y && y < w.y + w.h;
                    // Offset 3 of the four bytes of a pixel is its alpha. Without a cut the inside
                    // must be as opaque as the rest.
                    ASSERT_EQ(screen[(size_t(y) * size_t(screens.width) + size_t(x)) * 4 + 3],
                              r.cut && inside ? 0 : 255)
                        << x << ", " << y;
                }
    }
}

// A sprite moving on a transparent screen, each frame cleared after it is shown (disposal 2), and
// a last frame that covers half of the screen.
std::vector<uint8_t> MovingSprite()
{
    gif::GifBuilder b(100, 80, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    // The three positions lie side by side, and left / 30 turns them into palette indices 0, 1 and
    // 2, so each sprite has its own colour and a leftover of an earlier one is recognisable.
    for (const uint16_t left : {0, 30, 60}) {
        gif::ImageSpec sprite;
        sprite.left = left;
        sprite.top = 20;
        sprite.width = 30;
        sprite.height = 30;
        sprite.pixels.assign(30 * 30, uint8_t(left / 30));
        // Index 3 is declared transparent although the sprites' pixels never use it; the
        // transparency around them comes from the part of the screen they do not cover.
        b.GraphicControl(2, 10, 3).Image(sprite);
    }
    // Covers x from 0 to 49. The last sprite stood at x from 60 to 89, outside this frame, so it
    // would still be seen if its disposal were not carried out.
    gif::ImageSpec half;
    half.width = 50;
    half.height = 80;
    half.pixels.assign(50 * 80, 1);
    b.GraphicControl(1, 10).Image(half);
    return b.Trailer().Build();
}

// Imports the sprite into a template, then compares every frame drawn by jovtool render with the
// same frame composited by giflib. Disposal, transparency and the cut window must therefore come
// out the same in both.
TEST(ImportCommand, RenderedFramesAreWhatAGifPlayerShows)
{
    TempDir dir;
    const std::string sprite = dir.Write("sprite.gif", MovingSprite());
    const std::string out = dir.Path("sprite.jov");
    // Naming the platform fixes the image at 218x172, and with it the window position that the
    // outline test below relies on.
    ASSERT_EQ(RunJovtool(dir, {"import", sprite, "-o", out, "--platform", "pocket-pc"}).status, 0);
    const auto player = gif::CompositeWithGiflib(GifOf(out));
    ASSERT_EQ(player.error, 0);
    // Three sprites and the half frame: none may be merged or dropped, since the frame number is
    // also the index into the player's screens.
    ASSERT_EQ(player.screens.size(), 4u);
    for (size_t n = 0; n < player.screens.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string png = dir.Path("frame" + std::to_string(n) + ".png");
        const ToolRun run =
            RunJovtool(dir, {"render", out, "-o", png, "--frame", std::to_string(n)});
        ASSERT_EQ(run.status, 0) << run.err;
        RgbaPicture rendered;
        ASSERT_TRUE(LoadReferencePng(png, &rendered));
        // The sizes must agree first, because one byte offset is used below to address both
        // pictures.
        ASSERT_EQ(rendered.width, player.width);
        ASSERT_EQ(rendered.height, player.height);
        // The player's screen over the render's white background; frame 0 alone has the
        // window's 2-pixel outline at 79, 46, 60 x 80.
        for (size_t i = 0; i < rendered.rgba.size(); i += 4) {
            // Turns the byte offset back into a position. For example, i = 40428 is pixel 10107,
            // which at a width of 218 is x 79, y 46, the outline's first corner.
            const int x = int(i / 4) % rendered.width;
            const int y = int(i / 4) / rendered.width;
            // The outline is the window without its inner part: the outer box runs from 79 to 138
            // and 46 to 125, the inner one from 81 to 136 and 48 to 123, two pixels in on each
            // side.
            const bool outline = x >= 79 && x < 139 && y >= 46 && y < 126 &&
                                 !(x >= 81 && x < 137 && y >= 48 && y < 124);
            if (n == 0 && outline)
                continue;
            const uint8_t* p = &player.screens[n][i];
            // Where the player's screen is transparent its colour bytes are ignored and white is
            // expected. Elsewhere the colours must be equal, with no tolerance.
            for (size_t c = 0; c < 3; ++c)
                ASSERT_EQ(rendered.rgba[i + c], p[3] == 0 ? 255 : p[c]) << "pixel " << i / 4;
        }
    }
}

// Status 2 stands for a request that cannot be met as written, including a crop or window that can
// be judged only against the picture. Status 1 stands for files that cannot be read or written and
// for a size limit that was tried and not reached. Messages about an option's value begin with
// "jovtool import:", those about a picture or an output file with its path.
TEST(ImportCommand, RefusalsNameTheFileAndWriteNothing)
{
    TempDir dir;
    const std::string picture = dir.Write("p.bmp", Bitmap(40, 30));
    const std::string text = dir.Write("notes.txt", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r'});
    const std::string out = dir.Path("out.gif");
    struct Row
    {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err; // the start of stderr
    };
    // The crop fails because 30 + 20 = 50 exceeds the width of 40, and the window because 200 + 60
    // = 260 exceeds 218. The height 9999999999 does not fit in 32 bits, so it must be refused and
    // repeated as typed, not wrapped into a smaller number.
    const Row rows[] = {
        {"NotAPicture", {text, "-o", out}, 1, text + ": not a picture"},
        {"Missing", {dir.Path("none.png"), "-o", out}, 1, dir.Path("none.png") + ": cannot be"},
        {"CropOutside",
         {picture, "-o", out, "--crop", "30,0,20,10"},
         2,
         picture + ": the crop 30,0,20,10 lies outside the 40x30 picture"},
        {"WindowOutside",
         {picture, "-o", dir.Path("out.jov"), "--window", "200,0,60,80"},
         2,
         picture + ": the window 200,0,60,80"},
        {"ColoursOutOfRange", {picture, "-o", out, "--colors", "1"}, 2, "jovtool import: --colors"},
        {"UnknownMode", {picture, "-o", out, "--mode", "zoom"}, 2, "jovtool import: --mode"},
        {"MaxBytesNotANumber",
         {picture, "-o", out, "--max-bytes", "2X"},
         2,
         "jovtool import: --max-bytes"},
        {"MaxBytesZero",
         {picture, "-o", out, "--max-bytes", "0K"},
         2,
         "jovtool import: --max-bytes"},
        {"MaxBytesNotReached",
         {picture, "-o", out, "--max-bytes", "40"},
         1,
         picture + ": no GIF of at most 40 bytes was reached (the smallest made is "},
        {"BadBackground",
         {picture, "-o", out, "--background", "red"},
         2,
         "jovtool import: --background"},
        {"BadSettle",
         {picture, "-o", out, "--settle", "transparent"},
         2,
         "jovtool import: --settle"},
        {"OutputOfAnotherKind", {picture, "-o", dir.Path("out.png")}, 2, "jovtool import: -o"},
        {"CutAndNoCut", {picture, "-o", out, "--cut", "--no-cut"}, 2, "jovtool import: --cut"},
        {"WindowOutsideAGif",
         {picture, "-o", out, "--window", "200,0,60,80"},
         2,
         picture + ": the window 200,0,60,80 does not fit the 218x172 Pocket PC image"},
        {"WindowOutsideATemplate",
         {picture, "-o", dir.Path("out.jov"), "--window", "0,0,60,9999999999"},
         2,
         picture + ": the window 0,0,60,9999999999 does not fit"},
        // Both outputs say what the system says, as create does.
        {"GifIntoAMissingFolder",
         {picture, "-o", dir.Path("none/out.gif")},
         1,
         dir.Path("none/out.gif") + ": cannot be written: No such file or directory"},
        {"TemplateIntoAMissingFolder",
         {picture, "-o", dir.Path("none/out.jov")},
         1,
         dir.Path("none/out.jov") + ": cannot be written: No such file or directory"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> args = {"import"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const ToolRun run = RunJovtool(dir, args);
        EXPECT_EQ(run.status, r.status);
        EXPECT_EQ(run.err.rfind(r.err, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
        // Both output names are checked after each row, whichever one it used. The rows share
        // them, so a file left by one would fail the rest.
        EXPECT_TRUE(ReadFileBytes(out).empty());
        EXPECT_TRUE(ReadFileBytes(dir.Path("out.jov")).empty());
    }
    const ToolRun json = RunJovtool(dir, {"import", text, "-o", out, "--json"});
    EXPECT_EQ(json.status, 1);
    // The code is a fixed word for programs to test, apart from the wording of the message on
    // stderr.
    EXPECT_NE(json.out.find("\"error\": {\"code\": \"not_a_picture\""), std::string::npos)
        << json.out;
}

// The unreadable file stands between two good ones, so b.jov shows that the batch goes on after a
// failure. One failure is still enough for status 1. With a folder as output, the names come from
// the inputs and the results are templates.
TEST(ImportCommand, SeveralPicturesGoIntoAFolder)
{
    TempDir dir;
    const std::string a = dir.Write("a.bmp", Bitmap(300, 200));
    const std::string b = dir.Write("b.gif", Animation());
    const std::string bad = dir.Write("c.txt", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    // A folder apart from the inputs, so that List returns nothing but what the import wrote.
    TempDir out;
    const ToolRun run = RunJovtool(dir, {"import", a, bad, b, "-o", out.Root()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(out.List(), (std::vector<std::string>{"a.jov", "b.jov"}));
    EXPECT_NE(run.out.find(a + " -> " + out.Root() + "/a.jov\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 of 3 imported into " + out.Root() + ", 1 failed\nfailed: " + bad),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err.rfind(bad + ": not a picture", 0), 0u) << run.err;
    EXPECT_TRUE(ReadTemplateFile(out.Path("b.jov")));
    // Both pictures are good, so the refusal is due to the folder: import does not create a
    // missing one for a batch, and treats it as a usage error.
    const ToolRun missing = RunJovtool(dir, {"import", a, b, "-o", dir.Path("nowhere")});
    EXPECT_EQ(missing.status, 2);
}
} // namespace
