// The import's peak memory on stills far larger than one canvas may hold.
#pragma once

#include <string>

namespace importbench {

// Writes a 100-megapixel photo-like PNG into workDir, plain and interlaced, and a 200-megapixel
// baseline JPEG (once; later runs reuse them), imports each with jovtool as a user runs it and
// returns the lines to print:
//   RATIO import-peak jov <peak resident MiB>
//   RATIO import-peak-interlaced jov <peak resident MiB>
//   RATIO import-peak-jpeg jov <peak resident MiB>
// (no peer: the figure itself, whose goal is under 256), or a line saying why there is none. To
// be called while this process is small: the child's peak counts what it held before the exec.
std::string MeasureImportPeak(const std::string& jovtool, const std::string& workDir);

} // namespace importbench
