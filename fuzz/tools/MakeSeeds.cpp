// Writes the seeds of our own that are made in code, with the tests' builders: the GIFs of the
// picture targets (fuzz/seeds/auto/, fuzz/seeds/gif/), the templates of the Open-template target
// (fuzz/seeds/template_open/) and the bare LZW streams of the LZW target (fuzz/seeds/lzw/: the
// minimum code size, then the codes). Together they reach both platforms, animation, every
// disposal, transparency, interlacing, local tables, a loop extension, the code table filling up
// with and without a clear, records in any order, unknown records and a window past the image
// edge. The video target's clips (fuzz/seeds/video/) are made with libavcodec's own encoders:
// MP4, WebM and Matroska, a turned clip, one with audio, VP9 with alpha, and audio alone. Run by
// scripts/make-fuzz-seeds from the repository root after changing a format.
#include "support/ClipBuilder.h"
#include "support/GifBuilder.h"
#include "support/TemplateBuilder.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using gif::Bytes;
using PixelRule = std::function<uint8_t(size_t x, size_t y)>;

// The NETSCAPE2.0 application extension: loop forever.
const Bytes kLoopForever = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                            'E',  '2',  '.', '0', 3,   1,   0,   0,   0};

Bytes Pixels(size_t width, size_t height, const PixelRule& rule)
{
    Bytes out;
    out.reserve(width * height);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x)
            out.push_back(rule(x, y));
    return out;
}

gif::ImageSpec Frame(uint16_t left, uint16_t top, uint16_t width, uint16_t height,
                     const PixelRule& rule)
{
    gif::ImageSpec frame;
    frame.left = left;
    frame.top = top;
    frame.width = width;
    frame.height = height;
    frame.pixels = Pixels(width, height, rule);
    return frame;
}

uint8_t Stripes(size_t x, size_t y)
{
    return static_cast<uint8_t>((x / 16 + y / 16) % 2);
}

// A still GIF of one whole-screen frame under a two-entry table.
Bytes Still(uint16_t width, uint16_t height, const PixelRule& rule, bool interlaced = false)
{
    gif::ImageSpec frame = Frame(0, 0, width, height, rule);
    frame.interlaced = interlaced;
    return gif::GifBuilder(width, height, 1).GraphicControl(1, 10).Image(frame).Trailer().Build();
}

// SmartPhone-sized, looping: a whole frame, a small transparent one restored to the background,
// and one with a local table that runs past the screen's corner, restored to the previous.
Bytes SmartPhoneAnimation()
{
    gif::GifBuilder b(176, 180, 1);
    b.Raw(kLoopForever);
    b.GraphicControl(1, 10).Image(Frame(0, 0, 176, 180, [](size_t, size_t) { return 0; }));
    b.GraphicControl(2, 5, 0).Image(
        Frame(20, 30, 12, 9, [](size_t x, size_t y) { return static_cast<uint8_t>((x + y) % 2); }));
    gif::ImageSpec past =
        Frame(170, 175, 16, 16, [](size_t x, size_t y) { return static_cast<uint8_t>(x * y % 4); });
    past.localBits = 2;
    b.GraphicControl(3, 10).Image(past);
    return b.Trailer().Build();
}

// The picture target's own: a Pocket PC still under a 4-bit table, interlaced; the SmartPhone
// animation with a comment; 8-bit noise that fills the code table, cleared only 40 codes later;
// GIF87a without a global table, minimum code size 1, a frame past the screen; a stream cut
// short without an end code, terminator or trailer.
std::vector<std::pair<std::string, Bytes>> GifSeeds()
{
    gif::Random r(7);
    std::vector<std::pair<std::string, Bytes>> out;
    {
        gif::ImageSpec s = Frame(0, 0, 218, 172, [](size_t, size_t) { return 0; });
        s.interlaced = true;
        s.pixels = gif::MakePixels(218, 172, 16, gif::Content::Flat, r);
        out.emplace_back(
            "pocketpc-interlaced.gif",
            gif::GifBuilder(218, 172, 4, gif::MakePalette(16, r)).Image(s).Trailer().Build());
    }
    {
        gif::GifBuilder b(176, 180, 2, gif::MakePalette(4, r), 1);
        b.Raw(kLoopForever);
        for (int i = 0; i < 4; ++i) {
            b.GraphicControl(i, static_cast<uint16_t>(5 * i), i == 2 ? 3 : -1);
            gif::ImageSpec s = Frame(static_cast<uint16_t>(10 * i), static_cast<uint16_t>(12 * i),
                                     40, 30, [](size_t, size_t) { return 0; });
            if (i % 2 == 1) {
                s.localBits = 3;
                s.localPalette = gif::MakePalette(8, r);
            }
            s.pixels = gif::MakePixels(40, 30, i % 2 == 1 ? 8 : 4, gif::Content::Noise, r);
            b.Image(s);
        }
        out.emplace_back("smartphone-animated.gif", b.Comment("seed").Trailer().Build());
    }
    {
        gif::ImageSpec s = Frame(0, 0, 64, 72, [](size_t, size_t) { return 0; });
        s.pixels = gif::MakePixels(64, 72, 256, gif::Content::Noise, r);
        s.lzw.clearWhenFull = false;
        s.lzw.deferredClearAfter = 40;
        s.subBlockSizes = {7, 255, 1};
        out.emplace_back(
            "table-full-deferred-clear.gif",
            gif::GifBuilder(64, 72, 8, gif::MakePalette(256, r)).Image(s).Trailer().Build());
    }
    {
        gif::ImageSpec s = Frame(8, 4, 12, 14, [](size_t, size_t) { return 0; });
        s.localBits = 1;
        s.localPalette = {0, 0, 0, 255, 255, 255};
        s.codeSize = 1;
        s.pixels = gif::MakePixels(12, 14, 2, gif::Content::Noise, r);
        out.emplace_back("gif87a-local-table-code-size-1.gif",
                         gif::GifBuilder(16, 16, 0, {}, 0, "GIF87a").Image(s).Trailer().Build());
    }
    {
        gif::ImageSpec s = Frame(0, 0, 218, 172, [](size_t, size_t) { return 0; });
        s.pixels = gif::MakePixels(218, 172, 2, gif::Content::Photo, r);
        s.lzw.endCode = false;
        s.terminator = false;
        Bytes cut = gif::GifBuilder(218, 172, 1).Image(s).Build();
        cut.resize(cut.size() - cut.size() / 3);
        out.emplace_back("truncated-no-end-code.gif", cut);
    }
    return out;
}

Bytes UnknownRecord(uint32_t type, const Bytes& data)
{
    return TemplateBuilder().Record(type, data).Data();
}

// Small clips, a few frames each, so that the fuzzer runs many inputs a second.
std::vector<std::pair<std::string, Bytes>> ClipSeeds()
{
    struct Seed
    {
        const char* name;
        const char* container;
        const char* codec;
        int rotation;
        bool alpha;
        const char* audio;
    };
    const Seed seeds[] = {
        {"mpeg4.mp4", "mp4", "mpeg4", 0, false, ""},
        {"turned-h264.mp4", "mp4", "libx264", 90, false, ""},
        {"vp8.webm", "webm", "libvpx", 0, false, ""},
        {"vp9-alpha.webm", "webm", "libvpx-vp9", 0, true, ""},
        {"mpeg4-with-audio.mkv", "matroska", "mpeg4", 0, false, "pcm_s16le"},
        {"audio-only.wav", "wav", "", 0, false, "pcm_s16le"},
    };
    std::vector<std::pair<std::string, Bytes>> out;
    for (const Seed& seed : seeds) {
        cliptest::ClipSpec spec;
        spec.container = seed.container;
        spec.codec = seed.codec;
        spec.width = 32;
        spec.height = 24;
        spec.frames = 6;
        spec.keyframeInterval = 3;
        spec.rotation = seed.rotation;
        spec.alpha = seed.alpha;
        spec.audioCodec = seed.audio;
        spec.quality = 8;
        out.emplace_back(seed.name, cliptest::BuildClip(spec));
    }
    return out;
}

bool Write(const fs::path& path, const Bytes& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (written && closed)
        std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
    return written && closed;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path seeds = fs::path(argc > 1 ? argv[1] : ".") / "fuzz" / "seeds";
    std::vector<std::pair<fs::path, Bytes>> files;

    const Bytes animation = SmartPhoneAnimation();
    const Bytes interlaced = Still(
        218, 172, [](size_t, size_t y) { return static_cast<uint8_t>(y % 2); }, true);
    files.emplace_back(seeds / "auto" / "smartphone-animated.gif", animation);
    files.emplace_back(seeds / "auto" / "pocketpc-interlaced.gif", interlaced);
    for (auto& [name, bytes] : GifSeeds())
        files.emplace_back(seeds / "gif" / name, bytes);

    const fs::path open = seeds / "template_open";
    files.emplace_back(open / "pocketpc-still.jov",
                       MakeTemplate(2, {79, 46, 139, 126}, Still(218, 172, Stripes)));
    files.emplace_back(open / "smartphone-animated.jov",
                       MakeTemplate(1, {58, 50, 118, 130}, animation));
    files.emplace_back(open / "pocketpc-interlaced-window-past-edge.jov",
                       MakeTemplate(2, {200, 10, 300, 50}, interlaced));
    files.emplace_back(open / "any-order-unknown-record.jov",
                       TemplateBuilder()
                           .Header()
                           .Record(2, Still(176, 180, Stripes))
                           .Bytes(UnknownRecord(7, {1, 2, 3}))
                           .Window(0, 180, 1, 181)
                           .Bytes(UnknownRecord(9, Bytes(5, 'x')))
                           .Platform(1)
                           .End()
                           .Data());
    files.emplace_back(open / "second-window-record-refused.jov",
                       TemplateBuilder()
                           .Header()
                           .Platform(2)
                           .Record(2, Still(218, 172, [](size_t, size_t) { return 1; }))
                           .Window(217, 172, 218, 173)
                           .Window(5, 5, 5, 9)
                           .End()
                           .Data());

    for (auto& [name, bytes] : ClipSeeds()) {
        files.emplace_back(seeds / "video" / name, bytes);
        if (name == "mpeg4.mp4")
            files.emplace_back(seeds / "import" / name, bytes);
    }

    struct Stream
    {
        const char* name;
        int root;
        Bytes indices;
    };
    Bytes noise(20000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13); // fills the table, then clears
    Bytes runs(3000);
    for (size_t i = 0; i < runs.size(); ++i)
        runs[i] = static_cast<uint8_t>(i / 97 < 15 ? i / 97 : 15);
    const Stream streams[] = {
        {"checkerboard-root-2.lzw", 2,
         Pixels(40, 40,
                [](size_t x, size_t y) { return static_cast<uint8_t>((x / 3 + y / 3) % 2); })},
        {"runs-root-4.lzw", 4, runs},
        {"noise-root-8-table-full.lzw", 8, noise},
    };
    for (const Stream& s : streams) {
        Bytes bytes = {static_cast<uint8_t>(s.root)};
        const Bytes codes = gif::LzwEncode(s.indices, s.root);
        bytes.insert(bytes.end(), codes.begin(), codes.end());
        files.emplace_back(seeds / "lzw" / s.name, bytes);
    }

    for (const auto& [path, bytes] : files) {
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        if (!Write(path, bytes)) {
            std::fprintf(stderr, "make-fuzz-seeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
