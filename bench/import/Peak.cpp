// The peak of `jovtool import` on a 100-megapixel PNG, stored plain and interlaced: the picture
// is drawn here a row at a time (smooth gradients with a fine texture, so that it compresses like
// a photo's PNG and every row differs), and jovtool runs in a child process whose peak resident
// memory the kernel reports.
#include "Peak.h"

#include "support/ChildProcess.h"

#include <cstdint>
#include <cstdio>
#include <png.h>
#include <sys/stat.h>
#include <vector>

namespace importbench {
namespace {
constexpr uint32_t kWidth = 12000;
constexpr uint32_t kHeight = 8400; // 100.8 million pixels
// Room for the import's threads and allocator arenas; the peak is what counts.
constexpr uint64_t kAddressSpace = 4ull << 30;
constexpr unsigned kTimeoutSeconds = 300;

void DrawRow(uint32_t y, std::vector<uint8_t>* row)
{
    for (uint32_t x = 0; x < kWidth; ++x) {
        const uint32_t texture = ((x * 7 + y * 13) ^ (x * y >> 9)) & 7;
        uint8_t* p = row->data() + size_t(x) * 3;
        p[0] = static_cast<uint8_t>(x * 255 / kWidth ^ texture);
        p[1] = static_cast<uint8_t>(y * 255 / kHeight + texture);
        p[2] = static_cast<uint8_t>(((x + y) * 255 / (kWidth + kHeight)) ^ (texture << 1));
    }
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

// One import of the picture, stored as asked, as lines to print (see MeasureImportPeak).
std::string MeasureOne(const std::string& jovtool, const std::string& workDir, bool interlaced)
{
    const std::string name = interlaced ? "photo-100mpx-interlaced" : "photo-100mpx";
    const std::string path = workDir + "/" + name + ".png";
    const std::string partial = path + ".part";
    const char* set = interlaced ? "import-peak-interlaced" : "import-peak";
    struct stat info;
    if (stat(path.c_str(), &info) != 0 &&
        (!WritePng(partial, interlaced) || std::rename(partial.c_str(), path.c_str()) != 0))
        return std::string(set) + ": cannot write " + path + "\n";
    const std::string out = workDir + "/" + name + ".gif";
    const ChildOutcome outcome = RunProgramInChild({jovtool, "import", path, "-o", out},
                                                   kAddressSpace, "", "", kTimeoutSeconds);
    if (!outcome.exited || outcome.exitStatus != 0)
        return std::string(set) + ": jovtool import failed on " + path + " (" +
               DescribeOutcome(outcome) + ")\n";
    char text[320];
    std::snprintf(text, sizeof text,
                  "\n# %s: our peak resident memory importing a %ux%u PNG%s, in MiB "
                  "(goal: under 256), %s\nRATIO %s jov %.1f\n",
                  set, kWidth, kHeight, interlaced ? " stored interlaced (Adam7)" : "",
                  DescribeOutcome(outcome).c_str(), set,
                  static_cast<double>(outcome.peakRssBytes) / (1024.0 * 1024.0));
    return text;
}
} // namespace

std::string MeasureImportPeak(const std::string& jovtool, const std::string& workDir)
{
    return MeasureOne(jovtool, workDir, false) + MeasureOne(jovtool, workDir, true);
}

} // namespace importbench
