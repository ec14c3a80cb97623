// The bitmaps of the corpus against their references. Each file's expected outcome is
// stated in the table: it matches its reference (exactly, or within 7 levels where 16-bit
// channels are shifted rather than scaled), fails with a named library error, or differs by
// design, with the reason. Every file is decoded under the default limits through the reader the
// application uses; none may crash, hang or allocate past the limits.
#include "imaging/ZepException.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "platform/Exception.h"
#include "support/ReferencePng.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

// The folder is set by the build through a macro. Table paths are appended after a slash.
const std::string kCorpus = JOV_CORPUS_DIR;

// Holds one of two results: after a failure error has the text and picture stays empty, after a
// success error is still "none" and picture is filled.
struct Decoded
{
    // The word "none" is what the test compares with to see that decoding succeeded, so both
    // places must agree.
    std::string error = "none"; // "code module:context:line" of a library failure
    RgbaPicture picture;
};

Decoded DecodeFile(const std::string& path)
{
    Decoded out;
    CAutoImageReader reader;
    CFrameSet set;
    CFrameArray owner;
    try {
        owner = LoadFramesFromPath(reader, path.c_str(), &set);
    } catch (CException* e) {
        ExceptionPtr exception(e);
        auto* zep = dynamic_cast<CZEPException*>(e);
        out.error = zep == nullptr
                        ? "file error"
                        : std::to_string(zep->GetCode()) + " " + std::to_string(zep->GetModule()) +
                              ":" + std::to_string(zep->GetContext()) + ":" +
                              std::to_string(zep->GetLine());
        return out;
    }
    const CDibSurface& surface = owner[0]->surface;
    out.picture.width = surface.Width();
    out.picture.height = surface.Height();
    for (int32_t y = 0; y < surface.Height(); ++y) {
        const uint8_t* row = surface.Row(y);
        for (int32_t x = 0; x < surface.Width(); ++x) {
            uint8_t rgb[3];
            if (surface.BytesPerPixel() == 1) {
                const PaletteEntry& e = surface.Palette()->entries[row[x]];
                rgb[0] = e.red, rgb[1] = e.green, rgb[2] = e.blue;
            } else {
                rgb[0] = row[3 * x + 2], rgb[1] = row[3 * x + 1], rgb[2] = row[3 * x];
            }
            out.picture.rgba.insert(out.picture.rgba.end(), {rgb[0], rgb[1], rgb[2], 255});
        }
    }
    return out;
}

// The largest difference of a colour channel, or -1 when the sizes differ. Alpha is not compared:
// the reader keeps no transparency.
int MaxDifference(const RgbaPicture& a, const RgbaPicture& b)
{
    // Also keeps the loop within both buffers, as it takes its bound from the first picture only.
    // The result -1 cannot be mistaken for a match: the exact check wants 0 and the near check
    // refuses negative values.
    if (a.width != b.width || a.height != b.height)
        return -1;
    int worst = 0;
    // Every fourth byte, at index 3, 7, 11 and so on, is alpha. The result is the worst single
    // channel, not a sum: differences of 2, 7 and 0 give 7.
    for (size_t i = 0; i < a.rgba.size(); ++i)
        if (i % 4 != 3)
            worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
    return worst;
}

// Selects how far the test goes with a file. Fails compares the error text; the other four need a
// clean decode, and only Exact and Near then load a reference. Decodes and Differs run the same
// check and are kept apart to record the reason.
enum class Outcome
{
    Exact,   // decodes to its reference, every channel equal
    Near,    // decodes within 7 levels: 16-bit channels are shifted, the reference scales them
    Decodes, // decodes; no reference exists (or none that applies), it only must not break
    Differs, // decodes, but differs from the suite's reference by design
    Fails,   // fails with the library error given
};

// The meaning of detail depends on outcome, so the two have to be changed together: a row moved
// from Fails to Exact needs a reference path in place of an error string.
struct CorpusCase
{
    // Uses forward slashes and starts with the suite's folder, since the coverage test looks for
    // exactly this spelling.
    const char* file; // relative to the corpus folder
    Outcome outcome;
    const char* detail; // Exact, Near: the reference; Fails: the error; else the reason
};

// These strings have the form that DecodeFile builds and must match in full. The last number is
// the one GetLine() reports, so a change in the reported line calls for a new value here even if
// the failure is otherwise the same.
constexpr const char* kRefused = "46024 38001:137:669";
constexpr const char* kBadDepth = "46024 38001:76:172";
// Differs from kRefused in the last number alone, so that number is what tells the two failures
// apart.
constexpr const char* kBadHeader = "46024 38001:137:653";
// Expected where the data runs out, as with a palette taken to have 256 entries in a file too
// short to hold them.
constexpr const char* kEndOfData = "46023 750:0:11";
// Expected for files that state huge dimensions: they have to fail with this error under the
// default limits.
constexpr const char* kSurfaceTooBig = "46040 3003:122:531";

// One row per file, read by both tests: the first decodes each row, the second looks up manifest
// entries here. Several files may share a reference when they store the same picture in different
// ways, as the run-length and OS/2 variants of pal8 do with pal8.png. A reader change that alters
// an outcome on purpose needs its rows updated here.
const CorpusCase kCases[] = {
    {"bmpsuite/g/pal1.bmp", Outcome::Exact, "bmpsuite/html/pal1.png"},
    {"bmpsuite/g/pal1bg.bmp", Outcome::Exact, "bmpsuite/html/pal1bg.png"},
    {"bmpsuite/q/pal2.bmp", Outcome::Exact, "bmpsuite/html/pal2.png"},
    {"bmpsuite/g/pal4.bmp", Outcome::Exact, "bmpsuite/html/pal4.png"},
    {"bmpsuite/g/pal4rle.bmp", Outcome::Exact, "bmpsuite/html/pal4.png"},
    // Pixels a delta skips are index 0: the suite's "palette colour 0" reading.
    {"bmpsuite/q/pal4rletrns.bmp", Outcome::Exact, "bmpsuite/html/pal4rletrns-0.png"},
    {"bmpsuite/g/pal8.bmp", Outcome::Exact, "bmpsuite/html/pal8.png"},
    {"bmpsuite/g/pal8gs.bmp", Outcome::Exact, "bmpsuite/html/pal8gs.png"},
    {"bmpsuite/g/pal8rle.bmp", Outcome::Exact, "bmpsuite/html/pal8.png"},
    {"bmpsuite/q/pal8rletrns.bmp", Outcome::Exact, "bmpsuite/html/pal8rletrns-0.png"},
    {"bmpsuite/q/pal8rlecut.bmp", Outcome::Exact, "bmpsuite/html/pal8rlecut-0.png"},
    {"bmpsuite/g/pal8w126.bmp", Outcome::Exact, "bmpsuite/html/pal8w126.png"},
    {"bmpsuite/g/pal8w124.bmp", Outcome::Exact, "bmpsuite/html/pal8w124.png"},
    {"bmpsuite/q/pal8oversizepal.bmp", Outcome::Exact, "bmpsuite/html/pal8.png"},
    // Pixels are not stretched to square: the "-e" (as stored) reading.
    {"bmpsuite/g/pal8nonsquare.bmp", Outcome::Exact, "bmpsuite/html/pal8nonsquare-e.png"},
    {"bmpsuite/q/pal8os2-hs.bmp", Outcome::Exact, "bmpsuite/html/pal8.png"},
    {"bmpsuite/q/pal8os2sp.bmp", Outcome::Exact, "bmpsuite/html/pal8.png"},
    {"bmpsuite/q/pal8os2v2.bmp", Outcome::Exact, "bmpsuite/html/pal8.png"},
    {"bmpsuite/q/pal8os2v2-sz.bmp", Outcome::Exact, "bmpsuite/html/pal8.png"},
    {"bmpsuite/q/pal8os2v2-40sz.bmp", Outcome::Exact, "bmpsuite/html/pal8.png"},
    {"bmpsuite/q/pal1huffmsb.bmp", Outcome::Differs,
     "compression is ignored at 1 bit per pixel: the Huffman-coded data is read as plain rows"},
    {"bmpsuite/g/pal8v4.bmp", Outcome::Fails, kRefused},
    {"bmpsuite/g/pal8v5.bmp", Outcome::Fails, kRefused},
    {"bmpsuite/g/rgb16.bmp", Outcome::Near, "bmpsuite/html/rgb16.png"},
    {"bmpsuite/g/rgb16bfdef.bmp", Outcome::Near, "bmpsuite/html/rgb16.png"},
    {"bmpsuite/g/rgb16-565.bmp", Outcome::Near, "bmpsuite/html/rgb16-565.png"},
    {"bmpsuite/q/rgb16faketrns.bmp", Outcome::Near, "bmpsuite/html/rgb16.png"},
    {"bmpsuite/q/rgb16-3103.bmp", Outcome::Differs,
     "16-bit masks other than 5-6-5 are read as 5-5-5"},
    {"bmpsuite/q/rgba16-4444.bmp", Outcome::Fails, kRefused},
    {"bmpsuite/q/rgba16-1924.bmp", Outcome::Fails, kRefused},
    {"bmpsuite/g/rgb24.bmp", Outcome::Exact, "bmpsuite/html/rgb24.png"},
    {"bmpsuite/g/rgb24pal.bmp", Outcome::Exact, "bmpsuite/html/rgb24.png"},
    {"bmpsuite/q/rgb24largepal.bmp", Outcome::Exact, "bmpsuite/html/rgb24.png"},
    {"bmpsuite/q/rgb24prof.bmp", Outcome::Fails, kRefused},
    {"bmpsuite/q/rgb24prof2.bmp", Outcome::Fails, kRefused},
    {"bmpsuite/q/rgb24lprof.bmp", Outcome::Fails, kRefused},
    {"bmpsuite/q/rgb24jpeg.bmp", Outcome::Fails, kRefused},
    {"bmpsuite/q/rgb24png.bmp", Outcome::Fails, kRefused},
    {"bmpsuite/g/rgb32.bmp", Outcome::Exact, "bmpsuite/html/rgb24.png"},
    {"bmpsuite/g/rgb32bfdef.bmp", Outcome::Exact, "bmpsuite/html/rgb24.png"},
    {"bmpsuite/q/rgb32h52.bmp", Outcome::Fails, kRefused},
    {"bmpsuite/q/rgb32-xbgr.bmp", Outcome::Fails, kRefused},
    {"bmpsuite/q/rgb32-111110.bmp", Outcome::Differs,
     "the masks of 32-bit images are not read: the first three bytes are blue, green, red"},
    {"bmpsuite/q/rgb32-7187.bmp", Outcome::Differs, "the masks of 32-bit images are not read"},
    {"bmpsuite/q/rgba32-1.bmp", Outcome::Fails, kRefused},
    {"bmpsuite/q/rgba32-2.bmp", Outcome::Fails, kRefused},
    {"bmpsuite/q/rgba32-1010102.bmp", Outcome::Fails, kRefused},
    {"bmpsuite/q/rgba32-81284.bmp", Outcome::Fails, kRefused},
    {"bmpsuite/q/rgba32-61754.bmp", Outcome::Fails, kRefused},
    {"bmpsuite/q/rgba32abf.bmp", Outcome::Differs,
     "compression (alpha bit fields) is ignored at 32 bits and alpha is not kept"},
    {"bmpsuite/q/rgba32h56.bmp", Outcome::Fails, kRefused},
    {"bmpsuite/q/rgba64.bmp", Outcome::Fails, kBadDepth},
    {"bmpsuite/x/ba-bm.bmp", Outcome::Fails, "46025 38000:39:61"}, // a "BA" container
    {"bmpsuite/b/badbitcount.bmp", Outcome::Fails, kBadDepth},
    {"bmpsuite/b/baddens1.bmp", Outcome::Decodes, "the density is only reported"},
    {"bmpsuite/b/baddens2.bmp", Outcome::Decodes, "the density is only reported"},
    {"bmpsuite/b/badfilesize.bmp", Outcome::Decodes, "the file size field is ignored"},
    {"bmpsuite/b/badpalettesize.bmp", Outcome::Decodes, "colours used out of range: 256 entries"},
    {"bmpsuite/b/badplanes.bmp", Outcome::Fails, kBadHeader},
    {"bmpsuite/b/badrle4.bmp", Outcome::Decodes, "runs past the row are cut"},
    {"bmpsuite/b/badrle4ter.bmp", Outcome::Decodes, "runs past the row are cut"},
    {"bmpsuite/b/badrle.bmp", Outcome::Decodes, "runs past the row are cut"},
    {"bmpsuite/b/badrlebis.bmp", Outcome::Decodes, "runs past the row are cut"},
    {"bmpsuite/b/badwidth.bmp", Outcome::Fails, kBadHeader},
    {"bmpsuite/b/pal8badindex.bmp", Outcome::Decodes, "indices past the palette draw black"},
    {"bmpsuite/b/reallybig.bmp", Outcome::Fails, kSurfaceTooBig},
    {"bmpsuite/b/rgb16-880.bmp", Outcome::Differs,
     "16-bit masks other than 5-6-5 are read as 5-5-5"},
    {"bmpsuite/b/shortfile.bmp", Outcome::Fails, kEndOfData},
    {"image-rs-bmp/images/Core_1_Bit.bmp", Outcome::Exact,
     "image-rs-bmp/reference/Core_1_Bit.bmp.png"},
    {"image-rs-bmp/images/Core_8_Bit.bmp", Outcome::Exact,
     "image-rs-bmp/reference/Core_8_Bit.bmp.png"},
    {"image-rs-bmp/images/Info_1_Bit.bmp", Outcome::Exact,
     "image-rs-bmp/reference/Info_1_Bit.bmp.png"},
    {"image-rs-bmp/images/Info_4_Bit.bmp", Outcome::Exact,
     "image-rs-bmp/reference/Info_4_Bit.bmp.png"},
    {"image-rs-bmp/images/Info_4_Bit_Top_Down.bmp", Outcome::Exact,
     "image-rs-bmp/reference/Info_4_Bit_Top_Down.bmp.png"},
    {"image-rs-bmp/images/Info_8_Bit_Top_Down.bmp", Outcome::Exact,
     "image-rs-bmp/reference/Info_8_Bit_Top_Down.bmp.png"},
    {"image-rs-bmp/images/Info_A8_R8_G8_B8.bmp", Outcome::Exact,
     "image-rs-bmp/reference/Info_A8_R8_G8_B8.bmp.png"},
    {"image-rs-bmp/images/Info_A8_R8_G8_B8_Top_Down.bmp", Outcome::Exact,
     "image-rs-bmp/reference/Info_A8_R8_G8_B8_Top_Down.bmp.png"},
    {"image-rs-bmp/images/Info_R8_G8_B8.bmp", Outcome::Exact,
     "image-rs-bmp/reference/Info_R8_G8_B8.bmp.png"},
    {"image-rs-bmp/images/Info_X1_R5_G5_B5.bmp", Outcome::Near,
     "image-rs-bmp/reference/Info_X1_R5_G5_B5.bmp.png"},
    {"image-rs-bmp/images/V3_A1_R5_G5_B5.bmp", Outcome::Fails, kRefused},
    {"image-rs-bmp/images/V3_A1_R5_G5_B5_Top_Down.bmp", Outcome::Fails, kRefused},
    {"image-rs-bmp/images/V3_A4_R4_G4_B4.bmp", Outcome::Fails, kRefused},
    {"image-rs-bmp/images/V3_A4_R4_G4_B4_Top_Down.bmp", Outcome::Fails, kRefused},
    {"image-rs-bmp/images/V3_R5_G6_B5.bmp", Outcome::Fails, kRefused},
    {"image-rs-bmp/images/V3_X4_R4_G4_B4.bmp", Outcome::Fails, kRefused},
    {"image-rs-bmp/images/V3_X4_R4_G4_B4_Top_Down.bmp", Outcome::Fails, kRefused},
    {"image-rs-bmp/images/V3_X8_R8_G8_B8_Top_Down.bmp", Outcome::Fails, kRefused},
    {"image-rs-bmp/images/V4_24_Bit.bmp", Outcome::Fails, kRefused},
    {"image-rs-bmp/images/V4_A8_R8_G8_B8.bmp", Outcome::Fails, kRefused},
    {"image-rs-bmp/images/V5_24_Bit.bmp", Outcome::Fails, kRefused},
    {"image-rs-bmp/images/V5_A8_R8_G8_B8_Rgb.bmp", Outcome::Fails, kRefused},
    {"image-rs-bmp/images/imagemagick_invalid_run_length_issue_2321.bmp", Outcome::Fails, kRefused},
    {"image-rs-bmp/images/pal8v4.bmp", Outcome::Fails, kRefused},
    {"image-rs-bmp/images/rgba16-1924.bmp", Outcome::Fails, kRefused},
    {"image-rs-bmp/lenient/V5_A8_R8_G8_B8_Rgb_BadMask.bmp", Outcome::Fails, kRefused},
    {"image-rs-bmp/lenient/rle_overflow.bmp", Outcome::Decodes, "runs past the row are cut"},
    {"image-rs-bmp/bad/Bad_clrsUsed.bmp", Outcome::Fails, kEndOfData}, // 256 entries, file short
    {"image-rs-bmp/bad/Bad_height.bmp", Outcome::Fails, kSurfaceTooBig},
    {"image-rs-bmp/bad/Bad_unusual_extend_buffer_usage.bmp", Outcome::Fails, kEndOfData},
    {"image-rs-bmp/bad/Bad_width.bmp", Outcome::Fails, kSurfaceTooBig},
    {"wuffs-bmp/bricks-color.bmp", Outcome::Fails, kRefused},
    {"wuffs-bmp/bricks-dither.bmp", Outcome::Fails, kRefused},
    {"wuffs-bmp/bricks-gray.bmp", Outcome::Fails, kRefused},
    {"wuffs-bmp/hat.bmp", Outcome::Fails, kRefused},
    {"wuffs-bmp/hippopotamus.bmp", Outcome::Fails, kRefused},
    {"wuffs-bmp/hibiscus.primitive.bmp", Outcome::Fails, kRefused},
    {"pillow-misc/bmp/hopper.bmp", Outcome::Fails, kRefused},
    {"pillow-misc/bmp/hopper_rle8.bmp", Outcome::Decodes, "no reference"},
    {"pillow-misc/bmp/hopper_rle8_row_overflow.bmp", Outcome::Decodes, "runs past the row are cut"},
    {"pillow-misc/bmp/hopper_rle8_grayscale.bmp", Outcome::Fails, kRefused},
    {"pillow-misc/bmp/rgb32bf-abgr.bmp", Outcome::Fails, kRefused},
    {"pillow-misc/bmp/rgb32bf-rgba.bmp", Outcome::Fails, kRefused},
    {"pillow-misc/bmp/l2rgb_read.bmp", Outcome::Fails, kBadHeader}, // planes 0
    {"libjpeg-turbo-testimages/shira_bird8.bmp", Outcome::Decodes, "no reference"},
    {"libjpeg-turbo-testimages/vgl_6434_0018a.bmp", Outcome::Decodes, "no reference"},
    {"libjpeg-turbo-testimages/vgl_6548_0026a.bmp", Outcome::Decodes, "no reference"},
};

// Takes one suite's manifest as the sign that the corpus is there; good() is true only if the file
// could be opened. The other suites are not looked at.
bool CorpusPresent()
{
    return std::ifstream(kCorpus + "/bmpsuite/MANIFEST.tsv").good();
}

// Decodes each row's file, then checks it in stages: the error text for Fails, a clean decode for
// the rest, and the pixel difference for rows that name a reference.
TEST(BmpCorpusTest, EveryFileHasItsStatedOutcome)
{
    // Stops at once, so that an absent corpus gives one clear message and not a failure for every
    // row.
    ASSERT_TRUE(CorpusPresent()) << "no corpus at " << kCorpus;
    for (const CorpusCase& c : kCases) {
        // Adds the file name to any failure below, since all rows run within a single test.
        SCOPED_TRACE(c.file);
        const Decoded decoded = DecodeFile(kCorpus + "/" + c.file);
        // Has to come before the check for "none", as these rows are meant to have an error. It
        // compares contents, because one side is a std::string. A file that decodes after all
        // gives "none" here and is reported.
        if (c.outcome == Outcome::Fails) {
            EXPECT_EQ(decoded.error, c.detail);
            continue;
        }
        // An assertion leaves the whole test, so the rows after an unexpected error are not tried
        // in that run; the EXPECT checks let the loop go on.
        ASSERT_EQ(decoded.error, "none");
        // From here on detail is a path. For Decodes and Differs it is a reason in words and must
        // not be opened as a file.
        if (c.outcome != Outcome::Exact && c.outcome != Outcome::Near)
            continue;
        RgbaPicture reference;
        ASSERT_TRUE(LoadReferencePng(kCorpus + "/" + c.detail, &reference)) << c.detail;
        const int difference = MaxDifference(decoded.picture, reference);
        // Near allows up to 7 levels because a 5-bit channel shifted up by three bits loses that
        // much at the top: 31 becomes 248, where scaling gives 255. The lower bound rejects the -1
        // of unequal sizes, which would otherwise pass as a small difference.
        if (c.outcome == Outcome::Exact)
            EXPECT_EQ(difference, 0);
        else
            EXPECT_TRUE(difference >= 0 && difference <= 7) << difference;
    }
}

// A file the suites add later is noticed: every bitmap in a manifest has a row above.
TEST(BmpCorpusTest, TableCoversEveryManifestedBitmap)
{
    // Without the corpus there would be no manifest lines to read, and the loop below would have
    // nothing to check.
    ASSERT_TRUE(CorpusPresent()) << "no corpus at " << kCorpus;
    // Suites are named by hand, so a new suite folder is covered only once it is added to this
    // list.
    for (const char* suite :
         {"bmpsuite", "image-rs-bmp", "wuffs-bmp", "pillow-misc", "libjpeg-turbo-testimages"}) {
        std::ifstream manifest(kCorpus + "/" + suite + "/MANIFEST.tsv");
        std::string line;
        // Drops the column titles, so that they are not taken for a file.
        std::getline(manifest, line); // the header
        while (std::getline(manifest, line)) {
            // The path is the first column, up to the tab, and is relative to the suite. In
            // bmpsuite, a line starting with "g/pal1.bmp" and a tab becomes "bmpsuite/g/pal1.bmp",
            // the form used in the table. A line without a tab is taken whole.
            const std::string file = std::string(suite) + "/" + line.substr(0, line.find('\t'));
            // Skips entries that are not bitmaps. The length test comes first because size() - 4
            // is unsigned and would wrap for a shorter name.
            if (file.size() < 4 || file.compare(file.size() - 4, 4, ".bmp") != 0)
                continue;
            // Compares a std::string with each row's text, so the match is by content and is
            // case-sensitive.
            const bool listed = std::any_of(std::begin(kCases), std::end(kCases),
                                            [&](const CorpusCase& c) { return file == c.file; });
            // Does not stop the loop, so one run names every bitmap that still needs a row.
            EXPECT_TRUE(listed) << file;
        }
    }
}

} // namespace
