// Standard streams as files: a pipe copied whole into a temporary file that opens by its path,
// within a limit, and the paths that name a descriptor of ours.
#include "platform/Streams.h"

#include <csignal>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {
// The spool of bytes written into a pipe by another thread.
int SpoolThroughPipe(const std::vector<uint8_t>& bytes, uint64_t limit, SpooledStream* spooled)
{
    // The writer may still be writing when the reader gives up and closes its end.
    signal(SIGPIPE, SIG_IGN);
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    std::thread writer([&] {
        CFileHandle in(ends[1]);
        (void)in.WriteFully(bytes.data(), bytes.size()); // fails once the reader stops
    });
    const int error = SpoolStream(ends[0], limit, spooled);
    close(ends[0]);
    writer.join();
    return error;
}

std::vector<uint8_t> Counting(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    return bytes;
}

TEST(Streams, APipeIsCopiedWholeUpToTheLimit)
{
    const struct
    {
        const char* name;
        size_t bytes;
        uint64_t limit;
        int error;
    } cases[] = {
        {"empty", 0, 10, 0},
        {"several chunks, at the limit", 200000, 200000, 0},
        {"one byte past the limit", 200001, 200000, EFBIG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = Counting(c.bytes);
        SpooledStream spooled;
        ASSERT_EQ(SpoolThroughPipe(bytes, c.limit, &spooled), c.error);
        if (c.error != 0)
            continue;
        EXPECT_EQ(spooled.bytes, c.bytes);
        std::vector<uint8_t> copy;
        ASSERT_EQ(ReadWholeFile(spooled.path.c_str(), &copy, c.limit), 0);
        EXPECT_EQ(copy, bytes);
        EXPECT_EQ(GetPathKind(spooled.path.c_str()), PathKind::Regular);
    }
}

TEST(Streams, OnlyPathsOfOurOwnOpenDescriptorsNameOne)
{
    const int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    const struct
    {
        std::string path;
        int fd;
    } cases[] = {
        {"/dev/stdin", 0},
        {"/dev/stdout", 1},
        {"/dev/fd/" + std::to_string(fd), fd},
        {"/proc/self/fd/" + std::to_string(fd), fd},
        {"/dev/fd/987654", -1}, // not open
        {"/dev/fd/3x", -1},
        {"/dev/fd/", -1},
        {"/tmp/fd/3", -1},
        {"-", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OwnDescriptorOfPath(c.path), c.fd) << c.path;
    EXPECT_FALSE(IsStreamDescriptor(fd));
    close(fd);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_TRUE(IsStreamDescriptor(ends[0]));
    close(ends[0]);
    close(ends[1]);
}
} // namespace
