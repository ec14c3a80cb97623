// Shared jovtool helpers.
#include "cli/CliSupport.h"

#include "imaging/render/DibSurface.h"
#include "platform/SafeFile.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <png.h>
#include <vector>

// Bytes from 0x20 up, other than the quote and the backslash, are copied unchanged. UTF-8 text
// therefore passes through, and the result is valid JSON only if the input was valid UTF-8.
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char ch : text) {
        // Where char is signed, a byte such as 0xC3 would be negative and fall into the c < 0x20
        // branch; the cast keeps it at 195.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

namespace {
struct FileCloser
{
    void operator()(FILE* f) const noexcept
    {
        if (f != nullptr)
            std::fclose(f);
    }
};

// libpng reports errors by longjmp; nothing with a destructor lives between setjmp and the calls.
bool WritePngRows(FILE* file, int width, int height, int channels, png_bytep* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // An error in a libpng call further down jumps back to this test with a nonzero value, so this
    // one branch frees the structures both for a failed creation and for a failed write.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

bool WritePng(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
              std::string* error)
{
    // This also protects the conversions to size_t below: a height of -1 would become an enormous
    // row count.
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) {
        *error = "nothing to write";
        return false;
    }
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        *error = std::string("cannot be created: ") + std::strerror(errno);
        return false;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
    // The row pointers refer straight into pixels, which must hold height * stride bytes. The cast
    // is needed because libpng's row type is not const.
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(pixels + y * stride);
    if (!WritePngRows(file.get(), width, height, channels, rows.data())) {
        *error = "cannot be written";
        return false;
    }
    // release() takes the file from the unique_ptr, so it is closed once, and here, where the
    // result can be checked. Buffered data may reach the disk only at this point, so a full disk
    // can show up as a failed close.
    if (std::fclose(file.release()) != 0) {
        *error = std::string("cannot be written: ") + std::strerror(errno);
        return false;
    }
    return true;
}

std::vector<uint8_t> SurfaceToRgba(const CDibSurface& surface)
{
    const size_t width = static_cast<size_t>(surface.Width());
    std::vector<uint8_t> rgba(width * static_cast<size_t>(surface.Height()) * 4);
    const PaletteRecord* palette = surface.Palette();
    const uint32_t key = surface.Transparent();
    uint8_t* out = rgba.data();
    for (int32_t y = 0; y < surface.Height(); ++y) {
        const uint8_t* row = surface.Row(y);
        for (size_t x = 0; x < width; ++x, out += 4) {
            if (surface.BytesPerPixel() == 3) {
                // Three-byte pixels are stored blue, green, red, so the first and third bytes
                // change places.
                const uint8_t* p = row + 3 * x;
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                out[3] = 255;
                continue;
            }
            const uint8_t index = row[x];
            // The palette is read only for one-byte surfaces; it must not be null for those.
            const PaletteEntry& e = palette->entries[index];
            out[0] = e.red;
            out[1] = e.green;
            out[2] = e.blue;
            // The test against kNoTransparency comes first, because the mask alone would turn that
            // value into an ordinary index and make its pixels vanish.
            out[3] = key != kNoTransparency && index == (key & 0xFFu) ? 0 : 255;
        }
    }
    return rgba;
}

std::string WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    CSafeFile file;
    int error = file.Create(path.c_str());
    if (error == 0)
        error = file.Write(bytes.data(), bytes.size());
    // Commit is reached only when every byte was written, and the first step to fail supplies the
    // reason.
    if (error == 0)
        error = file.Commit();
    return error == 0 ? std::string() : std::string("cannot be written: ") + std::strerror(error);
}
