// The import's own BMP reader against the bitmap suite's reference pictures: every header from
// 40 to 124 bytes, palettes, bit fields of odd masks with and without alpha, each channel at full
// range; the bitmaps it leaves to the image library's reader (run-length, OS/2) come out the
// same; a bitmap cut short keeps its rows and warns.
#include "ConvertTestUtil.h"
#include "convert/Import.h"
#include "platform/Exception.h"
#include "support/ByteWriter.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {
std::vector<uint8_t> ReadCorpusFile(const std::string& name)
{
    std::ifstream in(std::string(JOV_CORPUS_DIR) + "/bmpsuite/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The largest difference of two pictures' channels, colour counted only where both show it.
int LargestDifference(const RgbaImage& a, const RgbaImage& b)
{
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        largest = std::max(largest, std::abs(a.pixels[i + 3] - b.pixels[i + 3]));
        if (a.pixels[i + 3] == 0 || b.pixels[i + 3] == 0)
            continue;
        for (size_t c = 0; c < 3; ++c)
            largest = std::max(largest, std::abs(a.pixels[i + c] - b.pixels[i + c]));
    }
    return largest;
}

TEST(BmpImport, TheSuitesBitmapsLookLikeTheirReferences)
{
    const struct
    {
        const char* bmp;
        const char* png;
    } rows[] = {
        {"g/pal1.bmp", "pal1"},         {"g/pal1bg.bmp", "pal1bg"},
        {"g/pal4.bmp", "pal4"},         {"g/pal4rle.bmp", "pal4"},
        {"g/pal8.bmp", "pal8"},         {"g/pal8gs.bmp", "pal8gs"},
        {"g/pal8rle.bmp", "pal8"},      {"g/pal8v4.bmp", "pal8"},
        {"g/pal8v5.bmp", "pal8"},       {"g/pal8w124.bmp", "pal8w124"},
        {"g/pal8w126.bmp", "pal8w126"}, {"g/pal8nonsquare.bmp", "pal8nonsquare-e"},
        {"g/rgb16.bmp", "rgb16"},       {"g/rgb16-565.bmp", "rgb16-565"},
        {"g/rgb16bfdef.bmp", "rgb16"},  {"g/rgb24.bmp", "rgb24"},
        {"g/rgb24pal.bmp", "rgb24"},    {"g/rgb32.bmp", "rgb24"},
        {"g/rgb32bfdef.bmp", "rgb24"},  {"q/rgb32h52.bmp", "rgb24"},
        {"q/rgb32-xbgr.bmp", "rgb24"},  {"q/rgb32-111110.bmp", "rgb24"},
        {"q/pal8os2v2.bmp", "pal8"},    {"q/pal8oversizepal.bmp", "pal8"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bmp);
        const std::vector<uint8_t> bmp = ReadCorpusFile(row.bmp);
        const std::vector<uint8_t> png = ReadCorpusFile(std::string("html/") + row.png + ".png");
        if (bmp.empty() || png.empty())
            GTEST_SKIP() << "the bitmap suite is not in the corpus";
        const convert_test::CRecordingSink ours = convert_test::DecodeAll(bmp);
        const convert_test::CRecordingSink reference = convert_test::DecodeAll(png);
        ASSERT_EQ(ours.frames.size(), 1u);
        const RgbaImage& a = ours.frames[0].image;
        const RgbaImage& b = reference.frames[0].image;
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        EXPECT_LE(LargestDifference(a, b), 1);
    }
}

// A bitmap of one row of 16- or 32-bit pixels (bottom-up, or top-down for a negative height)
// with an information header of headerSize bytes: masks given make it a bit-field bitmap, in
// the header from 52 bytes on, after a 40-byte one otherwise.
using bytes::AppendU16LE;
using bytes::AppendU32LE;

std::vector<uint8_t> PixelBmp(uint32_t headerSize, uint16_t bits, std::vector<uint32_t> masks,
                              const std::vector<uint32_t>& pixels, int32_t height = 1)
{
    std::vector<uint8_t> info;
    AppendU32LE(info, headerSize);
    AppendU32LE(info, uint32_t(pixels.size() / uint32_t(std::abs(height))));
    AppendU32LE(info, uint32_t(height));
    AppendU16LE(info, 1);
    AppendU16LE(info, bits);
    AppendU32LE(info, masks.empty() ? 0 : 3);
    info.resize(40, 0);
    std::vector<uint8_t> after;
    if (headerSize == 40) {
        for (const uint32_t m : masks)
            AppendU32LE(after, m);
    } else {
        masks.resize(4, 0);
        for (const uint32_t m : masks)
            AppendU32LE(info, m);
    }
    info.resize(headerSize, 0);
    std::vector<uint8_t> data;
    const size_t width = pixels.size() / size_t(std::abs(height));
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (bits == 16)
            AppendU16LE(data, pixels[i]);
        else
            AppendU32LE(data, pixels[i]);
        if ((i + 1) % width == 0)
            while (data.size() % 4 != 0)
                data.push_back(0);
    }
    std::vector<uint8_t> out{'B', 'M'};
    const uint32_t offset = uint32_t(14 + info.size() + after.size());
    AppendU32LE(out, uint32_t(offset + data.size()));
    AppendU32LE(out, 0);
    AppendU32LE(out, offset);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), after.begin(), after.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::string PixelsText(const RgbaImage& image)
{
    std::string text;
    for (size_t i = 0; i < image.pixels.size(); ++i)
        text += (i % 4 == 0 && i > 0 ? " "
                 : i % 4 == 0        ? ""
                                     : ",") +
                std::to_string(image.pixels[i]);
    return text;
}

TEST(BmpImport, ChannelsOfEveryMaskReachTheFullRange)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> bmp;
        const char* pixels; // R,G,B,A of each pixel, left to right
    } rows[] = {
        {"Rgb555White", PixelBmp(40, 16, {}, {0x7FFF, 0x4210}), "255,255,255,255 132,132,132,255"},
        {"Rgb565InAV5Header", PixelBmp(124, 16, {0xF800, 0x07E0, 0x001F}, {0xFFFF, 0xF800}),
         "255,255,255,255 255,0,0,255"},
        {"Argb4444", PixelBmp(108, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0x8F00, 0xFFFF}),
         "255,0,0,136 255,255,255,255"},
        {"Rgba1010102",
         PixelBmp(124, 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
                  {0x7FF00000, 0xFFFFFFFF}),
         "255,0,0,85 255,255,255,255"},
        {"MasksAfterA40ByteHeader", PixelBmp(40, 32, {0xFF, 0xFF00, 0xFF0000}, {0x00332211}),
         "17,34,51,255"},
        {"FourthByteIgnoredWithoutAlphaMask", PixelBmp(40, 32, {}, {0x00112233, 0x80445566}),
         "17,34,51,255 68,85,102,255"},
        {"TopDown", PixelBmp(56, 32, {}, {0x00FF0000, 0x000000FF}, -2), "255,0,0,255 0,0,255,255"},
        {"BottomUp", PixelBmp(56, 32, {}, {0x00FF0000, 0x000000FF}, 2), "0,0,255,255 255,0,0,255"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const convert_test::CRecordingSink sink = convert_test::DecodeAll(row.bmp);
        ASSERT_EQ(sink.frames.size(), 1u);
        EXPECT_EQ(PixelsText(sink.frames[0].image), row.pixels);
    }
}

TEST(BmpImport, ABitmapCutShortKeepsItsRowsAndWarns)
{
    // Four rows of two pixels stored bottom-up (red, red, blue, blue), the file ending halfway
    // through the last stored row but one: the top row and a pixel are black, the rest as stored.
    std::vector<uint8_t> bmp =
        PixelBmp(124, 32, {}, {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF, 0xFF, 0xFF, 0xFF}, 4);
    bmp.resize(bmp.size() - 4 * 3);
    const ImportResult whole = ImportPicture(bmp.data(), bmp.size(), {});
    ASSERT_TRUE(whole.Ok()) << whole.reason;
    ASSERT_EQ(whole.warnings.size(), 1u);
    EXPECT_NE(whole.warnings[0].find("BMP data ends early"), std::string::npos);
    const RgbaImage image = convert_test::DecodeAll(bmp).frames.at(0).image;
    EXPECT_EQ(PixelsText(image), "0,0,0,255 0,0,0,255 0,0,255,255 0,0,0,255 "
                                 "255,0,0,255 255,0,0,255 255,0,0,255 255,0,0,255");
}

TEST(BmpImport, EveryPrefixDecodesOrFailsWithAReason)
{
    const std::vector<uint8_t> bmp =
        PixelBmp(124, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0x8F00, 0xFFFF, 0x1234, 0x4321}, 2);
    for (size_t size = 0; size <= bmp.size(); ++size) {
        convert_test::CRecordingSink sink;
        try {
            DecodePicture(bmp.data(), size, kImportLimits, sink);
        } catch (CException* e) {
            ExceptionPtr owner(e);
        }
    }
}
} // namespace
