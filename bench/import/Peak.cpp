// The peak of `jovtool import` on a 100-megapixel PNG, stored plain and interlaced, and on a
// 200-megapixel baseline JPEG: the pictures are drawn here a row at a time (smooth gradients with
// a fine texture, so that they compress like photos and every row differs), and jovtool runs in a
// child process whose peak resident memory the kernel reports.
#include "Peak.h"

#include "support/ChildProcess.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <png.h>
#include <sys/stat.h>
#include <vector>

#include <jpeglib.h>

namespace importbench {
namespace {
constexpr uint32_t kWidth = 12000;
constexpr uint32_t kHeight = 8400; // 100.8 million pixels
constexpr uint32_t kJpegWidth = 16384;
constexpr uint32_t kJpegHeight = 12288; // 201.3 million pixels, a phone's largest photos
// Room for the import's threads and allocator arenas; the peak is what counts.
constexpr uint64_t kAddressSpace = 4ull << 30;
constexpr unsigned kTimeoutSeconds = 300;

void DrawRow(uint32_t y, std::vector<uint8_t>* row, uint32_t width = kWidth,
             uint32_t height = kHeight)
{
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t texture = ((x * 7 + y * 13) ^ (x * y >> 9)) & 7;
        uint8_t* p = row->data() + size_t(x) * 3;
        p[0] = static_cast<uint8_t>(x * 255 / width ^ texture);
        p[1] = static_cast<uint8_t>(y * 255 / height + texture);
        p[2] = static_cast<uint8_t>(((x + y) * 255 / (width + height)) ^ (texture << 1));
    }
}

struct JpegFailure
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// A baseline JPEG (libjpeg's defaults, quality 85, 2x2 chroma), compressed a row at a time.
bool WriteJpeg(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    jpeg_compress_struct jpeg;
    JpegFailure failure;
    jpeg.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JpegFailure*>(common->err)->jump, 1);
    };
    std::vector<uint8_t> row(size_t(kJpegWidth) * 3);
    bool ok = false;
    jpeg_create_compress(&jpeg);
    if (setjmp(failure.jump) == 0) {
        jpeg_stdio_dest(&jpeg, file);
        jpeg.image_width = kJpegWidth;
        jpeg.image_height = kJpegHeight;
        jpeg.input_components = 3;
        jpeg.in_color_space = JCS_RGB;
        jpeg_set_defaults(&jpeg);
        jpeg_set_quality(&jpeg, 85, TRUE);
        jpeg_start_compress(&jpeg, TRUE);
        for (uint32_t y = 0; y < kJpegHeight; ++y) {
            DrawRow(y, &row, kJpegWidth, kJpegHeight);
            // A sensor's grain: without it the gradients take a tenth of a photo's bytes.
            for (size_t i = 0; i < row.size(); ++i)
                row[i] =
                    static_cast<uint8_t>(row[i] ^ ((uint32_t(i) * 2654435761u ^ y * 40503u) >> 27));
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&jpeg, rows, 1);
        }
        jpeg_finish_compress(&jpeg);
        ok = true;
    }
    jpeg_destroy_compress(&jpeg);
    return std::fclose(file) == 0 && ok;
}

bool WritePng(const std::string& path, bool interlaced)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<uint8_t> row(size_t(kWidth) * 3);
    bool ok = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_compression_level(png, 3);
        png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB,
                     interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Interlaced, libpng takes every row once a pass and keeps the pass's pixels of it.
        const int passes = png_set_interlace_handling(png);
        for (int pass = 0; pass < passes; ++pass)
            for (uint32_t y = 0; y < kHeight; ++y) {
                DrawRow(y, &row);
                png_write_row(png, row.data());
            }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

// How the picture measured is stored.
enum class Stored
{
    PlainPng,
    InterlacedPng,
    BaselineJpeg,
};

// One import of the picture, stored as asked, as lines to print (see MeasureImportPeak).
std::string MeasureOne(const std::string& jovtool, const std::string& workDir, Stored stored)
{
    const struct
    {
        const char* set;
        const char* file;
        const char* what;
    } kinds[] = {
        {"import-peak", "photo-100mpx.png", "a 12000x8400 PNG"},
        {"import-peak-interlaced", "photo-100mpx-interlaced.png",
         "a 12000x8400 PNG stored interlaced (Adam7)"},
        {"import-peak-jpeg", "photo-200mpx.jpg", "a 16384x12288 baseline JPEG"},
    };
    const auto& kind = kinds[static_cast<int>(stored)];
    const std::string set = kind.set;
    const std::string path = workDir + "/" + kind.file;
    const std::string partial = path + ".part";
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        const bool written = stored == Stored::BaselineJpeg
                                 ? WriteJpeg(partial)
                                 : WritePng(partial, stored == Stored::InterlacedPng);
        if (!written || std::rename(partial.c_str(), path.c_str()) != 0)
            return set + ": cannot write " + path + "\n";
    }
    const std::string out = path + ".gif";
    const ChildOutcome outcome = RunProgramInChild({jovtool, "import", path, "-o", out},
                                                   kAddressSpace, "", "", kTimeoutSeconds);
    if (!outcome.exited || outcome.exitStatus != 0)
        return set + ": jovtool import failed on " + path + " (" + DescribeOutcome(outcome) + ")\n";
    char text[320];
    std::snprintf(text, sizeof text,
                  "\n# %s: our peak resident memory importing %s, in MiB (goal: under 256), "
                  "%s\nRATIO %s jov %.1f\n",
                  kind.set, kind.what, DescribeOutcome(outcome).c_str(), kind.set,
                  static_cast<double>(outcome.peakRssBytes) / (1024.0 * 1024.0));
    return text;
}
} // namespace

std::string MeasureImportPeak(const std::string& jovtool, const std::string& workDir)
{
    return MeasureOne(jovtool, workDir, Stored::PlainPng) +
           MeasureOne(jovtool, workDir, Stored::InterlacedPng) +
           MeasureOne(jovtool, workDir, Stored::BaselineJpeg);
}

} // namespace importbench
