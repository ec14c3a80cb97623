// What a frame step saves: the import of a long animation whole against the same with every
// other frame kept.
#pragma once

#include <string>

namespace importbench {

// Writes a 300-frame animation into workDir, imports it with jovtool as a user runs it, whole and
// with --frame-step 2 (the best of a few runs each, interleaved), and prints
//   RATIO import-frame-step2 whole <the step's time / the whole import's>
// whose goal is at most 0.6: the frames between the steps are never fitted, reduced or encoded.
// Says so instead when an import fails.
void ReportFrameStep(const std::string& jovtool, const std::string& workDir);

} // namespace importbench
