// JPEG decoding speed against its peers in the same run. Sets:
// - jpeg_full: a 4000 x 3000 (12-megapixel) photo-like JPEG decoded through LoadFrames into a
//   surface of its own size, against plain libjpeg-turbo decoding the same stream with the same
//   settings into a fresh buffer (peer libjpeg_full).
// - jpeg_eighth: the same stream decoded into a 500 x 375 surface (libjpeg's 1/8 reduction does
//   the work), against the same full-size libjpeg decode.
// - preview_exif: LoadPreviewFromFile (160 x 120) on the photo carrying a 160 x 120 EXIF
//   thumbnail, against the same photo without one (peer no_thumbnail).
// Every picture is generated here with libjpeg's compressor.
//
// The closing lines read "RATIO <set> <peer> <x>" with x = the peer's time / our time: above 1 we
// are faster.
#include "BenchSupport.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/DibSurface.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"
#include "support/ExifBuilder.h"
#include "support/JpegBuilder.h"
#include "support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <jpeglib.h>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Smooth gradients with some texture, so the entropy data is photo-like rather than flat.
std::vector<uint8_t> Compress(int width, int height)
{
    JpegSpec picture;
    picture.width = width;
    picture.height = height;
    picture.quality = 85;
    picture.pixel = [width, height](int x, int y, uint8_t* s) {
        const int texture = ((x * 131 + y * 71) ^ (x * y)) & 31;
        s[0] = static_cast<uint8_t>((x * 255 / width + texture) & 0xFF);
        s[1] = static_cast<uint8_t>((y * 255 / height + texture / 2) & 0xFF);
        s[2] = static_cast<uint8_t>(((x + y) / 32 + texture) & 0xFF);
    };
    return EncodeJpeg(picture);
}

const std::vector<uint8_t>& Photo()
{
    static const std::vector<uint8_t> photo = Compress(kWidth, kHeight);
    return photo;
}

// The photo with an APP1 "Exif" segment right after its start: big-endian TIFF data whose
// second directory points at the thumbnail stored after it.
std::vector<uint8_t> WithExifThumbnail(const std::vector<uint8_t>& photo,
                                       const std::vector<uint8_t>& thumbnail)
{
    ExifFile exif;
    exif.bigEndian = true;
    exif.thumbnail = thumbnail;
    exif.tail.assign(photo.begin() + 2, photo.end());
    return exif.Build();
}

// The preview files, in a folder of the run's own under TMPDIR, removed when the run ends.
std::string WriteTemp(const char* name, const std::vector<uint8_t>& bytes)
{
    static const TempDir folder;
    const std::string path = folder.Write(name, bytes);
    if (ReadFileBytes(path) != bytes) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

struct PreviewFiles
{
    std::string withThumbnail;
    std::string withoutThumbnail;
};

const PreviewFiles& Files()
{
    static const PreviewFiles files = [] {
        const std::vector<uint8_t> thumbnail = Compress(160, 120);
        PreviewFiles f;
        f.withThumbnail = WriteTemp("exif.jpg", WithExifThumbnail(Photo(), thumbnail));
        f.withoutThumbnail = WriteTemp("plain.jpg", Photo());
        return f;
    }();
    return files;
}

void Ours(benchmark::State& state, int width, int height)
{
    const std::vector<uint8_t>& file = Photo();
    for (auto _ : state) {
        CAutoImageReader reader;
        CFrameSet set;
        const SIZE size{width, height};
        const CFrameArray owner = LoadFramesFromMemory(reader, file.data(), file.size(), &set,
                                                       width == kWidth ? nullptr : &size);
        benchmark::DoNotOptimize(owner[0]->surface.Bits());
        benchmark::ClobberMemory();
    }
}

// libjpeg on its own: default settings (accurate integer transform, fancy upsampling), red,
// green, blue output into a buffer allocated afresh each time.
void PlainLibjpeg(benchmark::State& state)
{
    const std::vector<uint8_t>& file = Photo();
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr errors;
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        const size_t stride = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[stride * cinfo.output_height]);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[1] = {pixels.get() + stride * cinfo.output_scanline};
            jpeg_read_scanlines(&cinfo, rows, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.get());
        benchmark::ClobberMemory();
    }
}

void Preview(benchmark::State& state, bool withThumbnail)
{
    const std::string& path = withThumbnail ? Files().withThumbnail : Files().withoutThumbnail;
    for (auto _ : state) {
        CAutoImageReader reader;
        CDibSurface surface;
        reader.LoadPreviewFromFile(path.c_str(), &surface, 160, 120);
        benchmark::DoNotOptimize(surface.Bits());
        benchmark::ClobberMemory();
    }
}

struct RatioLine
{
    const char* set;
    const char* ours;
    const char* peer;
    const char* peerBenchmark;
};

const RatioLine kRatios[] = {
    {"jpeg_full", "jpeg_full/jov", "libjpeg_full", "jpeg_full/libjpeg"},
    {"jpeg_eighth", "jpeg_eighth/jov", "libjpeg_full", "jpeg_full/libjpeg"},
    {"preview_exif", "preview_exif/jov", "no_thumbnail", "preview_exif/no_thumbnail"},
};

void Register()
{
    for (benchmark::internal::Benchmark* b :
         {benchmark::RegisterBenchmark("jpeg_full/jov", Ours, kWidth, kHeight),
          benchmark::RegisterBenchmark("jpeg_full/libjpeg", PlainLibjpeg),
          benchmark::RegisterBenchmark("jpeg_eighth/jov", Ours, kWidth / 8, kHeight / 8),
          benchmark::RegisterBenchmark("preview_exif/jov", Preview, true),
          benchmark::RegisterBenchmark("preview_exif/no_thumbnail", Preview, false)})
        b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char** argv)
{
    // Large blocks stay cold (fresh pages) for us and the peer alike.
    bench::KeepLargeBlocksCold();
    Register();
    // The machine is shared, and a median of five is steadier than one run.
    const bench::Times times = bench::RunBenchmarks(&argc, argv, bench::Keep::Median);
    std::remove(Files().withThumbnail.c_str());
    std::remove(Files().withoutThumbnail.c_str());

    std::printf("\n# RATIO <set> <peer> <peer time / jov time>\n");
    for (const RatioLine& line : kRatios)
        bench::PrintRatio(times, line.set, line.peer, line.ours, line.peerBenchmark);
    return 0;
}
