// The JPEG files of the corpus, decoded through the format-detecting reader and compared
// with their references. Every file must meet the first row of the table its path matches: it
// matches its reference within a tolerance, fails with a named library error, or is a
// robustness case (decodes or fails with a library error); rows that differ by design say why.
#include "imaging/Limits.h"
#include "imaging/ZepException.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"
#include "support/JpegBuilder.h"
#include "support/LibraryError.h"
#include "support/ReferencePng.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fnmatch.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const uint8_t* PixelAt(const RgbaPicture& picture, int x, int y)
{
    return picture.rgba.data() + (static_cast<size_t>(y) * picture.width + x) * 4;
}

enum class Outcome
{
    Matches, // within tolerance of the reference everywhere
    Fails,   // LoadFrames throws the named code
    Robust,  // no reference: decodes, or fails with a library error
};

struct CorpusRow
{
    const char* pattern; // relative to the corpus folder
    Outcome outcome;
    int tolerance;      // per channel, for Matches
    uint32_t errorCode; // for Fails
    const char* reason;
};

// First match wins.
const CorpusRow kRows[] = {
    {"jpeg-decoder-reftest/reftest/mozilla/jpg-size-6x6.jpg", Outcome::Fails, 0,
     IDS_ERR_UNSUPPORTED_FORMAT, "a PNG file under a .jpg name: recognised from its bytes"},
    {"libjpeg-turbo-testimages/monkey12.jpg", Outcome::Fails, 0, IDS_ERR_BAD_DATA,
     "12-bit samples: the 8-bit library refuses them"},
    // Streams cut short: libjpeg finishes the picture from what it has, exactly as djpeg does.
    {"wuffs-jpeg/peacock.default.truncated.jpeg", Outcome::Matches, 0, 0,
     "baseline, cut in the scan: every row as djpeg gives it"},
    {"pillow-misc/jpeg/truncated_jpeg.jpg", Outcome::Matches, 0, 0,
     "progressive, cut in a later scan: every row as djpeg gives it"},
    // Four-component files: djpeg's own CMYK rule rounds, ours truncates (R = C x K / 255).
    {"zune-jpeg/cymk.jpg", Outcome::Matches, 1, 0, "Adobe CMYK, truncating product"},
    {"pillow-misc/jpeg/pil_sample_cmyk.jpg", Outcome::Matches, 1, 0, "Adobe YCCK"},
    {"jpeg-decoder-reftest/reftest/ycck.jpg", Outcome::Matches, 3, 0,
     "Adobe YCCK; the reference was made by another converter"},
    {"jpeg-decoder-reftest/reftest/mozilla/jpg-cmyk-1.jpg", Outcome::Matches, 1, 0, "Adobe CMYK"},
    // jpeg-decoder's references were made with ImageMagick; small rounding differences.
    {"jpeg-decoder-reftest/reftest/mjpeg.jpg", Outcome::Matches, 3, 0,
     "Motion-JPEG frame without Huffman tables"},
    {"jpeg-decoder-reftest/reftest/restarts.jpg", Outcome::Matches, 2, 0, ""},
    {"jpeg-decoder-reftest/reftest/progressive3.jpg", Outcome::Matches, 2, 0, ""},
    {"jpeg-decoder-reftest/reftest/grayscale_16x24_sampling2x2.jpg", Outcome::Matches, 2, 0,
     "16-bit reference"},
    {"jpeg-decoder-reftest/reftest/*.jpg", Outcome::Matches, 1, 0, ""},
    {"jpeg-decoder-reftest/reftest/mozilla/*.jpg", Outcome::Matches, 1, 0, ""},
    {"jpeg-decoder-reftest/crashtest/*", Outcome::Robust, 0, 0, "damaged files"},
    {"jpeg-decoder-reftest/crashtest/imagetestsuite/*", Outcome::Robust, 0, 0, "damaged files"},
    // The same library with the same settings as djpeg: identical samples.
    {"libjpeg-turbo-testimages/*.jpg", Outcome::Matches, 0, 0, ""},
    {"wuffs-jpeg/*.jpeg", Outcome::Matches, 0, 0, ""},
    {"wuffs-jpeg/artificial-jpeg/*.jpeg", Outcome::Matches, 0, 0, ""},
    {"pillow-misc/jpeg/*.jpg", Outcome::Matches, 0, 0, ""},
    {"exif-samples/jpg/*", Outcome::Robust, 0, 0, "camera files without references"},
    {"exif-samples/jpg/*/*", Outcome::Robust, 0, 0, "camera files without references"},
    {"libexif-testdata/*.jpg", Outcome::Fails, 0, IDS_ERR_BAD_DATA,
     "EXIF blocks with the picture stripped: no frame header"},
};

const char* const kSuites[] = {
    "libjpeg-turbo-testimages", "jpeg-decoder-reftest", "wuffs-jpeg",      "zune-jpeg",
    "pillow-misc/jpeg",         "exif-samples",         "libexif-testdata"};

const CorpusRow* RowFor(const std::string& relative)
{
    for (const CorpusRow& row : kRows)
        if (fnmatch(row.pattern, relative.c_str(), FNM_PATHNAME) == 0)
            return &row;
    return nullptr;
}

bool IsJpegName(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".jpg" || ext == ".jpeg" || ext == ".JPG";
}

// The reference beside the file or in its suite's ref-djpeg folder.
std::string ReferenceFor(const fs::path& corpus, const std::string& suite, const fs::path& file)
{
    const fs::path inSuite = fs::relative(file, corpus / suite);
    fs::path stem = inSuite;
    stem.replace_extension(".png");
    for (const fs::path& candidate :
         {corpus / suite / "ref-djpeg" / stem, corpus / suite / stem,
          corpus / fs::path(suite).parent_path() / "ref-djpeg" / fs::path(suite).filename() / stem})
        if (fs::is_regular_file(candidate))
            return candidate.string();
    return {};
}

struct Decoded
{
    LibraryError error;
    CFrameArray frames;
};

Decoded DecodeFile(const std::vector<uint8_t>& bytes)
{
    Decoded d;
    d.error = CatchLibraryError([&] {
        CAutoImageReader reader;
        CFrameSet set;
        d.frames = LoadFramesFromMemory(reader, bytes.data(), bytes.size(), &set);
    });
    return d;
}

// Largest channel difference against the reference.
int MaxDifference(const CDibSurface& surface, const RgbaPicture& ref)
{
    int worst = 0;
    for (int y = 0; y < surface.Height(); ++y) {
        const uint8_t* row = surface.Row(y);
        for (int x = 0; x < surface.Width(); ++x) {
            const uint8_t* want = PixelAt(ref, x, y);
            int got[3];
            if (surface.BytesPerPixel() == 1) {
                const PaletteEntry& e = surface.Palette()->entries[row[x]];
                got[0] = e.red;
                got[1] = e.green;
                got[2] = e.blue;
            } else {
                got[0] = row[3 * x + 2];
                got[1] = row[3 * x + 1];
                got[2] = row[3 * x];
            }
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(got[c] - want[c]));
        }
    }
    return worst;
}

void CheckFile(const fs::path& corpus, const std::string& suite, const fs::path& file)
{
    const std::string relative = fs::relative(file, corpus).string();
    SCOPED_TRACE(relative);
    const CorpusRow* row = RowFor(relative);
    ASSERT_NE(row, nullptr) << "no row of the table covers this file";
    const std::vector<uint8_t> bytes = ReadFileBytes(file.string());
    if (bytes.empty()) {
        EXPECT_EQ(row->outcome, Outcome::Robust); // a 0-byte file cannot even be a source
        return;
    }
    const Decoded d = DecodeFile(bytes);
    if (row->outcome == Outcome::Robust) {
        EXPECT_TRUE(!d.error.raised || d.error.code != 0) << d.error;
        return;
    }
    if (row->outcome == Outcome::Fails) {
        EXPECT_TRUE(d.error.raised && d.error.code == row->errorCode) << d.error;
        return;
    }
    ASSERT_FALSE(d.error.raised) << d.error;
    ASSERT_EQ(d.frames.Count(), 1);
    const std::string refPath = ReferenceFor(corpus, suite, file);
    ASSERT_FALSE(refPath.empty()) << "no reference";
    RgbaPicture ref;
    ASSERT_TRUE(LoadReferencePng(refPath, &ref)) << refPath;
    const CDibSurface& surface = d.frames[0]->surface;
    ASSERT_EQ(surface.Width(), ref.width);
    ASSERT_EQ(surface.Height(), ref.height);
    EXPECT_LE(MaxDifference(surface, ref), row->tolerance);
}

} // namespace

TEST(JpegCorpus, EveryFileMeetsItsExpectedOutcome)
{
    const fs::path corpus = JOV_CORPUS_DIR;
    ASSERT_TRUE(fs::is_directory(corpus / "wuffs-jpeg")) << "corpus not found at " << corpus;
    // Hostile headers must fail within these limits rather than allocate their way through.
    DecodeLimits limits;
    limits.maxSurfaceBytes = 64u << 20;
    limits.maxDecodeBytes = 128u << 20;
    const CDecodeLimitScope lowered(limits);
    int files = 0;
    for (const char* suite : kSuites) {
        if (!fs::is_directory(corpus / suite)) {
            ADD_FAILURE() << "missing " << corpus / suite;
            continue;
        }
        std::vector<fs::path> paths;
        for (const auto& entry : fs::recursive_directory_iterator(corpus / suite))
            if (entry.is_regular_file() && IsJpegName(entry.path()) &&
                entry.path().string().find("/ref-djpeg/") == std::string::npos)
                paths.push_back(entry.path());
        std::sort(paths.begin(), paths.end());
        for (const fs::path& path : paths) {
            CheckFile(corpus, suite, path);
            ++files;
        }
    }
    EXPECT_GT(files, 200);
}

// The scaled references are libjpeg-style DCT reductions to 1/8, 1/4 and 1/2 with sizes rounded
// up. The reader picks the reduction from whole multiples (d = crop / surface, rounded down) and
// never goes below the surface, so a surface of exactly the reference size would get the next
// larger reduction and differ by design. One pixel smaller in each dimension gets the reference's
// reduction; the surface is then the reduced picture resampled by nearest neighbour. At 1/8 (the
// DC terms alone) it matches the reference; at 1/4 and 1/2 the reference comes from another
// decoder's scaled transform and upsampling (up to 38 levels apart), so there the surface is
// checked against libjpeg's own reduced decode.
TEST(JpegCorpus, ReducedDecodesMatchTheScaledReferences)
{
    const fs::path dir = fs::path(JOV_CORPUS_DIR) / "jpeg-decoder-reftest/reftest";
    ASSERT_TRUE(fs::is_directory(dir)) << "corpus not found at " << dir;
    const std::vector<uint8_t> bytes = ReadFileBytes((dir / "rgb.jpg").string());
    struct Case
    {
        const char* reference;
        int width;
        int height;
        unsigned denom;
        bool againstReference;
    };
    for (const Case c :
         {Case{"rgb_63x42.png", 62, 41, 8, true}, Case{"rgb_125x84.png", 125, 83, 4, false},
          Case{"rgb_250x167.png", 250, 166, 2, false}}) {
        SCOPED_TRACE(c.reference);
        RgbaPicture ref;
        ASSERT_TRUE(LoadReferencePng((dir / c.reference).string(), &ref));
        if (!c.againstReference) {
            const JpegPlainDecode plain = DecodeJpegPlain(bytes, c.denom);
            ASSERT_EQ(plain.width, ref.width);
            ASSERT_EQ(plain.height, ref.height);
            for (size_t i = 0; i < plain.samples.size() / 3; ++i)
                std::copy_n(&plain.samples[3 * i], 3, &ref.rgba[4 * i]);
        }
        CFrameArray frames;
        const LibraryError error = CatchLibraryError([&] {
            CAutoImageReader reader;
            CFrameSet set;
            const SIZE size{c.width, c.height};
            frames = LoadFramesFromMemory(reader, bytes.data(), bytes.size(), &set, &size);
        });
        ASSERT_FALSE(error.raised) << error;
        const CDibSurface& surface = frames[0]->surface;
        ASSERT_EQ(surface.Width(), c.width);
        ASSERT_EQ(surface.Height(), c.height);
        int worst = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* want =
                    PixelAt(ref, x * ref.width / c.width, y * ref.height / c.height);
                const uint8_t* got = surface.Row(y) + 3 * x;
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(got[2 - k] - want[k]));
            }
        EXPECT_LE(worst, c.againstReference ? 2 : 0);
    }
}
