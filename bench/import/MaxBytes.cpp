// The import within a number of bytes, timed as a user runs it: jovtool whole, its stdout (the
// --json line) kept in a file.
#include "MaxBytes.h"

#include "Tools.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace importbench {
namespace {
constexpr int kRuns = 3;
constexpr double kGoal = 5.0;
// These must equal BenchInput::name exactly; a name with no match is passed over silently.
const char* const kInputs[] = {"photo.jpg", "waves.gif", "moon_impact.gif"};
const int kFractions[] = {2, 8}; // the budgets: a half and an eighth of the whole GIF

// One run's wall time with its stdout in outPath, or a negative time when the command fails.
double TimeOnce(const std::vector<std::string>& command, const std::string& outPath,
                const std::string& errorPath)
{
    // After -c and its script, sh takes the next argument as $0 and the rest as $@. So outPath is
    // the redirect's target and the command follows with its arguments intact, spaces included.
    // The shell's own start is part of each time, plain or budgeted.
    std::vector<std::string> shell = {"sh", "-c", "\"$@\" > \"$0\"", outPath};
    shell.insert(shell.end(), command.begin(), command.end());
    const auto start = std::chrono::steady_clock::now();
    if (RunCommand(shell, errorPath) != 0)
        return -1;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

// A file that cannot be opened reads as empty text, which Chosen turns into "?".
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The object of --json's "chosen", as written.
std::string Chosen(const std::string& json)
{
    const size_t at = json.find("\"chosen\": {");
    if (at == std::string::npos)
        return "?";
    // The first closing brace ends the object, so this relies on "chosen" holding no nested
    // object.
    const size_t end = json.find('}', at);
    // 11 is the length of the searched text including its brace: {"chosen": {"a": 1}} gives "a":
    // 1. Without a closing brace the rest of the text is returned.
    return json.substr(at + 11, end == std::string::npos ? std::string::npos : end - at - 11);
}

size_t FileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? size_t(info.st_size) : 0;
}
} // namespace

void ReportMaxBytes(const std::string& jovtool, const std::vector<BenchInput>& inputs,
                    const std::string& workDir)
{
    const std::string gif = workDir + "/max-bytes.gif";
    const std::string json = workDir + "/max-bytes.json";
    const std::string error = workDir + "/max-bytes-stderr.txt";
    // The sum runs over pairs of input and budget, up to six, and each pair weighs the same
    // however long its import takes.
    double ratios = 0;
    int measured = 0;
    std::printf("\n# --max-bytes against the plain import (best of %d runs):\n", kRuns);
    for (const char* name : kInputs) {
        const auto input = std::find_if(inputs.begin(), inputs.end(),
                                        [&](const BenchInput& i) { return i.name == name; });
        if (input == inputs.end())
            continue;
        const std::vector<std::string> plain = {jovtool, "import", input->path, "-o", gif};
        // An untimed run first: it shows whether the input imports at all and leaves the GIF whose
        // size sets the budgets.
        if (TimeOnce(plain, json, error) < 0) {
            std::printf("#   %s: the import failed\n", name);
            continue;
        }
        // Read before the timed runs, because the budgeted imports overwrite the same file.
        const size_t whole = FileSize(gif);
        for (const int fraction : kFractions) {
            std::vector<std::string> within = plain;
            // Whole bytes, rounded down: 100001 bytes give 50000 for the half and 12500 for the
            // eighth.
            within.insert(within.end(),
                          {"--json", "--max-bytes", std::to_string(whole / size_t(fraction))});
            double bestPlain = 1e30, bestWithin = 1e30;
            for (int run = 0; run < kRuns; ++run) {
                // The plain run's stdout is thrown away so that the json file holds only what the
                // budgeted run printed.
                const double a = TimeOnce(plain, "/dev/null", error);
                const double b = TimeOnce(within, json, error);
                if (a < 0 || b < 0) {
                    // The break leaves only the loop over runs; the negative value tells the code
                    // after it to drop this budget and go on to the next.
                    bestWithin = -1;
                    break;
                }
                bestPlain = std::min(bestPlain, a);
                bestWithin = std::min(bestWithin, b);
            }
            if (bestWithin < 0) {
                std::printf("#   %s within 1/%d: the import failed\n", name, fraction);
                continue;
            }
            // The choices come from the last budgeted run, the times from the best ones.
            std::printf("#   %s within 1/%d of %zu bytes: %s; %.0f ms against %.0f ms (%.1f x)\n",
                        name, fraction, whole, Chosen(ReadText(json)).c_str(), bestWithin * 1000,
                        bestPlain * 1000, bestWithin / bestPlain);
            ratios += bestWithin / bestPlain;
            ++measured;
        }
    }
    // Without this the mean would divide by zero.
    if (measured == 0) {
        std::printf("import-max-bytes: nothing measured; no RATIO line\n");
        return;
    }
    // An arithmetic mean: pairs at 3.0 and 5.0 times the plain import report 4.00.
    const double ratio = ratios / measured;
    std::printf("# goal at most %.0f x the plain import: %s\n", kGoal,
                ratio <= kGoal ? "met" : "MISSED");
    std::printf("RATIO import-max-bytes plain %.2f\n", ratio);
}

} // namespace importbench
