// GIF decoding speed: our reader against giflib (DGifSlurp) and stb_image on the corpus GIFs and
// on generated sets (small animations of the two template sizes, large stills, a large
// animation); and the block scan alone (our Open) against giflib walking the same blocks and
// skipping every frame's data. Our reader runs three ways: its main path into one reused buffer
// ("jov"), the row decoder into the same buffer ("decode-rowpath"), and LoadFrames, which makes a
// new surface for every frame ("loadframes"). Each way reads a set's files with one reader, as a
// caller that reads many files does, so the reader's own buffers serve every file. Ends with one
// "RATIO <set> <peer> <x>" line per comparison, x = the peer's time / ours; "RATIO <set>/loadframes
// jov <x>" compares LoadFrames with the reused buffer. "corpus-tiny" is the corpus files under 1
// KiB.
#include "BenchSupport.h"
#include "imaging/ZepException.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/readers/GifReader.h"
#include "imaging/readers/GifStream.h"
#include "imaging/sources/ByteSource.h"
#include "support/GifBuilder.h"
#include "support/GiflibMemory.h"

// The peer's header is not ours to fix: its warnings stay out of our build.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#include "stb_image.h"
#pragma GCC diagnostic pop

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace fs = std::filesystem;
using gif::Bytes;

namespace {

struct Set
{
    std::string name;
    std::vector<Bytes> files;
};

// --- Our reader -------------------------------------------------------------------------------

// What our reader's ways keep from file to file: the reader and the buffer frames go into.
struct Scratch
{
    CGifReader reader;
    std::vector<uint8_t> buffer;
};

// Decodes every frame at its own size into one reused buffer; returns the pixels produced.
size_t DecodeOurs(const Bytes& file, Scratch& scratch, bool rowByRow)
{
    CMemorySource source;
    source.Open(file.data(), static_cast<uint32_t>(file.size()));
    CGifReader& reader = scratch.reader;
    std::vector<uint8_t>& buffer = scratch.buffer;
    reader.SetRowDecoding(rowByRow);
    ImageInfo info;
    InitImageInfo(&info);
    reader.Open(&source, &info);
    size_t pixels = 0;
    PaletteRecord palette;
    for (int i = 0; i < info.frameCount; ++i) {
        FrameInfo f;
        InitFrameInfo(&f);
        f.palette = &palette;
        reader.GetFrameInfo(&source, &f, i);
        const int32_t w = f.rect.right - f.rect.left;
        const int32_t h = f.rect.bottom - f.rect.top;
        const size_t stride = (static_cast<size_t>(w) + 3) & ~size_t{3};
        if (buffer.size() < stride * h)
            buffer.resize(stride * h);
        f.region = f.rect;
        f.bits = buffer.data();
        f.rowPad = static_cast<int32_t>(stride) - w;
        f.surfaceWidth = w;
        f.surfaceHeight = h;
        reader.DecodeFrame(&source, &f, i, 0);
        pixels += static_cast<size_t>(w) * h;
    }
    return pixels;
}

size_t DecodeMainPath(const Bytes& file, Scratch& scratch)
{
    return DecodeOurs(file, scratch, false);
}

size_t DecodeRowPath(const Bytes& file, Scratch& scratch)
{
    return DecodeOurs(file, scratch, true);
}

// As the window loads a GIF: every frame into a surface of its own, all kept until the end.
int LoadFramesOurs(const Bytes& file, Scratch& scratch)
{
    CFrameSet set;
    const CFrameArray owner = LoadFramesFromMemory(scratch.reader, file.data(), file.size(), &set);
    return set.frameCount;
}

int ScanOurs(const Bytes& file, Scratch& scratch)
{
    CMemorySource source;
    source.Open(file.data(), static_cast<uint32_t>(file.size()));
    ImageInfo info;
    InitImageInfo(&info);
    scratch.reader.Open(&source, &info);
    return info.frameCount;
}

bool OursDecodes(const Bytes& file)
{
    const auto scratch = std::make_unique<Scratch>();
    try {
        DecodeMainPath(file, *scratch);
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    return true;
}

// --- giflib -----------------------------------------------------------------------------------

bool SlurpGiflib(const Bytes& file)
{
    gif::GiflibMemoryInput in{file.data(), file.size(), 0};
    int error = 0;
    GifFileType* gif = gif::OpenWithGiflib(&in, &error);
    if (gif == nullptr)
        return false;
    const bool ok = DGifSlurp(gif) == GIF_OK;
    DGifCloseFile(gif, &error);
    return ok;
}

// The block structure only: descriptors and extensions read, image data skipped block by block.
int ScanGiflib(const Bytes& file)
{
    gif::GiflibMemoryInput in{file.data(), file.size(), 0};
    int error = 0;
    GifFileType* gif = gif::OpenWithGiflib(&in, &error);
    if (gif == nullptr)
        return -1;
    int frames = 0;
    GifRecordType type;
    do {
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            break;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR)
                break;
            int codeSize = 0;
            GifByteType* block = nullptr;
            if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
                break;
            while (block != nullptr) {
                if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
                    break;
            }
            ++frames;
        } else if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                break;
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    break;
            }
        }
    } while (type != TERMINATE_RECORD_TYPE);
    DGifCloseFile(gif, &error);
    return frames;
}

// --- stb_image --------------------------------------------------------------------------------

bool LoadStb(const Bytes& file)
{
    int* delays = nullptr;
    int w = 0;
    int h = 0;
    int frames = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_gif_from_memory(file.data(), static_cast<int>(file.size()), &delays,
                                                &w, &h, &frames, &channels, 4);
    if (pixels == nullptr)
        return false;
    stbi_image_free(pixels);
    STBI_FREE(delays);
    return true;
}

// --- Generated sets ---------------------------------------------------------------------------

Bytes MakeAnimation(uint16_t w, uint16_t h, int frames, gif::Content content, bool interlaced,
                    bool transparency, bool localTables, int colours, gif::Random& r)
{
    const int bits = gif::ColorTableBitsFor(size_t(colours));
    gif::GifBuilder b(w, h, bits, gif::MakePalette(1 << bits, r));
    b.Extension(0xFF, {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 1, 0, 0});
    for (int i = 0; i < frames; ++i) {
        b.GraphicControl(1, 10, transparency ? 0 : -1);
        gif::ImageSpec s;
        // The first frame covers the screen; later ones often only the part that changes.
        if (i == 0 || r.Below(2) == 0) {
            s.width = w;
            s.height = h;
        } else {
            s.width = static_cast<uint16_t>(w / 2 + r.Below(w / 2));
            s.height = static_cast<uint16_t>(h / 2 + r.Below(h / 2));
            s.left = static_cast<uint16_t>(r.Below(w - s.width + 1u));
            s.top = static_cast<uint16_t>(r.Below(h - s.height + 1u));
        }
        s.interlaced = interlaced;
        if (localTables) {
            s.localBits = bits;
            s.localPalette = gif::MakePalette(1 << bits, r);
        }
        s.pixels = gif::MakePixels(s.width, s.height, colours, content, r);
        b.Image(s);
    }
    return b.Trailer().Build();
}

constexpr size_t kTinyFileBytes = 1024;

std::vector<Set> MakeSets()
{
    std::vector<Set> sets;
    Set corpus{"corpus", {}};
    const fs::path root = JOV_CORPUS_DIR;
    for (const char* suite : {"pygif-gif-test-suite", "peterdn-gif-test-suite", "giflib-pic",
                              "image-rs-gif", "libnsgif", "wuffs-gif", "pillow-misc"}) {
        if (!fs::is_directory(root / suite)) {
            std::fprintf(stderr, "jov_bench_gif: no corpus suite at %s\n", (root / suite).c_str());
            std::exit(1);
        }
        for (const auto& e : fs::recursive_directory_iterator(root / suite)) {
            if (!e.is_regular_file() || e.path().extension() != ".gif")
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Only files that every decoder accepts, so all do the same work.
            if (bytes.size() > 16 && OursDecodes(bytes) && SlurpGiflib(bytes) && LoadStb(bytes))
                corpus.files.push_back(std::move(bytes));
        }
    }
    // Most of the public corpus is tiny files, where the fixed cost of each file (the reader's
    // set-up, its tables and buffers) outweighs the pixels.
    Set tiny{"corpus-tiny", {}};
    for (const Bytes& file : corpus.files)
        if (file.size() < kTinyFileBytes)
            tiny.files.push_back(file);
    if (!corpus.files.empty())
        sets.push_back(std::move(corpus));
    if (!tiny.files.empty())
        sets.push_back(std::move(tiny));

    gif::Random r(42);
    Set small{"small-animations", {}};
    const gif::Content contents[] = {gif::Content::Photo, gif::Content::Flat, gif::Content::Noise};
    for (int i = 0; i < 30; ++i) {
        const bool pocket = i % 2 == 0;
        small.files.push_back(MakeAnimation(pocket ? 218 : 176, pocket ? 172 : 180,
                                            5 + static_cast<int>(r.Below(36)), contents[i % 3],
                                            i % 3 == 1 && i % 2 == 1, i % 4 != 0, i % 5 == 0,
                                            i % 3 == 2 ? 64 : 256, r));
    }
    sets.push_back(std::move(small));
    sets.push_back(
        {"photo-still",
         {MakeAnimation(2000, 1500, 1, gif::Content::Photo, false, false, false, 256, r)}});
    sets.push_back(
        {"flat-still",
         {MakeAnimation(2000, 1500, 1, gif::Content::Flat, false, false, false, 256, r)}});
    sets.push_back(
        {"large-animation",
         {MakeAnimation(1000, 1000, 50, gif::Content::Photo, false, true, false, 256, r)}});
    return sets;
}

// --- Running and reporting --------------------------------------------------------------------

// One benchmark whose every iteration runs work over each file of a set. work gets the scratch
// that lives as long as one run of the benchmark, for our reader's ways.
template <typename Work>
void RegisterOverFiles(const std::string& name, const std::vector<Bytes>* files, Work work)
{
    benchmark::RegisterBenchmark(name.c_str(), [files, work](benchmark::State& state) {
        const auto scratch = std::make_unique<Scratch>();
        for (auto _ : state) {
            for (const Bytes& f : *files)
                benchmark::DoNotOptimize(work(f, *scratch));
        }
    })->Unit(benchmark::kMicrosecond);
}

// A peer's call, which keeps nothing between files, in the form RegisterOverFiles takes.
template <typename Result> auto WithoutScratch(Result (*call)(const Bytes&))
{
    return [call](const Bytes& f, Scratch&) { return call(f); };
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<Set> sets = MakeSets();
    for (const Set& set : sets) {
        const std::vector<Bytes>* files = &set.files;
        RegisterOverFiles(set.name + "/jov", files, DecodeMainPath);
        RegisterOverFiles(set.name + "/decode-rowpath", files, DecodeRowPath);
        RegisterOverFiles(set.name + "/loadframes", files, LoadFramesOurs);
        RegisterOverFiles(set.name + "/giflib", files, WithoutScratch(SlurpGiflib));
        RegisterOverFiles(set.name + "/stb", files, WithoutScratch(LoadStb));
        RegisterOverFiles(set.name + "-scan/jov", files, ScanOurs);
        RegisterOverFiles(set.name + "-scan/giflib", files, WithoutScratch(ScanGiflib));
    }
    const bench::Times times = bench::RunBenchmarks(&argc, argv, bench::Keep::BestRun);
    for (const Set& set : sets) {
        bench::PrintRatios(times, {set.name, set.name + "-scan"}, {"giflib", "stb"});
        for (const char* way : {"/decode-rowpath", "/loadframes"})
            bench::PrintRatio(times, set.name + way, "giflib", set.name + way,
                              set.name + "/giflib");
        bench::PrintRatio(times, set.name + "/loadframes", "jov", set.name + "/loadframes",
                          set.name + "/jov");
    }
    return 0;
}
