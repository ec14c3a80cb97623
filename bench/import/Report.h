// What the import benchmark found for each input and tool, and its closing table.
#pragma once

#include "Inputs.h"
#include "Picture.h"
#include "Tools.h"

#include <map>
#include <string>
#include <vector>

namespace importbench {

struct Outcome
{
    bool ok = false;
    std::string error;
    double seconds = 0; // the best whole run
    size_t bytes = 0;
    double ssim = 0;
    size_t frames = 0;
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

// The per-input table, the goals met or missed, and the RATIO lines.
void PrintReport(const std::vector<Case>& cases, bool haveImport);

} // namespace importbench
