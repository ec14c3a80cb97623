// The test-side JPEG tools: encoding with libjpeg's compressor, a plain decode, segment surgery.
#include "support/JpegBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {
void ThrowOnError(j_common_ptr common)
{
    char text[JMSG_LENGTH_MAX];
    common->err->format_message(common, text);
    throw std::runtime_error(text);
}

void Quiet(j_common_ptr)
{}

uint8_t Gradient(int x, int y, int c)
{
    return static_cast<uint8_t>((x * 7 + y * 3 + c * 50) & 0xFF);
}
} // namespace

std::vector<uint8_t> EncodeJpeg(const JpegSpec& spec)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    errors.error_exit = ThrowOnError;
    errors.output_message = Quiet;
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(spec.width);
    cinfo.image_height = static_cast<JDIMENSION>(spec.height);
    cinfo.input_components = spec.components;
    cinfo.in_color_space = spec.components == 1   ? JCS_GRAYSCALE
                           : spec.components == 3 ? JCS_RGB
                           : spec.components == 4 ? JCS_CMYK
                                                  : JCS_UNKNOWN;
    jpeg_set_defaults(&cinfo);
    if (spec.components == 2)
        jpeg_set_colorspace(&cinfo, JCS_UNKNOWN);
    jpeg_set_quality(&cinfo, spec.quality, TRUE);
    cinfo.write_JFIF_header = spec.jfif ? TRUE : FALSE;
    cinfo.density_unit = static_cast<UINT8>(spec.densityUnit);
    cinfo.X_density = static_cast<UINT16>(spec.densityX);
    cinfo.Y_density = static_cast<UINT16>(spec.densityY);
    if (spec.components != 4 || !spec.adobe)
        cinfo.write_Adobe_marker = spec.adobe ? TRUE : FALSE;
    if (spec.fullChroma)
        for (int c = 0; c < cinfo.num_components; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    if (spec.progressive)
        jpeg_simple_progression(&cinfo);
    if (!spec.scans.empty()) {
        cinfo.scan_info = spec.scans.data();
        cinfo.num_scans = static_cast<int>(spec.scans.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(spec.width) * spec.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < spec.width; ++x) {
            uint8_t* s = &row[static_cast<size_t>(x) * spec.components];
            if (spec.pixel)
                spec.pixel(x, y, s);
            else
                for (int c = 0; c < spec.components; ++c)
                    s[c] = Gradient(x, y, c);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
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
        cinfo.scale_num = 1;
        cinfo.scale_denom = denom;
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
        if (jpeg[p + 1] == code)
            return static_cast<long>(p);
        if (jpeg[p + 1] == 0xDA)
            return -1;
        p += 2 + ((static_cast<size_t>(jpeg[p + 2]) << 8) | jpeg[p + 3]);
    }
    return -1;
}

std::vector<uint8_t> ToMotionJpeg(const std::vector<uint8_t>& jpeg)
{
    static const uint8_t kAvi1[] = {0xFF, 0xE0, 0x00, 0x10, 'A', 'V', 'I', '1', 0,
                                    0,    0,    0,    0,    0,   0,   0,   0,   0};
    std::vector<uint8_t> out;
    out.reserve(jpeg.size() + sizeof kAvi1);
    out.push_back(jpeg[0]);
    out.push_back(jpeg[1]);
    out.insert(out.end(), std::begin(kAvi1), std::end(kAvi1));
    size_t p = 2;
    while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF && jpeg[p + 1] != 0xDA) {
        const size_t length = (static_cast<size_t>(jpeg[p + 2]) << 8) | jpeg[p + 3];
        const bool drop = jpeg[p + 1] == 0xC4 || jpeg[p + 1] == 0xE0;
        if (!drop)
            out.insert(out.end(), jpeg.begin() + static_cast<long>(p),
                       jpeg.begin() + static_cast<long>(p + 2 + length));
        p += 2 + length;
    }
    out.insert(out.end(), jpeg.begin() + static_cast<long>(p), jpeg.end());
    return out;
}
