// The per-format readers of the import: PNG at every colour type and depth, WebP still and
// animated, JPEG with its EXIF orientation and reduced decoding, BMP.
#include "ConvertTestUtil.h"
#include "convert/ExifOrientation.h"
#include "convert/Import.h"
#include "platform/Exception.h"
#include "support/BmpBuilder.h"
#include "support/JpegBuilder.h"

#include <cstring>
#include <vector>
#include <webp/encode.h>
#include <webp/mux.h>

#include <gtest/gtest.h>

namespace {
using convert_test::CanvasFromText;
using convert_test::CanvasText;
using convert_test::DecodeAll;

// The import's formats by content: the image library's signatures, narrowed to the GIF versions
// and the whole PNG signature the import decodes, and WebP beside them.
TEST(PictureDetect, SignaturesAndNearMisses)
{
    using Bytes = std::vector<uint8_t>;
    Bytes jpegWithPictMark(600, 0);
    jpegWithPictMark[0] = 0xFF, jpegWithPictMark[1] = 0xD8, jpegWithPictMark[2] = 0xFF;
    jpegWithPictMark[522] = 0x00, jpegWithPictMark[523] = 0x11, jpegWithPictMark[524] = 0x01;
    const auto text = [](const char* s, size_t n) { return Bytes(s, s + n); };
    const struct
    {
        const char* name;
        Bytes bytes;
        ImageFormat expected;
    } rows[] = {
        {"GIF87a", text("GIF87a", 6), FormatGif},
        {"GIF89a", text("GIF89a", 6), FormatGif},
        {"GIF of an unknown version", text("GIF88a", 6), FormatUnknown},
        {"GIF8 alone", text("GIF8", 4), FormatUnknown},
        {"PNG", text("\x89PNG\r\n\x1a\n", 8), FormatPng},
        {"PNG's first four bytes", text("\x89PNG", 4), FormatUnknown},
        {"PNG with a damaged line end", text("\x89PNG\r\r\x1a\n", 8), FormatUnknown},
        {"JPEG", {0xFF, 0xD8, 0xFF}, FormatJpeg},
        {"JPEG whose data looks like a PICT mark", jpegWithPictMark, FormatJpeg},
        {"two bytes of JPEG", {0xFF, 0xD8}, FormatUnknown},
        {"BMP", text("BM", 2), FormatBmp},
        {"WebP", text("RIFF\0\0\0\0WEBPVP8 ", 16), FormatWebp},
        {"RIFF of another kind", text("RIFF\0\0\0\0WAVEfmt ", 16), FormatUnknown},
        {"WebP cut short", text("RIFF\0\0\0\0WEB", 11), FormatUnknown},
        {"nothing", {}, FormatUnknown},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DetectPictureFormat(row.bytes.data(), row.bytes.size()), row.expected);
    }
}

// Four colours of the legend and a transparent pixel.
const char kPicture[] = "rgbw|w.rg";

TEST(PngDecode, EveryColourTypeAndDepth)
{
    const RgbaImage picture = CanvasFromText(kPicture);
    struct Row
    {
        const char* kind;
        const char* expected;
    };
    // Gray kinds keep the green channel (the legend's colours become gray levels the legend does
    // not know, so only white, black and transparent survive as letters).
    for (const Row& r : {Row{"rgba8", kPicture}, Row{"palette", kPicture}, Row{"rgba16", kPicture},
                         Row{"rgb8", "rgbw|wrrg"}}) {
        SCOPED_TRACE(r.kind);
        const auto sink = DecodeAll(convert_test::EncodePng(picture, r.kind));
        EXPECT_EQ(sink.header.format, FormatPng);
        ASSERT_EQ(sink.frames.size(), 1u);
        // An RGB file has no alpha: the transparent pixel's stored black shows.
        std::string expected = r.expected;
        std::string actual = CanvasText(sink.frames[0].image);
        if (std::string(r.kind) == "rgb8") {
            EXPECT_EQ(actual.substr(0, 6), "rgbw|w");
            const uint8_t* p = sink.frames[0].image.Row(1) + 4;
            EXPECT_EQ(p[0] + p[1] + p[2], 0);
            EXPECT_EQ(p[3], 255);
        } else {
            EXPECT_EQ(actual, expected);
        }
    }
    for (const char* kind : {"gray8", "graya8", "gray16", "gray1"}) {
        SCOPED_TRACE(kind);
        const auto sink = DecodeAll(convert_test::EncodePng(picture, kind));
        ASSERT_EQ(sink.frames.size(), 1u);
        const RgbaImage& image = sink.frames[0].image;
        ASSERT_EQ(image.width, 4);
        for (int32_t x = 0; x < 4; ++x) {
            const uint8_t* in = picture.Row(0) + 4 * x;
            const uint8_t* out = image.Row(0) + 4 * x;
            const uint8_t gray = std::string(kind) == "gray1" ? (in[1] >= 128 ? 255 : 0) : in[1];
            EXPECT_EQ(out[0], gray);
            EXPECT_EQ(out[1], gray);
            EXPECT_EQ(out[2], gray);
        }
        EXPECT_EQ(image.Row(1)[4 + 3], std::string(kind) == "graya8" ? 0 : 255);
    }
}

TEST(PngDecode, InterlacedIsThePictureStoredPlain)
{
    // Every pixel from its pass: sizes whose later passes are empty (libpng passes over them),
    // odd sizes that cut the passes' grids short, and kinds that libpng expands from packed
    // samples, on each pass's short rows.
    const struct
    {
        int32_t width, height;
    } sizes[] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {3, 9}, {9, 3}, {8, 8}, {17, 13}, {33, 31}};
    for (const auto& size : sizes)
        for (const char* kind : {"rgba8", "palette", "gray1", "rgba16"}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                         kind);
            RgbaImage picture;
            picture.width = size.width;
            picture.height = size.height;
            // Eleven colours (few enough for a palette), no two neighbours alike.
            for (int32_t i = 0; i < size.width * size.height; ++i) {
                const auto c =
                    static_cast<uint32_t>((i * 7 + i / size.width * 3) % 11) * 2654435761u;
                const uint8_t pixel[4] = {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8),
                                          uint8_t(c % 3 == 0 ? 255 : c)};
                picture.pixels.insert(picture.pixels.end(), pixel, pixel + 4);
            }
            const auto plain = DecodeAll(convert_test::EncodePng(picture, kind));
            const auto interlaced = DecodeAll(convert_test::EncodePng(picture, kind, true));
            ASSERT_EQ(plain.frames.size(), 1u);
            ASSERT_EQ(interlaced.frames.size(), 1u);
            EXPECT_EQ(interlaced.header.width, size.width);
            EXPECT_EQ(interlaced.header.height, size.height);
            EXPECT_TRUE(interlaced.frames[0].image.pixels == plain.frames[0].image.pixels);
        }
}

TEST(PngDecode, DamagedFilesFailWithAReason)
{
    // Plain and interlaced: every prefix decodes whole or fails.
    for (const bool interlaced : {false, true}) {
        const std::vector<uint8_t> png =
            convert_test::EncodePng(CanvasFromText(kPicture), "rgba8", interlaced);
        for (size_t n = 1; n < png.size(); n += 7) {
            std::vector<uint8_t> cut(png.begin(), png.begin() + static_cast<long>(n));
            convert_test::CRecordingSink sink;
            bool failed = false;
            try {
                DecodePicture(cut.data(), cut.size(), kImportLimits, sink);
            } catch (CException* e) {
                ExceptionPtr owner(e);
                failed = true;
            }
            EXPECT_TRUE(failed || sink.frames.size() == 1)
                << n << (interlaced ? " interlaced" : "");
        }
    }
}

// Copies the bytes, so the caller still has to release data with WebPDataClear.
std::vector<uint8_t> ToVector(const WebPData& data)
{
    return std::vector<uint8_t>(data.bytes, data.bytes + data.size);
}

TEST(WebpDecode, StillWithAlphaIsExact)
{
    const RgbaImage picture = CanvasFromText(kPicture);
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(picture.pixels.data(), picture.width, picture.height,
                                               picture.width * 4, &out);
    ASSERT_GT(size, 0u);
    const std::vector<uint8_t> webp(out, out + size);
    WebPFree(out);
    const auto sink = DecodeAll(webp);
    EXPECT_EQ(sink.header.format, FormatWebp);
    EXPECT_EQ(sink.header.loopCount, kNoLoopCount);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(CanvasText(sink.frames[0].image), kPicture);
}

TEST(WebpDecode, AnimationKeepsFramesDelaysAndLoopCount)
{
    const std::vector<std::string> frames = {"rrrr|rrrr", "rgbw|w.rg", "...b|bbbb"};
    // Milliseconds: 104, 245 and 69, to the nearest hundredth 10, 25 and 7 (neither cut nor
    // rounded up).
    const int timestamps[] = {0, 104, 349, 418};
    WebPAnimEncoderOptions options;
    ASSERT_TRUE(WebPAnimEncoderOptionsInit(&options));
    options.anim_params.loop_count = 2;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(4, 2, &options);
    ASSERT_NE(encoder, nullptr);
    WebPConfig config;
    ASSERT_TRUE(WebPConfigInit(&config));
    config.lossless = 1;
    for (size_t i = 0; i < frames.size(); ++i) {
        const RgbaImage image = CanvasFromText(frames[i]);
        WebPPicture picture;
        ASSERT_TRUE(WebPPictureInit(&picture));
        picture.use_argb = 1;
        picture.width = 4;
        picture.height = 2;
        ASSERT_TRUE(WebPPictureImportRGBA(&picture, image.pixels.data(), 16));
        EXPECT_TRUE(WebPAnimEncoderAdd(encoder, &picture, timestamps[i], &config));
        WebPPictureFree(&picture);
    }
    WebPAnimEncoderAdd(encoder, nullptr, timestamps[3], nullptr);
    WebPData data;
    WebPDataInit(&data);
    ASSERT_TRUE(WebPAnimEncoderAssemble(encoder, &data));
    const std::vector<uint8_t> webp = ToVector(data);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);

    const auto sink = DecodeAll(webp);
    EXPECT_EQ(sink.header.frameCount, 3);
    EXPECT_EQ(sink.header.loopCount, 2);
    ASSERT_EQ(sink.frames.size(), 3u);
    const int32_t delays[] = {10, 25, 7};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(CanvasText(sink.frames[i].image), frames[i]) << i;
        EXPECT_EQ(sink.frames[i].delay, delays[i]) << i;
    }
}

TEST(ExifOrientation, EachOrientationTurnsThePictureUpright)
{
    // The picture has no symmetry, so the eight results differ from each other. Orientations 5 to
    // 8 swap the sides, turning 3x2 into 2x3; for 6, a quarter turn clockwise, the left column
    // read upwards, "wr", becomes the top row.
    const RgbaImage stored = CanvasFromText("rgb|w..");
    const char* expected[] = {"rgb|w..",  "bgr|..w",  "..w|bgr",  "w..|rgb",
                              "rw|g.|b.", "wr|.g|.b", ".b|.g|wr", "b.|g.|rw"};
    for (int orientation = 1; orientation <= 8; ++orientation)
        EXPECT_EQ(CanvasText(ApplyOrientation(stored, orientation)), expected[orientation - 1])
            << orientation;
}

// A JPEG with an APP1 EXIF segment whose first directory holds the orientation tag.
std::vector<uint8_t> WithOrientation(const std::vector<uint8_t>& jpeg, int value, bool bigEndian)
{
    // The TIFF part is built on its own because offsets inside it count from its byte order mark,
    // not from the start of the JPEG.
    std::vector<uint8_t> tiff;
    auto u16 = [&](uint16_t v) {
        if (bigEndian)
            tiff.insert(tiff.end(), {uint8_t(v >> 8), uint8_t(v)});
        else
            tiff.insert(tiff.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    // The halves go out in file order and u16 orders the bytes in each: 8 becomes 00 00 00 08 in
    // big-endian and 08 00 00 00 in little-endian form.
    auto u32 = [&](uint32_t v) {
        u16(static_cast<uint16_t>(bigEndian ? v >> 16 : v & 0xFFFF));
        u16(static_cast<uint16_t>(bigEndian ? v & 0xFFFF : v >> 16));
    };
    tiff.insert(tiff.end(), bigEndian ? std::initializer_list<uint8_t>{'M', 'M', 0, 42}
                                      : std::initializer_list<uint8_t>{'I', 'I', 42, 0});
    // The first directory follows directly after the 8-byte header.
    u32(8);
    u16(2); // two entries: a resolution unit first, then the orientation
    // An entry is tag, type 3 (a 16-bit value), count 1 and a four-byte value field. A short value
    // sits at the front of that field in both byte orders, hence the value first and then a zero.
    // The orientation comes second, so a reader has to walk the entries to find it.
    u16(0x0128), u16(3), u32(1), u16(2), u16(0);
    u16(0x0112), u16(3), u32(1), u16(static_cast<uint16_t>(value)), u16(0);
    // Offset 0 says that no further directory follows.
    u32(0);
    std::vector<uint8_t> segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // The segment length counts its own two bytes but not the marker, and JPEG stores it high byte
    // first whatever order the TIFF part uses. The TIFF part has 8 + 2 + 24 + 4 = 38 bytes, the
    // segment 48, so the length is 46.
    segment[2] = static_cast<uint8_t>((segment.size() - 2) >> 8);
    segment[3] = static_cast<uint8_t>(segment.size() - 2);
    // The segment goes in right after the two-byte start-of-image marker, ahead of the JPEG's
    // other segments.
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST(ExifOrientation, ReadFromEitherByteOrder)
{
    JpegSpec recipe;
    recipe.width = 32;
    recipe.height = 16;
    const std::vector<uint8_t> jpeg = EncodeJpeg(recipe);
    // A file without an orientation tag reads as 1, the upright position.
    EXPECT_EQ(ReadExifOrientation(jpeg.data(), jpeg.size()), 1);
    for (const bool big : {false, true})
        for (int v = 1; v <= 8; ++v) {
            const auto tagged = WithOrientation(jpeg, v, big);
            EXPECT_EQ(ReadExifOrientation(tagged.data(), tagged.size()), v) << v << big;
        }
    // 9 lies just outside the valid range 1 to 8 and must fall back to 1 as well.
    const auto bad = WithOrientation(jpeg, 9, false);
    EXPECT_EQ(ReadExifOrientation(bad.data(), bad.size()), 1);
    const auto tagged = WithOrientation(jpeg, 6, true);
    // The EXIF segment ends at byte 2 + 48 = 50, so these lengths cut it at each of its bytes. A
    // shortened file may give any value up to 8, but nothing above.
    for (size_t n = 0; n < 60; ++n)
        EXPECT_LE(ReadExifOrientation(tagged.data(), n), 8);

    // Decoded upright: 32 x 16 stored, shown 16 x 32 with the stored left edge at the top.
    recipe.pixel = [](int x, int, uint8_t* s) {
        s[0] = x < 16 ? 255 : 0;
        s[1] = 0;
        s[2] = x < 16 ? 0 : 255;
    };
    const auto sink = DecodeAll(WithOrientation(EncodeJpeg(recipe), 6, false));
    // The header must already announce the turned size, so that a sink can plan for the canvas it
    // will receive.
    EXPECT_EQ(sink.header.width, 16);
    EXPECT_EQ(sink.header.height, 32);
    ASSERT_EQ(sink.frames.size(), 1u);
    const RgbaImage& upright = sink.frames[0].image;
    ASSERT_EQ(upright.width, 16);
    ASSERT_EQ(upright.height, 32);
    // Rows 4 and 28 lie well away from the colour change at row 16, where JPEG coding blurs the
    // edge. The limit of 200 instead of 255 leaves room for its losses.
    EXPECT_GT(upright.Row(4)[8 * 4], 200);      // red at the top
    EXPECT_GT(upright.Row(28)[8 * 4 + 2], 200); // blue at the bottom
}

TEST(JpegDecode, ReducedWhenTheSinkAllowsItToTheSizeLibjpegMakes)
{
    // Black with white last eight rows and columns: at 1/d libjpeg makes ceil(w / d) x
    // ceil(h / d) pixels, and the last ones show the white the picture ends with.
    for (const int width : {2000, 2001, 2007}) {
        JpegSpec recipe;
        recipe.width = width;
        recipe.height = width / 2 + 1;
        recipe.components = 1;
        recipe.pixel = [&recipe](int x, int y, uint8_t* samples) {
            samples[0] = x >= recipe.width - 8 || y >= recipe.height - 8 ? 255 : 0;
        };
        const std::vector<uint8_t> jpeg = EncodeJpeg(recipe);
        for (const int reduction : {1, 2, 8}) {
            SCOPED_TRACE(std::to_string(width) + " at 1/" + std::to_string(reduction));
            convert_test::CRecordingSink sink(reduction);
            DecodePicture(jpeg.data(), jpeg.size(), kImportLimits, sink);
            EXPECT_EQ(sink.header.width, width);
            ASSERT_EQ(sink.frames.size(), 1u);
            const RgbaImage& canvas = sink.frames[0].image;
            ASSERT_EQ(canvas.width, (width + reduction - 1) / reduction);
            ASSERT_EQ(canvas.height, (recipe.height + reduction - 1) / reduction);
            const int32_t right = canvas.width - 1;
            const int32_t bottom = canvas.height - 1;
            EXPECT_GT(canvas.Row(bottom / 2)[right * 4], 200);
            EXPECT_GT(canvas.Row(bottom)[right / 2 * 4], 200);
            EXPECT_LT(canvas.Row(bottom / 2)[right / 2 * 4], 20);
        }
    }
}

TEST(JpegDecode, DataThatEndsEarlyKeepsItsRowsWithAWarning)
{
    JpegSpec recipe;
    recipe.width = 400;
    recipe.height = 300;
    const std::vector<uint8_t> jpeg = EncodeJpeg(recipe);
    const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + long(jpeg.size() * 2 / 3));
    ImportOptions options;
    options.platform = ImportPlatform::PocketPC;
    const ImportResult whole = ImportPicture(jpeg.data(), jpeg.size(), options);
    ASSERT_TRUE(whole.Ok()) << whole.reason;
    EXPECT_TRUE(whole.warnings.empty());
    const ImportResult part = ImportPicture(cut.data(), cut.size(), options);
    ASSERT_TRUE(part.Ok()) << part.reason;
    ASSERT_EQ(part.warnings.size(), 1u);
    EXPECT_NE(part.warnings[0].find("JPEG data ends early"), std::string::npos);
    // The rows before the cut are those of the whole picture.
    const auto top = [](const std::vector<uint8_t>& bytes) {
        const RgbaImage image = DecodeAll(bytes).frames.at(0).image;
        return std::vector<uint8_t>(image.pixels.begin(), image.pixels.begin() + 64 * 400 * 4);
    };
    EXPECT_TRUE(top(cut) == top(jpeg));
}

TEST(JpegDecode, RowsAreLibjpegsOwnAtTheReducedSize)
{
    // Colour, gray and both kinds of CMYK, whole and at a reduction whose sizes round up: the
    // canvas is libjpeg's output, pixel for pixel, at the size libjpeg makes. Progressive at an
    // eighth, whose coefficients are kept apart (only what an eighth reads, the rest as whether
    // it is zero), the same: libjpeg's refining scans parse as they would, at 2x2 chroma (which
    // libjpeg scales up by its 2 x 2 transform) and at full chroma, and with the data cut short
    // (libjpeg then estimates what never came from the blocks around).
    const struct
    {
        const char* name;
        int components;
        bool adobe;
        int reduction;
        bool progressive = false;
        bool fullChroma = false;
        size_t cutTo = 0; // bytes kept, 0 for all
    } rows[] = {
        {"Colour", 3, false, 1},
        {"ColourHalf", 3, false, 2},
        {"ColourEighth", 3, false, 8},
        {"GrayQuarter", 1, false, 4},
        {"CmykAdobe", 4, true, 2},
        {"CmykPlain", 4, false, 1},
        {"ProgressiveEighth", 3, false, 8, true},
        {"ProgressiveFullChromaEighth", 3, false, 8, true, true},
        {"ProgressiveGrayEighth", 1, false, 8, true},
        {"ProgressiveCmykEighth", 4, true, 8, true},
        {"ProgressiveCutShortEighth", 3, false, 8, true, false, 2500},
        {"ProgressiveFullChromaCutShortEighth", 3, false, 8, true, true, 3000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        JpegSpec recipe;
        recipe.width = 203;
        recipe.height = 101;
        recipe.components = row.components;
        recipe.adobe = row.adobe;
        recipe.progressive = row.progressive;
        recipe.fullChroma = row.fullChroma;
        // Detail in every block, so that the refining scans have coefficients to refine.
        recipe.pixel = [&row](int x, int y, uint8_t* samples) {
            for (int c = 0; c < row.components; ++c)
                samples[c] = uint8_t((x * (3 + c) + y * (5 - c)) ^ ((x * y) >> (2 + c)));
        };
        std::vector<uint8_t> jpeg = EncodeJpeg(recipe);
        if (row.cutTo > 0) {
            ASSERT_LT(row.cutTo, jpeg.size());
            jpeg.resize(row.cutTo);
        }
        convert_test::CRecordingSink sink(row.reduction);
        DecodePicture(jpeg.data(), jpeg.size(), kImportLimits, sink);
        EXPECT_EQ(sink.header.width, 203);
        ASSERT_EQ(sink.frames.size(), 1u);
        const RgbaImage& canvas = sink.frames[0].image;
        const JpegPlainDecode plain = DecodeJpegPlain(jpeg, unsigned(row.reduction));
        ASSERT_EQ(canvas.width, (203 + row.reduction - 1) / row.reduction);
        ASSERT_EQ(canvas.width, plain.width);
        ASSERT_EQ(canvas.height, plain.height);
        for (int y = 0; y < plain.height; ++y)
            for (int x = 0; x < plain.width; ++x) {
                const uint8_t* in = plain.At(x, y);
                const uint8_t* out = canvas.Row(y) + size_t(x) * 4;
                uint8_t rgb[3] = {in[0], in[0], in[0]};
                if (row.components == 3)
                    std::memcpy(rgb, in, 3);
                for (int c = 0; c < 3 && row.components == 4; ++c)
                    rgb[c] = row.adobe ? uint8_t(in[c] * in[3] / 255)
                                       : uint8_t((255 - in[c]) * (255 - in[3]) / 255);
                ASSERT_EQ(std::memcmp(out, rgb, 3), 0) << x << "," << y;
                ASSERT_EQ(out[3], 255);
            }
    }
}

TEST(JpegDecode, ThePixelLimitIsJudgedAtTheSizeDecoded)
{
    // 2000 x 1600 is past a limit of 250 000 pixels, but decoded at a quarter (500 x 400) for the
    // whole picture it is within; a small crop needs every pixel and is refused.
    JpegSpec recipe;
    recipe.width = 2000;
    recipe.height = 1600;
    recipe.quality = 30;
    const std::vector<uint8_t> jpeg = EncodeJpeg(recipe);
    for (const bool cropped : {false, true}) {
        SCOPED_TRACE(cropped ? "cropped" : "whole");
        ImportOptions options;
        options.limits.maxStillPixels = 250000;
        if (cropped)
            options.crop = CropRect{0, 0, 300, 240};
        const ImportResult result = ImportPicture(jpeg.data(), jpeg.size(), options);
        EXPECT_EQ(result.Ok(), !cropped) << result.reason;
        if (cropped) {
            EXPECT_EQ(result.problem, ImportProblem::TooLarge);
            EXPECT_NE(result.reason.find("2000x1600"), std::string::npos) << result.reason;
        }
    }
}

TEST(JpegDecode, AProgressivePicturePastTheLimitIsRefusedSayingWhy)
{
    // A progressive picture is held whole, as its coefficients, while it decodes: at a quarter,
    // 3000 x 2000 at 2x2 chroma holds libjpeg's 17 MiB of them, past a canvas limit of 16 MiB,
    // and is refused in words that say why and what would import. Baseline, the same picture
    // imports within the same limit (decoded a row of blocks at a time), and so does a
    // progressive one whose coefficients fit, or one decoded at an eighth, which keeps only the
    // few of each block that an eighth reads (16000 x 400 would hold 19 MiB, and holds 4).
    const struct
    {
        const char* name;
        int width, height;
        bool progressive;
        FitMode mode;
        bool ok;
    } rows[] = {{"Progressive", 3000, 2000, true, FitMode::Fill, false},
                {"Baseline", 3000, 2000, false, FitMode::Fill, true},
                {"SmallProgressive", 2000, 1500, true, FitMode::Fill, true},
                {"ProgressiveAtAnEighth", 16000, 400, true, FitMode::Fit, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        JpegSpec recipe;
        recipe.width = row.width;
        recipe.height = row.height;
        recipe.progressive = row.progressive;
        recipe.quality = 30;
        const std::vector<uint8_t> jpeg = EncodeJpeg(recipe);
        ImportOptions options;
        options.mode = row.mode;
        options.limits.maxCanvasBytes = 16 << 20;
        const ImportResult result = ImportPicture(jpeg.data(), jpeg.size(), options);
        EXPECT_EQ(result.Ok(), row.ok) << result.reason;
        if (row.ok)
            continue;
        EXPECT_EQ(result.problem, ImportProblem::TooLarge);
        EXPECT_EQ(result.reason, "the JPEG is too large to import: it is progressive (stored in "
                                 "several scans), so all of its 3000x2000 pixels are held while "
                                 "it decodes, 17 MiB, and the limit is 16 MiB (about 5 million "
                                 "pixels for this JPEG); a baseline JPEG imports at any size "
                                 "within the pixel limit");
    }
}

TEST(BmpDecode, PaletteAndColourBitmaps)
{
    BmpSpec recipe;
    recipe.width = 3;
    recipe.height = 1;
    recipe.bitsPerPixel = 8;
    recipe.palette = {0xFF0000, 0x00FF00, 0x0000FF};
    recipe.colorsUsed = 3;
    recipe.pixels = PackIndexRows({"012"}, 8);
    auto sink = DecodeAll(BuildBmp(recipe));
    EXPECT_EQ(sink.header.format, FormatBmp);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(CanvasText(sink.frames[0].image), "rgb");

    recipe.bitsPerPixel = 24;
    recipe.palette.clear();
    recipe.pixels = PackByteRows({{255, 255, 255, 0, 0, 255, 0, 255, 0}});
    sink = DecodeAll(BuildBmp(recipe));
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(CanvasText(sink.frames[0].image), "wrg");
}
} // namespace

namespace {
// The byte limit has to be applied to the canvas actually made, not to the size in the header. At
// an eighth the canvas is 750 x 750 x 4 = 2,250,000 bytes, well under the limit of 16,777,216.
TEST(JpegDecode, ALargePhotoFitsWhenDecodedReduced)
{
    // 6000 x 6000 would need 137 MiB as a full canvas; a limit of 16 MiB refuses it at full
    // size but takes it decoded at an eighth.
    JpegSpec recipe;
    recipe.width = 6000;
    recipe.height = 6000;
    recipe.quality = 30;
    const std::vector<uint8_t> jpeg = EncodeJpeg(recipe);
    ImportLimits limits;
    limits.maxCanvasBytes = 16u << 20;
    for (const int reduction : {1, 8}) {
        convert_test::CRecordingSink sink(reduction);
        bool refused = false;
        try {
            DecodePicture(jpeg.data(), jpeg.size(), limits, sink);
        } catch (CException* e) {
            ExceptionPtr owner(e);
            refused = true;
        }
        // Only the full-size run may be refused. An exception at reduction 8, or none at 1, fails
        // the test.
        EXPECT_EQ(refused, reduction == 1) << reduction;
    }
}
} // namespace
