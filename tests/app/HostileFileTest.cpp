// Load GIF and Open on files that declare enormous pictures or records: each command fails with
// its message, leaves no document, and never needs more than 256 MiB. Each case runs in a child
// process under that address-space limit (see support/ChildProcess.h).
#include "AppFixtures.h"
#include "app/Messages.h"
#include "support/ChildProcess.h"
#include "support/HostileFiles.h"
#include "support/RowNames.h"

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {
constexpr uint64_t kAddressSpace = 256ull << 20;
constexpr uint64_t kPeakLimit = 256ull << 20;

enum class Command
{
    LoadGif,
    Open,
};

// Runs the command in a fresh document on a quiet window; 1 when exactly the expected message
// was shown and no document is left, else 2 (the message goes to stderr for the log).
uint32_t RunCommand(Command command, const std::string& path, const std::string& expected)
{
    CHeadlessRequests window;
    window.openPath = path;
    CTemplateDocument doc(window);
    doc.StartUp();
    if (command == Command::LoadGif)
        doc.OnLoadGif();
    else
        doc.OnOpenTemplate();
    const bool ok = window.errors == expected + "\n" && !doc.HasGifBytes() && !doc.HasFrames();
    if (!ok)
        std::fprintf(stderr, "shown: %s\n", window.errors.c_str());
    return ok ? 1 : 2;
}

struct HostileFileCase
{
    const char* name;
    Command command;
    std::function<Bytes()> make;
    const char* message; // a path message template
};

JOV_PRINT_ROW_NAME(HostileFileCase)

class HostileFile : public ::testing::TestWithParam<HostileFileCase>
{
protected:
    TempDir dir;
};

TEST_P(HostileFile, CommandFailsWithItsMessageWithinTheMemoryLimit)
{
    const HostileFileCase& c = GetParam();
    const std::string path = dir.Write("hostile", c.make());
    const std::string expected = FormatPathMessage(c.message, path);
    const ChildOutcome outcome =
        RunInChild([&] { return RunCommand(c.command, path, expected); }, kAddressSpace);
    ASSERT_TRUE(outcome.reported) << "exit status " << outcome.exitStatus << ", signal "
                                  << outcome.signal;
    EXPECT_EQ(outcome.result, 1u);
    EXPECT_TRUE(WithinPeak(outcome, kPeakLimit)) << DescribeOutcome(outcome);
    std::printf("[ figures  ] %s: %s\n", c.name, DescribeOutcome(outcome).c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileFile,
    ::testing::Values(
        HostileFileCase{"GifFrames65535x65535", Command::LoadGif, hostile::HugeFramesGif,
                        kMsgNotValidImage},
        HostileFileCase{"Gif20000ScreenFrames", Command::LoadGif,
                        [] { return hostile::ManyFramesGif(20000); }, kMsgNotValidImage},
        HostileFileCase{"Bmp2Pow31Pixels", Command::LoadGif, hostile::HugeBmp, kMsgNotValidImage},
        HostileFileCase{"TemplateImageRecordClaims4GiB", Command::Open,
                        hostile::HugeImageRecordTemplate, kMsgNotValidTemplate},
        HostileFileCase{"TemplateOf20000Frames", Command::Open,
                        [] {
                            return TemplateBuilder()
                                .Header()
                                .Platform(2)
                                .Window(0, 0, 9, 9)
                                .Record(2, hostile::ManyFramesGif(20000))
                                .End()
                                .Data();
                        },
                        kMsgNotValidTemplate}),
    RowName());

// A template of almost 4 GiB (sparse) whose image record fills it: the mapping cannot be had
// within the limit, and Open says so without copying anything.
TEST(HostileFileSparse, TemplateOfAlmost4GiBIsRefusedWithinTheMemoryLimit)
{
    if (!AddressSpaceLimited())
        GTEST_SKIP() << "without the address-space limit the record would really be copied";
    TempDir dir;
    const std::string path = dir.Path("huge.jov");
    const uint64_t size = 0xFFFFFFF0ull;
    TemplateBuilder builder;
    builder.Header().Platform(2).Window(79, 46, 139, 126);
    // The image record's type and length: it runs to the end of the file.
    const size_t recordAt = builder.Data().size();
    builder.U32(2).U32(static_cast<uint32_t>(size - recordAt - 8));
    Bytes head = builder.Data();
    const Bytes gif = MakeGif(218, 172);
    head.insert(head.end(), gif.begin(), gif.end());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const bool written = write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
    const bool sized = ftruncate(fd, static_cast<off_t>(size)) == 0;
    close(fd);
    ASSERT_TRUE(written);
    if (!sized)
        GTEST_SKIP() << "no sparse 4 GiB file here";
    const std::string expected = FormatPathMessage(kMsgNotValidTemplate, path);
    const ChildOutcome outcome =
        RunInChild([&] { return RunCommand(Command::Open, path, expected); }, kAddressSpace);
    ASSERT_TRUE(outcome.reported) << "signal " << outcome.signal;
    EXPECT_EQ(outcome.result, 1u);
    EXPECT_TRUE(WithinPeak(outcome, kPeakLimit)) << DescribeOutcome(outcome);
    std::printf("[ figures  ] TemplateOfAlmost4GiB: %s\n", DescribeOutcome(outcome).c_str());
}
} // namespace
