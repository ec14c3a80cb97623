// Compositor speed against its peers in the same run: pixman's nearest-filter composite and
// QPainter::drawImage into a 24-bit destination, and a memcpy of the destination bytes as the
// ceiling. Cases: the preview's own draw (a 218 x 172 8-bit frame with a transparent index into
// the 220-pixel-wide preview buffer), a whole preview render, a 500 x 500 8-bit surface enlarged
// to 2000 x 2000, and a 2000 x 1500 24-bit surface reduced to 218 x 172.
//
// The closing lines read "RATIO <case> <peer> <x>" with x = the peer's time / our time: above 1
// we are faster; against memcpy, 0.25 means four times the time of the copy.
#include "BenchSupport.h"
#include "app/PreviewRenderer.h"
#include "imaging/render/DibSurface.h"
#include "imaging/render/Frame.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <pixman.h>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#ifdef JOV_HAVE_QT
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#endif

namespace {

// Times the same four drawing jobs through our surfaces, pixman and, when built in, QPainter, with
// a plain memory copy beside them. The inputs and destination buffers live in one shared Fixtures
// object reached through F, so the contenders read the same pixels. Register ties each function to
// a "case/peer" name, main runs them and keeps the best time for each name, and the ratios are
// then looked up by those names. A change to what one contender draws must be made in its
// counterparts too, or the ratio compares different work.
constexpr int32_t kImageWidth = 218;
constexpr int32_t kImageHeight = 172;
constexpr uint8_t kTransparentIndex = 0;

// Deterministic pseudo-random bytes, so every peer sees the same picture.
uint32_t NextRandom(uint32_t* state)
{
    *state = *state * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a generator repeat quickly: the multiplier
    // and the increment are both odd, so bit 0 merely alternates.
    return *state >> 24;
}

void FillPalette(CDibSurface* s)
{
    for (int i = 0; i < 256; ++i)
        s->Palette()->entries[i] = PaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
}

// A template-like frame: busy artwork around a transparent hole where the caller's photo goes,
// with a sprinkling of transparent pixels elsewhere.
void MakePreviewFrame(CFrame* frame)
{
    frame->surface.Create(kImageWidth, kImageHeight, 1, false);
    FillPalette(&frame->surface);
    uint32_t seed = 1;
    for (int32_t y = 0; y < kImageHeight; ++y) {
        uint8_t* row = frame->surface.Row(y);
        for (int32_t x = 0; x < kImageWidth; ++x) {
            // The hole covers columns 79 to 138 and rows 46 to 125, 60 x 80 pixels. The outlines
            // in PixmanPreviewRender and QtPreviewRender are drawn along this same edge.
            const bool hole = x >= 79 && x < 139 && y >= 46 && y < 126;
            const uint8_t v = uint8_t(NextRandom(&seed));
            // Values below 16, about one pixel in sixteen, become transparent. The others are made
            // odd, so 18 turns into 19, and cannot collide with index 0.
            row[x] = hole ? kTransparentIndex : (v < 16 ? kTransparentIndex : uint8_t(v | 1));
        }
    }
    frame->surface.SetTransparent(kTransparentIndex);
    frame->rect = RECT{0, 0, kImageWidth, kImageHeight};
    frame->region = frame->rect;
}

void MakeIndexed(CDibSurface* s, int32_t w, int32_t h)
{
    s->Create(w, h, 1, false);
    FillPalette(s);
    uint32_t seed = 7;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            s->Row(y)[x] = uint8_t(NextRandom(&seed));
}

void MakeColour(CDibSurface* s, int32_t w, int32_t h)
{
    s->Create(w, h, 3, false);
    uint32_t seed = 9;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w * 3; ++x)
            s->Row(y)[x] = uint8_t(NextRandom(&seed));
}

// The inputs and buffers that the benchmarks share. The sources are filled once and then only
// read, while preview and big are overwritten by one benchmark after another, so no benchmark may
// rely on what they hold.
struct Fixtures
{
    CFrame frame;
    CDibSurface small; // 500 x 500, 8-bit
    CDibSurface large; // 2000 x 1500, 24-bit
    std::vector<uint8_t> preview = std::vector<uint8_t>(kPreviewStride * kPreviewHeight);
    std::vector<uint8_t> big = std::vector<uint8_t>(size_t(2000) * 2000 * 3);
    // The copy's source sits 64 bytes past a page boundary of its block, so that its addresses
    // never alias the destination's modulo 4 KiB, which stalls some processors' copies.
    std::vector<uint8_t> copySource = std::vector<uint8_t>(size_t(2000) * 2000 * 3 + 8192, 0x42);

    Fixtures()
    {
        MakePreviewFrame(&frame);
        MakeIndexed(&small, 500, 500);
        MakeColour(&large, 2000, 1500);
    }
};

// Built on the first call and kept until the program ends, so pointers into the buffers stay valid
// across benchmarks.
Fixtures& F()
{
    static Fixtures fixtures;
    return fixtures;
}

// --- ours -------------------------------------------------------------------------------------

void DrawPreviewFrame(uint8_t* bits)
{
    const CFrame& f = F().frame;
    const RECT dst{0, 0, kImageWidth, kImageHeight};
    const POINT offset{f.rect.left, f.rect.top};
    const SIZE extent{kImageWidth, kImageHeight};
    // The third argument is the gap in pixels between the end of one drawn row and the start of
    // the next: 220 - 218 = 2 here, and 0 in OursEnlarge, where the drawing fills the full width.
    f.surface.Draw(&dst, bits, kPreviewWidth - kImageWidth, &f.rect, nullptr, 0, &offset, &f.rect,
                   &extent);
}

void OursPreviewFrame(benchmark::State& state)
{
    for (auto _ : state) {
        DrawPreviewFrame(F().preview.data());
        benchmark::ClobberMemory();
    }
}

void OursPreviewRender(benchmark::State& state)
{
    // Made outside the loop, so that its construction is not timed; each pass renders into the
    // same picture.
    CPreviewPicture picture;
    CFrame* frames[] = {&F().frame};
    PreviewState s;
    s.frames = frames;
    s.frameCount = 1;
    for (auto _ : state) {
        RenderPreview(s, nullptr, &picture);
        benchmark::ClobberMemory();
    }
}

void OursEnlarge(benchmark::State& state)
{
    const RECT dst{0, 0, 2000, 2000};
    for (auto _ : state) {
        // No source rectangle is given: the whole 500 x 500 surface is stretched over dst, four
        // destination pixels to a source pixel in each direction.
        F().small.Draw(&dst, F().big.data(), 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
        benchmark::ClobberMemory();
    }
}

void OursReduce(benchmark::State& state)
{
    const RECT dst{0, 0, kImageWidth, kImageHeight};
    for (auto _ : state) {
        F().large.Draw(&dst, F().preview.data(), kPreviewWidth - kImageWidth, nullptr, nullptr, 0,
                       nullptr, nullptr, nullptr);
        benchmark::ClobberMemory();
    }
}

// --- memcpy of the destination bytes ------------------------------------------------------------

const uint8_t* CopySource()
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(F().copySource.data());
    // Skips to the next page boundary and 64 bytes beyond. A block starting 16 bytes into a page
    // gives 4080 + 64 = 4144; one already on a boundary gives 64, thanks to the outer modulo. The
    // largest skip is 4095 + 64 = 4159, within the 8192 spare bytes, so even the 12,000,000-byte
    // copy stays inside the vector.
    return F().copySource.data() + ((4096 - at % 4096) % 4096 + 64);
}

void CopyBytes(benchmark::State& state, size_t bytes)
{
    // A copy exactly as large as the preview buffer still fits there; only a larger one goes to
    // big.
    uint8_t* dst = bytes > F().preview.size() ? F().big.data() : F().preview.data();
    for (auto _ : state) {
        std::memcpy(dst, CopySource(), bytes);
        benchmark::ClobberMemory();
    }
}

// --- pixman -------------------------------------------------------------------------------------

uint32_t ToArgb(const PaletteEntry& e, bool transparent)
{
    // Packs alpha, red, green and blue from the high byte down: an opaque red 1, green 254, blue 7
    // becomes 0xFF01FE07.
    return (transparent ? 0u : 0xFF000000u) | uint32_t(e.red) << 16 | uint32_t(e.green) << 8 |
           e.blue;
}

// A pixman view of an 8-bit surface. It owns the pixman image but borrows the surface's pixels, so
// the surface must outlive it. The image also keeps a pointer to the indexed member, so an object
// must stay where it was built and must not be copied.
struct PixmanIndexed
{
    pixman_indexed_t indexed;
    pixman_image_t* image = nullptr;

    explicit PixmanIndexed(const CDibSurface& s)
    {
        // Clears the table that maps colours back to indices as well. It is needed only for
        // writing to an indexed image, and this one serves purely as a source.
        std::memset(&indexed, 0, sizeof indexed);
        indexed.color = 1;
        for (int i = 0; i < 256; ++i)
            indexed.rgba[i] = ToArgb(s.Palette()->entries[i], uint32_t(i) == s.Transparent());
        // The cast is needed because pixman takes writable bits even for a source; compositing
        // from the image does not change them.
        image = pixman_image_create_bits(
            PIXMAN_c8, s.Width(), s.Height(),
            reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(s.Bits())), int(s.Stride()));
        pixman_image_set_indexed(image, &indexed);
        pixman_image_set_filter(image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    ~PixmanIndexed() { pixman_image_unref(image); }
};

// 24-bit blue-green-red bytes are pixman's r8g8b8 on a little-endian machine.
pixman_image_t* PixmanBgr(uint8_t* bits, int w, int h, int stride)
{
    // Pixman names channels from the high bits down, which puts blue in the first byte. The stride
    // is in bytes and must be a multiple of four, as 2000 * 3 = 6000 is. The caller releases the
    // image, and the pixels remain the caller's.
    return pixman_image_create_bits(PIXMAN_r8g8b8, w, h, reinterpret_cast<uint32_t*>(bits), stride);
}

void SetPixmanScale(pixman_image_t* src, double sx, double sy)
{
    pixman_transform_t t;
    // The transform leads from destination to source coordinates, so the factors are source size
    // over destination size: 500 / 2000 = 0.25 enlarges four times, and a factor above 1 reduces.
    // Pixman copies the transform, so the local may go out of scope.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
}

void PixmanPreviewFrame(benchmark::State& state)
{
    PixmanIndexed src(F().frame.surface);
    pixman_image_t* dst =
        PixmanBgr(F().preview.data(), kPreviewWidth, kPreviewHeight, int(kPreviewStride));
    for (auto _ : state) {
        // OVER leaves the destination alone where alpha is 0 and the source colour is 0, and
        // replaces it where alpha is full. The six zeros are the source, mask and destination
        // origins.
        pixman_image_composite32(PIXMAN_OP_OVER, src.image, nullptr, dst, 0, 0, 0, 0, 0, 0,
                                 kImageWidth, kImageHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dst);
}

void PixmanPreviewRender(benchmark::State& state)
{
    PixmanIndexed src(F().frame.surface);
    pixman_image_t* dst =
        PixmanBgr(F().preview.data(), kPreviewWidth, kPreviewHeight, int(kPreviewStride));
    const pixman_color_t white{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    const pixman_color_t black{0, 0, 0, 0xFFFF};
    const pixman_rectangle16_t whole{0, 0, kPreviewWidth, kPreviewHeight};
    // Eight one-pixel strips make two nested frames, together a border two pixels thick. The outer
    // one ends at column 79 + 60 - 1 = 138 and row 46 + 80 - 1 = 125; the inner one lies one pixel
    // further in on every side.
    const pixman_rectangle16_t outline[8] = {
        {79, 46, 60, 1}, {79, 125, 60, 1}, {79, 46, 1, 80}, {138, 46, 1, 80},
        {80, 47, 58, 1}, {80, 124, 58, 1}, {80, 47, 1, 78}, {137, 47, 1, 78},
    };
    for (auto _ : state) {
        // The order matters: white first, so that it lies behind the frame, and the outline last,
        // so that the artwork cannot cover it.
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, dst, &white, 1, &whole);
        pixman_image_composite32(PIXMAN_OP_OVER, src.image, nullptr, dst, 0, 0, 0, 0, 0, 0,
                                 kImageWidth, kImageHeight);
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, dst, &black, 8, outline);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dst);
}

void PixmanEnlarge(benchmark::State& state)
{
    PixmanIndexed src(F().small);
    SetPixmanScale(src.image, 0.25, 0.25);
    pixman_image_t* dst = PixmanBgr(F().big.data(), 2000, 2000, 6000);
    for (auto _ : state) {
        // SRC overwrites without blending, as the Qt counterpart does with CompositionMode_Source.
        pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, dst, 0, 0, 0, 0, 0, 0, 2000,
                                 2000);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dst);
}

void PixmanReduce(benchmark::State& state)
{
    CDibSurface& large = F().large;
    pixman_image_t* src =
        PixmanBgr(large.Bits(), large.Width(), large.Height(), int(large.Stride()));
    // About 9.17 source columns and 8.72 source rows go to one destination pixel; the nearest
    // filter picks one of them instead of averaging.
    SetPixmanScale(src, 2000.0 / kImageWidth, 1500.0 / kImageHeight);
    pixman_image_t* dst =
        PixmanBgr(F().preview.data(), kPreviewWidth, kPreviewHeight, int(kPreviewStride));
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kImageWidth,
                                 kImageHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dst);
    pixman_image_unref(src);
}

// --- QPainter -----------------------------------------------------------------------------------

#ifdef JOV_HAVE_QT
QImage QtIndexed(const CDibSurface& s)
{
    // This constructor wraps the surface's bytes without copying them, so the surface must outlive
    // the image.
    QImage image(s.Bits(), s.Width(), s.Height(), int(s.Stride()), QImage::Format_Indexed8);
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = s.Palette()->entries[i];
        // The transparent index gets alpha 0 and the rest 255, which lets drawImage skip the hole
        // under the painter's default source-over mode.
        table[i] = qRgba(e.red, e.green, e.blue, uint32_t(i) == s.Transparent() ? 0 : 255);
    }
    image.setColorTable(table);
    return image;
}

QImage QtBgr(uint8_t* bits, int w, int h, int stride)
{
    // Given writable bytes, the image paints straight into the caller's buffer, which must outlive
    // it.
    return QImage(bits, w, h, stride, QImage::Format_BGR888);
}

void QtPreviewFrame(benchmark::State& state)
{
    const QImage src = QtIndexed(F().frame.surface);
    QImage dst = QtBgr(F().preview.data(), kPreviewWidth, kPreviewHeight, int(kPreviewStride));
    for (auto _ : state) {
        // The painter is opened and ended inside the loop, so its set-up is part of the measured
        // time.
        QPainter p(&dst);
        p.drawImage(0, 0, src);
        p.end();
        benchmark::ClobberMemory();
    }
}

void QtPreviewRender(benchmark::State& state)
{
    const QImage src = QtIndexed(F().frame.surface);
    QImage dst = QtBgr(F().preview.data(), kPreviewWidth, kPreviewHeight, int(kPreviewStride));
    for (auto _ : state) {
        QPainter p(&dst);
        p.fillRect(0, 0, kPreviewWidth, kPreviewHeight, Qt::white);
        p.drawImage(0, 0, src);
        // Two full-width bars cover rows 46 to 47 and 124 to 125, and the sides fill the 76 rows
        // between them. These are the same 544 pixels as pixman's eight strips, without drawing a
        // corner twice.
        p.fillRect(79, 46, 60, 2, Qt::black);
        p.fillRect(79, 124, 60, 2, Qt::black);
        p.fillRect(79, 48, 2, 76, Qt::black);
        p.fillRect(137, 48, 2, 76, Qt::black);
        p.end();
        benchmark::ClobberMemory();
    }
}

void QtEnlarge(benchmark::State& state)
{
    const QImage src = QtIndexed(F().small);
    QImage dst = QtBgr(F().big.data(), 2000, 2000, 6000);
    for (auto _ : state) {
        QPainter p(&dst);
        // The pixels are replaced, not blended. Smooth scaling is left off, so Qt samples the
        // nearest pixel as the others do.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QRect(0, 0, 2000, 2000), src);
        p.end();
        benchmark::ClobberMemory();
    }
}

void QtReduce(benchmark::State& state)
{
    CDibSurface& large = F().large;
    const QImage src(large.Bits(), large.Width(), large.Height(), int(large.Stride()),
                     QImage::Format_BGR888);
    QImage dst = QtBgr(F().preview.data(), kPreviewWidth, kPreviewHeight, int(kPreviewStride));
    for (auto _ : state) {
        QPainter p(&dst);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QRect(0, 0, kImageWidth, kImageHeight), src);
        p.end();
        benchmark::ClobberMemory();
    }
}
#endif

// These names must match the two halves of the registered names. PrintRatio prints nothing for a
// pair it cannot find, so a build without Qt, or a filtered run, simply has fewer lines.
const char* const kCases[] = {"preview_frame", "preview_render", "enlarge", "reduce"};
const char* const kPeers[] = {"pixman", "qpainter", "memcpy"};

constexpr int kRepetitions = 5;

void Configure(benchmark::internal::Benchmark* b)
{
    // The single runs must be reported, because Keep::BestRun takes its times from them and
    // ignores the aggregates.
    b->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(false);
}

void Register()
{
    using Fn = void (*)(benchmark::State&);
    struct Entry
    {
        const char* name;
        Fn fn;
    };
    const Entry entries[] = {
        {"preview_frame/jov", OursPreviewFrame},
        {"preview_frame/pixman", PixmanPreviewFrame},
        {"preview_render/jov", OursPreviewRender},
        {"preview_render/pixman", PixmanPreviewRender},
        {"enlarge/jov", OursEnlarge},
        {"enlarge/pixman", PixmanEnlarge},
        {"reduce/jov", OursReduce},
        {"reduce/pixman", PixmanReduce},
#ifdef JOV_HAVE_QT
        {"preview_frame/qpainter", QtPreviewFrame},
        {"preview_render/qpainter", QtPreviewRender},
        {"enlarge/qpainter", QtEnlarge},
        {"reduce/qpainter", QtReduce},
#endif
    };
    for (const Entry& e : entries)
        benchmark::RegisterBenchmark(e.name, e.fn)->Apply(Configure);
    // Whole buffer rows are counted, including the two pixels to the right of the picture. The
    // reduce case uses the same figure because it also fills 218 x 172.
    const size_t frameBytes = kPreviewStride * kImageHeight;
    benchmark::RegisterBenchmark("preview_frame/memcpy", CopyBytes, frameBytes)->Apply(Configure);
    benchmark::RegisterBenchmark("preview_render/memcpy", CopyBytes,
                                 kPreviewStride * kPreviewHeight)
        ->Apply(Configure);
    benchmark::RegisterBenchmark("enlarge/memcpy", CopyBytes, size_t(2000) * 2000 * 3)
        ->Apply(Configure);
    benchmark::RegisterBenchmark("reduce/memcpy", CopyBytes, frameBytes)->Apply(Configure);
}

} // namespace

int main(int argc, char** argv)
{
#ifdef JOV_HAVE_QT
    // Qt chooses its platform when the application object is built, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps a reference to this count, so it must live as long as app. A count of 1 shows Qt
    // just the program name and leaves the benchmark options in argc for RunBenchmarks.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
#endif
    Register();
    // The best of several runs is the least disturbed by whatever else the machine is doing.
    const bench::Times times = bench::RunBenchmarks(&argc, argv, bench::Keep::BestRun);
    std::printf("\n");
    // The times come in the unit Configure sets, so the "us" label must change along with it.
    for (const auto& [name, t] : times)
        std::printf("# best %-24s %10.2f us\n", name.c_str(), t);
    std::printf("\n# RATIO <case> <peer> <peer time / jov time>, best of %d runs each\n",
                kRepetitions);
    bench::PrintRatios(times, {std::begin(kCases), std::end(kCases)},
                       {std::begin(kPeers), std::end(kPeers)});
    return 0;
}
