// PNG references through libpng's classic interface. No gamma or colour-space conversion is
// applied: references are compared as stored.
#include "ReferencePng.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <png.h>

namespace {

struct FileCloser
{
    void operator()(FILE* f) const { std::fclose(f); }
};

// libpng reports errors by longjmp, so these two steps hold nothing with a destructor; the caller
// owns every buffer.
bool ReadHeader(FILE* file, png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool ReadPixels(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool LoadReferencePng(const std::string& path, RgbaPicture* out)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    bool ok = info != nullptr && ReadHeader(file.get(), png, info);
    if (ok) {
        out->width = static_cast<int32_t>(png_get_image_width(png, info));
        out->height = static_cast<int32_t>(png_get_image_height(png, info));
        out->rgba.assign(static_cast<size_t>(out->width) * out->height * 4, 0);
        std::vector<png_bytep> rows(static_cast<size_t>(out->height));
        for (int32_t y = 0; y < out->height; ++y)
            rows[y] = out->rgba.data() + static_cast<size_t>(y) * out->width * 4;
        ok = ReadPixels(png, rows.data());
    }
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    return ok;
}
