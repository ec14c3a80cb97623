// Colour reduction in two steps (frames of few colours keep their own as the palette and skip
// the first). libimagequant chooses one palette for all frames at once: the frames are handed to
// it as one tall picture, row pointers into the first frame and the changed pixels of the later
// ones packed into rows, so it builds one histogram. The frames are then remapped to that
// palette here, each on its own and several at once, with error diffusion.
#include "convert/Quantize.h"

#include "convert/ConvertError.h"
#include "convert/GifEncode.h"
#include "convert/Parallel.h"
#include "platform/ByteOrder.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <libimagequant.h>
#include <memory>
#include <omp.h>
#include <optional>
#include <system_error>
#include <thread>

namespace {
// libimagequant's speed: 7 for animations, 8 for an enlarged picture. On an
// animation its palette search over every frame's colours below 7 costs more than the rest of
// the import together, for a likeness the same to the third decimal and a GIF at most a few
// percent smaller. 8 also counts colours at 7 bits a channel, which bands a smooth gradient
// drawn over several frames; on a still it costs a percent or two of likeness and size against
// three times the whole import's time at 4. An enlarged picture's colours are mostly blends
// between its own pixels, which the coarser count loses nothing of, and there the finer count
// costs the most: on an animation enlarged six times, the palette took twice the rest of the
// import.
// A still that is not enlarged takes 6: judged at each output's best alignment in gamma and
// in linear light, the benchmark's photos gain 0.0007 to 0.0011 of SSIM and the panorama 0.0008
// over 8, for about 40 ms more, as much as 4 gives at twice that.
constexpr int kAnimationSpeed = 7;
constexpr int kQuickSpeed = 8;
constexpr int kStillSpeed = 6;
// A video clip's colours are counted at 7 bits a channel (its lowest bit is the camera's noise
// and the codec's rounding, which makes nearly every sample a colour of its own): the search
// over a 45-frame clip takes 60 ms rather than 97, for 0.0011 of SSIM (0.9516 where the peers
// reach 0.91) and a GIF 0.7% larger.
constexpr int kVideoPosterization = 1;
// The colour tables' hash: Fibonacci hashing, 2^32 / phi, the top bits taken as the slot.
constexpr uint32_t kHashMultiplier = 0x9E3779B1;
// The strength of the error diffusion: a tenth of Floyd-Steinberg's full error. Some diffusion
// is kept against the bands of a smooth gradient, while more grain costs likeness to the
// picture and LZW's compression on every kind of picture (from half to a quarter, each GIF of
// the import benchmark was up to 3.5% smaller and none less like its picture; from a quarter to
// a tenth, judged at each output's best alignment, the photos gain 0.0005 to 0.0008 of SSIM and
// lose 0.3 to 0.5% of their bytes, and no input is less like its picture).
constexpr float kDitherLevel = 0.1f;
// A palette of fewer entries than this leaves wide steps between neighbouring colours, which a
// tenth of the error turns into bands: it takes the quarter measured before.
constexpr size_t kManyEntries = 128;
constexpr float kFewEntriesDitherLevel = 0.25f;
// An enlarged picture, smooth between its own pixels, is at its best at a tenth too (at none,
// the benchmark's enlarged animations are no more like their pictures).
// The palette of an animation is chosen from every other row of each frame: its frames hold
// many times the pixels a palette needs, neighbouring rows share their colours, and the search
// costs half as much (on the import benchmark's animations, as like their pictures within a
// thousandth, and most of their GIFs smaller).
constexpr int32_t kAnimationRowStep = 2;
// A long animation hands the search far more rows than a palette needs even so (a 45-frame clip
// at the import's size, 840 000 pixels), and the search's cost follows them: past this many
// pixels the rows are thinned further, each frame taking another of every few rows so that the
// frames together still reach every row. On a 45-frame clip, every fourth row so taken costs
// 0.0012 of SSIM (0.961, where the peers reach 0.91) and makes the GIF 2% smaller, for two thirds
// of the search's time.
constexpr size_t kPaletteSamples = size_t(1) << 19;
// A video clip's frames a quarter as many: counted at 7 bits a channel, their samples repeat one
// another's colours, and on the 1080p benchmark clip the mean SSIM from 128 K to 512 K samples
// only wanders (0.9515 to 0.9545, 0.9525 at 128 K, 0.9516 at 512 K) while the search takes
// 25 ms rather than 50.
constexpr size_t kVideoPaletteSamples = size_t(1) << 17;
// A palette entry is given to transparency for the encoder to mark unchanged pixels with, when
// at least one pixel in this many of the later frames repeats the frame before it; otherwise
// that entry does more good as a colour.
constexpr size_t kRepeatsForReserve = 64;
// An animation's frames take palettes of their own when the one shared palette leaves them at
// least kOwnPaletteGain times further (in summed squared error) from their pixels, a tenth less
// distance (root mean square) or more. On the import benchmark every animation that gains so
// much looks closer for it: a smooth gradient whose colours turn (1.9 shared, 1.2 own) gains
// 0.0005 of SSIM in gamma and in linear light at the same lossy tolerance, a fiery animation
// (9.2 shared, 4.2 own) 0.0013 in gamma for 17% more bytes, a 45-frame clip (1.36) 0.006; a wave
// animation (13.1 against 13.1) gains nothing.
constexpr double kOwnPaletteGain = 1.25;
// Below this mean squared distance a pixel the shared palette leaves nothing to gain: it is what
// storing each channel in whole steps leaves (a twelfth of a step squared, three channels).
constexpr double kRoundingError = 3.0 / 12;
// Where most pixels of the later frames repeat the frame before, one palette gives them the same
// index in both and the encoder leaves them out, while palettes of their own show them again
// wherever the new palette lacks their exact colour: a cartoon whose later frames repeat 97% of
// their pixels (1.4 shared, 0.2 own) gains nothing for 3.3 times the bytes; the fiery animation
// repeats 31%, the gradient none. Past this share of repeated pixels the frames' own palettes are
// not tried.
constexpr double kMostRepeated = 0.5;
// A palette and a remap for each frame, only to learn whether they gain, are most of a long
// animation's reduction (four fifths of a 45-frame clip's, a quarter of its whole import). A
// longer animation tries them on kTrialFrames frames spread over it first, and on the rest only
// when those gain enough: the decision's own bar where no more frames are left than were tried,
// kTrialGain where more are, above that bar so that only a clear gain pays for their searches
// (the fiery animation's 33 gain 1.5 to 3.2 each, 2.09 together, 1.96 on the eight tried; the 45
// of a clip 1.4 on the eight, 1.36 together, where their palettes would add 100 ms to an import
// of 430).
constexpr size_t kTrialFrames = 8;
constexpr double kTrialGain = 1.75;

// libimagequant spreads its loops over OpenMP threads. For pictures of a template's size the
// threads cost more than they save, and on a busy machine their spinning costs several times
// the work itself, so the palette is chosen on the calling thread; the setting is put back after.
class COneThread
{
public:
    COneThread()
        : m_previous(omp_get_max_threads())
    {
        omp_set_num_threads(1);
    }
    ~COneThread() { omp_set_num_threads(m_previous); }
    COneThread(const COneThread&) = delete;
    COneThread& operator=(const COneThread&) = delete;

private:
    int m_previous;
};

struct AttrDelete
{
    void operator()(liq_attr* a) const noexcept { liq_attr_destroy(a); }
};
struct ImageDelete
{
    void operator()(liq_image* i) const noexcept { liq_image_destroy(i); }
};
struct ResultDelete
{
    void operator()(liq_result* r) const noexcept { liq_result_destroy(r); }
};

void Check(liq_error error, const char* what)
{
    if (error != LIQ_OK)
        RaiseConvertError(FormatString("the colours could not be reduced (%s, error %d)", what,
                                       static_cast<int>(error)),
                          ImportProblem::NotReduced);
}

bool HasTransparency(const std::vector<RgbaFrame>& frames)
{
    for (const RgbaFrame& f : frames)
        for (size_t i = 3; i < f.image.pixels.size(); i += 4)
            if (f.image.pixels[i] == 0)
                return true;
    return false;
}

// The share of the later frames' pixels that repeat the frame before them.
double RepeatedShare(const std::vector<RgbaFrame>& frames)
{
    size_t repeated = 0;
    size_t total = 0;
    for (size_t f = 1; f < frames.size(); ++f) {
        const uint32_t* now = reinterpret_cast<const uint32_t*>(frames[f].image.pixels.data());
        const uint32_t* before =
            reinterpret_cast<const uint32_t*>(frames[f - 1].image.pixels.data());
        const size_t count = frames[f].image.pixels.size() / 4;
        for (size_t i = 0; i < count; ++i)
            repeated += now[i] == before[i] ? 1 : 0;
        total += count;
    }
    return total > 0 ? double(repeated) / double(total) : 0.0;
}

// The typical distance (LossyDistance) between a palette's neighbouring colours: the median over
// its opaque entries of the distance to the nearest other one (0 for fewer than two).
double EntrySpacing(const std::vector<std::array<uint8_t, 3>>& palette, int32_t transparent)
{
    std::vector<std::array<uint8_t, 3>> opaque;
    for (size_t i = 0; i < palette.size(); ++i)
        if (int32_t(i) != transparent)
            opaque.push_back(palette[i]);
    if (opaque.size() < 2)
        return 0;
    std::vector<double> nearest(opaque.size(), HUGE_VAL);
    for (size_t i = 0; i < opaque.size(); ++i)
        for (size_t j = i + 1; j < opaque.size(); ++j) {
            const double d = LossyDistance(opaque[i], opaque[j]);
            nearest[i] = std::min(nearest[i], d);
            nearest[j] = std::min(nearest[j], d);
        }
    const auto middle = nearest.begin() + std::ptrdiff_t(nearest.size() / 2);
    std::nth_element(nearest.begin(), middle, nearest.end());
    return *middle;
}

void RepeatStillPixels(const std::vector<RgbaFrame>& frames, IndexedFrames* out)
{
    for (size_t f = 1; f < frames.size(); ++f) {
        const uint32_t* now = reinterpret_cast<const uint32_t*>(frames[f].image.pixels.data());
        const uint32_t* before =
            reinterpret_cast<const uint32_t*>(frames[f - 1].image.pixels.data());
        uint8_t* indices = out->frames[f].data();
        const uint8_t* previous = out->frames[f - 1].data();
        // A mask rather than a branch or a select, so that the loop runs many pixels at a time
        // (the compiler makes no vector loop of the select).
        const size_t count = out->frames[f].size();
        for (size_t i = 0; i < count; ++i) {
            const uint8_t same = static_cast<uint8_t>(0u - uint32_t(now[i] == before[i]));
            indices[i] = static_cast<uint8_t>((previous[i] & same) | (indices[i] & ~same));
        }
    }
}

// The palette libimagequant chooses for all the frames together (from every kAnimationRowStep-th
// row of an animation's), at most maxColors entries. With transparent, one of them is the
// transparent entry, fixed before the search so that it is there whatever the budget and the
// share of transparent pixels; its index goes to out->transparent.
void ChoosePalette(RgbaFrame* frames, size_t count, int maxColors, bool transparent, int speed,
                   bool video, IndexedFrames* out)
{
    const COneThread oneThread;
    const std::unique_ptr<liq_attr, AttrDelete> attr(liq_attr_create());
    if (!attr)
        RaiseConvertError("out of memory while reducing the colours", ImportProblem::OutOfMemory);
    Check(liq_set_max_colors(attr.get(), maxColors), "colours");
    Check(liq_set_speed(attr.get(), speed), "speed");
    if (video)
        Check(liq_set_min_posterization(attr.get(), kVideoPosterization), "posterization");
    std::vector<void*> rows;
    rows.reserve(count * size_t(out->height));
    int32_t rowStep = count > 1 ? kAnimationRowStep : 1;
    const size_t pixels = count * size_t(out->width) * size_t(out->height);
    const size_t samples = video ? kVideoPaletteSamples : kPaletteSamples;
    const bool thinned = count > 1 && pixels / size_t(rowStep) > samples;
    if (thinned)
        rowStep =
            static_cast<int32_t>(std::min<size_t>((pixels + samples - 1) / samples, out->height));
    const size_t rowBytes = frames[0].image.RowBytes();
    // A later frame's pixels that repeat the frame before add no colour, only weight: of the
    // rows that change, only the pixels that do are taken, packed into rows of their own.
    std::vector<uint32_t> changed;
    for (size_t f = 0; f < count; ++f)
        for (int32_t y = thinned ? int32_t(f % size_t(rowStep)) : 0; y < out->height;
             y += rowStep) {
            if (f == 0 || thinned) {
                rows.push_back(frames[f].image.Row(y));
                continue;
            }
            const uint8_t* now = frames[f].image.Row(y);
            const uint8_t* before = frames[f - 1].image.Row(y);
            if (std::memcmp(now, before, rowBytes) == 0)
                continue;
            for (int32_t x = 0; x < out->width; ++x)
                if (std::memcmp(now + 4 * size_t(x), before + 4 * size_t(x), 4) != 0) {
                    uint32_t pixel;
                    std::memcpy(&pixel, now + 4 * size_t(x), 4);
                    changed.push_back(pixel);
                }
        }
    // The last packed row is filled up with the first pixels packed.
    const size_t packed = changed.size();
    for (size_t i = 0; packed > 0 && changed.size() % size_t(out->width) != 0; ++i) {
        const uint32_t pixel = changed[i % packed];
        changed.push_back(pixel);
    }
    for (size_t i = 0; i < changed.size(); i += size_t(out->width))
        rows.push_back(changed.data() + i);
    const int tallHeight = static_cast<int>(rows.size());
    const std::unique_ptr<liq_image, ImageDelete> image(
        liq_image_create_rgba_rows(attr.get(), rows.data(), out->width, tallHeight, 0));
    if (!image)
        RaiseConvertError("the colours could not be reduced (the frames are too large)",
                          ImportProblem::NotReduced);
    if (transparent)
        Check(liq_image_add_fixed_color(image.get(), liq_color{0, 0, 0, 0}), "transparent entry");
    liq_result* quantized = nullptr;
    Check(liq_image_quantize(image.get(), attr.get(), &quantized), "palette");
    const std::unique_ptr<liq_result, ResultDelete> result(quantized);
    const liq_palette* palette = liq_get_palette(result.get());
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& c = palette->entries[i];
        if (transparent && out->transparent < 0 && c.a < kAlphaThreshold)
            out->transparent = static_cast<int32_t>(i);
        out->palette.push_back({c.r, c.g, c.b});
    }
    if (!transparent || out->transparent >= 0)
        return;
    // libimagequant keeps a fixed colour; should it not, the last entry makes way for it.
    if (out->palette.size() >= size_t(maxColors))
        out->palette.pop_back();
    out->transparent = static_cast<int32_t>(out->palette.size());
    out->palette.push_back({0, 0, 0});
}

// The distinct colours of the frames' opaque pixels, in order of value, when there are at most
// limit of them; otherwise nothing (counting stops past limit). An open-addressed table never
// filled past a quarter.
std::optional<std::vector<std::array<uint8_t, 3>>> FewColours(const std::vector<RgbaFrame>& frames,
                                                              int limit)
{
    constexpr uint32_t kEmpty = 0xFFFFFFFF; // above every 24-bit colour
    constexpr int kSlotBits = 11;
    static_assert((1 << kSlotBits) >= 4 * 257, "the table stays sparse");
    std::vector<uint32_t> slots(size_t(1) << kSlotBits, kEmpty);
    std::vector<uint32_t> found;
    const uint32_t* before = nullptr;
    for (const RgbaFrame& f : frames) {
        const uint32_t* now = reinterpret_cast<const uint32_t*>(f.image.pixels.data());
        const size_t count = f.image.pixels.size() / 4;
        uint32_t previous = 0; // transparent black adds no colour
        for (size_t i = 0; i < count; ++i) {
            // Runs of one pixel, and pixels a frame repeats from the one before, add nothing.
            const uint32_t pixel = now[i];
            if (pixel == previous || (before != nullptr && pixel == before[i]))
                continue;
            previous = pixel;
            const uint8_t* p = reinterpret_cast<const uint8_t*>(now + i);
            if (p[3] == 0)
                continue;
            const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            size_t slot = (rgb * kHashMultiplier) >> (32 - kSlotBits);
            while (slots[slot] != kEmpty && slots[slot] != rgb)
                slot = (slot + 1) & (slots.size() - 1);
            if (slots[slot] != kEmpty)
                continue;
            slots[slot] = rgb;
            found.push_back(rgb);
            if (found.size() > size_t(limit))
                return std::nullopt;
        }
        before = now;
    }
    std::sort(found.begin(), found.end());
    std::vector<std::array<uint8_t, 3>> palette;
    palette.reserve(found.size());
    for (const uint32_t rgb : found)
        palette.push_back({uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
    return palette;
}

// Remaps frames to a palette: Floyd-Steinberg error diffusion at a given strength, serpentine,
// in 8-bit RGB. An opaque pixel takes the nearest entry other than the transparent one (by a
// distance that weighs green most and red least, as the eye does, and a change of lightness
// above one of hue alone); a transparent pixel takes
// the transparent entry and neither takes nor passes on error. One remapper serves one thread.
class CRemapper
{
public:
    CRemapper(const std::vector<std::array<uint8_t, 3>>& palette, int transparent, float level)
        : m_palette(palette)
        , m_level(level)
        , m_transparent(static_cast<uint8_t>(std::max(transparent, 0)))
        , m_keys(kCacheSize, 0)
        , m_values(kCacheSize, 0)
    {
        for (size_t i = 0; i < palette.size(); ++i)
            if (static_cast<int>(i) != transparent)
                m_byLuma.push_back(MakeEntry(palette[i], static_cast<int>(i)));
        std::stable_sort(m_byLuma.begin(), m_byLuma.end(),
                         [](const Entry& a, const Entry& b) { return a.luma < b.luma; });
    }

    // With before (the frame shown before, of the same size), the pixels that repeat it are
    // left for RepeatStillPixels to give the index they had there: they take and pass on no
    // error, so the diffusion runs only through what changed.
    void Remap(const RgbaImage& image, uint8_t* out, const RgbaImage* before = nullptr)
    {
        const int32_t w = image.width;
        const auto repeatsRow = [&](int32_t y) {
            return before != nullptr &&
                   std::memcmp(image.Row(y), before->Row(y), size_t(w) * 4) == 0;
        };
        const auto repeats = [&](int32_t x, int32_t y) {
            return before != nullptr && std::memcmp(image.Row(y) + size_t(x) * 4,
                                                    before->Row(y) + size_t(x) * 4, 4) == 0;
        };
        if (m_byLuma.empty()) {
            // No opaque entry: only a wholly transparent picture gets such a palette.
            std::fill_n(out, size_t(w) * size_t(image.height), m_transparent);
            return;
        }
        if (m_level <= 0.0f) {
            for (int32_t y = 0; y < image.height; ++y) {
                if (repeatsRow(y))
                    continue;
                const uint8_t* p = image.Row(y);
                uint8_t* o = out + size_t(y) * size_t(w);
                for (int32_t x = 0; x < w; ++x, p += 4)
                    if (!repeats(x, y))
                        o[x] = p[3] == 0 ? m_transparent
                                         : Nearest(p[0], p[1], p[2], x > 0 ? o[x - 1] : -1);
            }
            return;
        }
        // The error carried to this row and to the next, with a pixel of margin at each end.
        const size_t errorSize = size_t(w + 2) * 3;
        m_here.assign(errorSize, 0.0f);
        m_below.assign(errorSize, 0.0f);
        for (int32_t y = 0; y < image.height; ++y) {
            if (repeatsRow(y)) {
                std::fill(m_here.begin(), m_here.end(), 0.0f); // the next row is carried none
                continue;
            }
            const uint8_t* row = image.Row(y);
            uint8_t* o = out + size_t(y) * size_t(w);
            const bool forward = (y & 1) == 0;
            const int32_t step = forward ? 1 : -1;
            int hint = -1; // the entry the pixel before took
            std::fill(m_below.begin(), m_below.end(), 0.0f);
            for (int32_t i = 0; i < w; ++i) {
                const int32_t x = forward ? i : w - 1 - i;
                const uint8_t* p = row + size_t(x) * 4;
                if (repeats(x, y))
                    continue;
                if (p[3] == 0) {
                    o[x] = m_transparent;
                    continue;
                }
                const float* carried = &m_here[size_t(x + 1) * 3];
                const float r = std::clamp(p[0] + carried[0], 0.0f, 255.0f);
                const float g = std::clamp(p[1] + carried[1], 0.0f, 255.0f);
                const float b = std::clamp(p[2] + carried[2], 0.0f, 255.0f);
                const uint8_t k = Nearest(static_cast<int>(r + 0.5f), static_cast<int>(g + 0.5f),
                                          static_cast<int>(b + 0.5f), hint);
                hint = k;
                o[x] = k;
                const std::array<uint8_t, 3>& chosen = m_palette[k];
                const float error[3] = {(r - float(chosen[0])) * m_level,
                                        (g - float(chosen[1])) * m_level,
                                        (b - float(chosen[2])) * m_level};
                Spread(&m_here[size_t(x + 1 + step) * 3], error, 7.0f / 16);
                Spread(&m_below[size_t(x + 1 - step) * 3], error, 3.0f / 16);
                Spread(&m_below[size_t(x + 1) * 3], error, 5.0f / 16);
                Spread(&m_below[size_t(x + 1 + step) * 3], error, 1.0f / 16);
            }
            std::swap(m_here, m_below);
        }
    }

private:
    // The nearest colours found, by colour: a remapped frame repeats few of them many times.
    static constexpr size_t kCacheSize = size_t(1) << 16;
    static constexpr uint32_t kKnown = uint32_t(1) << 24;
    // The weights of the squared differences of red, green and blue.
    static constexpr int kWeightR = 2;
    static constexpr int kWeightG = 4;
    static constexpr int kWeightB = 3;
    // The eye tells a step of lightness apart sooner than one of hue, and the likeness of fine
    // detail rests on lightness: the squared difference of luma (BT.601, in thousandths) counts
    // too, a step of one in all three channels weighing 10 beside the 9 of the channels. Against
    // none, the import benchmark's photos gain 0.003 of SSIM on luma in the stored values and
    // in linear light. A heavier weight (30) gains 0.002 more on luma, but pushes the error into
    // hue: SSIM over the three channels falls behind by 0.001 to 0.008 on photos, and their
    // GIFs are 1 to 1.5% larger.
    static constexpr int64_t kLumaR = 299;
    static constexpr int64_t kLumaG = 587;
    static constexpr int64_t kLumaB = 114;
    static constexpr int64_t kLumaWeight = 10;
    static constexpr int64_t kLumaScale = 1000 * 1000;

    static void Spread(float* to, const float error[3], float weight)
    {
        to[0] += error[0] * weight;
        to[1] += error[1] * weight;
        to[2] += error[2] * weight;
    }

    // The opaque entry nearest to the colour (of equally near ones, the first in the palette).
    // The entry hinted at (the one the neighbouring pixel took, often the nearest or close) is
    // measured first; then the entries in order of luma, outward from the colour's, until the
    // difference of luma alone puts the rest further than the nearest found.
    uint8_t Nearest(int r, int g, int b, int hint)
    {
        const uint32_t key = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        const uint32_t slot = (key * kHashMultiplier) >> 16;
        if (m_keys[slot] == (key | kKnown))
            return m_values[slot];
        int best = 0;
        int64_t bestDistance = int64_t(1) << 40;
        const auto consider = [&](const Entry& e) {
            const int dr = e.r - r;
            const int dg = e.g - g;
            const int db = e.b - b;
            const int64_t luma = kLumaR * dr + kLumaG * dg + kLumaB * db;
            const int64_t d = kWeightR * dr * dr + kWeightG * dg * dg + kWeightB * db * db +
                              luma * luma * kLumaWeight / kLumaScale;
            if (d < bestDistance || (d == bestDistance && e.index < best)) {
                bestDistance = d;
                best = e.index;
            }
        };
        if (hint >= 0)
            consider(MakeEntry(m_palette[size_t(hint)], hint));
        const int64_t colourLuma = kLumaR * r + kLumaG * g + kLumaB * b;
        const auto farther = [&](const Entry& e) {
            const int64_t d = e.luma - colourLuma;
            return d * d * kLumaWeight / kLumaScale > bestDistance;
        };
        const auto start =
            std::lower_bound(m_byLuma.begin(), m_byLuma.end(), colourLuma,
                             [](const Entry& e, int64_t value) { return e.luma < value; });
        for (auto at = start; at != m_byLuma.end() && !farther(*at); ++at)
            consider(*at);
        for (auto at = start; at != m_byLuma.begin() && !farther(*(at - 1)); --at)
            consider(*(at - 1));
        m_keys[slot] = key | kKnown;
        m_values[slot] = static_cast<uint8_t>(best);
        return static_cast<uint8_t>(best);
    }

    struct Entry
    {
        int r, g, b;
        int index;    // in the palette
        int64_t luma; // in thousandths, as the distance counts it
    };
    static Entry MakeEntry(const std::array<uint8_t, 3>& c, int index)
    {
        return Entry{c[0], c[1], c[2], index, kLumaR * c[0] + kLumaG * c[1] + kLumaB * c[2]};
    }

    std::vector<std::array<uint8_t, 3>> m_palette;
    float m_level;
    uint8_t m_transparent;
    std::vector<Entry> m_byLuma;   // the opaque entries in order of luma
    std::vector<uint32_t> m_keys;  // a colour, with kKnown once the slot holds one
    std::vector<uint8_t> m_values; // its nearest entry
    std::vector<float> m_here, m_below;
};
// The sum over a frame's opaque pixels of the squared distance (in 8-bit RGB) from each pixel
// to the colour it was given.
double SquaredError(const RgbaImage& image, const std::vector<uint8_t>& indices,
                    const std::vector<std::array<uint8_t, 3>>& palette)
{
    double sum = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        const uint8_t* p = &image.pixels[i * 4];
        if (p[3] == 0)
            continue;
        const std::array<uint8_t, 3>& c = palette[indices[i]];
        const int dr = int(p[0]) - c[0];
        const int dg = int(p[1]) - c[1];
        const int db = int(p[2]) - c[2];
        sum += double(dr * dr + dg * dg + db * db);
    }
    return sum;
}

// Where a later frame repeats the frame before it pixel for pixel, it repeats the colour shown
// there too when its own palette holds that colour, so still parts do not shimmer.
void RepeatStillColours(const std::vector<RgbaFrame>& frames, IndexedFrames* out)
{
    for (size_t f = 1; f < frames.size(); ++f) {
        const FramePalette& mine = out->locals[f];
        const FramePalette& theirs = out->locals[f - 1];
        std::vector<std::pair<uint32_t, uint8_t>> byColour;
        for (size_t i = 0; i < mine.colours.size(); ++i)
            if (static_cast<int32_t>(i) != mine.transparent) {
                const auto& c = mine.colours[i];
                byColour.emplace_back(uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2],
                                      static_cast<uint8_t>(i));
            }
        std::stable_sort(byColour.begin(), byColour.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const uint32_t* now = reinterpret_cast<const uint32_t*>(frames[f].image.pixels.data());
        const uint32_t* before =
            reinterpret_cast<const uint32_t*>(frames[f - 1].image.pixels.data());
        std::vector<uint8_t>& indices = out->frames[f];
        const std::vector<uint8_t>& previous = out->frames[f - 1];
        for (size_t i = 0; i < indices.size(); ++i) {
            if (now[i] != before[i] || previous[i] == theirs.transparent)
                continue;
            const auto& c = theirs.colours[previous[i]];
            const uint32_t key = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
            const auto at = std::lower_bound(
                byColour.begin(), byColour.end(), key,
                [](const std::pair<uint32_t, uint8_t>& e, uint32_t k) { return e.first < k; });
            if (at != byColour.end() && at->first == key)
                indices[i] = at->second;
        }
    }
}
// Work on a thread of its own beside the calling thread's: joined by Wait, which raises its
// failure, or at the latest when it goes out of scope, its failure then dropped. Started() is
// false when no thread could be started; the caller then does the work itself.
class CWorkBeside
{
public:
    template <class Work> explicit CWorkBeside(Work work)
    {
        try {
            m_thread = std::thread([this, work]() mutable {
                try {
                    work();
                } catch (...) {
                    m_failure = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
        }
    }
    ~CWorkBeside()
    {
        if (m_thread.joinable())
            m_thread.join();
        DropFailure(m_failure);
    }
    CWorkBeside(const CWorkBeside&) = delete;
    CWorkBeside& operator=(const CWorkBeside&) = delete;

    bool Started() const { return m_thread.joinable(); }
    void Wait()
    {
        m_thread.join();
        std::exception_ptr failure = std::move(m_failure);
        m_failure = nullptr;
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    std::exception_ptr m_failure;
    std::thread m_thread;
};
} // namespace

void ThresholdAlpha(RgbaImage* image)
{
    // A pixel as one little-endian word, without branches, so that the loop runs many pixels at
    // a time: the threshold is alpha's top bit, spread to a mask of all ones (kept: the colour
    // stays, alpha becomes 255) or all zeros (cleared).
    static_assert(kAlphaThreshold == 0x80, "the threshold is alpha's top bit");
    uint8_t* p = image->pixels.data();
    const size_t count = image->pixels.size() / 4;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t pixel = LoadWordU32LE(p + 4 * i);
        const uint32_t keep = 0u - (pixel >> 31);
        StoreWordU32LE(p + 4 * i, (pixel | 0xFF000000u) & keep);
    }
}

IndexedFrames QuantizeFrames(std::vector<RgbaFrame>& frames, const QuantizeOptions& options)
{
    if (frames.empty())
        RaiseConvertError("the picture has no frame");
    IndexedFrames out;
    out.width = frames.front().image.width;
    out.height = frames.front().image.height;
    for (RgbaFrame& f : frames) {
        ThresholdAlpha(&f.image);
        out.delays.push_back(f.delay);
    }
    const bool transparent = HasTransparency(frames);
    const int colors = std::clamp(options.colors, kMinColors, kMaxColors);
    // A picture whose frames hold few enough colours keeps them exactly, with room for the
    // transparent entry when it has transparent pixels or a window is to be cut (and, in an
    // animation, when there is room, for the encoder to mark unchanged pixels with).
    const bool keep = transparent || options.keepTransparent;
    auto few = FewColours(frames, keep ? colors - 1 : colors);
    const bool exact = few.has_value();
    // Each frame's own palette, chosen and remapped to on a few threads, and how far each
    // leaves its frame from its pixels: for the frames tried first, then for the rest.
    std::vector<IndexedFrames> own(frames.size());
    std::vector<double> ownError(frames.size());
    std::atomic<bool> abandoned{false}; // the frames not begun yet are not needed
    const auto chooseOwn = [&](const std::vector<size_t>& which, unsigned threads) {
        RunInParallel(
            which.size(), threads, [&](size_t) { return 0; },
            [&](int&, size_t k) {
                if (abandoned)
                    return;
                const size_t f = which[k];
                IndexedFrames& o = own[f];
                o.width = out.width;
                o.height = out.height;
                const int speed = options.enlarged ? kQuickSpeed : kAnimationSpeed;
                ChoosePalette(&frames[f], 1, colors, true, speed, options.video, &o);
                const float ownLevel = !options.dither                    ? 0.0f
                                       : o.palette.size() >= kManyEntries ? kDitherLevel
                                                                          : kFewEntriesDitherLevel;
                o.frames.assign(1, std::vector<uint8_t>(size_t(out.width) * size_t(out.height)));
                CRemapper(o.palette, o.transparent, ownLevel)
                    .Remap(frames[f].image, o.frames[0].data());
                ownError[f] = SquaredError(frames[f].image, o.frames[0], o.palette);
            });
    };
    std::vector<size_t> tried;
    std::vector<size_t> rest;
    const size_t count = frames.size();
    const size_t trials = std::min(count, kTrialFrames);
    for (size_t f = 0; f < count && count > 1; ++f) {
        // Evenly spread, the first and the last among them.
        if (tried.size() < trials && f == tried.size() * (count - 1) / (trials - 1))
            tried.push_back(f);
        else
            rest.push_back(f);
    }
    // The shared palette of a long animation (its search at the sample cap, tens of
    // milliseconds on this thread alone) is searched while the other threads try the frames'
    // own palettes, which are needed whenever the shared one's error turns out above what
    // rounding leaves (and few pixels repeat); when it does not, the trial is dropped. The
    // frames are only read meanwhile.
    const size_t pixelCount = frames.size() * size_t(out.width) * size_t(out.height);
    std::optional<CWorkBeside> trial;
    const double repeated = exact ? 0.0 : RepeatedShare(frames);
    if (!exact && frames.size() > 1 && options.threads > 1 && repeated <= kMostRepeated &&
        pixelCount / size_t(kAnimationRowStep) >
            (options.video ? kVideoPaletteSamples : kPaletteSamples))
        trial.emplace([&] { chooseOwn(tried, options.threads - 1); });
    if (exact) {
        out.palette = std::move(*few);
        if (keep || (options.reserveTransparent && out.palette.size() < size_t(colors))) {
            out.transparent = static_cast<int32_t>(out.palette.size());
            out.palette.push_back({0, 0, 0});
        }
    } else {
        const bool reserve = keep || (options.reserveTransparent && colors > 2 &&
                                      repeated * kRepeatsForReserve >= 1);
        const int speed = options.enlarged     ? kQuickSpeed
                          : frames.size() == 1 ? kStillSpeed
                                               : kAnimationSpeed;
        ChoosePalette(frames.data(), frames.size(), colors, reserve, speed, options.video, &out);
    }

    out.frames.assign(frames.size(), std::vector<uint8_t>(size_t(out.width) * size_t(out.height)));
    const float level =
        !options.dither || exact
            ? 0.0f
            : (out.palette.size() >= kManyEntries ? kDitherLevel : kFewEntriesDitherLevel);
    RunInParallel(
        frames.size(), options.threads,
        [&](size_t) { return std::make_unique<CRemapper>(out.palette, out.transparent, level); },
        [&](std::unique_ptr<CRemapper>& remapper, size_t f) {
            remapper->Remap(frames[f].image, out.frames[f].data(),
                            f > 0 ? &frames[f - 1].image : nullptr);
        });
    RepeatStillPixels(frames, &out);
    if (exact || frames.size() < 2)
        return out;
    std::vector<double> sharedError(frames.size());
    RunInParallel(
        frames.size(), options.threads, [&](size_t) { return 0; },
        [&](int&, size_t f) {
            sharedError[f] = SquaredError(frames[f].image, out.frames[f], out.palette);
        });
    double shared = 0;
    for (const double e : sharedError)
        shared += e;
    const double pixels = double(frames.size()) * double(out.frames[0].size());
    if (shared < kRoundingError * pixels || repeated > kMostRepeated) {
        abandoned = true;
        return out;
    }
    const auto gain = [&](const std::vector<size_t>& which) {
        double sharedPart = 0;
        double ownPart = 0;
        for (const size_t f : which) {
            sharedPart += sharedError[f];
            ownPart += ownError[f];
        }
        return ownPart > 0 ? sharedPart / ownPart : HUGE_VAL;
    };
    if (trial && trial->Started())
        trial->Wait();
    else
        chooseOwn(tried, options.threads);
    bool gains = gain(tried) >= (rest.size() > kTrialFrames ? kTrialGain : kOwnPaletteGain);
    if (gains && !rest.empty()) {
        chooseOwn(rest, options.threads);
        std::vector<size_t> all(count);
        for (size_t f = 0; f < count; ++f)
            all[f] = f;
        gains = gain(all) >= kOwnPaletteGain;
    }
    if (!gains)
        return out;
    // The lossy tolerance was measured with one palette's spacing between neighbouring colours;
    // the frames' own palettes hold theirs closer together (the gradient's at 0.63 of the shared
    // one's, the fiery animation's at 0.83), and the same tolerance would let a pixel move past
    // more of them, giving back the likeness they gained (the gradient, at 0.0003 of SSIM in
    // linear light behind the best peer, comes out ahead of it). The tolerance takes the ratio.
    const double sharedSpacing = EntrySpacing(out.palette, out.transparent);
    std::vector<double> spacing(frames.size());
    RunInParallel(
        frames.size(), options.threads, [&](size_t) { return 0; },
        [&](int&, size_t f) { spacing[f] = EntrySpacing(own[f].palette, own[f].transparent); });
    double ownSpacing = 0;
    for (const double d : spacing)
        ownSpacing += d;
    ownSpacing /= double(frames.size());
    if (sharedSpacing > 0)
        out.lossyScale = std::clamp(ownSpacing / sharedSpacing, 0.0, 1.0);
    out.locals.resize(frames.size());
    for (size_t f = 0; f < frames.size(); ++f) {
        out.locals[f].colours = std::move(own[f].palette);
        out.locals[f].transparent = own[f].transparent;
        out.frames[f] = std::move(own[f].frames[0]);
    }
    out.palette = out.locals[0].colours;
    out.transparent = out.locals[0].transparent;
    RepeatStillColours(frames, &out);
    return out;
}
