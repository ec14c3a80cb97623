// The float reference, the grey backdrop and SSIM for the import benchmark.
#include "Quality.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace importbench {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLanczosLobes = 3.0;
constexpr float kMidGrey = 128.0f;

// The kernel is sinc(x) * sinc(x / 3), even in x. At zero the formula is 0 / 0, so its limit 1 is
// returned, and from three lobes outward the weight is 0.
double Lanczos3(double x)
{
    x = std::fabs(x);
    if (x < 1e-9)
        return 1.0;
    if (x >= kLanczosLobes)
        return 0.0;
    const double px = kPi * x;
    return kLanczosLobes * std::sin(px) * std::sin(px / kLanczosLobes) / (px * px);
}

// The taps of one destination pixel along one axis: the first source index and the weights,
// normalised to sum to one.
struct Taps
{
    // May be negative, and the last tap may pass the far edge; the indices are clamped when the
    // source is read.
    int32_t first = 0;
    std::vector<float> weights;
};

// start and span are in source pixels and may be fractional; size counts destination pixels. The
// result holds one entry per destination pixel, which ResampleLanczos3 applies along one axis.
std::vector<Taps> MakeTaps(double start, double span, int32_t size)
{
    const double scale = double(size) / span;    // destination pixels per source pixel
    const double stretch = std::min(1.0, scale); // kernel narrowing when reducing
    // In source pixels: 3 when enlarging, wider when reducing so that every source pixel
    // contributes. Reducing 640 to 320 gives a stretch of 0.5 and a radius of 6.
    const double radius = kLanczosLobes / stretch;
    std::vector<Taps> taps(static_cast<size_t>(size));
    for (int32_t d = 0; d < size; ++d) {
        // Pixel centres lie at halves. With start 0 and scale 0.5, pixel 0 has its centre at 1.0,
        // between source pixels 0 and 1, and its taps run from -5 to 7.
        const double centre = start + (d + 0.5) / scale; // in source pixel coordinates
        const int32_t first = int32_t(std::floor(centre - radius));
        const int32_t last = int32_t(std::ceil(centre + radius));
        std::vector<double> w;
        double sum = 0;
        for (int32_t s = first; s <= last; ++s) {
            w.push_back(Lanczos3((s + 0.5 - centre) * stretch));
            sum += w.back();
        }
        taps[d].first = first;
        // The sampled weights do not sum to exactly one; dividing by their sum keeps a flat area
        // at its own value.
        for (double v : w)
            taps[d].weights.push_back(float(v / sum));
    }
    return taps;
}

// Taps outside the image read the nearest edge pixel, so the border colour is repeated instead of
// fading to zero.
int32_t Clamp(int32_t v, int32_t size)
{
    return std::min(std::max(v, 0), size - 1);
}

// Takes 0..255 and returns 0..1; LinearToSrgb goes the other way between the same scales.
float SrgbToLinear(float v)
{
    v /= 255.0f;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float LinearToSrgb(float v)
{
    // Bounds the result to 0..255 whatever the filter's overshoot put in.
    v = std::min(std::max(v, 0.0f), 1.0f);
    const float s = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    return s * 255.0f;
}

// The weights sum to one, so a grey keeps its value. Both callers pass sRGB-coded 0..255 values,
// not linear light.
float Luma(float r, float g, float b)
{
    return 0.299f * r + 0.587f * g + 0.114f * b;
}

} // namespace

// The larger scale fills the target on both axes, and what sticks out on the other axis is cropped
// equally from both sides. For 400 x 300 into 100 x 100 the scale is 1/3, so the window is 300 x
// 300 at left 50, top 0.
SourceWindow FillWindow(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height)
{
    const double scale = std::max(double(width) / sourceWidth, double(height) / sourceHeight);
    const double w = width / scale;
    const double h = height / scale;
    return SourceWindow{(sourceWidth - w) / 2, (sourceHeight - h) / 2, w, h};
}

// Channels are interleaved and filtered alike. The result is not clamped: negative lobes can push
// it below or above the source's range, and the caller has to deal with that.
std::vector<float> ResampleLanczos3(const std::vector<float>& source, int32_t sourceWidth,
                                    int32_t sourceHeight, int channels, const SourceWindow& window,
                                    int32_t width, int32_t height)
{
    const std::vector<Taps> across = MakeTaps(window.left, window.width, width);
    const std::vector<Taps> down = MakeTaps(window.top, window.height, height);
    // Rows first: every source row reduced to the destination width.
    std::vector<float> rows(size_t(width) * sourceHeight * channels, 0.0f);
    for (int32_t y = 0; y < sourceHeight; ++y) {
        const float* in = &source[size_t(y) * sourceWidth * channels];
        float* out = &rows[size_t(y) * width * channels];
        for (int32_t x = 0; x < width; ++x) {
            const Taps& t = across[size_t(x)];
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const float* px = in + size_t(Clamp(t.first + int32_t(k), sourceWidth)) * channels;
                for (int c = 0; c < channels; ++c)
                    out[size_t(x) * channels + c] += t.weights[k] * px[c];
            }
        }
    }
    std::vector<float> result(size_t(width) * height * channels, 0.0f);
    for (int32_t y = 0; y < height; ++y) {
        const Taps& t = down[size_t(y)];
        float* out = &result[size_t(y) * width * channels];
        for (size_t k = 0; k < t.weights.size(); ++k) {
            // The second pass adds whole weighted rows, running through memory in order instead of
            // jumping down columns.
            const float* in =
                &rows[size_t(Clamp(t.first + int32_t(k), sourceHeight)) * width * channels];
            for (size_t i = 0; i < size_t(width) * channels; ++i)
                out[i] += t.weights[k] * in[i];
        }
    }
    return result;
}

// Premultiplies, crops and scales, lays the result on grey and reduces it to luma. linearLight
// chooses the space for filtering and blending; dx and dy shift the sampling window, in
// destination pixels.
LumaImage ReferenceFill(const Frame& source, int32_t width, int32_t height, bool linearLight,
                        double dx, double dy)
{
    // The table fixes the working scale, 0..1 in linear light and 0..255 otherwise; full below
    // must agree with it.
    std::array<float, 256> decode{};
    for (int v = 0; v < 256; ++v)
        decode[size_t(v)] = linearLight ? SrgbToLinear(float(v)) : float(v);
    const size_t pixels = size_t(source.width) * source.height;
    // Colour is weighted by alpha before filtering so that the hidden colour of transparent pixels
    // cannot bleed into visible edges. Alpha itself is never gamma decoded.
    std::vector<float> premultiplied(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const float a = source.rgba[i * 4 + 3] / 255.0f;
        for (int c = 0; c < 3; ++c)
            premultiplied[i * 4 + c] = decode[source.rgba[i * 4 + c]] * a;
        premultiplied[i * 4 + 3] = a;
    }
    SourceWindow window = FillWindow(source.width, source.height, width, height);
    // One destination pixel spans window.width / width source pixels: with a window of 300 for a
    // width of 100, a dx of 0.5 moves the window 1.5 source pixels to the right.
    window.left += dx * window.width / width;
    window.top += dy * window.height / height;
    const std::vector<float> scaled =
        ResampleLanczos3(premultiplied, source.width, source.height, 4, window, width, height);
    // The backdrop goes through the same table, so it is blended in the same space as the picture.
    const float grey = decode[size_t(kMidGrey)];
    const float full = linearLight ? 1.0f : 255.0f;
    LumaImage image{width, height, std::vector<float>(size_t(width) * height)};
    for (size_t i = 0; i < image.luma.size(); ++i) {
        // Lanczos rings; keep alpha in range and colour within what alpha allows.
        const float a = std::min(std::max(scaled[i * 4 + 3], 0.0f), 1.0f);
        float rgb[3];
        for (int c = 0; c < 3; ++c) {
            const float premul = std::min(std::max(scaled[i * 4 + c], 0.0f), a * full);
            // premul already contains alpha, so only the grey is weighted here.
            const float v = premul + (1.0f - a) * grey;
            rgb[c] = linearLight ? LinearToSrgb(v) : std::round(v);
        }
        image.luma[i] = Luma(rgb[0], rgb[1], rgb[2]);
    }
    return image;
}

// Alpha is a switch here, shown or not, where ReferenceFill blends partial alpha into the grey.
LumaImage OverGrey(const Frame& frame)
{
    LumaImage image{frame.width, frame.height,
                    std::vector<float>(size_t(frame.width) * frame.height)};
    for (size_t i = 0; i < image.luma.size(); ++i) {
        const uint8_t* px = &frame.rgba[i * 4];
        image.luma[i] = px[3] < 128 ? kMidGrey : Luma(px[0], px[1], px[2]);
    }
    return image;
}

namespace {

// Odd, so that the window has a middle sample: offsets run from -5 to 5.
constexpr int kWindow = 11;
constexpr double kSigma = 1.5;

std::array<double, kWindow> GaussianWeights()
{
    std::array<double, kWindow> w{};
    double sum = 0;
    for (int i = 0; i < kWindow; ++i) {
        const double d = i - kWindow / 2;
        w[size_t(i)] = std::exp(-d * d / (2 * kSigma * kSigma));
        sum += w[size_t(i)];
    }
    for (double& v : w)
        v /= sum;
    return w;
}

// The Gaussian-weighted local mean of a product of the two images, at every window position
// inside the image: a separable filter, rows then columns.
std::vector<double> LocalMean(const std::vector<double>& values, int32_t width, int32_t height)
{
    static const std::array<double, kWindow> w = GaussianWeights();
    // Only positions where the window fits are kept, so 320 values give 310. Both sizes must be at
    // least kWindow, which Ssim checks before calling.
    const int32_t outW = width - kWindow + 1;
    const int32_t outH = height - kWindow + 1;
    std::vector<double> rows(size_t(outW) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < outW; ++x) {
            double sum = 0;
            for (int k = 0; k < kWindow; ++k)
                sum += w[size_t(k)] * values[size_t(y) * width + x + k];
            rows[size_t(y) * outW + x] = sum;
        }
    std::vector<double> result(size_t(outW) * outH);
    for (int32_t y = 0; y < outH; ++y)
        for (int32_t x = 0; x < outW; ++x) {
            double sum = 0;
            for (int k = 0; k < kWindow; ++k)
                sum += w[size_t(k)] * rows[size_t(y + k) * outW + x];
            result[size_t(y) * outW + x] = sum;
        }
    return result;
}

} // namespace

// The mean, over all window positions, of the local similarity of the two lumas; identical images
// give 1.
double Ssim(const LumaImage& a, const LumaImage& b)
{
    // Images that cannot be compared score 0 instead of raising an error.
    if (a.width != b.width || a.height != b.height || a.width < kWindow || a.height < kWindow)
        return 0.0;
    // Small constants for the 0..255 range that keep the quotient finite where both images are
    // black or flat.
    const double c1 = (0.01 * 255) * (0.01 * 255);
    const double c2 = (0.03 * 255) * (0.03 * 255);
    const size_t n = a.luma.size();
    std::vector<double> x(n), y(n), xx(n), yy(n), xy(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = a.luma[i];
        y[i] = b.luma[i];
        xx[i] = x[i] * x[i];
        yy[i] = y[i] * y[i];
        xy[i] = x[i] * y[i];
    }
    const std::vector<double> mx = LocalMean(x, a.width, a.height);
    const std::vector<double> my = LocalMean(y, a.width, a.height);
    const std::vector<double> mxx = LocalMean(xx, a.width, a.height);
    const std::vector<double> myy = LocalMean(yy, a.width, a.height);
    const std::vector<double> mxy = LocalMean(xy, a.width, a.height);
    double sum = 0;
    for (size_t i = 0; i < mx.size(); ++i) {
        // Variance as the mean of squares less the square of the mean, and covariance likewise;
        // this holds because all five means use the same weights.
        const double vx = mxx[i] - mx[i] * mx[i];
        const double vy = myy[i] - my[i] * my[i];
        const double cov = mxy[i] - mx[i] * my[i];
        sum += ((2 * mx[i] * my[i] + c1) * (2 * cov + c2)) /
               ((mx[i] * mx[i] + my[i] * my[i] + c1) * (vx + vy + c2));
    }
    return sum / double(mx.size());
}

namespace {

// Browsers show a GIF delay below 2 hundredths as 10; both timelines are read the same way.
int ShownDelay(int delayCs)
{
    return delayCs < 2 ? 10 : delayCs;
}

} // namespace

// Gives, for each reference frame, the index of the output frame on show at its middle. With no
// output frames the zeros returned refer to nothing.
std::vector<size_t> MatchFrames(const std::vector<int>& referenceDelays,
                                const std::vector<int>& outputDelays)
{
    std::vector<size_t> match(referenceDelays.size(), 0);
    if (outputDelays.empty())
        return match;
    // Equal counts are paired by position, whatever the delays say.
    if (referenceDelays.size() == outputDelays.size()) {
        for (size_t i = 0; i < match.size(); ++i)
            match[i] = i;
        return match;
    }
    double referenceTotal = 0, outputTotal = 0;
    for (int d : referenceDelays)
        referenceTotal += ShownDelay(d);
    for (int d : outputDelays)
        outputTotal += ShownDelay(d);
    // Scales the output's timeline to the reference's length. ShownDelay never returns less than
    // 2, so the total is not zero here.
    const double stretch = referenceTotal / outputTotal;
    double start = 0;
    for (size_t i = 0; i < match.size(); ++i) {
        // The middle keeps clear of frame boundaries. Four reference frames of 4 against two
        // output frames of 8 have middles 2, 6, 10 and 14, and match 0, 0, 1, 1.
        const double middle = start + ShownDelay(referenceDelays[i]) / 2.0;
        start += ShownDelay(referenceDelays[i]);
        double outputStart = 0;
        size_t j = 0;
        // Stops at the output frame whose end lies after the middle; the bound on j keeps the last
        // frame if rounding would run past it.
        while (j + 1 < outputDelays.size() &&
               (outputStart + ShownDelay(outputDelays[j])) * stretch <= middle) {
            outputStart += ShownDelay(outputDelays[j]);
            ++j;
        }
        match[i] = j;
    }
    return match;
}

} // namespace importbench
