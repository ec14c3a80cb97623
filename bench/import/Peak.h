// The import's peak memory on a still far larger than one canvas may hold.
#pragma once

#include <string>

namespace importbench {

// Writes a 100-megapixel photo-like PNG into workDir (once; later runs reuse it), imports it with
// jovtool as a user runs it and prints
//   RATIO import-peak jov <peak resident MiB>
// (no peer: the figure itself, whose goal is under 256). Says so instead when the picture cannot
// be written or the import fails.
void ReportImportPeak(const std::string& jovtool, const std::string& workDir);

} // namespace importbench
