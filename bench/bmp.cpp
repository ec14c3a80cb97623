// Bitmap decoding speed against its peers in the same run: stb_image decoding the same file, and
// a cold memcpy of the pixel data into a fresh destination (the ceiling). Sets: 4000 x 3000
// pictures at 8 bits (256-colour palette) and 24 bits, generated here, decoded through
// LoadFrames into a surface of their own size.
//
// The closing lines read "RATIO <set> <peer> <x>" with x = the peer's time / our time: above 1 we
// are faster; against memcpy, 0.8 means 1.25 times the time of the copy.
#include "BenchSupport.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"
#include "support/BmpBuilder.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

// The peer's own code is not held to our warning flags.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include "stb_image.h"
#pragma GCC diagnostic pop

namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;
constexpr uint32_t kPixelOffset8 = 14 + 40 + 256 * 4;
constexpr uint32_t kPixelOffset24 = 14 + 40;

// A bottom-up bitmap with a 40-byte header and smooth, photo-like content.
std::vector<uint8_t> MakeBitmap(int bitsPerPixel)
{
    const uint32_t rowBytes = (static_cast<uint32_t>(kWidth) * bitsPerPixel / 8 + 3) & ~3u;
    BmpSpec bitmap;
    bitmap.width = kWidth;
    bitmap.height = kHeight;
    bitmap.bitsPerPixel = static_cast<uint16_t>(bitsPerPixel);
    bitmap.pixelsPerMetreX = 2835;
    bitmap.pixelsPerMetreY = 2835;
    if (bitsPerPixel == 8) {
        bitmap.colorsUsed = 256;
        bitmap.palette = TestPalette(256);
    }
    bitmap.pixels.resize(static_cast<size_t>(rowBytes) * kHeight);
    uint8_t* p = bitmap.pixels.data();
    for (int32_t y = 0; y < kHeight; ++y, p += rowBytes)
        for (uint32_t i = 0; i < static_cast<uint32_t>(kWidth) * bitsPerPixel / 8; ++i)
            p[i] = static_cast<uint8_t>((i * 7 + y * 3 + ((i * y) >> 9)) & 0xFF);
    return BuildBmp(bitmap);
}

const std::vector<uint8_t>& Bitmap(int bitsPerPixel)
{
    static const std::vector<uint8_t> bitmap8 = MakeBitmap(8);
    static const std::vector<uint8_t> bitmap24 = MakeBitmap(24);
    return bitsPerPixel == 8 ? bitmap8 : bitmap24;
}

void Ours(benchmark::State& state, int bitsPerPixel)
{
    const std::vector<uint8_t>& file = Bitmap(bitsPerPixel);
    for (auto _ : state) {
        CAutoImageReader reader;
        CFrameSet set;
        const CFrameArray owner = LoadFramesFromMemory(reader, file.data(), file.size(), &set);
        benchmark::DoNotOptimize(owner[0]->surface.Bits());
        benchmark::ClobberMemory();
    }
}

void Stb(benchmark::State& state, int bitsPerPixel)
{
    const std::vector<uint8_t>& file = Bitmap(bitsPerPixel);
    for (auto _ : state) {
        int w = 0, h = 0, n = 0;
        stbi_uc* pixels =
            stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 0);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

// The pixel data copied into a destination allocated afresh each time, as a surface is: its
// pages are new, so the copy pays their first touch as the surface does.
void ColdCopy(benchmark::State& state, int bitsPerPixel)
{
    const std::vector<uint8_t>& file = Bitmap(bitsPerPixel);
    const uint32_t offset = bitsPerPixel == 8 ? kPixelOffset8 : kPixelOffset24;
    const size_t bytes = file.size() - offset;
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> destination(new uint8_t[bytes]);
        std::memcpy(destination.get(), file.data() + offset, bytes);
        benchmark::DoNotOptimize(destination.get());
        benchmark::ClobberMemory();
    }
}

const char* const kSets[] = {"bmp8_4000x3000", "bmp24_4000x3000"};
const char* const kPeers[] = {"stb_image", "memcpy"};

void Register()
{
    for (int bits : {8, 24}) {
        const std::string set = bits == 8 ? kSets[0] : kSets[1];
        benchmark::RegisterBenchmark((set + "/jov").c_str(), Ours, bits)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((set + "/stb_image").c_str(), Stb, bits)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((set + "/memcpy").c_str(), ColdCopy, bits)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    bench::KeepLargeBlocksCold();
    Register();
    const bench::Times times = bench::RunBenchmarks(&argc, argv, bench::Keep::LastRun);
    std::printf("\n# RATIO <set> <peer> <peer time / jov time>\n");
    bench::PrintRatios(times, {std::begin(kSets), std::end(kSets)},
                       {std::begin(kPeers), std::end(kPeers)});
    return 0;
}
