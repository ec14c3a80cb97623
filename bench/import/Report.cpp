// The import benchmark's closing table: every tool's SSIM, bytes and time per input, then each
// goal per input (SSIM at least the best peer's, with no more bytes than that peer; no slower
// than the fastest peer; and over the set three times faster than the faster of ImageMagick and
// ffmpeg), then the RATIO lines.
#include "Report.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace importbench {
namespace {

// PrintRatios holds this against the faster peer's summed time divided by ours: 6.0 s over the set
// needs 2.0 s or less from us. The "(>= 3)" in its printed line is written out separately, so the
// two have to change together.
constexpr double kSpeedGoal = 3.0;

// Tests ok and error together because a run can succeed and still be turned down later: an output
// of the wrong size keeps ok true and gets an error text. Null also stands for a tool that never
// ran. The pointer leads into the case's own map and holds only while that entry stays.
const Outcome* Done(const Case& c, Tool tool)
{
    const auto it = c.outcomes.find(tool);
    return it != c.outcomes.end() && it->second.ok && it->second.error.empty() ? &it->second
                                                                               : nullptr;
}

// The order of the tests matters. Without an import command our tool has no outcome either, so
// "missing" has to be tested before "-", which means not run. Each text is padded to 28
// characters, the width of the four numbers with their spaces (6 + 1 + 6 + 1 + 7 + 1 + 6), so a
// change to one format needs a change to the others.
void PrintCell(const Case& c, Tool tool, bool haveImport)
{
    const auto it = c.outcomes.find(tool);
    if (tool == Tool::Jovtool && !haveImport)
        std::printf(" | %-28s", "missing");
    else if (it == c.outcomes.end())
        std::printf(" | %-28s", "-");
    else if (const Outcome* o = Done(c, tool))
        std::printf(" | %6.4f %6.4f %7zu %6.1f", o->ssim, o->ssimLinear, o->bytes,
                    o->seconds * 1e3);
    else
        std::printf(" | %-28s", "FAILED");
}

void PrintTable(const std::vector<Case>& cases, bool haveImport)
{
    std::printf("\nimport, fill mode: SSIM = mean over frames against a float Lanczos-3 reference "
                "on the exact fill\nwindow (premultiplied, over mid grey; gam in the stored "
                "values, lin in linear light), each\noutput at its best alignment within one "
                "pixel, 11x11 Gaussian windows on luma; bytes of the\nGIF; ms = best of the "
                "whole command's runs\n\n");
    std::printf("%-16s %-9s %-7s %4s", "input", "picture", "target", "fr");
    for (Tool tool : AllTools())
        std::printf(" | %-28s", ToolName(tool));
    // The blank stretch covers the four columns above it: 16 + 9 + 7 + 4 characters and three
    // spaces make 39.
    std::printf("\n%-39s", "");
    for (size_t i = 0; i < AllTools().size(); ++i)
        std::printf(" | %6s %6s %7s %6s", "gam", "lin", "bytes", "ms");
    std::printf("\n");
    for (const Case& c : cases) {
        const std::string picture =
            std::to_string(c.picture.width) + "x" + std::to_string(c.picture.height);
        const std::string target =
            std::to_string(c.target.width) + "x" + std::to_string(c.target.height);
        // The frame count is that of the input picture, not of any tool's output.
        std::printf("%-16s %-9s %-7s %4zu", c.input.name.c_str(), picture.c_str(), target.c_str(),
                    c.picture.frames.size());
        for (Tool tool : AllTools())
            PrintCell(c, tool, haveImport);
        std::printf("\n");
    }
    // A cell has room only for "FAILED", so the reasons follow below the table, one line for each
    // tool with an error.
    for (const Case& c : cases)
        for (const auto& [tool, o] : c.outcomes)
            if (!o.error.empty())
                std::printf("%s, %s: %s\n", c.input.name.c_str(), ToolName(tool), o.error.c_str());
}

// Follows PrintCell's order of tests, with cells of 13 characters (6 + 1 + 6). Here "FAILED"
// covers two cases: the conversion itself failed, or it worked and its GIF could not be played.
void PrintPlayedCell(const Case& c, Tool tool, bool haveImport)
{
    const auto it = c.outcomes.find(tool);
    if (tool == Tool::Jovtool && !haveImport)
        std::printf(" | %-13s", "missing");
    else if (it == c.outcomes.end())
        std::printf(" | %-13s", "-");
    else if (const Outcome* o = Done(c, tool); o && o->played)
        std::printf(" | %6.4f %6.4f", o->ssimPlayed, o->ssimPlayedLinear);
    else
        std::printf(" | %-13s", "FAILED");
}

// The same limit as in the measuring, which plays an output only when the input has at least two
// frames; a still therefore has no played scores to show.
bool Animated(const Case& c)
{
    return c.picture.frames.size() > 1;
}

// The animations' outputs played as templates: the same references, every output drawn by the
// one playback model over mid grey.
void PrintPlayedTable(const std::vector<Case>& cases, bool haveImport)
{
    std::printf("\nanimations as played by a template (the preview, render --frame, the phone): "
                "frame 0 drawn\non mid grey, every later frame over what the ones before left, "
                "nothing cleared, whatever\ndisposal the GIF asks for; SSIM against the same "
                "references, each output at its best alignment.\nA pixel that the picture "
                "returns to transparency cannot be cleared so: a peer's GIF keeps what\nwas "
                "drawn there, ours shows white (import --settle's default) where the reference "
                "has mid grey\n\n");
    std::printf("%-16s %4s", "input", "fr");
    for (Tool tool : AllTools())
        std::printf(" | %-13s", ToolName(tool));
    // 21 is the input column, a space and the frame count: 16 + 1 + 4.
    std::printf("\n%-21s", "");
    for (size_t i = 0; i < AllTools().size(); ++i)
        std::printf(" | %6s %6s", "gam", "lin");
    std::printf("\n");
    for (const Case& c : cases) {
        // Unlike the first table, which gives every case a row, this one drops stills and also
        // inputs for which no tool ran.
        if (!Animated(c) || c.outcomes.empty())
            continue;
        std::printf("%-16s %4zu", c.input.name.c_str(), c.picture.frames.size());
        for (Tool tool : AllTools())
            PrintPlayedCell(c, tool, haveImport);
        std::printf("\n");
    }
    for (const Case& c : cases)
        for (const auto& [tool, o] : c.outcomes)
            if (!o.playedError.empty())
                std::printf("%s, %s: %s\n", c.input.name.c_str(), ToolName(tool),
                            o.playedError.c_str());
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// Counts the inputs a goal was judged on and those that met it. An input that cannot be judged is
// not added at all, so it does not count as a miss.
struct Tally
{
    int judged = 0;
    int met = 0;
    void Add(bool ok)
    {
        ++judged;
        met += ok ? 1 : 0;
    }
};

// GoalRow adds to all three or to none, so their judged counts stay equal while the met counts may
// differ.
struct Tallies
{
    Tally ssim, bytes, time;
};

// One input's goals, as far as the tools that ran allow; empty when none can be judged.
std::string GoalRow(const Case& c, const Outcome& ours, Tallies& tallies)
{
    char cell[64];
    std::string row;
    // The best and the fastest peer are chosen separately and may be two different tools. If
    // gifski leads on SSIM and ffmpeg on time, ssim and bytes are judged against gifski and time
    // against ffmpeg.
    const Outcome* best = nullptr;
    Tool bestTool = Tool::Jovtool;
    const Outcome* fastest = nullptr;
    Tool fastestTool = Tool::Jovtool;
    for (Tool tool : PeerTools())
        if (const Outcome* o = Done(c, tool)) {
            // The strict comparison leaves a tie with the peer that comes first in PeerTools.
            if (best == nullptr || o->ssim > best->ssim) {
                best = o;
                bestTool = tool;
            }
            if (fastest == nullptr || o->seconds < fastest->seconds) {
                fastest = o;
                fastestTool = tool;
            }
        }
    // No peer finished this input, so there is nothing to divide by. The empty row makes
    // PrintGoals print no line, and the tallies stay untouched.
    if (best == nullptr)
        return row;
    // The linear best is sought over all peers again and may belong to another tool than bestTool,
    // which names the gamma winner only. With ours at 0.95 and 0.94 (linear) against bests of 0.94
    // and 0.95, the ratios are 1.011 and 0.989; the lower one counts and the goal is missed.
    double bestLinear = 0;
    for (Tool tool : PeerTools())
        if (const Outcome* o = Done(c, tool))
            bestLinear = std::max(bestLinear, o->ssimLinear);
    // Both references: the lower of the two ratios.
    const double ssim = std::min(ours.ssim / best->ssim, ours.ssimLinear / bestLinear);
    // The verdict takes the unrounded ratio, so 0.999996 prints as 1.00000 and is still MISSED.
    std::snprintf(cell, sizeof cell, "  ssim %7.5f vs %-11s %-6s", ssim, ToolName(bestTool),
                  Verdict(ssim >= 1.0));
    row += cell;
    tallies.ssim.Add(ssim >= 1.0);
    // Peer over ours, the reverse of the SSIM ratio, so that 1 or more is good for us in every
    // column: 120000 bytes against our 100000 gives 1.200. The casts keep the division from being
    // cut to a whole number.
    const double bytes = double(best->bytes) / double(ours.bytes);
    std::snprintf(cell, sizeof cell, "  bytes %5.3f vs %-11s %-6s", bytes, ToolName(bestTool),
                  Verdict(bytes >= 1.0));
    row += cell;
    tallies.bytes.Add(bytes >= 1.0);
    // Peer over ours again: 0.30 s against our 0.10 s gives 3.00.
    const double time = fastest->seconds / ours.seconds;
    std::snprintf(cell, sizeof cell, "  time %5.2f vs %-11s %s", time, ToolName(fastestTool),
                  Verdict(time >= 1.0));
    row += cell;
    tallies.time.Add(time >= 1.0);
    return row;
}

void PrintGoals(const std::vector<Case>& cases)
{
    std::printf("\ngoals per input: ssim ours/best peer's in both references, the lower "
                "(>= 1.00), bytes of\nthe peer best in gamma/ours (>= 1.00), time the fastest "
                "peer's/ours (>= 1.00)\n");
    Tallies tallies;
    for (const Case& c : cases) {
        if (c.outcomes.count(Tool::Jovtool) == 0)
            continue; // not run (a benchmark filter left it out)
        const Outcome* ours = Done(c, Tool::Jovtool);
        // A failed import of ours gets its line but enters no tally, so the totals below cover
        // only the inputs that were judged.
        const std::string row = ours ? GoalRow(c, *ours, tallies) : "  our import failed";
        if (!row.empty())
            std::printf("%-16s%s\n", c.input.name.c_str(), row.c_str());
    }
    std::printf("met on %d of %d inputs (ssim), %d of %d (bytes), %d of %d (time)\n",
                tallies.ssim.met, tallies.ssim.judged, tallies.bytes.met, tallies.bytes.judged,
                tallies.time.met, tallies.time.judged);
}

// Both as played, or null.
const Outcome* Played(const Case& c, Tool tool)
{
    // Null covers a tool that did not run, a failed conversion, a still, and a GIF that could not
    // be played.
    const Outcome* o = Done(c, tool);
    return o && o->played ? o : nullptr;
}

// Each animation's likeness as played against the best peer's as played, in both references
// (the lower of the two ratios), beside the raw goal above.
void PrintPlayedGoals(const std::vector<Case>& cases)
{
    std::printf("\ngoals per animation as played: ssim ours/best peer's, both played as templates, "
                "the lower\nof the two references (>= 1.00)\n");
    Tally tally;
    for (const Case& c : cases) {
        const Outcome* ours = Played(c, Tool::Jovtool);
        if (!Animated(c) || !ours)
            continue;
        // As in GoalRow, the gamma and the linear best may come from different peers, and bestTool
        // names the gamma one.
        double bestGamma = 0, bestLinear = 0;
        Tool bestTool = Tool::Jovtool;
        for (Tool tool : PeerTools())
            if (const Outcome* o = Played(c, tool)) {
                if (o->ssimPlayed > bestGamma) {
                    bestGamma = o->ssimPlayed;
                    bestTool = tool;
                }
                bestLinear = std::max(bestLinear, o->ssimPlayedLinear);
            }
        // Both bests are divisors below. They stay at zero when no peer's output was played, and
        // the animation is then left out of the tally. Past this point bestTool is sure to name a
        // peer, no longer its starting value.
        if (bestGamma <= 0 || bestLinear <= 0)
            continue;
        const double ssim =
            std::min(ours->ssimPlayed / bestGamma, ours->ssimPlayedLinear / bestLinear);
        std::printf("%-16s  ssim %7.5f vs %-11s %s\n", c.input.name.c_str(), ssim,
                    ToolName(bestTool), Verdict(ssim >= 1.0));
        tally.Add(ssim >= 1.0);
    }
    std::printf("met on %d of %d animations\n", tally.met, tally.judged);
}

// Over the animations that both ours and the peer converted and the window's loader took.
void PrintPlayedRatios(const std::vector<Case>& cases)
{
    for (Tool peer : PeerTools()) {
        // Both sides are summed over the same animations, so the ratio of the sums equals the
        // ratio of the means: 0.90 + 0.80 against 0.85 + 0.85 gives 1.000. The set is chosen anew
        // for each peer, so two peers' ratios may rest on different animations.
        double ours = 0, theirs = 0, oursLinear = 0, theirsLinear = 0;
        for (const Case& c : cases) {
            const Outcome* a = Played(c, Tool::Jovtool);
            const Outcome* b = Played(c, peer);
            if (!Animated(c) || !a || !b)
                continue;
            ours += a->ssimPlayed;
            theirs += b->ssimPlayed;
            oursLinear += a->ssimPlayedLinear;
            theirsLinear += b->ssimPlayedLinear;
        }
        // A peer that shares no played animation with ours gets no RATIO line instead of 0 / 0.
        if (theirs <= 0 || theirsLinear <= 0)
            continue;
        std::printf("RATIO import-ssim-played %s %.3f\n", ToolName(peer), ours / theirs);
        std::printf("RATIO import-ssim-played-linear %s %.3f\n", ToolName(peer),
                    oursLinear / theirsLinear);
    }
}

// Over the inputs that both ours and the peer converted.
void PrintRatios(const std::vector<Case>& cases)
{
    // Index 0 sums ImageMagick's times, index 1 ffmpeg's.
    double fasterPeerSeconds[2] = {0, 0};
    double oursForSpeedGoal = 0;
    for (const Case& c : cases) {
        const Outcome* ours = Done(c, Tool::Jovtool);
        const Outcome* magick = Done(c, Tool::ImageMagick);
        const Outcome* ffmpeg = Done(c, Tool::Ffmpeg);
        // An input counts only when all three tools converted it; otherwise the sums would cover
        // different work.
        if (ours && magick && ffmpeg) {
            fasterPeerSeconds[0] += magick->seconds;
            fasterPeerSeconds[1] += ffmpeg->seconds;
            oursForSpeedGoal += ours->seconds;
        }
    }
    if (oursForSpeedGoal > 0) {
        // The faster peer is the one with the smaller total, not the quicker one input by input.
        // Times of 1 and 5 s against 4 and 1 s give totals of 6 and 5, so 5 is used, not 1 + 1;
        // with 2 s of ours the ratio is 2.50.
        const double ratio =
            std::min(fasterPeerSeconds[0], fasterPeerSeconds[1]) / oursForSpeedGoal;
        std::printf("time goal over the set: the faster of imagemagick and ffmpeg / ours = %.2f "
                    "(>= 3): %s\n",
                    ratio, Verdict(ratio >= kSpeedGoal));
    }
    for (Tool peer : PeerTools()) {
        // SSIM is already a mean over frames, so each input weighs the same in its sums. Bytes and
        // times are plain totals, in which large or slow inputs weigh more.
        double ssimOurs = 0, ssimPeer = 0, linearOurs = 0, linearPeer = 0;
        double bytesOurs = 0, bytesPeer = 0;
        double timeOurs = 0, timePeer = 0;
        int count = 0;
        for (const Case& c : cases) {
            const Outcome* ours = Done(c, Tool::Jovtool);
            const Outcome* theirs = Done(c, peer);
            if (!ours || !theirs)
                continue;
            ++count;
            ssimOurs += ours->ssim;
            ssimPeer += theirs->ssim;
            linearOurs += ours->ssimLinear;
            linearPeer += theirs->ssimLinear;
            bytesOurs += double(ours->bytes);
            bytesPeer += double(theirs->bytes);
            timeOurs += ours->seconds;
            timePeer += theirs->seconds;
        }
        // A peer with no converted input in common with ours gets no RATIO lines; the test also
        // keeps zero totals from being divided by.
        if (count == 0 || ssimPeer <= 0 || bytesOurs <= 0 || timeOurs <= 0)
            continue;
        // The SSIM ratios are ours over the peer's, the bytes and time ratios the peer's over
        // ours, so a higher number is better for us in each line.
        std::printf("RATIO import-ssim %s %.3f\n", ToolName(peer), ssimOurs / ssimPeer);
        std::printf("RATIO import-ssim-linear %s %.3f\n", ToolName(peer), linearOurs / linearPeer);
        std::printf("RATIO import-bytes %s %.2f\n", ToolName(peer), bytesPeer / bytesOurs);
        std::printf("RATIO import-time %s %.2f\n", ToolName(peer), timePeer / timeOurs);
    }
    PrintPlayedRatios(cases);
}

} // namespace

// Only reads the cases, so the runs and the measuring have to be finished before the call.
void PrintReport(const std::vector<Case>& cases, bool haveImport)
{
    PrintTable(cases, haveImport);
    PrintPlayedTable(cases, haveImport);
    // Everything after this sets our results against a peer's; the tables above still have the
    // peers' own figures to show.
    if (!haveImport) {
        std::printf("\njovtool import: missing; no goals judged and no RATIO lines\n");
        return;
    }
    PrintGoals(cases);
    PrintPlayedGoals(cases);
    PrintRatios(cases);
}

} // namespace importbench
