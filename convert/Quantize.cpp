// libimagequant over all frames at once: the frames are handed to it as one tall picture, row
// pointers into each frame, so it builds one histogram, one palette and one remapping (with its
// dithering) without copying a pixel. libimagequant refines the palette while it remaps; doing
// the remapping in one call keeps every frame's indices on the same final palette.
#include "convert/Quantize.h"

#include "convert/ConvertError.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <libimagequant.h>
#include <memory>
#include <omp.h>

namespace {
// libimagequant's speed: 7 for animations, 8 for a still. On an animation its palette search
// over every frame's colours below 7 costs more than the rest of the import together, for a
// likeness the same to the third decimal and a GIF at most a few percent smaller (on noisy
// pictures, which the finer-placed dithering of the slower speeds suits). 8 also posterizes the
// colours it counts, which bands a smooth gradient drawn over several frames; on a still it
// costs a percent or two of likeness and size against three times the whole import's time at 4.
constexpr int kAnimationSpeed = 7;
constexpr int kStillSpeed = 8;
// A quarter of libimagequant's full error diffusion: some diffusion is kept against the bands
// of a smooth gradient, while more grain costs likeness to the picture and LZW's compression on
// every kind of picture (from half to a quarter, each GIF of the import benchmark is up to 3.5%
// smaller, and none is less like its picture).
constexpr float kDitherLevel = 0.25f;

// libimagequant spreads its loops over OpenMP threads. For pictures of a template's size the
// threads cost more than they save, and on a busy machine their spinning costs several times
// the work itself, so the reduction runs on the calling thread; the setting is put back after.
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
                                       static_cast<int>(error)));
}

bool HasTransparency(const std::vector<RgbaFrame>& frames)
{
    for (const RgbaFrame& f : frames)
        for (size_t i = 3; i < f.image.pixels.size(); i += 4)
            if (f.image.pixels[i] == 0)
                return true;
    return false;
}

// The nearest entry that is not the transparent one, for the rare opaque pixel that dithering
// sent to the transparent entry.
uint8_t NearestOpaque(const liq_palette& palette, int transparent, const uint8_t* rgba)
{
    int best = transparent == 0 ? 1 : 0;
    long bestDistance = -1;
    for (int i = 0; i < static_cast<int>(palette.count); ++i) {
        if (i == transparent)
            continue;
        const liq_color& c = palette.entries[i];
        const long dr = long(c.r) - rgba[0];
        const long dg = long(c.g) - rgba[1];
        const long db = long(c.b) - rgba[2];
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return static_cast<uint8_t>(best);
}

void FixTransparency(const std::vector<RgbaFrame>& frames, const liq_palette& palette,
                     IndexedFrames* out)
{
    for (size_t f = 0; f < frames.size(); ++f) {
        const uint8_t* rgba = frames[f].image.pixels.data();
        std::vector<uint8_t>& indices = out->frames[f];
        for (size_t i = 0; i < indices.size(); ++i, rgba += 4) {
            if (rgba[3] == 0)
                indices[i] = static_cast<uint8_t>(out->transparent);
            else if (palette.entries[indices[i]].a < kAlphaThreshold)
                indices[i] = NearestOpaque(palette, out->transparent, rgba);
        }
    }
}

void RepeatStillPixels(const std::vector<RgbaFrame>& frames, IndexedFrames* out)
{
    for (size_t f = 1; f < frames.size(); ++f) {
        const uint32_t* now = reinterpret_cast<const uint32_t*>(frames[f].image.pixels.data());
        const uint32_t* before =
            reinterpret_cast<const uint32_t*>(frames[f - 1].image.pixels.data());
        std::vector<uint8_t>& indices = out->frames[f];
        const std::vector<uint8_t>& previous = out->frames[f - 1];
        for (size_t i = 0; i < indices.size(); ++i)
            if (now[i] == before[i])
                indices[i] = previous[i];
    }
}
} // namespace

void ThresholdAlpha(RgbaImage* image)
{
    for (size_t i = 0; i < image->pixels.size(); i += 4) {
        if (image->pixels[i + 3] < kAlphaThreshold) {
            image->pixels[i] = image->pixels[i + 1] = image->pixels[i + 2] = 0;
            image->pixels[i + 3] = 0;
        } else {
            image->pixels[i + 3] = 255;
        }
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
    const int colors = std::clamp(options.colors, 2, 256);
    const bool reserve = options.reserveTransparent && !transparent && colors > 2;
    const COneThread oneThread;

    const std::unique_ptr<liq_attr, AttrDelete> attr(liq_attr_create());
    if (!attr)
        RaiseConvertError("out of memory while reducing the colours", ImportProblem::OutOfMemory);
    Check(liq_set_max_colors(attr.get(), reserve ? colors - 1 : colors), "colours");
    Check(liq_set_speed(attr.get(), frames.size() > 1 ? kAnimationSpeed : kStillSpeed), "speed");
    std::vector<void*> rows;
    rows.reserve(frames.size() * size_t(out.height));
    for (RgbaFrame& f : frames)
        for (int32_t y = 0; y < out.height; ++y)
            rows.push_back(f.image.Row(y));
    const int tallHeight = static_cast<int>(rows.size());
    const std::unique_ptr<liq_image, ImageDelete> image(
        liq_image_create_rgba_rows(attr.get(), rows.data(), out.width, tallHeight, 0));
    if (!image)
        RaiseConvertError("the colours could not be reduced (the frames are too large)");
    liq_result* quantized = nullptr;
    Check(liq_image_quantize(image.get(), attr.get(), &quantized), "palette");
    const std::unique_ptr<liq_result, ResultDelete> result(quantized);
    Check(liq_set_dithering_level(result.get(), options.dither ? kDitherLevel : 0.0f), "dithering");

    out.frames.assign(frames.size(), std::vector<uint8_t>(size_t(out.width) * size_t(out.height)));
    std::vector<unsigned char*> indexRows;
    indexRows.reserve(rows.size());
    for (std::vector<uint8_t>& f : out.frames)
        for (int32_t y = 0; y < out.height; ++y)
            indexRows.push_back(f.data() + size_t(y) * size_t(out.width));
    Check(liq_write_remapped_image_rows(result.get(), image.get(), indexRows.data()), "remapping");

    const liq_palette* palette = liq_get_palette(result.get());
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& c = palette->entries[i];
        if (out.transparent < 0 && c.a < kAlphaThreshold)
            out.transparent = static_cast<int32_t>(i);
        out.palette.push_back({c.r, c.g, c.b});
    }
    if (transparent && out.transparent < 0)
        RaiseConvertError("the colours could not be reduced (no transparent entry)");
    if (transparent)
        FixTransparency(frames, *palette, &out);
    if (reserve && out.palette.size() < 256) {
        out.transparent = static_cast<int32_t>(out.palette.size());
        out.palette.push_back({0, 0, 0});
    }
    RepeatStillPixels(frames, &out);
    return out;
}
