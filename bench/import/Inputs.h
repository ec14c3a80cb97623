// The pictures the import benchmark converts: some drawn here, deterministically, each run, and
// some real files from the shared corpus (skipped when the corpus is not there).
#pragma once

#include <string>
#include <vector>

namespace importbench {

struct BenchInput
{
    std::string name; // a short file name, used in the table
    std::string kind; // what the input stands for
    std::string path;
};

// Writes the drawn inputs into workDir and lists them with the corpus files that exist.
std::vector<BenchInput> PrepareInputs(const std::string& corpusDir, const std::string& workDir);

} // namespace importbench
