// Helpers of the import pipeline's tests.
#include "ConvertTestUtil.h"

#include "support/GiflibComposite.h"

#include <cstring>
#include <png.h>

namespace convert_test {

// Turns small pictures into text and back, encodes pictures as PNG in memory, and decodes bytes
// with either the import's decoder or giflib, so that tests can state and compare pictures simply.
// The text helpers share kPalette and kLetters, whose orders must agree: letter i stands for the
// three bytes from i * 3. Both PNG encoders collect libpng's output through WriteToVector and
// return an empty vector when libpng fails.
const std::vector<uint8_t> kPalette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

namespace {
const char kLetters[] = "rgbw";

char Letter(const uint8_t* p)
{
    // Full transparency gives a dot whatever the colour bytes hold. Partial alpha or a colour
    // outside the palette gives a question mark: 255,0,0,128 is not r.
    if (p[3] == 0)
        return '.';
    for (int i = 0; i < 4; ++i)
        if (std::memcmp(p, &kPalette[size_t(i) * 3], 3) == 0 && p[3] == 255)
            return kLetters[i];
    return '?';
}
} // namespace

// Rows run from the top with a bar between them and none at the end: a red row of two pixels over
// a blue one is rr|bb.
std::string CanvasText(const RgbaImage& image)
{
    std::string out;
    for (int32_t y = 0; y < image.height; ++y) {
        if (y > 0)
            out += '|';
        for (int32_t x = 0; x < image.width; ++x)
            out += Letter(image.Row(y) + size_t(x) * 4);
    }
    return out;
}

RgbaImage PictureOf(int32_t w, int32_t h, uint32_t (*rgba)(int32_t x, int32_t y))
{
    RgbaImage image;
    image.width = w;
    image.height = h;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The callback packs red into the highest byte and alpha into the lowest: 0xFF000080
            // becomes 255,0,0,128.
            const uint32_t v = rgba(x, y);
            image.pixels.insert(image.pixels.end(),
                                {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        }
    return image;
}

RgbaImage CanvasFromText(const std::string& rows)
{
    RgbaImage image;
    // The first row alone sets the width, so it must not be empty and the others must be as long;
    // their lengths are not checked.
    image.width =
        static_cast<int32_t>(rows.find('|') == std::string::npos ? rows.size() : rows.find('|'));
    for (const char c : rows) {
        if (c == '|')
            continue;
        const char* at = std::strchr(kLetters, c);
        // A character other than the four letters becomes transparent black, so a question mark
        // from CanvasText does not turn back into its pixel.
        if (c != '.' && at != nullptr) {
            const uint8_t* rgb = &kPalette[size_t(at - kLetters) * 3];
            image.pixels.insert(image.pixels.end(), {rgb[0], rgb[1], rgb[2], 255});
        } else {
            image.pixels.insert(image.pixels.end(), {0, 0, 0, 0});
        }
    }
    // For rr|bb this is 16 bytes / 4 / 2 = 2 rows.
    image.height = static_cast<int32_t>(image.pixels.size() / 4 / size_t(image.width));
    return image;
}

// What DecodePicture throws is not caught here and reaches the calling test.
CRecordingSink DecodeAll(const std::vector<uint8_t>& bytes)
{
    CRecordingSink sink;
    DecodePicture(bytes.data(), bytes.size(), kImportLimits, sink);
    return sink;
}

namespace {
void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Given a null flush function, libpng would use its own, which takes the io pointer for a FILE*;
// here it is a vector.
void FlushNothing(png_structp)
{}

// The samples of one pixel at the kind's layout.
void PutSamples(const uint8_t* p, const std::string& kind, std::vector<uint8_t>* row)
{
    // Gray kinds take the green channel alone, so a picture meant to survive them needs equal red,
    // green and blue.
    const uint8_t gray = p[1];
    // Repeating the byte multiplies it by 257, which takes 255 to 65535 and makes the byte order
    // of the sample irrelevant.
    auto put16 = [&](uint8_t v) { row->insert(row->end(), {v, v}); };
    if (kind == "rgba8")
        row->insert(row->end(), p, p + 4);
    else if (kind == "rgb8")
        row->insert(row->end(), p, p + 3);
    else if (kind == "gray8")
        row->push_back(gray);
    else if (kind == "graya8")
        row->insert(row->end(), {gray, p[3]});
    else if (kind == "rgba16")
        for (int c = 0; c < 4; ++c)
            put16(p[c]);
    else if (kind == "gray16")
        put16(gray);
}
} // namespace

std::vector<uint8_t> EncodeStripedPng(uint32_t width, uint32_t height, bool interlaced)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // One bit a pixel, rounded up to whole bytes: 0x0F is four black then four white pixels, 0xAA
    // alternates single ones. Bands of 64 rows take turns with the two, so even a very tall
    // picture needs only these two rows in memory.
    std::vector<uint8_t> wide((width + 7) / 8, 0x0F);
    std::vector<uint8_t> narrow((width + 7) / 8, 0xAA);
    // libpng reports an error by jumping back here, so this must be set before the calls that can
    // fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, WriteToVector, FlushNothing);
    // Raises libpng's built-in limit on the sides to the largest PNG allows, 2^31 - 1.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Interlaced, libpng takes every row once a pass and keeps the pass's pixels of it.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < height; ++y)
            png_write_row(png, (y / 64) % 2 == 0 ? wide.data() : narrow.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> EncodePng(const RgbaImage& image, const std::string& kind, bool interlaced)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, WriteToVector, FlushNothing);
    int type = PNG_COLOR_TYPE_RGBA;
    int depth = 8;
    // rgba8 and rgba16 keep the RGBA default. A kind known neither here nor to PutSamples would
    // leave the rows empty.
    if (kind == "rgb8")
        type = PNG_COLOR_TYPE_RGB;
    else if (kind == "gray8" || kind == "gray16" || kind == "gray1")
        type = PNG_COLOR_TYPE_GRAY;
    else if (kind == "graya8")
        type = PNG_COLOR_TYPE_GRAY_ALPHA;
    else if (kind == "palette")
        type = PNG_COLOR_TYPE_PALETTE;
    if (kind == "rgba16" || kind == "gray16")
        depth = 16;
    if (kind == "gray1")
        depth = 1;
    png_set_IHDR(png, info, image.width, image.height, depth, type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette kind: every distinct RGBA value of the picture gets an entry.
    std::vector<uint32_t> entries;
    // Rows are built in full before writing: the palette is known only after the last pixel and
    // must precede the image data, and interlacing needs every row again in each pass.
    std::vector<std::vector<uint8_t>> rows(size_t(image.height));
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = image.Row(y) + size_t(x) * 4;
            if (kind == "palette") {
                // The number's value depends on the machine's byte order, but it is only compared
                // and later copied back to bytes.
                uint32_t v;
                std::memcpy(&v, p, 4);
                size_t i = 0;
                while (i < entries.size() && entries[i] != v)
                    ++i;
                if (i == entries.size())
                    entries.push_back(v);
                // An index is one byte, so the picture may hold at most 256 distinct values.
                rows[size_t(y)].push_back(static_cast<uint8_t>(i));
            } else if (kind == "gray1") {
                // A new byte starts every eight pixels, with the leftmost pixel in the highest
                // bit: x = 10 sets 0x20 in the second byte.
                if (x % 8 == 0)
                    rows[size_t(y)].push_back(0);
                if (p[1] >= 128)
                    rows[size_t(y)].back() |= uint8_t(0x80 >> (x % 8));
            } else {
                PutSamples(p, kind, &rows[size_t(y)]);
            }
        }
    if (kind == "palette") {
        std::vector<png_color> colours;
        std::vector<png_byte> alpha;
        for (const uint32_t v : entries) {
            uint8_t p[4];
            std::memcpy(p, &v, 4);
            colours.push_back(png_color{p[0], p[1], p[2]});
            alpha.push_back(p[3]);
        }
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
        // PLTE entries hold no alpha, so it goes in tRNS, index for index.
        png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    }
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (std::vector<uint8_t>& row : rows)
            png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

GiflibFrames DecodeWithGiflib(const std::vector<uint8_t>& bytes)
{
    const gif::GiflibScreens screens = gif::CompositeWithGiflib(bytes);
    GiflibFrames out;
    out.error = screens.error;
    // The count is copied below without translation, so both sides must use the same number for
    // none.
    static_assert(kNoLoopCount == -1, "giflib's helper says -1 for no loop count");
    out.loopCount = screens.loopCount;
    // Each screen is a whole canvas of the common size, and delays runs parallel to screens.
    for (size_t i = 0; i < screens.screens.size(); ++i) {
        RgbaImage canvas;
        canvas.width = screens.width;
        canvas.height = screens.height;
        canvas.pixels = screens.screens[i];
        out.frames.push_back(RgbaFrame{std::move(canvas), screens.delays[i]});
    }
    return out;
}

} // namespace convert_test
