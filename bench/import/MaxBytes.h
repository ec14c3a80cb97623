// What --max-bytes costs: the import within a number of bytes against the plain import of the
// same picture.
#pragma once

#include "Inputs.h"

#include <string>
#include <vector>

namespace importbench {

// For the photo, the wave animation and the moon animation among inputs (those present), imports
// with jovtool whole and with --max-bytes at a half and an eighth of the whole GIF's bytes (the
// best of a few runs each, interleaved), prints what each budget chose (colours, lossy level,
// frame step, bytes and likeness, from --json) and its time against the plain import's, then
//   RATIO import-max-bytes plain <the mean of those times / the plain import's>
// whose goal is at most 5: the trials cost a few plain imports, not dozens.
void ReportMaxBytes(const std::string& jovtool, const std::vector<BenchInput>& inputs,
                    const std::string& workDir);

} // namespace importbench
