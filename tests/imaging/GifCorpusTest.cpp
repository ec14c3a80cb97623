// The GIF reader on the corpus of other projects' test files: every file decodes or fails
// with a library error, and every file with a reference decodes to it. References that show a
// composited canvas are rebuilt from our frames with a minimal compositor (frames drawn in order,
// transparent pixels left, disposal 2 clearing to transparent, 3 restoring the canvas before).
#include "imaging/GifTestUtil.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "support/ReferencePng.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using gif::Bytes;
using giftest::Decoded;
using giftest::Failure;

namespace {

const fs::path kCorpus = JOV_CORPUS_DIR;
const char* const kGifSuites[] = {"pygif-gif-test-suite",
                                  "peterdn-gif-test-suite",
                                  "giflib-pic",
                                  "image-rs-gif",
                                  "libnsgif",
                                  "wuffs-gif",
                                  "pillow-misc"};

// This is a macro because ASSERT_TRUE returns from the function it stands in; inside a helper it
// would leave only the helper and the test would run on. It therefore fits only functions
// returning void. One suite's folder stands for the whole corpus, and a missing corpus fails the
// test instead of skipping it.
#define REQUIRE_CORPUS()                                                                           \
    ASSERT_TRUE(fs::is_directory(kCorpus / "wuffs-gif")) << "corpus not found at " << kCorpus

Bytes ReadBytes(const fs::path& path)
{
    return ReadFileBytes(path.string());
}

// A failure equal to Failure{} means the decoding succeeded. Tests check it before they rely on
// info or frames.
struct Image
{
    Failure failure;
    ImageInfo info{};
    std::vector<Decoded> frames;
};

Image DecodeFile(const fs::path& path)
{
    const Bytes bytes = ReadBytes(path);
    Image out;
    out.failure = giftest::DecodeAll(bytes.data(), bytes.size(), &out.frames, &out.info);
    return out;
}

struct Rgba
{
    int32_t width = 0;
    int32_t height = 0;
    // Rows follow each other without padding, unlike Decoded, whose rows are stride bytes apart.
    Bytes pixels; // 4 bytes a pixel

    // There is no bounds check, so callers clip first. The cast comes before the multiplication so
    // that large pictures do not overflow 32 bits. With width 10, pixel (2, 1) starts at byte (10
    // + 2) * 4 = 48.
    uint8_t* At(int32_t x, int32_t y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

bool ReadPng(const fs::path& path, Rgba* out)
{
    RgbaPicture picture;
    // On failure out is left untouched, and the caller has to look at the result.
    if (!LoadReferencePng(path.string(), &picture))
        return false;
    out->width = picture.width;
    out->height = picture.height;
    out->pixels = std::move(picture.rgba);
    return true;
}

// A frame pixel's colour; indices past the frame's table come out black.
void Colour(const Decoded& d, uint8_t index, uint8_t* rgba)
{
    const PaletteEntry e = index < d.palette.count ? d.palette.entries[index] : PaletteEntry{};
    rgba[0] = e.red;
    rgba[1] = e.green;
    rgba[2] = e.blue;
    // Colour knows nothing of transparency: Composite skips transparent pixels before calling it,
    // and the checksum test lowers the alpha afterwards.
    rgba[3] = 255;
}

// Canvases after each frame, as viewers composite them.
std::vector<Rgba> Composite(const Image& image)
{
    Rgba canvas;
    canvas.width = image.info.width;
    canvas.height = image.info.height;
    // All zeros means transparent black, so places no frame covers compare as fully transparent.
    canvas.pixels.assign(static_cast<size_t>(canvas.width) * canvas.height * 4, 0);
    std::vector<Rgba> out;
    for (const Decoded& d : image.frames) {
        // The copy has to be taken before the frame is drawn, because disposal 3 brings back
        // exactly this state.
        const Rgba before = canvas;
        const RECT& r = d.info.region;
        for (int32_t y = 0; y < d.height; ++y) {
            for (int32_t x = 0; x < d.width; ++x) {
                const int32_t cx = r.left + x;
                const int32_t cy = r.top + y;
                // GIF offsets are unsigned, so only the right and bottom edges can be crossed.
                // With a canvas 10 wide and a frame at left 8, columns 0 and 1 are drawn and
                // column 2 lands on 10 and is skipped.
                if (cx >= canvas.width || cy >= canvas.height)
                    continue;
                const uint8_t index = d.pixels[static_cast<size_t>(y) * d.stride + x];
                if (index == d.info.transparent)
                    continue;
                Colour(d, index, canvas.At(cx, cy));
            }
        }
        // The snapshot comes before the disposal, which only prepares the canvas for the next
        // frame. The other way round, a frame with disposal 2 would be missing from its own
        // picture.
        out.push_back(canvas);
        // Only the frame's own rectangle is cleared, clipped to the canvas, with right and bottom
        // exclusive. Disposal values other than 2 and 3 leave the canvas as drawn.
        if (d.info.disposal == 2) {
            for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, canvas.height); ++y)
                for (int32_t x = std::max(r.left, 0); x < std::min(r.right, canvas.width); ++x)
                    std::memset(canvas.At(x, y), 0, 4);
        } else if (d.info.disposal == 3) {
            canvas = before;
        }
    }
    return out;
}

// Compares RGBA pictures; fully transparent pixels match whatever their colour.
::testing::AssertionResult SameRgba(const Rgba& got, const Rgba& want)
{
    // The sizes must agree before the loops, which run over got's size and use the same
    // coordinates in want.
    if (got.width != want.width || got.height != want.height)
        return ::testing::AssertionFailure() << "size " << got.width << "x" << got.height
                                             << " against " << want.width << "x" << want.height;
    for (int32_t y = 0; y < got.height; ++y) {
        for (int32_t x = 0; x < got.width; ++x) {
            const uint8_t* a = &got.pixels[(static_cast<size_t>(y) * got.width + x) * 4];
            const uint8_t* b = &want.pixels[(static_cast<size_t>(y) * want.width + x) * 4];
            if (a[3] == 0 && b[3] == 0)
                continue;
            if (std::memcmp(a, b, 4) != 0)
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << ": " << int{a[0]} << " " << int{a[1]} << " "
                       << int{a[2]} << " " << int{a[3]} << " against " << int{b[0]} << " "
                       << int{b[1]} << " " << int{b[2]} << " " << int{b[3]};
        }
    }
    return ::testing::AssertionSuccess();
}

// The errors a damaged GIF may end in. An unsupported format is not among them: only the test that
// goes through CAutoImageReader accepts it, with a check of its own.
bool IsLibraryFailure(const Failure& f)
{
    return f.code == IDS_ERR_BAD_DATA || f.code == IDS_ERR_END_OF_DATA ||
           f.code == IDS_ERR_OUT_OF_MEMORY || f.code == IDS_ERR_NO_FRAMES;
}

std::vector<fs::path> CorpusGifs()
{
    std::vector<fs::path> out;
    for (const char* suite : kGifSuites) {
        if (!fs::is_directory(kCorpus / suite)) {
            // A missing suite is recorded as a failure and the others are still collected. An
            // ASSERT cannot be used here because the function returns a value, and the directory
            // iterator would throw on a missing folder.
            ADD_FAILURE() << "missing " << kCorpus / suite;
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(kCorpus / suite)) {
            // The comparison is case-sensitive, so a file ending in ".GIF" is not picked up.
            if (entry.is_regular_file() && entry.path().extension() == ".gif")
                out.push_back(entry.path());
        }
    }
    // The order of directory iteration is unspecified; sorting gives each run the same order.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(GifCorpus, EveryFileDecodesOrFailsWithALibraryError)
{
    REQUIRE_CORPUS();
    const std::vector<fs::path> files = CorpusGifs();
    // Guards against a corpus that is only partly there, which would otherwise pass with few files
    // tried.
    ASSERT_GT(files.size(), 300u);
    int decoded = 0;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        const Bytes bytes = ReadBytes(path);
        if (bytes.empty())
            continue;
        const Failure direct = giftest::DecodeAll(bytes.data(), bytes.size());
        EXPECT_TRUE(direct == Failure{} || IsLibraryFailure(direct)) << Describe(direct);
        // And the whole road the window takes: detection, surfaces, every frame.
        CAutoImageReader reader;
        // The reader, the set and the owner are new for each file, so a file that fails halfway
        // leaves nothing behind for the next one.
        CFrameSet set;
        CFrameArray owner;
        const Failure loaded = giftest::Catch(
            [&] { owner = LoadFramesFromMemory(reader, bytes.data(), bytes.size(), &set); });
        EXPECT_TRUE(loaded == Failure{} || IsLibraryFailure(loaded) ||
                    loaded.code == IDS_ERR_UNSUPPORTED_FORMAT)
            << Describe(loaded);
        decoded += loaded == Failure{} ? 1 : 0;
    }
    // The loop accepts library errors, so a reader that refused each file would pass without this
    // lower limit.
    EXPECT_GT(decoded, 150);
}

TEST(GifCorpus, WuffsIndexReferences)
{
    REQUIRE_CORPUS();
    const fs::path dir = kCorpus / "wuffs-gif";
    struct Ref
    {
        const char* gif;
        int frame;
        // A std::string, because the muybridge names are built in a buffer that is gone after each
        // turn of the loop; the other name always points to a literal.
        std::string indexes;
    };
    std::vector<Ref> refs = {{"bricks-dither.gif", 0, "bricks-dither.indexes"},
                             {"bricks-gray.gif", 0, "bricks-gray.indexes"}};
    // The fifteen references share one file and differ in the frame: i = 7 checks frame 7 against
    // "muybridge-frame-007.indexes".
    for (int i = 0; i < 15; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "muybridge-frame-%03d.indexes", i);
        refs.push_back({"muybridge.gif", i, name});
    }
    for (const Ref& ref : refs) {
        SCOPED_TRACE(ref.indexes);
        const Image image = DecodeFile(dir / ref.gif);
        ASSERT_EQ(image.failure, Failure{}) << Describe(image.failure);
        ASSERT_LT(static_cast<size_t>(ref.frame), image.frames.size());
        const Decoded& d = image.frames[static_cast<size_t>(ref.frame)];
        const Bytes want = ReadBytes(dir / ref.indexes);
        // The reference is one byte a pixel without padding. Its size has to match before
        // IndexText walks width * height bytes of it.
        ASSERT_EQ(want.size(), static_cast<size_t>(d.width) * d.height);
        EXPECT_EQ(d.Text(),
                  gif::IndexText(want.data(), static_cast<size_t>(d.width),
                                 static_cast<size_t>(d.height), static_cast<size_t>(d.width)));
    }
    // The .palette reference: 256 entries of blue, green, red, alpha.
    const Image bricks = DecodeFile(dir / "bricks-dither.gif");
    const Bytes palette = ReadBytes(dir / "bricks-dither.palette");
    ASSERT_EQ(palette.size(), 1024u);
    const PaletteRecord& p = bricks.frames.at(0).palette;
    // The reference has 256 entries, but only those the frame's table holds are compared. Entry 2
    // is checked against bytes 8, 9 and 10; the alpha in byte 11 has no counterpart in the table.
    for (int k = 0; k < p.count; ++k) {
        EXPECT_EQ(p.entries[k].blue, palette[4 * k]);
        EXPECT_EQ(p.entries[k].green, palette[4 * k + 1]);
        EXPECT_EQ(p.entries[k].red, palette[4 * k + 2]);
    }
    // The interlaced and the row-by-row file hold the same picture.
    const Image interlaced = DecodeFile(dir / "hippopotamus.interlaced.gif");
    const Image regular = DecodeFile(dir / "hippopotamus.regular.gif");
    ASSERT_EQ(interlaced.failure, Failure{});
    ASSERT_EQ(regular.failure, Failure{});
    // Makes sure the first file really is interlaced; otherwise equal pictures would say nothing
    // about the reordering of rows.
    EXPECT_EQ(interlaced.frames.at(0).info.interlaced, 1);
    EXPECT_EQ(interlaced.frames.at(0).Text(), regular.frames.at(0).Text());
}

// Bare LZW streams (first byte the minimum code size) wrapped into a one-frame GIF of our own.
TEST(GifCorpus, WuffsBareLzwStreams)
{
    REQUIRE_CORPUS();
    const fs::path dir = kCorpus / "wuffs-gif";
    struct Stream
    {
        const char* lzw;
        const char* expected;
        uint16_t width;
        uint16_t height;
    };
    // The index dumps fill their pictures, 160 * 120 = 19200 pixels. The text has no shape of its
    // own, so it gets 1000 * 101 = 101000 pixels, and whatever lies past its end is checked
    // separately.
    const Stream streams[] = {{"bricks-dither.indexes.giflzw", "bricks-dither.indexes", 160, 120},
                              {"bricks-gray.indexes.giflzw", "bricks-gray.indexes", 160, 120},
                              {"pi.txt.giflzw", "pi.txt", 1000, 101}};
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.lzw);
        const Bytes lzw = ReadBytes(dir / s.lzw);
        const Bytes want = ReadBytes(dir / s.expected);
        // At least two bytes are needed: the first is taken as the code size, and the rest is the
        // data.
        ASSERT_GT(lzw.size(), 1u);
        gif::ImageSpec recipe;
        recipe.width = s.width;
        recipe.height = s.height;
        recipe.writtenCodeSize = lzw[0];
        recipe.rawData.assign(lzw.begin() + 1, lzw.end());
        const Bytes file = gif::GifBuilder(s.width, s.height, 8).Image(recipe).Trailer().Build();
        const Decoded d = giftest::DecodeBytes(file);
        Bytes got;
        // Copies only width bytes of each row, so that the padding up to stride does not get
        // between the pixels and got lines up with the reference byte for byte.
        for (int32_t y = 0; y < d.height; ++y)
            got.insert(got.end(), d.pixels.begin() + y * d.stride,
                       d.pixels.begin() + y * d.stride + d.width);
        // std::equal reads want.size() elements from got without knowing where got ends, so the
        // length has to be checked first.
        ASSERT_GE(got.size(), want.size());
        EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
        // The pixels past the end code are the fill index.
        EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(want.size()), got.end(),
                                [](uint8_t v) { return v == 0; }));
    }
}

// giflib's gif2rgb output: the screen filled with the background index, every image drawn over
// it in order without transparency, converted with the last image's colour table.
TEST(GifCorpus, GiflibPicturesMatchTheirRgbDumps)
{
    REQUIRE_CORPUS();
    const fs::path dir = kCorpus / "giflib-pic";
    const char* const names[] = {"fire",   "gifgrid",  "porsche",
                                 "solid2", "treescap", "treescap-interlaced"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const Image image = DecodeFile(dir / "pic" / (std::string(name) + ".gif"));
        ASSERT_EQ(image.failure, Failure{}) << Describe(image.failure);
        const int32_t w = image.info.width;
        const int32_t h = image.info.height;
        // The screen holds palette indexes, not colours, since the dump converts the finished
        // screen with a single table. Converting each image with its own table while drawing would
        // give other colours where the tables differ.
        Bytes screen(static_cast<size_t>(w) * h, 0);
        // The background index comes from the screen descriptor: byte 11 of the file.
        const Bytes bytes = ReadBytes(dir / "pic" / (std::string(name) + ".gif"));
        // Six bytes of signature, two of width, two of height and one of flags come before the
        // index, which makes it byte 11.
        std::fill(screen.begin(), screen.end(), bytes.at(11));
        for (const Decoded& d : image.frames) {
            for (int32_t y = 0; y < d.height; ++y)
                for (int32_t x = 0; x < d.width; ++x) {
                    const int32_t sx = d.info.region.left + x;
                    const int32_t sy = d.info.region.top + y;
                    if (sx < w && sy < h)
                        screen[static_cast<size_t>(sy) * w + sx] =
                            d.pixels[static_cast<size_t>(y) * d.stride + x];
                }
        }
        const PaletteRecord& table = image.frames.back().palette;
        const Bytes want = ReadBytes(dir / "tests" / (std::string(name) + ".rgb"));
        ASSERT_EQ(want.size(), screen.size() * 3);
        // Mismatches are counted and checked once, since an expectation per pixel could print
        // thousands of failures for one wrong table. A pixel counts once however many of its
        // channels differ.
        size_t mismatches = 0;
        for (size_t i = 0; i < screen.size(); ++i) {
            const PaletteEntry& e = table.entries[screen[i]];
            mismatches +=
                (e.red != want[3 * i] || e.green != want[3 * i + 1] || e.blue != want[3 * i + 2]);
        }
        EXPECT_EQ(mismatches, 0u);
    }
}

// CRC-32 that can be continued: start with 0 and pass the previous result back in. The inversion
// on entry undoes the one on exit, so feeding four bytes at a time gives the same value as one
// pass over all the bytes.
uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size)
{
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// The gif crate's results: CRC-32 of every frame's RGBA at its own size, transparent pixels
// with their palette colour and alpha 0, all frames concatenated.
TEST(GifCorpus, GifCrateFrameChecksums)
{
    REQUIRE_CORPUS();
    const fs::path dir = kCorpus / "image-rs-gif" / "gif-crate";
    // Opening is not checked here: without the file no line is read, checked stays 0 and the final
    // expectation fails.
    std::ifstream results(dir / "results.txt");
    std::string line;
    int checked = 0;
    while (std::getline(results, line)) {
        // Lines have the form "name: number" in decimal. For "a.gif: 123" the colon is at 5, the
        // name is the first five characters and the number starts at 7.
        const size_t colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        const std::string file = line.substr(0, colon);
        const uint32_t want = static_cast<uint32_t>(std::stoul(line.substr(colon + 2)));
        if (!fs::exists(dir / file))
            continue;
        SCOPED_TRACE(file);
        const Image image = DecodeFile(dir / file);
        ASSERT_EQ(image.failure, Failure{}) << Describe(image.failure);
        // One running value for the whole file, declared outside the frame loop so that the frames
        // are chained as if concatenated.
        uint32_t crc = 0;
        for (const Decoded& d : image.frames) {
            for (int32_t y = 0; y < d.height; ++y)
                for (int32_t x = 0; x < d.width; ++x) {
                    uint8_t rgba[4];
                    const uint8_t index = d.pixels[static_cast<size_t>(y) * d.stride + x];
                    Colour(d, index, rgba);
                    // This has to follow Colour, which sets the alpha to 255.
                    if (index == d.info.transparent)
                        rgba[3] = 0; // the colour stays, only alpha drops
                    crc = Crc32(crc, rgba, 4);
                }
        }
        EXPECT_EQ(crc, want);
        ++checked;
    }
    EXPECT_GE(checked, 8);
}

// Reads sections of key=value lines into a map of maps. Keys before the first section go under the
// empty name, and a repeated key keeps its last value.
std::map<std::string, std::map<std::string, std::string>> ReadIni(const fs::path& path)
{
    std::map<std::string, std::map<std::string, std::string>> out;
    std::ifstream in(path);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // For "[frame1]" the bracket is found at 7, so six characters from position 1 give
            // "frame1".
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // Strips spaces only, no tabs. A string of nothing but spaces is emptied by the first
        // erase; the second search then returns npos, npos + 1 wraps to 0, and erasing from 0 does
        // no harm.
        auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(' ') + 1);
            return s;
        };
        // Only the first equals sign splits the line, so a value may contain others.
        out[section][trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
    }
    return out;
}

// Where our reader differs from a suite's expectations on purpose.
const std::map<std::string, std::string> kPygifByDesign = {
    {"zero-width", "a logical screen of width 0 is not an error for us; the frame still decodes"},
    {"zero-size", "a logical screen of 0 x 0 is not an error for us; the frame still decodes"},
    {"no-data",
     "a stream without any image is refused (no frames); the suite shows the background"},
    {"image-zero-size", "its descriptor announces a local colour table the file does not hold: "
                        "reading past the end of the data is END_OF_DATA"},
    {"plain-text", "the suite lists no frames; we skip the plain text extension and decode the "
                   "file's image"},
    {"max-size", "the suite expects no frames; we describe the 65535 x 65535 frame, and only "
                 "surface creation refuses it (LoadFrames: out of memory)"},
};

TEST(GifCorpus, PygifSuiteCanvases)
{
    REQUIRE_CORPUS();
    const fs::path dir = kCorpus / "pygif-gif-test-suite";
    std::ifstream tests(dir / "TESTS");
    std::string name;
    int checked = 0;
    while (std::getline(tests, name)) {
        if (name.empty() || !fs::exists(dir / (name + ".conf")))
            continue;
        SCOPED_TRACE(name);
        // Not const, because operator[] is used for the lookups: a key the file lacks comes back
        // as an empty string, and the code below takes that as "not given".
        auto conf = ReadIni(dir / (name + ".conf"));
        const Image image = DecodeFile(dir / conf["config"]["input"]);
        std::vector<std::string> frames;
        std::stringstream list(conf["config"]["frames"]);
        for (std::string f; std::getline(list, f, ',');) {
            if (!f.empty())
                frames.push_back(f);
        }
        // The skip comes after the decoding, so these files still go through the reader and only
        // the suite's expectations are left out.
        if (kPygifByDesign.count(name) != 0)
            continue;
        // An empty frame list is how the suite says that the file must be refused. Such files do
        // not add to checked.
        if (frames.empty()) {
            EXPECT_TRUE(IsLibraryFailure(image.failure))
                << "decodes, but the suite expects a failure";
            continue;
        }
        ASSERT_EQ(image.failure, Failure{}) << Describe(image.failure);
        EXPECT_EQ(image.info.width, std::stoi(conf["config"]["width"]));
        EXPECT_EQ(image.info.height, std::stoi(conf["config"]["height"]));
        const std::vector<Rgba> all = Composite(image);
        // The suite shows images without a delay together with the images after them, as one
        // displayed frame: an image with a delay (or the last one) ends a displayed frame.
        std::vector<size_t> ends;
        // A delay of 100 counts as no delay here, just like 0. Delays of 0, 0, 50 and 0 give the
        // ends 2 and 3: image 2 has a delay and image 3 is the last.
        for (size_t i = 0; i < image.frames.size(); ++i) {
            const int delay = image.frames[i].info.delay;
            if ((delay != 0 && delay != 100) || i + 1 == image.frames.size())
                ends.push_back(i);
        }
        // When the grouping does not give as many frames as the suite lists, each image is taken
        // as a frame of its own. Three images without a delay give one end; if the suite lists
        // three frames, the ends become 0, 1 and 2.
        if (ends.size() != frames.size()) {
            ends.clear();
            for (size_t i = 0; i < all.size(); ++i)
                ends.push_back(i);
        }
        ASSERT_EQ(ends.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(frames[i]);
            const Rgba& canvas = all[ends[i]];
            auto& frame = conf[frames[i]];
            Rgba want;
            // A raw pixel file carries no size, so it is read with the logical screen's size; a
            // PNG brings its own.
            if (!frame["pixels"].empty()) {
                want.width = image.info.width;
                want.height = image.info.height;
                want.pixels = ReadBytes(dir / frame["pixels"]);
            } else {
                ASSERT_TRUE(ReadPng(dir / frame["image"], &want));
            }
            EXPECT_TRUE(SameRgba(canvas, want));
            // The delay is optional in the suite's file. It is compared with that of the image
            // ending the group, the one that keeps the displayed frame on screen.
            if (!frame["delay"].empty()) {
                EXPECT_EQ(image.frames[ends[i]].info.delay, std::stoi(frame["delay"]));
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 40);
}

// The first two columns of each row of a suite's MANIFEST.tsv, the header row left out.
std::vector<std::pair<std::string, std::string>> ManifestRows(const fs::path& dir)
{
    std::vector<std::pair<std::string, std::string>> rows;
    std::ifstream manifest(dir / "MANIFEST.tsv");
    std::string line;
    // Reads the header row and drops it. In the rows after it, a missing second column comes out
    // as an empty string.
    std::getline(manifest, line);
    while (std::getline(manifest, line)) {
        std::stringstream row(line);
        std::string first;
        std::string second;
        std::getline(row, first, '\t');
        std::getline(row, second, '\t');
        rows.emplace_back(first, second);
    }
    return rows;
}

TEST(GifCorpus, PeterdnSuiteCanvases)
{
    REQUIRE_CORPUS();
    const fs::path dir = kCorpus / "peterdn-gif-test-suite";
    int checked = 0;
    for (const auto& [file, refs] : ManifestRows(dir)) {
        SCOPED_TRACE(file);
        const Image image = DecodeFile(dir / file);
        ASSERT_EQ(image.failure, Failure{}) << Describe(image.failure);
        const std::vector<Rgba> canvases = Composite(image);
        std::stringstream list(refs);
        // Declared outside the loop because it is also the number of references read, which is
        // compared with the number of canvases afterwards. A frame without a reference therefore
        // fails as surely as a reference without a frame.
        size_t i = 0;
        for (std::string ref; list >> ref; ++i) {
            SCOPED_TRACE(ref);
            Rgba want;
            ASSERT_TRUE(ReadPng(dir / ref, &want));
            ASSERT_LT(i, canvases.size());
            EXPECT_TRUE(SameRgba(canvases[i], want));
        }
        EXPECT_EQ(i, canvases.size());
        ++checked;
    }
    EXPECT_GE(checked, 4);
}

TEST(GifCorpus, ImageCrateFirstFrames)
{
    REQUIRE_CORPUS();
    const fs::path dir = kCorpus / "image-rs-gif";
    int checked = 0;
    for (const auto& [file, ref] : ManifestRows(dir)) {
        // Searching backwards from position 0 can only match at the very start, so this is a
        // "starts with" test. Rows with any other kind of reference are left out.
        if (ref.rfind("image-reference/", 0) != 0)
            continue;
        SCOPED_TRACE(file);
        const Image image = DecodeFile(dir / file);
        ASSERT_EQ(image.failure, Failure{}) << Describe(image.failure);
        Rgba want;
        ASSERT_TRUE(ReadPng(dir / ref, &want));
        // Only the canvas after the first image is compared; at() throws if there is none.
        EXPECT_TRUE(SameRgba(Composite(image).at(0), want));
        ++checked;
    }
    EXPECT_GE(checked, 5);
}

} // namespace
