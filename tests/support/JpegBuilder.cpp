// The test-side JPEG tools: encoding with libjpeg's compressor, a plain decode, segment surgery.
#include "support/JpegBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {
// libjpeg requires that error_exit never returns. Throwing leaves the failing library call with
// the formatted message, where the default handler would end the whole test process.
void ThrowOnError(j_common_ptr common)
{
    char text[JMSG_LENGTH_MAX];
    common->err->format_message(common, text);
    throw std::runtime_error(text);
}

// Takes the place of the default output_message, which prints warnings to stderr.
void Quiet(j_common_ptr)
{}

// The sum wraps at 256. The default 16 x 16 colour picture just avoids that: x = 15, y = 15, c = 2
// gives 105 + 45 + 100 = 250, while a fourth component there gives 300, stored as 44.
uint8_t Gradient(int x, int y, int c)
{
    return static_cast<uint8_t>((x * 7 + y * 3 + c * 50) & 0xFF);
}
} // namespace

std::vector<uint8_t> EncodeJpeg(const JpegSpec& recipe)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    // The overrides must follow jpeg_std_error, which fills in every handler, and precede the
    // create call, which can already report an error.
    errors.error_exit = ThrowOnError;
    errors.output_message = Quiet;
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // With a null buffer libjpeg allocates the output itself and enlarges it as needed; out and
    // outSize are final only after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(recipe.width);
    cinfo.image_height = static_cast<JDIMENSION>(recipe.height);
    cinfo.input_components = recipe.components;
    cinfo.in_color_space = recipe.components == 1   ? JCS_GRAYSCALE
                           : recipe.components == 3 ? JCS_RGB
                           : recipe.components == 4 ? JCS_CMYK
                                                    : JCS_UNKNOWN;
    // Chooses the file's colour space from in_color_space and resets the other parameters, so
    // every setting of the recipe has to come after it.
    jpeg_set_defaults(&cinfo);
    if (recipe.components == 2)
        jpeg_set_colorspace(&cinfo, JCS_UNKNOWN);
    jpeg_set_quality(&cinfo, recipe.quality, TRUE);
    cinfo.write_JFIF_header = recipe.jfif ? TRUE : FALSE;
    cinfo.density_unit = static_cast<UINT8>(recipe.densityUnit);
    cinfo.X_density = static_cast<UINT16>(recipe.densityX);
    cinfo.Y_density = static_cast<UINT16>(recipe.densityY);
    // Four components with adobe set are left alone, because libjpeg has already turned the marker
    // on for CMYK; every other case takes the recipe's value.
    if (recipe.components != 4 || !recipe.adobe)
        cinfo.write_Adobe_marker = recipe.adobe ? TRUE : FALSE;
    if (recipe.fullChroma)
        for (int c = 0; c < cinfo.num_components; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    if (recipe.progressive)
        jpeg_simple_progression(&cinfo);
    // Replaces the script jpeg_simple_progression may have set. libjpeg keeps only the pointer, so
    // the recipe's scans must stay alive until compression ends.
    if (!recipe.scans.empty()) {
        cinfo.scan_info = recipe.scans.data();
        cinfo.num_scans = static_cast<int>(recipe.scans.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(recipe.width) * recipe.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < recipe.width; ++x) {
            uint8_t* s = &row[static_cast<size_t>(x) * recipe.components];
            if (recipe.pixel)
                recipe.pixel(x, y, s);
            else
                for (int c = 0; c < recipe.components; ++c)
                    s[c] = Gradient(x, y, c);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The buffer came from malloc and jpeg_destroy_compress does not release it, hence the copy
    // here and the free below.
    std::vector<uint8_t> bytes(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

JpegPlainDecode DecodeJpegPlain(const std::vector<uint8_t>& jpeg, unsigned denom, bool quick)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    errors.error_exit = ThrowOnError;
    errors.output_message = Quiet;
    jpeg_create_decompress(&cinfo);
    JpegPlainDecode result;
    try {
        jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&cinfo, TRUE);
        // Scaling goes between the two calls: jpeg_read_header resets these fields, and
        // jpeg_start_decompress computes the output size from them. A 16 x 16 stream with denom 8
        // comes out as 2 x 2.
        cinfo.scale_num = 1;
        cinfo.scale_denom = denom;
        // Without fancy upsampling, subsampled chroma is simply repeated over its pixels instead
        // of interpolated.
        if (quick) {
            cinfo.dct_method = JDCT_ISLOW;
            cinfo.do_fancy_upsampling = FALSE;
            cinfo.do_block_smoothing = FALSE;
        }
        jpeg_start_decompress(&cinfo);
        result.width = static_cast<int>(cinfo.output_width);
        result.height = static_cast<int>(cinfo.output_height);
        result.components = cinfo.output_components;
        result.samples.resize(static_cast<size_t>(result.width) * result.height *
                              result.components);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[1] = {&result.samples[static_cast<size_t>(cinfo.output_scanline) *
                                                result.width * result.components]};
            jpeg_read_scanlines(&cinfo, rows, 1);
        }
        jpeg_finish_decompress(&cinfo);
    } catch (...) {
        // Errors raised by ThrowOnError arrive here, so libjpeg's memory is released before the
        // caller sees the exception.
        jpeg_destroy_decompress(&cinfo);
        throw;
    }
    jpeg_destroy_decompress(&cinfo);
    return result;
}

long FindMarker(const std::vector<uint8_t>& jpeg, uint8_t code)
{
    // Walk the segments up to the first scan; markers inside entropy data are not looked at.
    size_t p = 2;
    while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF) {
        // Tested before the scan check below, so that asking for 0xDA itself finds the first scan
        // header.
        if (jpeg[p + 1] == code)
            return static_cast<long>(p);
        if (jpeg[p + 1] == 0xDA)
            return -1;
        // The stored length counts its own two bytes but not the marker's. A 16-byte APP0 at
        // offset 2 therefore puts the next marker at 2 + 2 + 16 = 20.
        p += 2 + ((static_cast<size_t>(jpeg[p + 2]) << 8) | jpeg[p + 3]);
    }
    return -1;
}

std::vector<uint8_t> ToMotionJpeg(const std::vector<uint8_t>& jpeg)
{
    // The length field 0x0010 covers itself and 14 bytes of payload; with the marker the segment
    // takes 18 bytes.
    static const uint8_t kAvi1[] = {0xFF, 0xE0, 0x00, 0x10, 'A', 'V', 'I', '1', 0,
                                    0,    0,    0,    0,    0,   0,   0,   0,   0};
    std::vector<uint8_t> out;
    out.reserve(jpeg.size() + sizeof kAvi1);
    // The start-of-image marker is copied without a size check, so the input must hold at least
    // these two bytes.
    out.push_back(jpeg[0]);
    out.push_back(jpeg[1]);
    out.insert(out.end(), std::begin(kAvi1), std::end(kAvi1));
    size_t p = 2;
    while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF && jpeg[p + 1] != 0xDA) {
        const size_t length = (static_cast<size_t>(jpeg[p + 2]) << 8) | jpeg[p + 3];
        // An existing APP0, such as the JFIF one, goes too, leaving AVI1 as the only APP0 before
        // the scan.
        const bool drop = jpeg[p + 1] == 0xC4 || jpeg[p + 1] == 0xE0;
        if (!drop)
            out.insert(out.end(), jpeg.begin() + static_cast<long>(p),
                       jpeg.begin() + static_cast<long>(p + 2 + length));
        p += 2 + length;
    }
    // From the first scan header on, everything is copied unchanged, entropy data included.
    out.insert(out.end(), jpeg.begin() + static_cast<long>(p), jpeg.end());
    return out;
}
