// jovtool on files that declare enormous pictures or records, run as the user runs it but under a
// 256 MiB address-space limit: each command fails with its one-line error and exit status 1.
#include "support/ChildProcess.h"
#include "support/HostileFiles.h"
#include "support/RowNames.h"
#include "support/TempDir.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
// 256 shifted left by 20 is 268435456 bytes. The ull suffix makes the shift happen in 64 bits. The
// child process gets this figure as its limit, and the test process itself is not bound by it.
constexpr uint64_t kAddressSpace = 256ull << 20;
// Compared with the child's measured peak after the run. It has the same value as the limit above
// but is its own constant, so either can change alone.
constexpr uint64_t kPeakLimit = 256ull << 20;

std::string ReadText(const std::string& path)
{
    // A file that cannot be opened gives an empty string here, and the search for the error text
    // in the test then fails.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One command line with the file it is run on. The file is held as a function, so its bytes are
// built when the test runs and not while the suite is being registered.
struct JovtoolCase
{
    const char* name;
    std::function<hostile::Bytes()> make;
    std::vector<std::string> args; // "FILE" stands for the hostile file, "OUT" for an output path
    const char* error;             // what stderr must contain
};

JOV_PRINT_ROW_NAME(JovtoolCase)

class JovtoolHostile : public ::testing::TestWithParam<JovtoolCase>
{
protected:
    TempDir dir;
};

// Builds the row's file, swaps the placeholders in its arguments for real paths, runs jovtool in a
// limited child process with stderr sent to a file, and then judges the exit, the text and the
// peak memory.
TEST_P(JovtoolHostile, FailsWithItsErrorWithinTheMemoryLimit)
{
    const JovtoolCase& c = GetParam();
    // The name has no extension in any row, so the GIF, BMP, JPEG and template rows differ only in
    // content.
    const std::string file = dir.Write("hostile", c.make());
    std::vector<std::string> argv{JOVTOOL_PATH};
    // Only a whole argument is replaced. For example, {"frames", "FILE", "-o", "OUT"} becomes the
    // program path, frames, the hostile file, -o, the path of out and --verbose.
    for (const std::string& a : c.args)
        argv.push_back(a == "FILE" ? file : a == "OUT" ? dir.Path("out") : a);
    // The library's numbers say which limit refused the file.
    argv.push_back("--verbose");
    const std::string err = dir.Path("stderr.txt");
    const ChildOutcome outcome = RunProgramInChild(argv, kAddressSpace, "", err);
    // An exit status means something only for a child that ended by itself, so a death by signal
    // stops the test here and shows the signal number.
    ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 1);
    const std::string text = ReadText(err);
    // A substring search, since the line also holds text that varies, such as further numbers.
    EXPECT_NE(text.find(c.error), std::string::npos) << text;
    EXPECT_TRUE(WithinPeak(outcome, kPeakLimit)) << DescribeOutcome(outcome);
    std::printf("[ figures  ] %s: %s\n", c.name, DescribeOutcome(outcome).c_str());
}

// The library's out-of-memory text with the numbers of the surface limit and of the decode limit.
const char kNoMemory[] = "out of memory [3003:";
// Both texts stop after a colon inside the bracket, so whatever numbers follow may vary without
// failing a row.
const char kOverBudget[] = "out of memory [30001:144:";

// The GIF of 20000 frames is the one row expected to meet the decode limit; the other picture rows
// meet the surface limit. The same template is run twice because extract and info word its refusal
// differently.
INSTANTIATE_TEST_SUITE_P(Files, JovtoolHostile,
                         ::testing::Values(JovtoolCase{"FramesOfGifFrames65535x65535",
                                                       hostile::HugeFramesGif,
                                                       {"frames", "FILE", "-o", "OUT"},
                                                       kNoMemory},
                                           JovtoolCase{"FramesOfGif20000ScreenFrames",
                                                       [] { return hostile::ManyFramesGif(20000); },
                                                       {"frames", "FILE", "-o", "OUT"},
                                                       kOverBudget},
                                           JovtoolCase{"FramesOfBmp2Pow31Pixels",
                                                       hostile::HugeBmp,
                                                       {"frames", "FILE", "-o", "OUT"},
                                                       kNoMemory},
                                           JovtoolCase{"FramesOfJpegBaseline65500",
                                                       [] { return hostile::HugeJpeg(false); },
                                                       {"frames", "FILE", "-o", "OUT"},
                                                       kNoMemory},
                                           JovtoolCase{"FramesOfJpegProgressive65500",
                                                       [] { return hostile::HugeJpeg(true); },
                                                       {"frames", "FILE", "-o", "OUT"},
                                                       kNoMemory},
                                           JovtoolCase{"ExtractOfTemplateClaiming4GiB",
                                                       hostile::HugeImageRecordTemplate,
                                                       {"extract", "FILE", "-o", "OUT"},
                                                       "template refused: "},
                                           JovtoolCase{"InfoOfTemplateClaiming4GiB",
                                                       hostile::HugeImageRecordTemplate,
                                                       {"info", "FILE"},
                                                       "damaged"}),
                         RowName());
} // namespace
