// Every fuzz target replays its own seeds and the inputs of its past findings, each input in a
// child process of its own: the targets lower the library's limits and keep scratch files for
// the whole process, as they do under libFuzzer, and a finding that comes back (a crash, a failed
// check, a hang) ends only that child.
#include "support/ChildProcess.h"
#include "support/RowNames.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
struct FuzzTarget
{
    const char* name;
    int (*run)(const uint8_t*, size_t);
    int (*init)(int*, char***); // null for a target without one
};

#include "FuzzTargets.inc"

namespace fs = std::filesystem;

std::vector<fs::path> InputsOf(const std::string& name)
{
    std::vector<fs::path> inputs;
    for (const char* root : {JOV_FUZZ_SEEDS_DIR, JOV_FUZZ_REGRESSIONS_DIR}) {
        const fs::path folder = fs::path(root) / name;
        if (!fs::is_directory(folder))
            continue;
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            if (e.is_regular_file())
                inputs.push_back(e.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

JOV_PRINT_ROW_NAME(FuzzTarget)

class FuzzReplay : public ::testing::TestWithParam<FuzzTarget>
{
};

TEST_P(FuzzReplay, SeedsAndPastFindingsRunClean)
{
    const FuzzTarget& target = GetParam();
    const std::vector<fs::path> inputs = InputsOf(target.name);
    ASSERT_FALSE(inputs.empty()) << "no seeds in fuzz/seeds/" << target.name
                                 << " and no past findings for the target";
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        const std::vector<uint8_t> bytes = ReadFileBytes(input.string());
        ASSERT_FALSE(bytes.empty());
        // The child leaves through _exit, so a target's scratch files outlive it: they go into
        // a folder of this test's, removed with it.
        const TempDir scratch;
        const ChildOutcome outcome = RunInChild(
            [&] {
                setenv("TMPDIR", scratch.Root().c_str(), 1);
                int argc = 0;
                char** argv = nullptr;
                if (target.init != nullptr)
                    target.init(&argc, &argv);
                return static_cast<uint32_t>(target.run(bytes.data(), bytes.size()));
            },
            1ull << 30, 30);
        EXPECT_TRUE(outcome.exited) << "signal " << outcome.signal;
        EXPECT_TRUE(outcome.reported);
        EXPECT_EQ(outcome.result, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kFuzzTargets), RowName());
} // namespace
