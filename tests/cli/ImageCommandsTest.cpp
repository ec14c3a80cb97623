// jovtool info and frames, run as the user runs them: exit status, output files, one-line errors.
#include "RunTool.h"
#include "support/GifBuilder.h"
#include "support/JpegBuilder.h"
#include "support/ReferencePng.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using RunResult = ToolRun;

std::string ReadText(const fs::path& path)
{
    return ReadTextFile(path.string());
}

// The stream is closed when out leaves scope, so the file is flushed before the tool is started on
// it. Binary mode keeps newline bytes inside the picture data from being translated.
void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Gives each test a directory of its own, named after the test, and runs the tool through
// RunJovtoolIn with that directory. Tests put both inputs and outputs under it, so checks that
// something does not exist depend on it starting empty.
class ImageCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps two builds running the suite at once out of each other's way.
        dir = fs::path(::testing::TempDir()) /
              (std::string("jovtool-images-") + test->name() + "-" + std::to_string(getpid()));
        // A run that was killed never reached TearDown, and process ids are used again, so an old
        // directory of the same name may exist. Left in place, its files could break the checks
        // that no output was written.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    RunResult Run(const std::vector<std::string>& args) { return RunJovtoolIn(dir.string(), args); }

    fs::path dir;
};

void Append(Bytes* out, const Bytes& more)
{
    for (const uint8_t b : more)
        out->push_back(b);
}

// A 4 x 3 GIF of three frames: a full frame (delay 10, disposal 1), an interlaced 2 x 2 frame at
// (1, 1) with transparent index 3 (delay 20, disposal 2), and a 1 x 1 frame without a graphic
// control extension. Colours: 0 red, 1 green, 2 blue, 3 white (also the background).
Bytes ThreeFrameGif()
{
    const Bytes palette = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    gif::GifBuilder builder(4, 3, 2, palette, 3);
    // Each digit is a palette index and '|' ends a row, so this text is three rows of four pixels.
    // The graphic control applies to the image that follows it and to no other.
    builder.GraphicControl(1, 10).Image(0, 0, "0123|1230|2301");
    gif::ImageSpec interlaced;
    // The offset makes the rectangle's form visible: left 1 and width 2 are reported as [1, 1, 3,
    // 3], so the last two numbers are the right and bottom edges, one past the last pixel, and not
    // a size. Frame 0 starts at 0, 0, where both forms would look alike.
    interlaced.left = 1;
    interlaced.top = 1;
    interlaced.width = 2;
    interlaced.height = 2;
    interlaced.interlaced = true;
    // Interlacing stores row 0 in its first pass and row 1 in its last, so two rows are stored in
    // the order they are shown. The first digit, 3, is the transparent index and becomes the one
    // clear pixel of frame-001.png.
    interlaced.pixels = gif::Indices("30|12");
    builder.GraphicControl(2, 20, 3).Image(interlaced);
    // Having no graphic control, this frame shows the values reported in its absence: delay 100,
    // disposal 0 and transparent -1. The transparent index of the frame before must not carry
    // over.
    return builder.Image(0, 0, "2").Trailer().Build();
}

// How info and frames describe the frames of ThreeFrameGif, and the end of their JSON.
const std::string kThreeFramesJson =
    "[{\"index\": 0, \"rect\": [0, 0, 4, 3], \"delay\": 10, \"disposal\": 1, "
    "\"transparent\": -1, \"interlaced\": 0}, "
    "{\"index\": 1, \"rect\": [1, 1, 3, 3], \"delay\": 20, \"disposal\": 2, "
    "\"transparent\": 3, \"interlaced\": 1}, "
    "{\"index\": 2, \"rect\": [0, 0, 1, 1], \"delay\": 100, \"disposal\": 0, "
    "\"transparent\": -1, \"interlaced\": 0}]}\n";

// An RGBA PNG read back through libpng's simple interface; empty when it cannot be read.
struct Rgba
{
    unsigned width = 0;
    unsigned height = 0;
    Bytes pixels;
};

// On failure the result has width 0, so the callers' ASSERT_EQ on the width stops the test before
// pixels are compared.
Rgba ReadPng(const fs::path& path)
{
    RgbaPicture picture;
    if (!LoadReferencePng(path.string(), &picture))
        return Rgba();
    // The casts are required: braces refuse a narrowing conversion from signed to unsigned.
    return {static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height),
            std::move(picture.rgba)};
}

// Counts newline characters, so text after the last newline does not count. A result of 1 for an
// error message therefore means that its line was ended, not merely begun.
int CountLines(const std::string& text)
{
    int lines = 0;
    for (const char c : text)
        lines += c == '\n';
    return lines;
}

// The calls lack a file, use an unknown option, lack -o, lack the value of -o, and lack the input.
// No a.gif is ever written here, and a missing file gives status 1, so status 2 shows that the
// arguments are judged first.
TEST_F(ImageCommandsTest, UsageErrorsExitWithStatusTwo)
{
    const std::vector<std::vector<std::string>> calls = {
        {"info"},
        {"info", "a.gif", "--xml"},
        {"frames", "a.gif"},
        {"frames", "a.gif", "-o"},
        {"frames", "-o", "out"},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.size() > 1 ? call[1] : call[0]);
        EXPECT_EQ(Run(call).status, 2);
    }
}

TEST_F(ImageCommandsTest, AFileThatFailsGivesOneLineNamingIt)
{
    const fs::path text = dir / "notes.txt";
    WriteBytes(text, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    const fs::path missing = dir / "missing.gif";
    const std::vector<std::vector<std::string>> calls = {
        {"info", text.string()},
        {"info", missing.string(), "--json"},
        {"frames", text.string(), "-o", (dir / "out").string()},
        {"frames", missing.string(), "-o", (dir / "out").string()},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call[0] + " " + call[1]);
        const RunResult result = Run(call);
        EXPECT_EQ(result.status, 1);
        // With a start position of 0, rfind can match at the very beginning or not at all, so this
        // tests for a prefix: the path exactly as it was passed, then a colon.
        EXPECT_EQ(result.err.rfind(call[1] + ": ", 0), 0u) << result.err;
        EXPECT_EQ(CountLines(result.err), 1) << result.err;
        // With --json the failure is also one object on stdout.
        const bool json = call.back() == "--json";
        EXPECT_EQ(result.out.empty(), !json) << result.out;
        if (json) {
            // The prefix stops before the code's value, which may differ between the two failures.
            // The path is pasted in without escaping, which holds while it has no quotes or
            // backslashes.
            EXPECT_EQ(result.out.rfind("{\"file\": \"" + call[1] + "\", \"error\": {\"code\": ", 0),
                      0u)
                << result.out;
        }
    }
    // Tells the two failures apart: a readable file of the wrong kind is refused for its content,
    // not reported as one that cannot be opened.
    EXPECT_NE(Run({"info", text.string()}).err.find("not supported"), std::string::npos);
    // Both frames calls above named this folder, so a failing input must be detected before the
    // output folder is created.
    EXPECT_FALSE(fs::exists(dir / "out"));
}
TEST_F(ImageCommandsTest, InfoDescribesEveryFrame)
{
    const fs::path gif = dir / "three.gif";
    WriteBytes(gif, ThreeFrameGif());
    const RunResult json = Run({"info", gif.string(), "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    // The whole line is compared, so key order, spacing and the final newline, which comes from
    // kThreeFramesJson, are all fixed. The background is palette index 3 written as a colour.
    EXPECT_EQ(json.out,
              "{\"file\": \"" + gif.string() +
                  "\", \"format\": \"GIF\", \"width\": 4, \"height\": 3, "
                  "\"frame_count\": 3, \"background\": \"#FFFFFF\", \"bits_per_pixel\": 8, "
                  "\"frames\": " +
                  kThreeFramesJson);

    const RunResult text = Run({"info", gif.string()});
    ASSERT_EQ(text.status, 0) << text.err;
    // The text form is checked by fragments, but the run of spaces after "frames:" still fixes the
    // column in which values start.
    for (const char* part : {"GIF", "4 x 3", "frames:         3", "#FFFFFF", "bits per pixel: 8",
                             "frame 1: rect (1, 1, 3, 3) delay 20 disposal 2 transparent 3 "
                             "interlaced 1"})
        EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
}

TEST_F(ImageCommandsTest, FramesWritesEachFrameAndItsDescription)
{
    const fs::path gif = dir / "three.gif";
    WriteBytes(gif, ThreeFrameGif());
    // Neither "out" nor "nested" exists yet, so the command has to create the parent folder as
    // well.
    const fs::path out = dir / "out" / "nested";
    const RunResult result = Run({"frames", gif.string(), "-o", out.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadText(out / "frames.json"),
              "{\"width\": 4, \"height\": 3, \"frames\": " + kThreeFramesJson);

    // Pixels are in RGBA order. The clear pixel keeps the white of its palette entry under alpha
    // 0, and the comparison is byte for byte, so a transparent black would fail.
    const Bytes red = {0xFF, 0, 0, 255}, green = {0, 0xFF, 0, 255}, blue = {0, 0, 0xFF, 255};
    const Bytes white = {0xFF, 0xFF, 0xFF, 255}, clear = {0xFF, 0xFF, 0xFF, 0};
    struct Expected
    {
        const char* file;
        unsigned width, height;
        std::vector<Bytes> pixels;
    } frames[] = {
        {"frame-000.png",
         4,
         3,
         {red, green, blue, white, green, blue, white, red, blue, white, red, green}},
        // The transparent index gets alpha 0 and nothing else does.
        {"frame-001.png", 2, 2, {clear, red, green, blue}},
        {"frame-002.png", 1, 1, {blue}},
    };
    // Each PNG has the size of its own frame and not of the 4 x 3 screen: frame 2 gives a single
    // blue pixel, with nothing of the earlier frames composited around it.
    for (const Expected& want : frames) {
        SCOPED_TRACE(want.file);
        const Rgba png = ReadPng(out / want.file);
        ASSERT_EQ(png.width, want.width);
        ASSERT_EQ(png.height, want.height);
        Bytes expected;
        for (const Bytes& p : want.pixels)
            Append(&expected, p);
        EXPECT_EQ(png.pixels, expected);
    }
    EXPECT_FALSE(fs::exists(out / "frame-003.png"));
}

TEST_F(ImageCommandsTest, ATruncatedGifFailsWithOneLine)
{
    Bytes gif = ThreeFrameGif();
    // Half of the bytes are dropped, the trailer among them, while the header stays, so the file
    // is still recognisable as a GIF but cannot be read to its end.
    gif.resize(gif.size() / 2);
    const fs::path path = dir / "cut.gif";
    WriteBytes(path, gif);
    const RunResult result = Run({"frames", path.string(), "-o", (dir / "out").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind(path.string() + ": ", 0), 0u) << result.err;
    EXPECT_EQ(CountLines(result.err), 1);
    // The folder itself is not checked, only the description: a failed run must not leave a
    // frames.json behind.
    EXPECT_FALSE(fs::exists(dir / "out" / "frames.json"));
}
TEST_F(ImageCommandsTest, FramesWritesColourAndGrayPicturesOpaque)
{
    struct Row
    {
        const char* name;
        int components;
        Bytes samples; // every pixel's samples
        Bytes rgb;     // what the PNG should show, within a few levels
    } rows[] = {
        {"colour", 3, {200, 40, 90}, {200, 40, 90}},
        {"gray", 1, {77}, {77, 77, 77}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        JpegSpec recipe;
        recipe.width = 12;
        recipe.height = 5;
        recipe.components = row.components;
        // The row is captured by reference, which is valid because EncodeJpeg runs within the same
        // iteration. The coordinates are ignored, giving a flat picture, so JPEG's losses stay
        // within the tolerance of 3 used below.
        recipe.pixel = [&](int, int, uint8_t* samples) {
            for (size_t c = 0; c < row.samples.size(); ++c)
                samples[c] = row.samples[c];
        };
        const fs::path jpeg = dir / (std::string(row.name) + ".jpg");
        WriteBytes(jpeg, EncodeJpeg(recipe));
        const fs::path out = dir / row.name;
        const RunResult result = Run({"frames", jpeg.string(), "-o", out.string()});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(ReadText(out / "frames.json"),
                  "{\"width\": 12, \"height\": 5, \"frames\": [{\"index\": 0, \"rect\": [0, 0, "
                  "12, 5], \"delay\": 0, \"disposal\": 0, \"transparent\": -1, "
                  "\"interlaced\": 0}]}\n");
        const Rgba png = ReadPng(out / "frame-000.png");
        ASSERT_EQ(png.width, 12u);
        ASSERT_EQ(png.height, 5u);
        for (size_t i = 0; i < png.pixels.size(); i += 4) {
            // The gray row has one sample, 77, but its PNG must repeat it in red, green and blue.
            for (size_t c = 0; c < 3; ++c)
                ASSERT_NEAR(png.pixels[i + c], row.rgb[c], 3) << "pixel " << i / 4;
            ASSERT_EQ(png.pixels[i + 3], 255);
        }
    }
}
} // namespace
