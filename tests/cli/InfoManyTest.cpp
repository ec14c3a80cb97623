// jovtool info on several files at once, on PNG and WebP pictures, and the text form's shared
// lines (the file line, colours as #RRGGBB).
#include "RunTool.h"
#include "support/GifBuilder.h"
#include "support/TempDir.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>
#include <webp/encode.h>

#include <gtest/gtest.h>

namespace {
using nlohmann::json;
using Bytes = std::vector<uint8_t>;

// Makes a test picture as WebP bytes: lossless with some clear pixels when alpha is set, otherwise
// lossy at quality 80 and fully opaque.
Bytes EncodeWebp(int width, int height, bool alpha)
{
    Bytes rgba(static_cast<size_t>(width) * height * 4, 200);
    // Visits the alpha byte of each 4-byte pixel: 3, 7, 11 and so on. With alpha set, i % 8 == 3
    // picks bytes 3, 11, 19, so every other pixel is fully clear; the rest are opaque.
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = alpha && i % 8 == 3 ? 0 : 255;
    uint8_t* out = nullptr;
    const size_t size = alpha ? WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out)
                              : WebPEncodeRGBA(rgba.data(), width, height, width * 4, 80, &out);
    // The encoder allocates the buffer and the caller owns it, so the bytes are copied out before
    // WebPFree. A failed encode returns size 0, which gives an empty vector.
    Bytes bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

class InfoMany : public ::testing::Test
{
protected:
    InfoMany()
    {
        // The member gif does not get in the way of the namespace gif: a name before :: is looked
        // up among namespaces and types, not variables.
        gif = dir.Write("a.gif", gif::MakeGif(218, 172, 2));
        // The template is made by the tool itself, so a failure in create shows up in every test
        // of this fixture. A constructor cannot use the fatal ASSERT forms.
        EXPECT_EQ(RunJovtool(dir, {"create", gif, "-o", dir.Path("a.jov")}).status, 0);
        jov = dir.Path("a.jov");
    }

    TempDir dir;
    std::string gif;
    std::string jov;
};

TEST_F(InfoMany, SeveralFilesAreBlocksOrAFilesArray)
{
    const std::string missing = dir.Path("missing.gif");
    const ToolRun one = RunJovtool(dir, {"info", jov});
    const ToolRun two = RunJovtool(dir, {"info", gif});
    const ToolRun all = RunJovtool(dir, {"info", jov, missing, gif});
    EXPECT_EQ(all.status, 1);
    // The missing file in the middle leaves no block and no extra blank line on stdout, and it
    // does not stop the file after it from being described.
    EXPECT_EQ(all.out, one.out + "\n" + two.out);
    EXPECT_EQ(all.err, missing + ": cannot be opened: No such file or directory\n");
    // Both kinds start with the same line.
    EXPECT_EQ(one.out.rfind("file: " + jov + "\n", 0), 0u) << one.out;
    EXPECT_EQ(two.out.rfind("file: " + gif + "\n", 0), 0u) << two.out;

    const ToolRun json = RunJovtool(dir, {"info", jov, missing, gif, "--json"});
    EXPECT_EQ(json.status, 1);
    const auto decoded = json::parse(json.out);
    // This must be fatal: indexing a const array past its end is undefined in this JSON library.
    ASSERT_EQ(decoded.at("files").size(), 3u);
    // An entry equals the whole object printed for that file alone, so a single file is not
    // wrapped in a files array.
    EXPECT_EQ(decoded["files"][0], json::parse(RunJovtool(dir, {"info", jov, "--json"}).out));
    // In JSON the failed file keeps its place in the order of the arguments, where the text form
    // names it just on stderr.
    EXPECT_EQ(decoded["files"][1]["file"], missing);
    EXPECT_EQ(decoded["files"][1]["error"]["code"], "cannot_open");
    EXPECT_EQ(decoded["files"][2], json::parse(RunJovtool(dir, {"info", gif, "--json"}).out));
}

TEST_F(InfoMany, PngAndWebpAreDescribedBySizeFramesAndAlpha)
{
    // render writes an RGB PNG, thumbnail an RGBA one.
    ASSERT_EQ(RunJovtool(dir, {"render", jov, "-o", dir.Path("rgb.png")}).status, 0);
    // The limit equals the picture's own size, so the thumbnail is expected to stay 218 x 172.
    ASSERT_EQ(
        RunJovtool(dir, {"thumbnail", gif, "-o", dir.Path("rgba.png"), "--max", "218x172"}).status,
        0);
    const struct
    {
        const char* name;
        std::string path;
        const char* format;
        int width;
        int height;
        bool alpha;
    } cases[] = {
        {"RGB PNG", dir.Path("rgb.png"), "PNG", 218, 172, false},
        {"RGBA PNG", dir.Path("rgba.png"), "PNG", 218, 172, true},
        {"lossy WebP", dir.Write("opaque.webp", EncodeWebp(7, 5, false)), "WebP", 7, 5, false},
        {"lossless WebP with alpha", dir.Write("alpha.webp", EncodeWebp(6, 9, true)), "WebP", 6, 9,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = RunJovtool(dir, {"info", c.path, "--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Whole objects are compared, so a missing or extra member fails while member order does
        // not matter. The outer parentheses keep the commas from splitting the macro's arguments.
        EXPECT_EQ(json::parse(r.out), (json{{"file", c.path},
                                            {"format", c.format},
                                            {"width", c.width},
                                            {"height", c.height},
                                            {"frame_count", 1},
                                            {"alpha", c.alpha}}));
        const ToolRun text = RunJovtool(dir, {"info", c.path});
        // The full text is compared, so the padding that lines up the values counts too.
        EXPECT_EQ(text.out, "file: " + c.path + "\n  format:         " + c.format +
                                "\n  size:           " + std::to_string(c.width) + " x " +
                                std::to_string(c.height) + "\n  frames:         1\n" +
                                "  alpha:          " + (c.alpha ? "yes" : "no") + "\n");
    }
    // A PNG whose header is damaged is refused with the reader's reason.
    Bytes png = ReadFileBytes(dir.Path("rgb.png"));
    // The signature takes 8 bytes and the chunk's length and type 4 each, so IHDR data starts at
    // 16. Width fills 16 to 19, and byte 20 is the first of the height.
    png[20] ^= 0xFF; // inside IHDR, which its CRC then no longer matches
    const ToolRun damaged = RunJovtool(dir, {"info", dir.Write("damaged.png", png)});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.err.rfind(dir.Path("damaged.png") + ": not a valid PNG file: ", 0), 0u)
        << damaged.err;
}
// Every prefix of a PNG and of a WebP with alpha is described or refused with one
// line; none crashes. (A step through the middle keeps the runs few.)
TEST_F(InfoMany, PrefixesOfPngAndWebpAreDescribedOrRefused)
{
    ASSERT_EQ(RunJovtool(dir, {"render", jov, "-o", dir.Path("full.png")}).status, 0);
    const std::vector<Bytes> pictures = {ReadFileBytes(dir.Path("full.png")),
                                         EncodeWebp(6, 9, true)};
    for (const Bytes& picture : pictures) {
        // Lengths go up by one from 4 to 64, then by 97: 161, 258 and so on. The complete picture
        // is left out, as length stays below its size.
        for (size_t length = 4; length < picture.size(); length += length < 64 ? 1 : 97) {
            SCOPED_TRACE(length);
            const Bytes prefix(picture.begin(), picture.begin() + static_cast<long>(length));
            // Each prefix overwrites the one before, and the name has no extension to hint at the
            // format.
            const ToolRun r = RunJovtool(dir, {"info", dir.Write("prefix", prefix), "--json"});
            ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << " " << r.err;
            EXPECT_EQ(json::parse(r.out).is_object(), true);
            // Silence on stderr and status 0 must go together: a refusal has to say something, and
            // a description must not.
            EXPECT_EQ(r.err.empty(), r.status == 0) << r.err;
        }
    }
}
} // namespace
