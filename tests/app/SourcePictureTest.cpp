// The import dialog's small copy of the source picture: its size as shown, its frames' delays,
// the crop view's picture and the thumbnails, each made small as the frames are decoded.
#include "app/SourcePicture.h"

#include "support/BmpBuilder.h"
#include "support/GifBuilder.h"

#include <png.h>

#include <gtest/gtest.h>

namespace {

void AppendToVector(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// An RGB PNG of width x height whose every pixel differs from its neighbours, stored plain or
// in Adam7's passes.
std::vector<uint8_t> PatternPng(uint32_t width, uint32_t height, bool interlaced)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>(size_t(width) * 3));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width * 3; ++x)
            rows[y][x] = uint8_t(x * 7 + y * 13 + (x % 3) * 85);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &out, AppendToVector, nullptr);
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB,
                     interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const int passes = png_set_interlace_handling(png);
        for (int pass = 0; pass < passes; ++pass)
            for (std::vector<uint8_t>& row : rows)
                png_write_row(png, row.data());
        png_write_end(png, nullptr);
    } else {
        out.clear();
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(SourcePicture, AnAnimationsFramesAndAStillsRowsAreKeptSmall)
{
    const SourcePicture anim = ReadSourcePicture(gif::MakeGif(300, 100, 3));
    ASSERT_TRUE(anim.ok) << anim.reason;
    EXPECT_EQ(anim.width, 300);
    EXPECT_EQ(anim.height, 100);
    EXPECT_EQ(anim.frameCount, 3);
    EXPECT_EQ(anim.delays, (std::vector<int32_t>{10, 10, 10}));
    // Never enlarged; the thumbnails in their box, proportions kept.
    EXPECT_EQ(anim.view.width, 300);
    EXPECT_EQ(anim.view.height, 100);
    ASSERT_EQ(anim.thumbnails.size(), 3u);
    EXPECT_EQ(anim.thumbnails[2].width, kThumbnailWidth);
    EXPECT_EQ(anim.thumbnails[2].height, 27);
    EXPECT_EQ(anim.thumbnails[2].rgba.size(), size_t(kThumbnailWidth) * 27 * 4);

    const SourcePicture still = ReadSourcePicture(MakeBmp(1000, 500));
    ASSERT_TRUE(still.ok) << still.reason;
    EXPECT_EQ(still.width, 1000);
    EXPECT_EQ(still.view.width, kSourceViewWidth);
    EXPECT_EQ(still.view.height, 160);
    EXPECT_EQ(still.view.rgba[0], 0x80); // the bitmap's grey
    EXPECT_EQ(still.view.rgba[3], 255);

    const SourcePicture junk = ReadSourcePicture({1, 2, 3});
    EXPECT_FALSE(junk.ok);
    EXPECT_FALSE(junk.reason.empty());
    EXPECT_TRUE(junk.thumbnails.empty());
    EXPECT_FALSE(ReadSourcePicture(gif::MakeGif(300, 100, 3), [] { return true; }).ok);
}

TEST(SourcePicture, AnInterlacedStillShowsAsThePictureStoredPlain)
{
    // Either is read as it comes, by rows or by passes, never whole, and the view takes the same
    // pixels from either.
    const SourcePicture plain = ReadSourcePicture(PatternPng(1501, 997, false));
    const SourcePicture interlaced = ReadSourcePicture(PatternPng(1501, 997, true));
    ASSERT_TRUE(plain.ok && interlaced.ok) << interlaced.reason;
    EXPECT_EQ(interlaced.width, 1501);
    EXPECT_EQ(interlaced.view.width, kSourceViewWidth);
    EXPECT_EQ(interlaced.view.width, plain.view.width);
    EXPECT_TRUE(interlaced.view.rgba == plain.view.rgba);
}

} // namespace
