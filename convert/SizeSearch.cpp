// The search over three ladders: palette sizes, lossy tolerances and frame steps. It leans on a
// property true of the pictures tried, though not promised: more colours, a smaller tolerance or
// a smaller step never make a smaller GIF. So along each frame step it finds the most colours
// that fit with the least loss (the line through the bytes measured, against the bits a pixel
// takes, points at it), then walks up the palettes, each with the smallest tolerance that fits
// it, while any fits. Bytes are measured, never predicted: only a GIF made and found to fit is
// judged, and every one that fits is.
#include "convert/SizeSearch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>

namespace {
constexpr int kColourLadder[] = {192, 128, 96, 64, 48, 32, 24, 16, 12, 8, 6, 4, 3, 2};
// Above the import's own tolerance (10): on the import benchmark's photo, 18, 26 and 40 make the
// GIF 3, 8 and 13% smaller than at 12 for 0.00005, 0.0003 and 0.0011 of SSIM; on the wave animation
// 8, 13 and 22% for 0.0009, 0.002 and 0.005.
constexpr double kToleranceLadder[] = {18.0, 26.0, 40.0};
constexpr int32_t kStepLadder[] = {1, 2, 3, 4, 6, 8};

using Key = std::tuple<int, int, int>; // indices into the colour, tolerance and step ladders

class CSearch
{
public:
    CSearch(CTrialMaker& maker, const CLikeness& likeness, const SizeSearchSpace& space,
            const ImportLimits& limits, const std::function<void(int, int)>& progress)
        : m_maker(maker)
        , m_likeness(likeness)
        , m_space(space)
        , m_limits(limits)
        , m_progress(progress)
    {
        m_colours.push_back(space.colors);
        for (const int c : kColourLadder)
            if (c < space.colors)
                m_colours.push_back(c);
        m_tolerances.push_back(space.tolerance);
        for (const double t : kToleranceLadder)
            if (t > space.tolerance)
                m_tolerances.push_back(t);
        for (const int32_t s : kStepLadder)
            if (s == 1 || s < space.frames)
                m_steps.push_back(s);
    }

    SizeChoice Run()
    {
        const int lastColour = int(m_colours.size()) - 1;
        const int lastTolerance = int(m_tolerances.size()) - 1;
        const int lastStep = int(m_steps.size()) - 1;
        // The trial of the most colours, least loss and every frame: when it fits, no other can
        // look better. Then the smallest, which tells at once whether any fits.
        if (Fits(0, 0, 0)) {
            JudgeStep(0);
        } else if (Fits(lastColour, lastTolerance, lastStep)) {
            std::optional<int> above; // the most colours that fitted at the step before
            for (int s = 0; s <= lastStep && !m_exhausted; ++s) {
                // The fitted frames themselves, kept at this step, look no better than what
                // fitted before: no GIF of this step or a larger one can.
                if (s > 0 && m_best && m_space.stepCeiling &&
                    m_space.stepCeiling(m_steps[size_t(s)]) <= m_choice.score) {
                    m_hopelessFrom = s;
                    break;
                }
                if (!above && s > 0 && !Fits(lastColour, lastTolerance, s))
                    continue;
                const std::optional<int> first = MostColours(0, s, above);
                if (first)
                    above = *first;
                Staircase(first.value_or(lastColour + 1), s);
                const bool improved = JudgeStep(s);
                // A larger step drops frames: once it no longer looks better, the next will not;
                // nor can it once every frame fits with the most colours and least loss.
                if ((s > 0 && !improved && m_best) || first == 0)
                    break;
            }
            JudgeStep(-1); // the smallest, and what fitted when the trials ran out
            Refine();
        }
        if (m_best)
            Choose();
        return m_choice;
    }

private:
    Key Canonical(int c, int t, int s)
    {
        // A palette whose colours lie further apart than the tolerance makes the GIF of the
        // least one.
        if (t > 0 && m_tolerances[size_t(t)] <
                         m_maker.LossFreeBelow(m_colours[size_t(c)], m_steps[size_t(s)]))
            t = 0;
        return Key{c, t, s};
    }

    Reduction ReductionOf(const Key& key) const
    {
        return Reduction{m_colours[size_t(std::get<0>(key))],
                         m_tolerances[size_t(std::get<1>(key))], m_steps[size_t(std::get<2>(key))]};
    }

    // Whether the GIF of (colour, tolerance, step) fits, made once; false once out of trials.
    bool Fits(int c, int t, int s)
    {
        if (const auto known = m_bytes.find(Key{c, t, s}); known != m_bytes.end())
            return known->second <= m_space.maxBytes;
        const Key key = Canonical(c, t, s);
        m_canonical[Key{c, t, s}] = key;
        m_canonical[key] = key;
        if (const auto known = m_bytes.find(key); known != m_bytes.end()) {
            m_bytes[Key{c, t, s}] = known->second;
            return known->second <= m_space.maxBytes;
        }
        if (m_choice.trials >= kMaxSizeTrials) {
            m_exhausted = true;
            return false;
        }
        const std::vector<uint8_t>& gif = m_maker.Make(ReductionOf(key));
        m_last = key;
        ++m_choice.trials;
        m_choice.smallest =
            m_choice.trials == 1 ? gif.size() : std::min(m_choice.smallest, gif.size());
        m_bytes[key] = gif.size();
        m_bytes[Key{c, t, s}] = gif.size();
        const bool fits = gif.size() <= m_space.maxBytes;
        if (fits)
            m_unjudged[key] = gif;
        if (m_progress)
            m_progress(m_choice.trials, kMaxSizeTrials);
        return fits;
    }

    // The bytes measured at (c, t, s), if any.
    std::optional<size_t> Measured(int c, int t, int s) const
    {
        const auto known = m_bytes.find(Key{c, t, s});
        return known == m_bytes.end() ? std::nullopt : std::optional<size_t>(known->second);
    }

    // The index strictly between miss and fit to try next: where the line through the bytes at
    // the two ends (against the bits a pixel takes, log2 of the colours) reaches the most bytes.
    // An end not measured yet is estimated: no colours make no bytes, and the most colours the
    // bytes of the first trial, less for a larger step.
    int NextProbe(int miss, int fit, int t, int s, int probes) const
    {
        if (fit - miss > 4 && probes >= 4)
            return miss + (fit - miss) / 2;
        const int last = int(m_colours.size()) - 1;
        const auto bits = [&](int c) { return std::log2(double(m_colours[size_t(c)])); };
        // An end not measured yet: the first trial's bytes (every colour, the least loss), shared
        // among the frames the step keeps; the smallest GIF's (the fewest colours, the most
        // loss, the largest step), as many times over as the steps' ratio.
        double xMiss = bits(0);
        double bMiss = double(m_bytes.at(Key{0, 0, 0})) / m_steps[size_t(s)];
        if (miss >= 0) {
            xMiss = bits(miss);
            if (const auto b = Measured(miss, t, s))
                bMiss = double(*b);
        }
        const int lastStep = int(m_steps.size()) - 1;
        double xFit = bits(last);
        double bFit = double(m_bytes.at(Key{last, int(m_tolerances.size()) - 1, lastStep})) *
                      m_steps[size_t(lastStep)] / m_steps[size_t(s)];
        if (fit <= last) {
            xFit = bits(fit);
            if (const auto b = Measured(fit, t, s))
                bFit = double(*b);
        }
        // Between a line in the bytes and one in their logarithm: a photo's bytes grow about
        // evenly with the bits a pixel takes, a flat drawing's faster the more colours it has.
        const double want = double(m_space.maxBytes);
        double x = (xMiss + xFit) / 2;
        if (bMiss > bFit && bFit > 0 && want > 0) {
            const double even = xFit + (want - bFit) / (bMiss - bFit) * (xMiss - xFit);
            const double faster =
                xFit + std::log(want / bFit) / std::log(bMiss / bFit) * (xMiss - xFit);
            x = (even + faster) / 2;
        }
        int best = miss + 1;
        for (int c = miss + 1; c < fit && c <= last; ++c)
            if (std::fabs(bits(c) - x) < std::fabs(bits(best) - x))
                best = c;
        return best;
    }

    // The most colours (the lowest index) that fit at tolerance t and step s, if any. known: an
    // index that fitted at a smaller step, so fits here too. The line through the two ends of
    // what is known finds it in two to four trials; halving from the fifth keeps a picture whose
    // bytes follow no line from taking more.
    std::optional<int> MostColours(int t, int s, std::optional<int> known)
    {
        int fit = known ? *known : int(m_colours.size());
        int miss = -1; // the most colours known not to fit
        for (int c = 0; c < int(m_colours.size()); ++c) {
            if (const auto b = Measured(c, t, s)) {
                if (*b <= m_space.maxBytes)
                    fit = std::min(fit, c);
                else
                    miss = std::max(miss, c);
            }
        }
        miss = std::min(miss, fit - 1);
        for (int probes = 0; fit - miss > 1 && !m_exhausted; ++probes) {
            const int probe = NextProbe(miss, fit, t, s, probes);
            if (Fits(probe, t, s))
                fit = probe;
            else
                miss = probe;
        }
        if (fit >= int(m_colours.size()) || (m_exhausted && !Measured(fit, t, s)))
            return std::nullopt;
        return fit;
    }

    // From the most colours that fit with the least loss (or none), each larger palette with the
    // smallest tolerance that fits it, until one fits with none, or looks worse than the one
    // before: more colours bought with more loss only look worse from there on.
    void Staircase(int first, int s)
    {
        // The first is judged where it was made at this step (not only known from the step
        // before).
        std::optional<double> before;
        if (first < int(m_colours.size()))
            before = Judge(Key{first, 0, s});
        int t = 0;
        for (int c = first - 1; c >= 0 && !m_exhausted; --c) {
            while (t < int(m_tolerances.size()) && !Fits(c, t, s))
                ++t;
            if (t == int(m_tolerances.size()))
                break;
            const std::optional<double> score = Judge(Key{c, t, s});
            if (before && score && *score < *before)
                break;
            before = score;
        }
    }

    // The likeness of a GIF made that fitted, judged once (none for one not made or too large);
    // the best-looking is kept.
    std::optional<double> Judge(const Key& trial)
    {
        const auto canonical = m_canonical.find(trial);
        if (canonical == m_canonical.end())
            return std::nullopt;
        const Key key = canonical->second;
        if (const auto known = m_scores.find(key); known != m_scores.end())
            return known->second;
        const auto gif = m_unjudged.find(key);
        if (gif == m_unjudged.end())
            return std::nullopt;
        const double score = m_likeness.Score(gif->second, m_limits, m_space.threads);
        if (!m_best || score > m_choice.score) {
            m_best = key;
            m_choice.score = score;
            m_choice.bytes = gif->second.size();
        }
        m_unjudged.erase(gif);
        m_scores[key] = score;
        return score;
    }

    // Judges every GIF of step s (for -1, of every step not known to look worse) that fitted. Every
    // one is judged, not only those with the most colours for their loss: a few colours dithered
    // may look worse than fewer. Returns whether the best-looking is now one of this step's.
    bool JudgeStep(int s)
    {
        std::vector<Key> keys;
        for (const auto& [key, gif] : m_unjudged)
            if (s < 0 ? !m_best || std::get<2>(key) < m_hopelessFrom : std::get<2>(key) == s)
                keys.push_back(key);
        for (const Key& key : keys)
            Judge(key);
        return m_best && std::get<2>(*m_best) == s;
    }

    // Between the colours of the best and the next size up the ladder, which did not fit at the
    // same loss and step: the count the line through their bytes puts at the most bytes, when
    // that is a few colours more. One trial, judged like the others.
    void Refine()
    {
        if (!m_best || m_exhausted)
            return;
        const auto [c, t, s] = *m_best;
        const std::optional<size_t> here = Measured(c, t, s);
        const std::optional<size_t> above = c > 0 ? Measured(c - 1, t, s) : std::nullopt;
        if (!here || !above || *above <= m_space.maxBytes || *above <= *here)
            return;
        const int fewer = m_colours[size_t(c)];
        const int more = m_colours[size_t(c - 1)];
        const double share = double(m_space.maxBytes - *here) / double(*above - *here);
        const int colors = fewer + int(share * (more - fewer));
        if (colors < fewer + std::max(2, fewer / 8))
            return;
        m_colours.push_back(colors); // past the ladder's end: no search walks it any more
        const int index = int(m_colours.size()) - 1;
        if (Fits(index, t, s))
            Judge(Key{index, t, s});
    }

    // The best-looking GIF, made again unless it was the last made, kept by the maker.
    void Choose()
    {
        m_choice.found = true;
        m_choice.reduction = ReductionOf(*m_best);
        if (m_last != *m_best) {
            m_maker.Make(m_choice.reduction);
            ++m_choice.trials;
        }
        m_maker.KeepLast();
    }

    CTrialMaker& m_maker;
    const CLikeness& m_likeness;
    const SizeSearchSpace& m_space;
    const ImportLimits& m_limits;
    const std::function<void(int, int)>& m_progress;
    std::vector<int> m_colours;
    std::vector<double> m_tolerances;
    std::vector<int32_t> m_steps;
    std::map<Key, size_t> m_bytes;                  // every trial's GIF size
    std::map<Key, Key> m_canonical;                 // each trial asked for: the GIF made
    std::map<Key, std::vector<uint8_t>> m_unjudged; // the GIFs that fitted, until judged
    std::map<Key, double> m_scores;                 // and once judged
    std::optional<Key> m_best;
    std::optional<Key> m_last;
    bool m_exhausted = false;
    int m_hopelessFrom = INT32_MAX; // the first step whose frames look worse than the best GIF
    SizeChoice m_choice;
};
} // namespace

SizeChoice SearchWithinBytes(CTrialMaker& maker, const CLikeness& likeness,
                             const SizeSearchSpace& space, const ImportLimits& limits,
                             const std::function<void(int done, int total)>& progress)
{
    return CSearch(maker, likeness, space, limits, progress).Run();
}
