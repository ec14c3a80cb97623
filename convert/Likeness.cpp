// SSIM of a trial GIF against the fitted frames. The windows are square boxes rather than the
// Gaussian of the original paper: their sums slide along a row and down the rows at two
// operations a pixel whatever the window's size, so a trial costs little beside its encoding.
#include "convert/Likeness.h"

#include "convert/ConvertError.h"
#include "convert/Parallel.h"
#include "convert/PictureDecoder.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <array>
#include <functional>

namespace {
constexpr int32_t kWindow = 7;
constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
constexpr double kC2 = (0.03 * 255) * (0.03 * 255);
constexpr float kGrey = 128.0f;
// Luma, then the two chroma channels: the eye tells structure by luma far more than by colour.
constexpr std::array<double, 3> kChannelWeights = {6.0 / 8, 1.0 / 8, 1.0 / 8};

using Plane = std::vector<float>;

// The sums of p over every window of side n that lies inside the w x h plane, row by row
// ((w - n + 1) x (h - n + 1) of them).
std::vector<double> WindowSums(const float* p, int32_t w, int32_t h, int32_t n)
{
    const int32_t ow = w - n + 1;
    const int32_t oh = h - n + 1;
    std::vector<double> across(size_t(ow) * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
        const float* row = p + size_t(y) * size_t(w);
        double* out = across.data() + size_t(y) * size_t(ow);
        double sum = 0;
        for (int32_t x = 0; x < n; ++x)
            sum += row[x];
        out[0] = sum;
        for (int32_t x = 1; x < ow; ++x) {
            sum += double(row[x + n - 1]) - double(row[x - 1]);
            out[x] = sum;
        }
    }
    std::vector<double> sums(size_t(ow) * size_t(oh));
    std::vector<double> column(across.begin(), across.begin() + ow);
    for (int32_t y = 1; y < n; ++y)
        for (int32_t x = 0; x < ow; ++x)
            column[size_t(x)] += across[size_t(y) * size_t(ow) + size_t(x)];
    std::copy(column.begin(), column.end(), sums.begin());
    for (int32_t y = 1; y < oh; ++y) {
        const double* enter = across.data() + size_t(y + n - 1) * size_t(ow);
        const double* leave = across.data() + size_t(y - 1) * size_t(ow);
        double* out = sums.data() + size_t(y) * size_t(ow);
        for (int32_t x = 0; x < ow; ++x) {
            column[size_t(x)] += enter[x] - leave[x];
            out[x] = column[size_t(x)];
        }
    }
    return sums;
}

std::vector<float> Products(const Plane& a, const Plane& b)
{
    std::vector<float> out(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        out[i] = a[i] * b[i];
    return out;
}

int32_t WindowSide(int32_t width, int32_t height)
{
    return std::max(1, std::min({kWindow, width, height}));
}

bool Inside(const std::optional<TransparentWindow>& r, int32_t x, int32_t y)
{
    return r && x >= r->x && x < r->x + r->w && y >= r->y && y < r->y + r->h;
}

// Luma and chroma of a picture laid over mid grey; the ignored part is grey.
std::array<Plane, 3> ToChannels(const RgbaImage& image,
                                const std::optional<TransparentWindow>& ignored)
{
    const size_t count = size_t(image.width) * size_t(image.height);
    std::array<Plane, 3> c;
    for (Plane& plane : c)
        plane.resize(count);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* p = image.Row(y);
        for (int32_t x = 0; x < image.width; ++x, p += 4) {
            const size_t i = size_t(y) * size_t(image.width) + size_t(x);
            float r = kGrey, g = kGrey, b = kGrey;
            if (!Inside(ignored, x, y)) {
                const float a = p[3] / 255.0f;
                r = a * p[0] + (1 - a) * kGrey;
                g = a * p[1] + (1 - a) * kGrey;
                b = a * p[2] + (1 - a) * kGrey;
            }
            c[0][i] = 0.299f * r + 0.587f * g + 0.114f * b;
            c[1][i] = -0.168736f * r - 0.331264f * g + 0.5f * b + 128;
            c[2][i] = 0.5f * r - 0.418688f * g - 0.081312f * b + 128;
        }
    }
    return c;
}
} // namespace

// A reference picture: its channels, and each window's mean and variance in every channel.
struct CLikeness::Channels
{
    int32_t width = 0;
    int32_t height = 0;
    std::array<Plane, 3> planes;
    std::array<std::vector<double>, 3> means;
    std::array<std::vector<double>, 3> variances;

    Channels(const RgbaImage& image, const std::optional<TransparentWindow>& ignored)
        : width(image.width)
        , height(image.height)
        , planes(ToChannels(image, ignored))
    {
        const int32_t n = WindowSide(width, height);
        const double area = double(n) * n;
        for (size_t k = 0; k < planes.size(); ++k) {
            means[k] = WindowSums(planes[k].data(), width, height, n);
            variances[k] = WindowSums(Products(planes[k], planes[k]).data(), width, height, n);
            for (size_t i = 0; i < means[k].size(); ++i) {
                means[k][i] /= area;
                variances[k][i] = variances[k][i] / area - means[k][i] * means[k][i];
            }
        }
    }

    // The weighted SSIM of another picture of the same size against this one.
    double Against(const std::array<Plane, 3>& other) const
    {
        double score = 0;
        for (size_t k = 0; k < planes.size(); ++k)
            score += kChannelWeights[k] * ChannelAgainst(k, other[k]);
        return score;
    }

private:
    // The mean SSIM of channel k of another picture. The window sums of its values, their
    // squares and their products with this one's slide along each row into three rows of sums,
    // then down the rows, each window's SSIM taken as its sums are complete.
    double ChannelAgainst(size_t k, const Plane& y) const
    {
        const int32_t n = WindowSide(width, height);
        const double area = double(n) * n;
        const int32_t ow = width - n + 1;
        const int32_t oh = height - n + 1;
        const Plane& x = planes[k];
        const size_t across = size_t(ow) * size_t(height);
        std::vector<float> sums(across), squares(across), cross(across);
        for (int32_t row = 0; row < height; ++row) {
            const size_t in = size_t(row) * size_t(width);
            const size_t out = size_t(row) * size_t(ow);
            double s = 0, q = 0, c = 0;
            for (int32_t i = 0; i < width; ++i) {
                const double v = y[in + size_t(i)];
                s += v;
                q += v * v;
                c += v * x[in + size_t(i)];
                if (i >= n) {
                    const double w = y[in + size_t(i - n)];
                    s -= w;
                    q -= w * w;
                    c -= w * x[in + size_t(i - n)];
                }
                if (i >= n - 1) {
                    sums[out + size_t(i - n + 1)] = float(s);
                    squares[out + size_t(i - n + 1)] = float(q);
                    cross[out + size_t(i - n + 1)] = float(c);
                }
            }
        }
        std::vector<double> s(size_t(ow), 0.0), q(size_t(ow), 0.0), c(size_t(ow), 0.0);
        double total = 0;
        for (int32_t row = 0; row < height; ++row) {
            const size_t enter = size_t(row) * size_t(ow);
            for (size_t i = 0; i < size_t(ow); ++i) {
                s[i] += sums[enter + i];
                q[i] += squares[enter + i];
                c[i] += cross[enter + i];
            }
            if (row >= n) {
                const size_t leave = size_t(row - n) * size_t(ow);
                for (size_t i = 0; i < size_t(ow); ++i) {
                    s[i] -= sums[leave + i];
                    q[i] -= squares[leave + i];
                    c[i] -= cross[leave + i];
                }
            }
            if (row < n - 1)
                continue;
            const size_t window = size_t(row - n + 1) * size_t(ow);
            for (size_t i = 0; i < size_t(ow); ++i) {
                const double mx = means[k][window + i];
                const double vx = variances[k][window + i];
                const double my = s[i] / area;
                const double vy = q[i] / area - my * my;
                const double cxy = c[i] / area - mx * my;
                total += (2 * mx * my + kC1) * (2 * cxy + kC2) /
                         ((mx * mx + my * my + kC1) * (vx + vy + kC2));
            }
        }
        return total / (double(ow) * double(oh));
    }
};

double PictureLikeness(const RgbaImage& a, const RgbaImage& b)
{
    const CLikeness::Channels reference(a, std::nullopt);
    return reference.Against(ToChannels(b, std::nullopt));
}

CLikeness::CLikeness(const std::vector<RgbaFrame>& frames, const std::vector<TimedFrame>& playback,
                     const std::optional<TransparentWindow>& ignored)
{
    if (frames.empty() || playback.empty())
        return;
    m_width = frames[0].image.width;
    m_height = frames[0].image.height;
    // As the GIF plays it: no delay shorter than the shortest one written.
    std::vector<double> starts;
    double total = 0;
    for (const TimedFrame& t : playback) {
        starts.push_back(total);
        total += std::max(t.delay, kShortestDelay);
    }
    std::vector<size_t> slots(frames.size(), SIZE_MAX);
    const auto referenceOf = [&](size_t position) {
        const size_t frame = std::min(size_t(playback[position].frame), frames.size() - 1);
        if (slots[frame] == SIZE_MAX) {
            slots[frame] = m_references.size();
            m_references.emplace_back(frames[frame].image, ignored);
        }
        return slots[frame];
    };
    if (playback.size() <= size_t(kLikenessSamples)) {
        for (size_t i = 0; i < playback.size(); ++i) {
            const double delay = std::max(playback[i].delay, kShortestDelay);
            m_samples.push_back(Sample{starts[i] + delay / 2, delay, referenceOf(i)});
        }
        return;
    }
    size_t position = 0;
    for (int k = 0; k < kLikenessSamples; ++k) {
        const double time = (k + 0.5) * total / kLikenessSamples;
        while (position + 1 < playback.size() && starts[position + 1] <= time)
            ++position;
        m_samples.push_back(Sample{time, 1.0, referenceOf(position)});
    }
}

CLikeness::~CLikeness() = default;

namespace {
// Judges each frame of a decoded GIF as it arrives against the samples it is on show for.
class CJudgingSink final : public CFrameSink
{
public:
    using Judge = std::function<void(const RgbaImage& canvas, double until)>;
    CJudgingSink(int32_t width, int32_t height, Judge judge)
        : m_width(width)
        , m_height(height)
        , m_judge(std::move(judge))
    {}

    int Begin(const PictureHeader& header) override
    {
        if (header.width != m_width || header.height != m_height)
            RaiseConvertError(FormatString("a trial GIF is %dx%d, not %dx%d", header.width,
                                           header.height, m_width, m_height));
        return 1;
    }

    void Frame(const RgbaImage& canvas, int32_t delay) override
    {
        m_time += delay;
        m_judge(canvas, m_time);
        m_last = canvas;
    }

    // The samples past the GIF's end against its last frame.
    void Finish()
    {
        if (m_last.width > 0)
            m_judge(m_last, 1e300);
    }

private:
    int32_t m_width;
    int32_t m_height;
    Judge m_judge;
    double m_time = 0;
    RgbaImage m_last;
};
} // namespace

double CLikeness::Score(const std::vector<uint8_t>& gif, const ImportLimits& limits,
                        unsigned threads) const
{
    if (m_samples.empty())
        return 1.0;
    // The decoder reuses its canvas: each frame on show at a sample is copied, then the frames
    // are judged on a few threads.
    struct Shown
    {
        RgbaImage canvas;
        size_t first = 0; // the samples it is on show at, [first, end)
        size_t end = 0;
    };
    std::vector<Shown> shown;
    size_t next = 0;
    CJudgingSink sink(m_width, m_height, [&](const RgbaImage& canvas, double until) {
        const size_t first = next;
        while (next < m_samples.size() && m_samples[next].time < until)
            ++next;
        if (next > first)
            shown.push_back(Shown{canvas, first, next});
    });
    DecodeGifPicture(gif.data(), gif.size(), limits, sink);
    sink.Finish();
    std::vector<double> scores(m_samples.size(), 0.0);
    RunInParallel(
        shown.size(), threads, [](size_t) { return 0; },
        [&](int, size_t k) {
            const std::array<Plane, 3> channels = ToChannels(shown[k].canvas, std::nullopt);
            for (size_t i = shown[k].first; i < shown[k].end; ++i)
                scores[i] = m_references[m_samples[i].reference].Against(channels);
        });
    double score = 0;
    double weights = 0;
    for (size_t i = 0; i < next; ++i) {
        score += m_samples[i].weight * scores[i];
        weights += m_samples[i].weight;
    }
    return weights > 0 ? score / weights : 0.0;
}

double CLikeness::Ceiling(const std::vector<RgbaFrame>& frames,
                          const std::vector<TimedFrame>& shown, unsigned threads) const
{
    if (m_samples.empty() || frames.empty() || shown.empty())
        return 1.0;
    // Each sample against the frame on show at its moment, timed as the GIF would be.
    std::vector<size_t> onShow(m_samples.size());
    double start = 0;
    size_t position = 0;
    for (size_t i = 0; i < m_samples.size(); ++i) {
        while (position + 1 < shown.size() &&
               start + std::max(shown[position].delay, kShortestDelay) <= m_samples[i].time) {
            start += std::max(shown[position].delay, kShortestDelay);
            ++position;
        }
        onShow[i] = std::min(size_t(shown[position].frame), frames.size() - 1);
    }
    std::vector<double> scores(m_samples.size(), 0.0);
    RunInParallel(
        m_samples.size(), threads, [](size_t) { return 0; },
        [&](int, size_t i) {
            const RgbaImage& image = frames[onShow[i]].image;
            scores[i] =
                m_references[m_samples[i].reference].Against(ToChannels(image, std::nullopt));
        });
    double score = 0;
    double weights = 0;
    for (size_t i = 0; i < m_samples.size(); ++i) {
        score += m_samples[i].weight * scores[i];
        weights += m_samples[i].weight;
    }
    return weights > 0 ? score / weights : 0.0;
}
