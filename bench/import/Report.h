// What the import benchmark found for each input and tool, and its closing table.
#pragma once

#include "Inputs.h"
#include "Picture.h"
#include "Tools.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace importbench {

struct Outcome
{
    bool ok = false;
    std::string error;
    double seconds = 0; // the best whole run
    size_t bytes = 0;
    double ssim = 0;       // against the gamma reference, at the output's best alignment
    double ssimLinear = 0; // against the linear-light reference, likewise
    size_t frames = 0;
    // An animation's output played as a template (Played.h), against the same references; the
    // reason when the window's loader refused the GIF.
    bool played = false;
    double ssimPlayed = 0;
    double ssimPlayedLinear = 0;
    std::string playedError;
};

// One input with the size every tool makes of it, each tool's command and output file, and what
// came of it.
struct Case
{
    BenchInput input;
    Picture picture;
    TargetSize target;
    std::map<Tool, std::vector<std::string>> commands;
    std::map<Tool, std::string> outputs;
    std::map<Tool, Outcome> outcomes;
};

// One reference set of a case: every frame at one alignment, in one light.
struct ReferenceKey
{
    bool linear;
    double dx;
    double dy;
    bool operator<(const ReferenceKey& o) const
    {
        return std::tie(linear, dx, dy) < std::tie(o.linear, o.dx, o.dy);
    }
};

// The per-input table, the goals met or missed, and the RATIO lines.
void PrintReport(const std::vector<Case>& cases, bool haveImport);

} // namespace importbench
