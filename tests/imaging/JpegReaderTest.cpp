// The JPEG reader on streams made here with libjpeg's compressor: the image description, the
// pixel layouts, reduced decoding and resampling, damaged streams and the library's limits.
#include "imaging/readers/JpegReader.h"

#include "imaging/Limits.h"
#include "imaging/ZepException.h"
#include "imaging/sources/ByteSource.h"
#include "support/JpegBuilder.h"
#include "support/LibraryError.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A byte that still holds this value after a decode counts as one the reader did not write.
constexpr uint8_t kUntouched = 0xEE;

// The reader fills in a caller's record, so the starting values matter: a resolution of -1
// survives when the stream gives no density unit, and DescribesTheImage relies on that.
void InitInfo(ImageInfo* info)
{
    std::memset(info, 0, sizeof *info);
    info->reserved = 1;
    info->resolutionX = info->resolutionY = -1;
}

// What a shared operation does around the reader, into a plain buffer filled with kUntouched.
struct ReaderDecode
{
    ImageInfo info;
    FrameInfo frame;
    // DecodeFrame fills this through frame.palette. It is zeroed beforehand, so a count of 0
    // afterwards means no palette was delivered.
    PaletteRecord palette;
    std::vector<uint8_t> bits;
    // Bytes from one row to the next, padding included.
    size_t stride = 0;
    unsigned denom = 0;
    int outputWidth = 0;
    int outputHeight = 0;

    // Rows run from the top down. For colour the three bytes at the result are blue, green and
    // red; for gray there is a single byte.
    const uint8_t* Pixel(int x, int y) const
    {
        return bits.data() + stride * y + static_cast<size_t>(x) * frame.bytesPerPixel;
    }
};

// Runs the reader in the order it needs: Open, GetFrameInfo, DecodeFrame, Close. The stride and
// buffer size depend on the bytesPerPixel that GetFrameInfo reports, so they can't be set up
// earlier. An error raised in any step passes through to the caller, which is how the tests on
// damaged streams and limits catch it.
ReaderDecode DecodeWithReader(const std::vector<uint8_t>& jpeg, int width, int height,
                              const RECT* region = nullptr, int quick = 0)
{
    ReaderDecode d;
    CMemorySource source;
    source.Open(jpeg.data(), static_cast<uint32_t>(jpeg.size()));
    CJpegReader reader;
    InitInfo(&d.info);
    reader.Open(&source, &d.info);
    std::memset(&d.frame, 0, sizeof d.frame);
    d.frame.transparent = -1;
    reader.GetFrameInfo(&source, &d.frame, 0);
    std::memset(&d.palette, 0, sizeof d.palette);
    // Without a region the whole frame is used. frame.rect is valid only after GetFrameInfo.
    d.frame.region = region != nullptr ? *region : d.frame.rect;
    d.frame.surfaceWidth = width;
    d.frame.surfaceHeight = height;
    // The padding is counted in pixels, not bytes, and brings the row to a multiple of four
    // pixels. A width of 37 gives (4 - 1) % 4 = 3, so a gray row takes 40 bytes; a width of 33
    // also pads by 3, so a colour row takes 36 * 3 = 108. The outer remainder turns 4 into 0 for
    // widths such as 64.
    d.frame.rowPad = (4 - width % 4) % 4;
    d.stride = static_cast<size_t>(width + d.frame.rowPad) * d.frame.bytesPerPixel;
    d.bits.assign(d.stride * height, kUntouched);
    d.frame.bits = d.bits.data();
    d.frame.palette = &d.palette;
    reader.DecodeFrame(&source, &d.frame, 0, quick);
    d.denom = reader.GetScaleDenom();
    d.outputWidth = static_cast<int>(reader.GetOutputWidth());
    d.outputHeight = static_cast<int>(reader.GetOutputHeight());
    reader.Close();
    return d;
}

// The surface pixel a nearest-neighbour map of reference crop (cx, cy, cw, ch) gives.
std::vector<uint8_t> ExpectedPixel(const JpegPlainDecode& ref, int cx, int cy, int cw, int ch,
                                   int dstW, int dstH, int x, int y)
{
    // The division truncates, so each surface pixel takes the source pixel at or before its scaled
    // position. Stretching 100 to 150 maps 0 and 1 to 0, 2 to 1, and 3 and 4 to 2. The 64-bit
    // product keeps the multiplication from overflowing.
    const int sx = cx + static_cast<int>(int64_t{x} * cw / dstW);
    const int sy = cy + static_cast<int>(int64_t{y} * ch / dstH);
    const uint8_t* s = ref.At(sx, sy);
    // The reference holds red, green, blue while the surface holds blue, green, red, so colour
    // samples are reversed here. The length of the result also tells ExpectMatchesReference how
    // many bytes to compare.
    if (ref.components == 1)
        return {s[0]};
    return {s[2], s[1], s[0]};
}

// Compares the whole surface exactly, with no tolerance. The crop is given in pixels of the
// reference, which may itself be a reduced picture.
void ExpectMatchesReference(const ReaderDecode& d, const JpegPlainDecode& ref, int cx, int cy,
                            int cw, int ch)
{
    const int dstW = d.frame.surfaceWidth;
    const int dstH = d.frame.surfaceHeight;
    int mismatches = 0;
    for (int y = 0; y < dstH; ++y)
        for (int x = 0; x < dstW; ++x) {
            const std::vector<uint8_t> want = ExpectedPixel(ref, cx, cy, cw, ch, dstW, dstH, x, y);
            // The count rises only when the bytes differ, and only the first three differences are
            // printed. The check after the loop still reports the full total.
            if (std::memcmp(want.data(), d.Pixel(x, y), want.size()) != 0 && ++mismatches < 4)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
        }
    EXPECT_EQ(mismatches, 0);
}

// Code, module, context and line must all match, so a failure raised at a different place in the
// reader is caught even if it carries the same code.
void ExpectJpegError(const LibraryError& got, uint32_t code, uint32_t context, uint32_t line)
{
    EXPECT_TRUE(Matches(got, {code, kModuleJpeg, context, line})) << got;
}

std::vector<uint8_t> ColourJpeg(int width, int height)
{
    JpegSpec recipe;
    recipe.width = width;
    recipe.height = height;
    return EncodeJpeg(recipe);
}

} // namespace

struct DescriptionCase
{
    const char* name;
    int components;
    // The density unit as JFIF stores it: 0 for none, 1 for dots per inch, 2 for dots per
    // centimetre.
    int unit;
    int densityX;
    int densityY;
    int wantBits;
    int wantGray;
    // In dots per inch; -1 means the value set by InitInfo was left alone.
    int wantResolutionX;
    int wantResolutionY;
};

TEST(JpegReader, DescribesTheImage)
{
    // Dots per centimetre are multiplied by 2.54 and rounded: 100 gives 254, and 37 gives 93.98,
    // hence 94 where truncation would give 93.
    const DescriptionCase cases[] = {
        {"dots_per_cm_rounded", 3, 2, 100, 37, 24, 0, 254, 94},
        {"dots_per_inch_as_stored", 3, 1, 72, 72, 24, 0, 72, 72},
        {"no_unit_leaves_minus_one", 3, 0, 3, 2, 24, 0, -1, -1},
        {"grayscale", 1, 1, 300, 150, 8, 1, 300, 150},
        {"cmyk_reports_24_bits", 4, 0, 1, 1, 24, 0, -1, -1},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        JpegSpec recipe;
        recipe.width = 21;
        recipe.height = 13;
        recipe.components = c.components;
        recipe.densityUnit = c.unit;
        recipe.densityX = c.densityX;
        recipe.densityY = c.densityY;
        const std::vector<uint8_t> jpeg = EncodeJpeg(recipe);
        CMemorySource source;
        source.Open(jpeg.data(), static_cast<uint32_t>(jpeg.size()));
        CJpegReader reader;
        ImageInfo info;
        InitInfo(&info);
        // Arbitrary starting values that show what Open touches: the count must be reset to 0,
        // while the version must stay as it was.
        info.palette.count = 7;
        info.palette.version = 0x1234;
        reader.Open(&source, &info);
        EXPECT_EQ(info.format, FormatJpeg);
        EXPECT_EQ(info.width, 21);
        EXPECT_EQ(info.height, 13);
        EXPECT_EQ(info.background, 0xFFFFFFFFu);
        EXPECT_EQ(info.bitsPerPixel, c.wantBits);
        EXPECT_EQ(info.grayscale, c.wantGray);
        EXPECT_EQ(info.frameCount, 1);
        EXPECT_EQ(info.palette.count, 0);
        EXPECT_EQ(info.palette.version, 0x1234);
        EXPECT_EQ(info.resolutionX, c.wantResolutionX);
        EXPECT_EQ(info.resolutionY, c.wantResolutionY);
        // Open reads the header but must put the source back where it found it.
        EXPECT_EQ(source.GetPosition(), 0u);

        FrameInfo frame;
        std::memset(&frame, 0, sizeof frame);
        frame.transparent = -1;
        // A value that must be overwritten, since a still picture has no delay. The -1 in
        // transparent has to survive.
        frame.delay = 99;
        // The stream has one frame, yet index 5 gives the same description: the index is not
        // checked against the frame count.
        reader.GetFrameInfo(&source, &frame, 5);
        EXPECT_EQ(frame.rect, (RECT{0, 0, 21, 13}));
        EXPECT_EQ(frame.bytesPerPixel, c.wantGray ? 1 : 3);
        EXPECT_EQ(frame.delay, 0);
        EXPECT_EQ(frame.transparent, -1);
    }
}

TEST(JpegReader, GrayscaleGetsTheGrayRampAndOneBytePixels)
{
    JpegSpec recipe;
    recipe.components = 1;
    recipe.width = 37;
    recipe.height = 11;
    const std::vector<uint8_t> jpeg = EncodeJpeg(recipe);
    const ReaderDecode d = DecodeWithReader(jpeg, 37, 11);
    EXPECT_EQ(d.palette.version, kPaletteVersion);
    EXPECT_EQ(d.palette.count, 256);
    // Entry i must be the gray level i, so that a one-byte pixel works both as a sample and as a
    // palette index.
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = d.palette.entries[i];
        ASSERT_TRUE(e.red == i && e.green == i && e.blue == i && e.flags == 0) << i;
    }
    ExpectMatchesReference(d, DecodeJpegPlain(jpeg), 0, 0, 37, 11);
    // The row padding is never written.
    EXPECT_EQ(d.bits[37], kUntouched);
}

TEST(JpegReader, ColourIsStoredBlueGreenRedWithoutPalette)
{
    const std::vector<uint8_t> jpeg = ColourJpeg(33, 17);
    const ReaderDecode d = DecodeWithReader(jpeg, 33, 17);
    EXPECT_EQ(d.palette.count, 0);
    ExpectMatchesReference(d, DecodeJpegPlain(jpeg), 0, 0, 33, 17);
}

struct ScaleCase
{
    const char* name;
    int width;
    int height;
    RECT region;
    int dstW;
    int dstH;
    // For the whole-image cases this equals the smaller whole quotient of the two sides, and at
    // least 1: 1001 / 100 is 10 and 799 / 80 is 9, so 9 is expected. Crops stay at 1.
    unsigned wantDenom;
    int wantOutputW; // what libjpeg delivered
    int wantOutputH;
};

TEST(JpegReader, ReducesWholeImagesAndResamplesTheRest)
{
    // The delivered sizes round up: at one eighth, 1001 x 799 becomes 126 x 100. A denominator of
    // 9 still yields eighths, because that is the smallest step libjpeg takes here.
    const ScaleCase cases[] = {
        // libjpeg delivers exactly the surface size: copied row for row.
        {"quarter_exact", 1000, 800, {0, 0, 1000, 800}, 250, 200, 4, 250, 200},
        // Its steps are eighths: 1/3 becomes 3/8, then nearest neighbour down to the surface.
        {"third_via_three_eighths", 1000, 800, {0, 0, 1000, 800}, 300, 240, 3, 375, 300},
        {"eighth_of_odd_size", 1001, 799, {0, 0, 1001, 799}, 100, 80, 9, 126, 100},
        // Enlarging: no reduction; rows 1, 4, 7, ... repeat the scanline above.
        {"enlarged", 100, 100, {0, 0, 100, 100}, 150, 150, 1, 100, 100},
        // A crop is decoded at full size and taken one for one.
        {"crop_one_for_one", 100, 100, {10, 10, 60, 60}, 50, 50, 1, 100, 100},
        // A crop smaller than half the image is still not reduced.
        {"crop_shrunk", 400, 300, {0, 0, 200, 300}, 50, 60, 1, 400, 300},
        {"region_beyond_image", 64, 48, {32, 16, 500, 500}, 16, 16, 1, 64, 48},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> jpeg = ColourJpeg(c.width, c.height);
        const ReaderDecode d = DecodeWithReader(jpeg, c.dstW, c.dstH, &c.region);
        EXPECT_EQ(d.denom, c.wantDenom);
        EXPECT_EQ(d.outputWidth, c.wantOutputW);
        EXPECT_EQ(d.outputHeight, c.wantOutputH);
        const unsigned denom = c.wantDenom;
        // The reference is reduced by the same denominator, so both sides start from the same
        // libjpeg output and only the cropping and resampling are compared.
        const JpegPlainDecode ref = DecodeJpegPlain(jpeg, denom);
        RECT crop;
        const RECT image{0, 0, c.width, c.height};
        // The part of the region inside the image is stretched over the whole surface. For
        // region_beyond_image that is {32, 16, 64, 48}, a 32 x 32 area, so a 16 x 16 surface takes
        // every second pixel.
        IntersectRect(&crop, &image, &c.region);
        // Once libjpeg has reduced the picture, full-size coordinates no longer apply. Only
        // whole-image cases get here, so the crop is simply the entire reduced picture, such as
        // 375 x 300.
        if (denom > 1)
            crop = RECT{0, 0, ref.width, ref.height};
        ExpectMatchesReference(d, ref, crop.left, crop.top, crop.right - crop.left,
                               crop.bottom - crop.top);
    }
}

TEST(JpegReader, QuickDecodingMatchesLibjpegWithTheSameSettings)
{
    const std::vector<uint8_t> jpeg = ColourJpeg(64, 48);
    const ReaderDecode d = DecodeWithReader(jpeg, 64, 48, nullptr, 1);
    // The last argument asks the reference for the same quick settings; the comparison is exact,
    // so both sides have to use them.
    ExpectMatchesReference(d, DecodeJpegPlain(jpeg, 1, true), 0, 0, 64, 48);
}

// An empty intersection is not an error: DecodeFrame returns normally and leaves all 8 * 8 * 3
// bytes of the buffer alone.
TEST(JpegReader, RegionOutsideTheImageDrawsNothing)
{
    const std::vector<uint8_t> jpeg = ColourJpeg(16, 16);
    const RECT outside{20, 20, 40, 40};
    const ReaderDecode d = DecodeWithReader(jpeg, 8, 8, &outside);
    for (uint8_t b : d.bits)
        ASSERT_EQ(b, kUntouched);
}

struct CmykCase
{
    const char* name;
    bool adobe;
    // The samples as they are stored in the stream, so in the Adobe cases they are already
    // inverted ink values.
    uint8_t cmyk[4];
    uint8_t wantBgr[3];
};

TEST(JpegReader, FourComponentStreamsAreConvertedToColour)
{
    // Worked through for adobe_half_k: red is 200 * 128 / 255 = 100, green 50 and blue 25. For
    // plain_some_k the factor is 255 - 155 = 100, so red is 255 * 100 / 255 = 100, green is 0 and
    // blue is 155 * 100 / 255 = 61.
    const CmykCase cases[] = {
        // With the Adobe marker samples are inverted: R = C x K / 255, and so on.
        {"adobe_full_k", true, {200, 100, 50, 255}, {50, 100, 200}},
        {"adobe_half_k", true, {200, 100, 50, 128}, {25, 50, 100}},
        // Without it: R = (255 - C)(255 - K) / 255.
        {"plain_no_k", false, {200, 100, 50, 0}, {205, 155, 55}},
        {"plain_some_k", false, {0, 255, 100, 155}, {61, 0, 100}},
    };
    for (const CmykCase& c : cases) {
        SCOPED_TRACE(c.name);
        JpegSpec recipe;
        recipe.components = 4;
        recipe.jfif = false;
        recipe.adobe = c.adobe;
        recipe.quality = 100;
        // Every pixel is the same, so together with quality 100 the compression loss stays within
        // the tolerance of 2 and the choice of pixel to check doesn't matter.
        recipe.pixel = [&](int, int, uint8_t* s) { std::memcpy(s, c.cmyk, 4); };
        const ReaderDecode d = DecodeWithReader(EncodeJpeg(recipe), 16, 16);
        ASSERT_EQ(d.frame.bytesPerPixel, 3);
        const uint8_t* p = d.Pixel(7, 9);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], c.wantBgr[i], 2) << "channel " << i;
    }
}

TEST(JpegReader, TwoComponentStreamUsesItsFirstComponentAsGray)
{
    JpegSpec recipe;
    recipe.components = 2;
    recipe.jfif = false;
    recipe.quality = 100;
    // The two components are far apart, so any share of the second one in the result would push it
    // outside the tolerance.
    recipe.pixel = [](int, int, uint8_t* s) {
        s[0] = 90;
        s[1] = 200;
    };
    const ReaderDecode d = DecodeWithReader(EncodeJpeg(recipe), 16, 16);
    // Although the result is gray, the frame is delivered as three equal bytes per pixel, unlike a
    // one-component stream.
    ASSERT_EQ(d.frame.bytesPerPixel, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(d.Pixel(15, 15)[i], 90, 2);
}

TEST(JpegReader, MotionJpegFrameUsesTheStandardHuffmanTables)
{
    JpegSpec recipe;
    recipe.width = 48;
    recipe.height = 32;
    const std::vector<uint8_t> jpeg = EncodeJpeg(recipe);
    const std::vector<uint8_t> mjpeg = ToMotionJpeg(jpeg);
    // Confirms that the converted stream has no Huffman table segment left; with one present the
    // test would prove nothing.
    ASSERT_EQ(FindMarker(mjpeg, 0xC4), -1);
    // The APP0 identifier begins at byte 6, after the start-of-image marker, the APP0 marker and
    // the segment length, two bytes each.
    ASSERT_EQ(std::string(mjpeg.begin() + 6, mjpeg.begin() + 10), "AVI1");
    const ReaderDecode d = DecodeWithReader(mjpeg, 48, 32);
    // The reference comes from the stream that still has its tables. The pixels can agree only if
    // the tables the reader supplies are the ones the encoder used.
    ExpectMatchesReference(d, DecodeJpegPlain(jpeg), 0, 0, 48, 32);
}

TEST(JpegReader, OpenStartsAtTheSourcePosition)
{
    const std::vector<uint8_t> jpeg = ColourJpeg(24, 8);
    // A JPEG embedded behind 100 bytes of filler. Reading from the start of the buffer would meet
    // 0x55 rather than a start-of-image marker.
    std::vector<uint8_t> file(100 + jpeg.size(), 0x55);
    std::copy(jpeg.begin(), jpeg.end(), file.begin() + 100);
    CMemorySource source;
    source.Open(file.data(), static_cast<uint32_t>(file.size()));
    source.Seek(100, CByteSource::kSeekBegin);
    CJpegReader reader;
    ImageInfo info;
    InitInfo(&info);
    reader.Open(&source, &info);
    EXPECT_EQ(info.width, 24);
    // The position is restored to where Open began, not to the start of the source.
    EXPECT_EQ(source.GetPosition(), 100u);
}

TEST(JpegReader, CutInTheHeaderFailsOpenWithBadData)
{
    const std::vector<uint8_t> jpeg = ColourJpeg(32, 32);
    const long sos = FindMarker(jpeg, 0xDA);
    ASSERT_GT(sos, 0);
    // The cuts fall inside the first marker after start-of-image, further into the headers, and
    // just after the marker and length of the scan header. None leaves a complete header.
    for (const size_t cut : {size_t{3}, size_t{40}, static_cast<size_t>(sos) + 4}) {
        SCOPED_TRACE(cut);
        CMemorySource source;
        source.Open(jpeg.data(), static_cast<uint32_t>(cut));
        CJpegReader reader;
        ImageInfo info;
        InitInfo(&info);
        ExpectJpegError(CatchLibraryError([&] { reader.Open(&source, &info); }), IDS_ERR_BAD_DATA,
                        42, 53);
        // Close must be accepted after an Open that failed.
        reader.Close();
    }
    // Begins like a JPEG, but 0xFF 0x00 is not a marker and no other 0xFF follows, so the search
    // for a header runs to the end of the data.
    const uint8_t notJpeg[] = {0xFF, 0xD8, 0xFF, 0x00, 'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'};
    CMemorySource source;
    source.Open(notJpeg, sizeof notJpeg);
    CJpegReader reader;
    ExpectJpegError(CatchLibraryError([&] { reader.Open(&source, nullptr); }), IDS_ERR_BAD_DATA, 42,
                    53);
}

// A stream cut in its scan, with or without an end-of-image marker after the cut, gives every
// row libjpeg makes of it: the rows before the cut are the picture, the rest libjpeg's own fill.
TEST(JpegReader, CutInTheScanGivesEveryRowLibjpegDoes)
{
    JpegSpec recipe;
    recipe.width = 64;
    recipe.height = 128;
    const std::vector<uint8_t> jpeg = EncodeJpeg(recipe);
    const JpegPlainDecode intact = DecodeJpegPlain(jpeg);
    // Half of the file lies past the headers, so Open still succeeds and the cut falls in the scan
    // data.
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
    std::vector<uint8_t> cutWithEnd = cut;
    cutWithEnd.push_back(0xFF);
    cutWithEnd.push_back(0xD9);
    for (const std::vector<uint8_t>* stream : {&cut, &cutWithEnd}) {
        SCOPED_TRACE(stream == &cut ? "cut" : "cut_with_end_marker");
        const ReaderDecode d = DecodeWithReader(*stream, 64, 128);
        ExpectMatchesReference(d, DecodeJpegPlain(*stream), 0, 0, 64, 128);
        // The top row lies before the cut, so it must equal the undamaged picture. Index 2 on the
        // surface and index 0 in the reference are both red.
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(d.Pixel(x, 0)[2], intact.At(x, 0)[0]) << x;
        EXPECT_NE(d.Pixel(0, 127)[0], kUntouched) << "the last row is written";
    }
}

// djpeg's output for a baseline file cut in its scan, kept beside the file (see its README).
TEST(JpegReader, CutBaselineFileDecodesExactlyAsDjpegDoes)
{
    const std::string dir = std::string(JOV_TEST_DATA_DIR) + "/jpeg/";
    const std::vector<uint8_t> jpeg = ReadFileBytes(dir + "cut-in-scan.jpg");
    const std::vector<uint8_t> ppm = ReadFileBytes(dir + "cut-in-scan.djpeg.ppm");
    const std::string header = "P6\n64 48\n255\n";
    ASSERT_GT(ppm.size(), header.size());
    ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + static_cast<long>(header.size())), header);
    const uint8_t* rgb = ppm.data() + header.size();
    // 64 x 48 pixels of three bytes, 9216 in all, which makes sure the samples start right after
    // the header.
    ASSERT_EQ(ppm.size() - header.size(), size_t{64 * 48 * 3});
    const ReaderDecode d = DecodeWithReader(jpeg, 64, 48);
    int mismatches = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* want = rgb + (y * 64 + x) * 3;
            const uint8_t* got = d.Pixel(x, y);
            // The PPM stores red first and the surface blue first, so the outer two channels are
            // compared crosswise.
            if ((got[2] != want[0] || got[1] != want[1] || got[0] != want[2]) && ++mismatches < 4)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
        }
    EXPECT_EQ(mismatches, 0);
}

// A progressive stream whose last scan is cut still shows the picture: every earlier scan is
// there, and the last one only refines it.
TEST(JpegReader, ProgressiveCutInItsLastScanStaysCloseToTheIntactPicture)
{
    JpegSpec recipe;
    recipe.width = 64;
    recipe.height = 64;
    recipe.progressive = true;
    const std::vector<uint8_t> jpeg = EncodeJpeg(recipe);
    size_t lastScan = 0;
    // Looks for the last start-of-scan marker. Inside scan data a 0xFF byte is followed by a
    // stuffed zero, so compressed data can't pass for this marker.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            lastScan = i;
    ASSERT_GT(lastScan, 0u);
    // Halfway between the last start-of-scan marker and the end of the stream, which leaves all
    // earlier scans whole.
    const size_t cutAt = lastScan + (jpeg.size() - lastScan) / 2;
    const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<long>(cutAt));
    const ReaderDecode intact = DecodeWithReader(jpeg, 64, 64);
    const ReaderDecode damaged = DecodeWithReader(cut, 64, 64);
    int worst = 0;
    long total = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c) {
                const int diff = std::abs(intact.Pixel(x, y)[c] - damaged.Pixel(x, y)[c]);
                worst = std::max(worst, diff);
                total += diff;
            }
    // Half the blocks lack the last bit of their AC terms: a level or so on average, and no
    // pixel far off.
    EXPECT_LE(total, 2 * 64 * 64 * 3);
    EXPECT_LE(worst, 32);
}

// Tries every length from one byte to the full stream, for a baseline and a progressive picture. A
// prefix may decode, in which case its pixels are not checked, or fail with exactly the bad-data
// error; any other error fails the test.
TEST(JpegReader, EveryPrefixDecodesOrFailsWithBadData)
{
    JpegSpec recipe;
    recipe.width = 20;
    recipe.height = 20;
    recipe.progressive = true;
    const std::vector<uint8_t> progressive = EncodeJpeg(recipe);
    for (const std::vector<uint8_t>& jpeg : {ColourJpeg(20, 20), progressive}) {
        for (size_t n = 1; n <= jpeg.size(); ++n) {
            const std::vector<uint8_t> prefix(jpeg.begin(), jpeg.begin() + static_cast<long>(n));
            const LibraryError got = CatchLibraryError([&] { DecodeWithReader(prefix, 20, 20); });
            if (got.raised) {
                EXPECT_TRUE(Matches(got, {IDS_ERR_BAD_DATA, kModuleJpeg, 42, 53})) << n << got;
            }
        }
    }
}

TEST(JpegReader, OperationsOnAClosedReaderFail)
{
    CJpegReader reader;
    FrameInfo frame;
    std::memset(&frame, 0, sizeof frame);
    // The null source shows that the check for an open reader comes before any use of the source.
    ExpectJpegError(CatchLibraryError([&] { reader.GetFrameInfo(nullptr, &frame, 0); }),
                    IDS_ERR_FAILED, 176, 183);
    ExpectJpegError(CatchLibraryError([&] { reader.DecodeFrame(nullptr, &frame, 0, 0); }),
                    IDS_ERR_FAILED, 176, 202);
    // Closing a reader that was not opened, and closing it again, must both pass without an error.
    reader.Close();
    reader.Close();
}

namespace {
// One gray component, every AC coefficient in its own band refined bit by bit from `bits`.
std::vector<jpeg_scan_info> ManyScans(int bits)
{
    std::vector<jpeg_scan_info> scans;
    scans.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
    for (int k = 1; k < 64; ++k) {
        // The first scan of a coefficient leaves out its lowest `bits` bits. Each refinement then
        // adds one bit, so its previous position has to be exactly one above its current one.
        scans.push_back({1, {0, 0, 0, 0}, k, k, 0, bits});
        for (int al = bits - 1; al >= 0; --al)
            scans.push_back({1, {0, 0, 0, 0}, k, k, al + 1, al});
    }
    return scans;
}
} // namespace

TEST(JpegReader, StreamOfTooManyScansStopsAsDamaged)
{
    JpegSpec recipe;
    recipe.components = 1;
    recipe.scans = ManyScans(5); // 379 scans
    // 379 scans are still accepted and must decode exactly, so the limit has to lie above that and
    // below 568.
    const std::vector<uint8_t> fine = EncodeJpeg(recipe);
    ExpectMatchesReference(DecodeWithReader(fine, 16, 16), DecodeJpegPlain(fine), 0, 0, 16, 16);

    recipe.scans = ManyScans(8); // 568 scans
    // Passing the limit raises no error here, as that would end the test. The decode returns
    // without having written a single byte.
    const ReaderDecode d = DecodeWithReader(EncodeJpeg(recipe), 16, 16);
    for (uint8_t b : d.bits)
        ASSERT_EQ(b, kUntouched);
}

TEST(JpegReader, LibraryMemoryBeyondTheDecodeBudgetIsOutOfMemory)
{
    JpegSpec recipe;
    recipe.components = 1;
    recipe.width = 2048;
    recipe.height = 2048;
    // A progressive picture needs the coefficients of the whole image in memory: 2048 * 2048 at
    // two bytes each. The 16 x 16 surface is tiny, so the budget can only be exceeded by libjpeg's
    // own allocations.
    recipe.progressive = true;
    recipe.pixel = [](int x, int, uint8_t* s) { s[0] = static_cast<uint8_t>(x); };
    const std::vector<uint8_t> jpeg = EncodeJpeg(recipe);
    DecodeLimits limits;
    limits.maxDecodeBytes = 1024 * 1024; // the coefficients alone take 8 MiB
    // The lambda bounds the lifetime of the lowered limits. They end with it, so the second decode
    // below runs under the normal ones.
    const LibraryError got = [&] {
        const CDecodeLimitScope lowered(limits);
        return CatchLibraryError([&] { DecodeWithReader(jpeg, 16, 16); });
    }();
    ExpectJpegError(got, IDS_ERR_OUT_OF_MEMORY, 42, 51);
    // Within the budget the same stream decodes.
    const ReaderDecode d = DecodeWithReader(jpeg, 256, 256);
    EXPECT_EQ(d.denom, 8u);
}

TEST(JpegReader, PictureBeyondThePixelLimitIsRefusedEvenForASmallSurface)
{
    JpegSpec recipe;
    recipe.components = 1;
    recipe.width = 64;
    recipe.height = 64;
    const std::vector<uint8_t> jpeg = EncodeJpeg(recipe);
    DecodeLimits limits;
    // One less than the 4096 pixels of the picture, so the stored size decides, not the 8 x 8 that
    // reduced decoding would deliver.
    limits.maxImagePixels = 64 * 64 - 1;
    const LibraryError got = [&] {
        const CDecodeLimitScope lowered(limits);
        return CatchLibraryError([&] { DecodeWithReader(jpeg, 8, 8); });
    }();
    ExpectJpegError(got, IDS_ERR_OUT_OF_MEMORY, 42, 236);
    // Under the normal limits the same call succeeds, reduced by 64 / 8 = 8.
    EXPECT_EQ(DecodeWithReader(jpeg, 8, 8).denom, 8u);
}
