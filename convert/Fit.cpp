// Fit geometry and the Lanczos-3 resampler.
#include "convert/Fit.h"

#include "convert/Parallel.h"
#include "convert/Quantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kLanczosLobes = 3.0;
// The resampler's working values lie between the stored values themselves (where a reduction
// darkens fine detail and an enlarged edge between light and dark moves into the light) and
// linear light (where a bright edge spreads into the dark and a dark one thins): this share of
// the way to linear light. Judged by SSIM against references scaled in each of the two, the
// import benchmark's pictures come closest to both near half way: linear light left the photos
// 0.006 to 0.007 behind in the stored values, the stored values left a wave animation enlarged
// twice 0.014 behind in linear light. Against the stored values raised to 1.5, a curve of the
// same middle, the blend keeps more of a dark picture enlarged (0.005 of SSIM on a fiery
// animation, 0.0005 on a grey moon) and as much of the rest.
constexpr double kBalancedShare = 0.45;
// Where the colour reduction keeps nearly every colour (a grey picture, a drawing of flat
// colours), the output is as near its picture as the fit alone, and a tool that scales in the
// stored values makes the stored values' reference nearly exactly: half way to linear light
// then costs likeness there that a palette's error does not hide. A tenth of the way stays
// within 0.0001 of the stored values' likeness and still gains in linear light: a grey moon
// enlarged twice 0.9999 and 0.9959 (0.9995 and 0.9970 at the balanced share, 1.0000 and 0.9956
// scaled in the stored values); drawings of flat colours with soft edges and grey photos come
// 0.0005 to 0.003 closer in the stored values, and as close in linear light as the stored
// values' scaling or closer.
constexpr double kNearStoredShare = 0.1;
// A drawing: at least this share of the pairs of neighbouring opaque pixels alike (drawn
// pictures 0.73 to 0.96; photos at most 0.19, a photo-like panorama 0.48, a fiery animation
// 0.57, a dithered wave animation 0.23).
constexpr double kFlatPairs = 2.0 / 3.0;
// A large canvas is judged from every few rows: about this many pixels.
constexpr uint64_t kJudgedPixels = 1 << 18;
// Entries of the table that turns working values back into 8-bit stored ones: fine enough that
// every 8-bit value survives the way there and back unchanged.
constexpr int kEncodeSteps = 1 << 15;

double Sinc(double x)
{
    if (std::fabs(x) < 1e-9)
        return 1.0;
    const double px = kPi * x;
    return std::sin(px) / px;
}

double Lanczos3(double x)
{
    return std::fabs(x) < kLanczosLobes ? Sinc(x) * Sinc(x / kLanczosLobes) : 0.0;
}

double SrgbToLinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// A stored value (0 to 1) as a working one, share of the way to linear light; it rises with
// the stored value.
double StoredToWorking(double v, double share)
{
    return (1 - share) * v + share * SrgbToLinear(v);
}

struct ColourTables
{
    std::array<float, 256> decode{};
    std::vector<uint8_t> encode;
    explicit ColourTables(double share)
        : encode(kEncodeSteps + 1)
    {
        for (int i = 0; i < 256; ++i)
            decode[i] = static_cast<float>(StoredToWorking(i / 255.0, share));
        // Entry i is the 8-bit value whose working value lies nearest to i / kEncodeSteps, the
        // rounding done among stored values: value k runs up to the working value of k + 1/2.
        int value = 0;
        double runEnd = StoredToWorking(0.5 / 255, share);
        for (int32_t i = 0; i <= kEncodeSteps; ++i) {
            const double working = double(i) / kEncodeSteps;
            while (value < 255 && working >= runEnd) {
                ++value;
                runEnd = StoredToWorking((value + 0.5) / 255, share);
            }
            encode[size_t(i)] = static_cast<uint8_t>(value);
        }
    }
};

const ColourTables& Tables(WorkingLight light)
{
    if (light == WorkingLight::NearStored) {
        static const ColourTables nearStored(kNearStoredShare);
        return nearStored;
    }
    static const ColourTables balanced(kBalancedShare);
    return balanced;
}

// One pixel's four channels (premultiplied working RGBA) as one value, in a SIMD register where
// the target has one (the GCC and Clang vector extension). Each lane gets the operations four
// separate floats would, in the same order, so the numbers are the same as scalar code's.
typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t IntLanes __attribute__((vector_size(16)));

Lanes LoadLanes(const float* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void StoreLanes(float* p, Lanes v)
{
    std::memcpy(p, &v, sizeof v);
}

// The first three lanes (working colour) as 8-bit stored values; the fourth is ignored.
void EncodeColour(const ColourTables& tables, Lanes working, uint8_t* out)
{
    const Lanes zero{};
    const Lanes one = zero + 1.0f;
    Lanes clamped = working > zero ? working : zero;
    clamped = clamped < one ? clamped : one;
    const IntLanes step = __builtin_convertvector(clamped * float(kEncodeSteps) + 0.5f, IntLanes);
    for (int c = 0; c < 3; ++c)
        out[c] = tables.encode[static_cast<size_t>(step[c])];
}

// One stored pixel as working values, premultiplied by its alpha.
Lanes WorkingPixel(const std::array<float, 256>& decode, const uint8_t* p)
{
    const float a = p[3] * (1.0f / 255.0f);
    return Lanes{decode[p[0]], decode[p[1]], decode[p[2]], 1.0f} * a;
}

// Block averaging takes over from a reduction of this much, leaving the filter at least a third.
constexpr double kShrinkFrom = 6.0;
constexpr double kFilterReduction = 3.0;

int32_t ShrinkFactor(double step)
{
    return step >= kShrinkFrom ? static_cast<int32_t>(step / kFilterReduction) : 1;
}

int32_t CeilDiv(int32_t a, int32_t b)
{
    return a / b + (a % b != 0 ? 1 : 0);
}

uint8_t EncodeAlpha(float alpha)
{
    return static_cast<uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// One axis of fill or fit: the region's length scaled to whole pixels, at least 1.
int32_t ScaledLength(int64_t length, double scale)
{
    return static_cast<int32_t>(std::max<int64_t>(1, std::llround(double(length) * scale)));
}
} // namespace

FitPlan PlanFit(int32_t width, int32_t height, const CropRect& region, int32_t outWidth,
                int32_t outHeight, FitMode mode)
{
    (void)width;
    (void)height;
    FitPlan plan;
    plan.outWidth = outWidth;
    plan.outHeight = outHeight;
    plan.srcX = double(region.x);
    plan.srcY = double(region.y);
    plan.srcW = double(region.w);
    plan.srcH = double(region.h);
    plan.dest = RECT{0, 0, outWidth, outHeight};
    if (mode == FitMode::Stretch)
        return plan;
    const double sx = double(outWidth) / double(region.w);
    const double sy = double(outHeight) / double(region.h);
    const double scale = mode == FitMode::Fill ? std::max(sx, sy) : std::min(sx, sy);
    if (mode == FitMode::Fit) {
        // The picture is scaled to whole pixels and centred on whole pixels.
        const int32_t scaledW = std::min(outWidth, ScaledLength(region.w, scale));
        const int32_t scaledH = std::min(outHeight, ScaledLength(region.h, scale));
        const int32_t left = (outWidth - scaledW) / 2;
        const int32_t top = (outHeight - scaledH) / 2;
        plan.dest = RECT{left, top, left + scaledW, top + scaledH};
        return plan;
    }
    // Fill: the part of the region that covers the output at this scale, at the exact centre
    // (a fraction of a pixel in, where the overflow is odd).
    plan.srcW = outWidth / scale;
    plan.srcH = outHeight / scale;
    plan.srcX += (double(region.w) - plan.srcW) / 2;
    plan.srcY += (double(region.h) - plan.srcH) / 2;
    return plan;
}

WorkingLight ChooseWorkingLight(const RgbaImage& canvas)
{
    return ChooseWorkingLight(canvas.pixels.data(), canvas.width, canvas.height);
}

WorkingLight ChooseWorkingLight(const uint8_t* pixels, int32_t width, int32_t height)
{
    const uint64_t count = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0));
    const int32_t rowStep = static_cast<int32_t>(std::max<uint64_t>(1, count / kJudgedPixels));
    bool grey = true;
    uint64_t pairs = 0;
    uint64_t alike = 0;
    for (int32_t y = 0; y < height; y += rowStep) {
        const uint8_t* p = pixels + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x, p += 4) {
            if (p[3] < kAlphaThreshold)
                continue;
            grey = grey && p[0] == p[1] && p[1] == p[2];
            if (x > 0 && p[-1] >= kAlphaThreshold) {
                ++pairs;
                alike += std::memcmp(p - 4, p, 3) == 0 ? 1 : 0;
            }
        }
    }
    const bool flat = pairs > 0 && double(alike) >= kFlatPairs * double(pairs);
    return grey || flat ? WorkingLight::NearStored : WorkingLight::Balanced;
}

CResampler::Axis CResampler::BuildAxis(double start, double length, int32_t outLength,
                                       int32_t sourceLength)
{
    Axis axis;
    const double step = length / outLength;
    const double scale = std::max(1.0, step); // widen the kernel when reducing
    const double support = kLanczosLobes * scale;
    std::vector<double> raw;
    for (int32_t i = 0; i < outLength; ++i) {
        const double centre = start + (i + 0.5) * step;
        const auto lo = static_cast<int32_t>(std::ceil(centre - support - 0.5));
        const auto hi = static_cast<int32_t>(std::floor(centre + support - 0.5));
        const int32_t first = std::clamp(lo, 0, sourceLength - 1);
        const int32_t last = std::clamp(hi, 0, sourceLength - 1);
        raw.assign(static_cast<size_t>(last - first + 1), 0.0);
        double sum = 0;
        for (int32_t j = lo; j <= hi; ++j) {
            const double w = Lanczos3((j + 0.5 - centre) / scale);
            // Beyond the picture's edge the edge pixel repeats.
            raw[static_cast<size_t>(std::clamp(j, first, last) - first)] += w;
            sum += w;
        }
        axis.first.push_back(first);
        axis.count.push_back(last - first + 1);
        axis.offset.push_back(axis.weights.size());
        for (const double w : raw)
            axis.weights.push_back(static_cast<float>(sum != 0 ? w / sum : 0));
    }
    return axis;
}

CResampler::CResampler(const FitPlan& plan, int32_t pictureWidth, int32_t pictureHeight,
                       int32_t canvasWidth, int32_t canvasHeight, const Background& background,
                       WorkingLight light)
    : m_plan(plan)
    , m_canvasWidth(canvasWidth)
    , m_canvasHeight(canvasHeight)
    , m_background(background)
    , m_light(light)
{
    double kx = double(canvasWidth) / pictureWidth;
    double ky = double(canvasHeight) / pictureHeight;
    // A picture decoded at 1/d is ceil(w / d) x ceil(h / d), its last row and column covering
    // less than d pixels of it: it scales by exactly 1/d, not by the ratio of the sizes.
    for (const int32_t d : {2, 4, 8})
        if (canvasWidth == CeilDiv(pictureWidth, d) && canvasHeight == CeilDiv(pictureHeight, d) &&
            canvasWidth < pictureWidth) {
            kx = ky = 1.0 / d;
            break;
        }
    const auto destW = static_cast<int32_t>(RectWidth(plan.dest));
    const auto destH = static_cast<int32_t>(RectHeight(plan.dest));
    if (destW <= 0 || destH <= 0)
        return;
    m_shrinkX = ShrinkFactor(plan.srcW * kx / destW);
    m_shrinkY = ShrinkFactor(plan.srcH * ky / destH);
    const double sx = kx / m_shrinkX;
    const double sy = ky / m_shrinkY;
    m_x = BuildAxis(plan.srcX * sx, plan.srcW * sx, destW, CeilDiv(canvasWidth, m_shrinkX));
    m_y = BuildAxis(plan.srcY * sy, plan.srcH * sy, destH, CeilDiv(canvasHeight, m_shrinkY));
}

void CResampler::AddToColumns(const uint8_t* row, int32_t firstColumn, bool first, Columns run,
                              float* sums) const
{
    const std::array<float, 256>& decode = Tables(m_light).decode;
    const int32_t from = m_x.first.front();
    const int32_t to = m_x.first[run.to - 1] + m_x.count[run.to - 1];
    for (int32_t c = m_x.first[run.from]; c < to; ++c) {
        const int32_t c0 = c * m_shrinkX;
        const int32_t c1 = std::min(m_canvasWidth, c0 + m_shrinkX);
        float* l = sums + size_t(c - from) * 4;
        Lanes total = first ? Lanes{} : LoadLanes(l);
        const uint8_t* p = row + size_t(c0 - firstColumn) * 4;
        for (int32_t x = c0; x < c1; ++x, p += 4)
            total += WorkingPixel(decode, p);
        StoreLanes(l, total);
    }
}

void CResampler::AverageColumns(int32_t row, Columns run, const float* sums, float* out) const
{
    const int32_t from = m_x.first.front();
    const int32_t to = m_x.first[run.to - 1] + m_x.count[run.to - 1];
    const int32_t y0 = row * m_shrinkY;
    const int32_t rows = std::min(m_canvasHeight, y0 + m_shrinkY) - y0;
    for (int32_t c = m_x.first[run.from]; c < to; ++c) {
        const int32_t c0 = c * m_shrinkX;
        const int32_t c1 = std::min(m_canvasWidth, c0 + m_shrinkX);
        const float scale = 1.0f / float((c1 - c0) * rows);
        StoreLanes(out + size_t(c - from) * 4, LoadLanes(sums + size_t(c - from) * 4) * scale);
    }
}

size_t CResampler::ShrunkColumns() const
{
    return size_t(m_x.first.back() + m_x.count.back() - m_x.first.front());
}

bool CResampler::Averages() const
{
    return m_shrinkX > 1 || m_shrinkY > 1;
}

void CResampler::ShrunkRow(const RgbaImage& canvas, int32_t firstColumn, int32_t firstRow,
                           int32_t row, Columns run, float* sums, float* out) const
{
    const int32_t y0 = row * m_shrinkY;
    const int32_t y1 = std::min(m_canvasHeight, y0 + m_shrinkY);
    if (!Averages()) {
        // Nothing to average: the pixels go straight to out.
        AddToColumns(canvas.Row(y0 - firstRow), firstColumn, true, run, out);
        return;
    }
    for (int32_t y = y0; y < y1; ++y)
        AddToColumns(canvas.Row(y - firstRow), firstColumn, y == y0, run, sums);
    AverageColumns(row, run, sums, out);
}

// One shrunk row filtered across into the destination's width.
void CResampler::FilterAcross(const float* working, Columns run, float* out) const
{
    const int32_t from = m_x.first.front();
    for (size_t i = run.from; i < run.to; ++i) {
        const float* w = m_x.weights.data() + m_x.offset[i];
        const float* l = working + size_t(m_x.first[i] - from) * 4;
        Lanes sum{};
        for (int32_t k = 0; k < m_x.count[i]; ++k)
            sum += w[k] * LoadLanes(l + size_t(k) * 4);
        StoreLanes(out + 4 * i, sum);
    }
}

// Output row j of the vertical pass over the filtered rows it reads, into sum (the
// destination's width).
void CResampler::FilterDown(size_t j, const float* const* rows, Columns run, float* sum) const
{
    const size_t rowFloats = run.to * 4;
    const float* w = m_y.weights.data() + m_y.offset[j];
    const int32_t count = m_y.count[j];
    // Sixteen floats at a time stay in registers over all the rows the filter reads.
    size_t i = run.from * 4;
    for (; i + 16 <= rowFloats; i += 16) {
        Lanes s0{}, s1{}, s2{}, s3{};
        for (int32_t k = 0; k < count; ++k) {
            const float* row = rows[k] + i;
            s0 += w[k] * LoadLanes(row);
            s1 += w[k] * LoadLanes(row + 4);
            s2 += w[k] * LoadLanes(row + 8);
            s3 += w[k] * LoadLanes(row + 12);
        }
        StoreLanes(sum + i, s0);
        StoreLanes(sum + i + 4, s1);
        StoreLanes(sum + i + 8, s2);
        StoreLanes(sum + i + 12, s3);
    }
    for (; i < rowFloats; i += 4) {
        Lanes s{};
        for (int32_t k = 0; k < count; ++k)
            s += w[k] * LoadLanes(rows[k] + i);
        StoreLanes(sum + i, s);
    }
}

// One filtered row back to 8-bit stored values: over the background colour, or with its alpha.
void CResampler::EncodeRow(const float* sum, Columns run, uint8_t* out) const
{
    const ColourTables& tables = Tables(m_light);
    const Lanes background{tables.decode[m_background.red], tables.decode[m_background.green],
                           tables.decode[m_background.blue], 0.0f};
    out += run.from * 4;
    for (size_t i = run.from; i < run.to; ++i, out += 4) {
        const Lanes s = LoadLanes(sum + 4 * i);
        const float a = std::clamp(s[3], 0.0f, 1.0f);
        if (!m_background.transparent) {
            // Over the background colour, in working values: premultiplied colour plus the
            // background's share.
            EncodeColour(tables, s + background * (1.0f - a), out);
            out[3] = 255;
        } else if (const uint8_t alpha = EncodeAlpha(a); alpha > 0) {
            // A pixel that ends fully transparent keeps no colour (all zero).
            EncodeColour(tables, s / a, out);
            out[3] = alpha;
        }
    }
}

RgbaImage CResampler::BlankOutput() const
{
    RgbaImage out;
    out.width = m_plan.outWidth;
    out.height = m_plan.outHeight;
    out.pixels.assign(out.RowBytes() * size_t(out.height), 0);
    if (!m_background.transparent)
        for (size_t i = 0; i < out.pixels.size(); i += 4) {
            out.pixels[i] = m_background.red;
            out.pixels[i + 1] = m_background.green;
            out.pixels[i + 2] = m_background.blue;
            out.pixels[i + 3] = 255;
        }
    return out;
}

bool CResampler::Fits(const RgbaImage& canvas) const
{
    return ForCanvas(canvas) && !m_x.first.empty() && !m_y.first.empty();
}

uint64_t CResampler::SourcePixels() const
{
    if (m_x.first.empty() || m_y.first.empty())
        return 0;
    const int32_t columns = m_x.first.back() + m_x.count.back() - m_x.first.front();
    const int32_t rows = m_y.first.back() + m_y.count.back() - m_y.first.front();
    return uint64_t(columns) * uint64_t(m_shrinkX) * uint64_t(rows) * uint64_t(m_shrinkY);
}

int32_t CResampler::PrepareScratch(size_t from, size_t to, Scratch* scratch) const
{
    // Each output row reads its run of filtered rows, and the runs never go back: a source row
    // is filtered across when an output row first reads it, into a ring as long as the longest
    // run.
    const int32_t ring = *std::max_element(m_y.count.begin() + from, m_y.count.begin() + to);
    const size_t rowFloats = m_x.first.size() * 4;
    scratch->ring = ring;
    scratch->across.resize(size_t(ring) * rowFloats);
    scratch->rows.resize(size_t(ring));
    // The sums and the averaged row are of the shrunk columns the horizontal filter reads, never
    // of the canvas's width: a picture millions of pixels wide needs a few kilobytes a thread.
    scratch->sums.resize(ShrunkColumns() * 4);
    scratch->working.resize(ShrunkColumns() * 4);
    scratch->sum.resize(rowFloats);
    return ring;
}

float* CResampler::RingRow(Scratch* scratch, int32_t row) const
{
    return scratch->across.data() + size_t(row % scratch->ring) * m_x.first.size() * 4;
}

void CResampler::OutputRow(size_t j, Columns run, Scratch* scratch, RgbaImage* out) const
{
    for (int32_t k = 0; k < m_y.count[j]; ++k)
        scratch->rows[size_t(k)] = RingRow(scratch, m_y.first[j] + k);
    FilterDown(j, scratch->rows.data(), run, scratch->sum.data());
    EncodeRow(scratch->sum.data(), run,
              out->Row(m_plan.dest.top + int32_t(j)) + size_t(m_plan.dest.left) * 4);
}

void CResampler::ResampleRows(const RgbaImage& canvas, int32_t firstColumn, int32_t firstRow,
                              size_t from, size_t to, Columns run, Scratch* scratch,
                              RgbaImage* out) const
{
    PrepareScratch(from, to, scratch);
    int32_t next = m_y.first[from];
    for (size_t j = from; j < to; ++j) {
        const int32_t first = m_y.first[j];
        for (next = std::max(next, first); next < first + m_y.count[j]; ++next) {
            ShrunkRow(canvas, firstColumn, firstRow, next, run, scratch->sums.data(),
                      scratch->working.data());
            FilterAcross(scratch->working.data(), run, RingRow(scratch, next));
        }
        OutputRow(j, run, scratch, out);
    }
}

RgbaImage CResampler::Resample(const RgbaImage& canvas)
{
    RgbaImage out = BlankOutput();
    if (Fits(canvas))
        ResampleRows(canvas, 0, 0, 0, m_y.first.size(), AllColumns(), &m_scratch, &out);
    return out;
}

namespace {

// The run [from, to) of an axis's outputs that read some source pixel in [lo, hi): the reads
// of each output are a run of source pixels, and the runs' starts and ends only grow.
std::pair<size_t, size_t> Reading(const std::vector<int32_t>& first,
                                  const std::vector<int32_t>& count, int32_t lo, int32_t hi)
{
    size_t from = 0;
    while (from < first.size() && first[from] + count[from] <= lo)
        ++from;
    size_t to = from;
    while (to < first.size() && first[to] < hi)
        ++to;
    return {from, to};
}

} // namespace

RECT CResampler::OutputReading(const RECT& changed) const
{
    if (m_x.first.empty() || m_y.first.empty() || IsRectEmpty(&changed))
        return RECT{0, 0, 0, 0};
    // In shrunk pixels: every block that holds a changed pixel.
    const auto [left, right] =
        Reading(m_x.first, m_x.count, changed.left / m_shrinkX, CeilDiv(changed.right, m_shrinkX));
    const auto [top, bottom] =
        Reading(m_y.first, m_y.count, changed.top / m_shrinkY, CeilDiv(changed.bottom, m_shrinkY));
    if (left == right || top == bottom)
        return RECT{0, 0, 0, 0};
    const RECT& d = m_plan.dest;
    return RECT{d.left + int32_t(left), d.top + int32_t(top), d.left + int32_t(right),
                d.top + int32_t(bottom)};
}

RgbaImage CResampler::Resample(const RgbaImage& canvas, const RECT& region)
{
    RgbaImage out = BlankOutput();
    ResampleInto(canvas, region, &out);
    return out;
}

void CResampler::ResampleInto(const RgbaImage& canvas, const RECT& region, RgbaImage* out)
{
    ResampleInto(canvas, 0, ForCanvas(canvas) ? 0 : -1, region, out);
}

RECT CResampler::CanvasReading(const RECT& region) const
{
    RECT inside;
    if (m_x.first.empty() || m_y.first.empty() || !IntersectRect(&inside, &region, &m_plan.dest))
        return RECT{0, 0, 0, 0};
    // The runs of shrunk pixels that outputs read only move on, so the first output of each axis
    // reads its start and the last its end.
    const size_t left = size_t(inside.left - m_plan.dest.left);
    const size_t right = size_t(inside.right - m_plan.dest.left) - 1;
    const size_t top = size_t(inside.top - m_plan.dest.top);
    const size_t bottom = size_t(inside.bottom - m_plan.dest.top) - 1;
    return RECT{m_x.first[left] * m_shrinkX, m_y.first[top] * m_shrinkY,
                std::min(m_canvasWidth, (m_x.first[right] + m_x.count[right]) * m_shrinkX),
                std::min(m_canvasHeight, (m_y.first[bottom] + m_y.count[bottom]) * m_shrinkY)};
}

void CResampler::ResampleInto(const RgbaImage& part, int32_t firstColumn, int32_t firstRow,
                              const RECT& region, RgbaImage* out)
{
    if (out->width != m_plan.outWidth || out->height != m_plan.outHeight ||
        out->pixels.size() != out->RowBytes() * size_t(out->height))
        *out = BlankOutput();
    const RECT read = CanvasReading(region);
    RECT inside;
    if (m_x.first.empty() || m_y.first.empty() || firstColumn < 0 || firstRow < 0 ||
        read.left < firstColumn || read.top < firstRow ||
        int64_t{read.right} > int64_t{firstColumn} + part.width ||
        int64_t{read.bottom} > int64_t{firstRow} + part.height ||
        part.pixels.size() < part.RowBytes() * size_t(part.height) ||
        !IntersectRect(&inside, &region, &m_plan.dest))
        return;
    // Over a transparent background a pixel that ends transparent is not written (EncodeRow):
    // the part is cleared first.
    if (m_background.transparent)
        for (int32_t y = inside.top; y < inside.bottom; ++y)
            std::memset(out->Row(y) + size_t(inside.left) * 4, 0,
                        size_t(inside.right - inside.left) * 4);
    const RECT& d = m_plan.dest;
    const Columns run{size_t(inside.left - d.left), size_t(inside.right - d.left)};
    ResampleRows(part, firstColumn, firstRow, size_t(inside.top - d.top),
                 size_t(inside.bottom - d.top), run, &m_scratch, out);
}

RgbaImage CResampler::Resample(const RgbaImage& canvas, unsigned threads) const
{
    RgbaImage out = BlankOutput();
    if (!Fits(canvas))
        return out;
    // Bands of equal height write rows of their own; the output is shared without a lock.
    const size_t rows = m_y.first.size();
    const size_t bands = std::min<size_t>(std::max(1u, threads), rows);
    RunInParallel(
        bands, threads, [](size_t) { return Scratch(); },
        [&](Scratch& scratch, size_t band) {
            ResampleRows(canvas, 0, 0, rows * band / bands, rows * (band + 1) / bands, AllColumns(),
                         &scratch, &out);
        });
    return out;
}

CRowFitter::CRowFitter(const CResampler& resampler)
    : m_resampler(resampler)
    , m_out(resampler.BlankOutput())
{
    m_fits = !resampler.m_x.first.empty() && !resampler.m_y.first.empty();
    if (m_fits)
        resampler.PrepareScratch(0, resampler.m_y.first.size(), &m_scratch);
}

bool CResampler::ReadsRow(int32_t y) const
{
    if (m_x.first.empty() || m_y.first.empty() || y < 0 || y >= m_canvasHeight)
        return false;
    const int32_t shrunk = y / m_shrinkY;
    return shrunk >= m_y.first.front() && shrunk < m_y.first.back() + m_y.count.back();
}

void CResampler::TakeShrunkRow(int32_t row, const float* working, Scratch* scratch,
                               size_t* nextOutput, RgbaImage* out) const
{
    FilterAcross(working, AllColumns(), RingRow(scratch, row));
    // Every output row whose run of filtered rows is now complete; the runs' ends never go back,
    // so the ring still holds the whole run of each.
    while (*nextOutput < m_y.first.size() &&
           m_y.first[*nextOutput] + m_y.count[*nextOutput] <= row + 1)
        OutputRow((*nextOutput)++, AllColumns(), scratch, out);
}

bool CRowFitter::Reads(int32_t y) const
{
    return m_fits && m_resampler.ReadsRow(y);
}

void CRowFitter::AddRow(const uint8_t* row)
{
    const int32_t y = m_nextRow++;
    if (!Reads(y))
        return;
    const CResampler& r = m_resampler;
    const int32_t shrunk = y / r.m_shrinkY;
    float* working = m_scratch.working.data();
    const CResampler::Columns all = r.AllColumns();
    if (!r.Averages()) {
        r.AddToColumns(row, 0, true, all, working);
    } else {
        // The block's rows are summed as they come; the block is complete with its last row.
        const int32_t y0 = shrunk * r.m_shrinkY;
        r.AddToColumns(row, 0, y == y0, all, m_scratch.sums.data());
        if (y + 1 != std::min(r.m_canvasHeight, y0 + r.m_shrinkY))
            return;
        r.AverageColumns(shrunk, all, m_scratch.sums.data(), working);
    }
    r.TakeShrunkRow(shrunk, working, &m_scratch, &m_nextOutput, &m_out);
}

RgbaImage CRowFitter::Finish()
{
    return std::move(m_out);
}

CBlockFitter::CBlockFitter(const CResampler& resampler)
    : m_resampler(resampler)
{
    m_fits = !resampler.m_x.first.empty() && !resampler.m_y.first.empty();
    if (!m_fits)
        return;
    const CResampler::Axis& y = resampler.m_y;
    m_firstRow = y.first.front();
    m_rows = y.first.back() + y.count.back() - m_firstRow;
    m_columns = resampler.ShrunkColumns();
    m_sums.assign(size_t(m_rows) * m_columns * 4, 0.0f);
}

void CBlockFitter::AddPixels(int32_t y, int32_t x0, int32_t step, int32_t count,
                             const uint8_t* pixels)
{
    if (!m_fits || !Reads(y) || step < 1 || count < 1)
        return;
    const CResampler& r = m_resampler;
    const std::array<float, 256>& decode = Tables(r.m_light).decode;
    const int64_t shrinkX = r.m_shrinkX;
    const int64_t from = r.m_x.first.front(); // the first shrunk column read
    const int64_t left = from * shrinkX;
    const int64_t right = std::min<int64_t>(r.m_canvasWidth, (from + int64_t(m_columns)) * shrinkX);
    // The first of the pixels at or past the first column read, and its block.
    int64_t i = left > x0 ? (left - x0 + step - 1) / step : 0;
    int64_t x = x0 + i * step;
    if (i >= count || x >= right)
        return;
    int64_t blockEnd = (x / shrinkX + 1) * shrinkX;
    float* sum =
        m_sums.data() +
        (size_t(y / r.m_shrinkY - m_firstRow) * m_columns + size_t(x / shrinkX - from)) * 4;
    for (; i < count && x < right; ++i, x += step) {
        while (x >= blockEnd) {
            blockEnd += shrinkX;
            sum += 4;
        }
        StoreLanes(sum, LoadLanes(sum) + WorkingPixel(decode, pixels + size_t(i) * 4));
    }
}

RgbaImage CBlockFitter::Finish()
{
    RgbaImage out = m_resampler.BlankOutput();
    if (!m_fits)
        return out;
    CResampler::Scratch scratch;
    m_resampler.PrepareScratch(0, m_resampler.m_y.first.size(), &scratch);
    size_t nextOutput = 0;
    for (int32_t row = 0; row < m_rows; ++row) {
        const int32_t shrunk = m_firstRow + row;
        m_resampler.AverageColumns(shrunk, m_resampler.AllColumns(),
                                   m_sums.data() + size_t(row) * m_columns * 4,
                                   scratch.working.data());
        m_resampler.TakeShrunkRow(shrunk, scratch.working.data(), &scratch, &nextOutput, &out);
    }
    return out;
}
