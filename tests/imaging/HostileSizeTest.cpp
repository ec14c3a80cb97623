// Files that declare enormous pictures fail with their error before any large allocation, under
// the limits the tool runs with; their previews either fail the same way or come out small. Each
// case runs in a child process under a 256 MiB address-space limit: a
// decoder that tried to allocate what the header declares would die there (or fail with the wrong
// error), never take the test process with it.
#include "imaging/Limits.h"
#include "imaging/ZepException.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/DibSurface.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"
#include "support/ChildProcess.h"
#include "support/HostileFiles.h"
#include "support/LibraryError.h"
#include "support/RowNames.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {
constexpr uint64_t kAddressSpace = 256ull << 20;
constexpr uint64_t kPeakLimit = 256ull << 20;

// What the child reports: the raising module and the error code, or kDecoded with the frame count.
constexpr uint32_t kDecoded = 0x80000000u;
constexpr uint32_t Error(uint32_t module, uint32_t code)
{
    return module << 16 | code;
}

uint32_t LoadAll(const hostile::Bytes& bytes)
{
    const CDecodeLimitScope limits(kToolDecodeLimits);
    CFrameSet set;
    CFrameArray owned;
    const LibraryError error = CatchLibraryError([&] {
        CAutoImageReader reader;
        owned = LoadFramesFromMemory(reader, bytes.data(), bytes.size(), &set);
    });
    if (error.raised)
        return error.code != 0 ? Error(error.module, error.code) : 1;
    return kDecoded | static_cast<uint32_t>(owned.Count());
}

// The first frame fitted into the preview box: the path where a reader decodes a reduced picture.
uint32_t LoadPreviewOf(const hostile::Bytes& bytes)
{
    const CDecodeLimitScope limits(kToolDecodeLimits);
    CDibSurface surface;
    const LibraryError error = CatchLibraryError([&] {
        CMemorySource source;
        source.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
        CAutoImageReader reader;
        reader.LoadPreview(&source, &surface, 218, 172);
    });
    if (error.raised)
        return error.code != 0 ? Error(error.module, error.code) : 1;
    return kDecoded | 1;
}

struct HostileCase
{
    const char* name;
    std::function<hostile::Bytes()> make;
    uint32_t expected; // Error(module, code), or kDecoded | frame count
    uint32_t preview;  // the same for the preview
};

JOV_PRINT_ROW_NAME(HostileCase)

class HostileSize : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileSize, LoadAndPreviewStayWithinTheMemoryLimit)
{
    const HostileCase& c = GetParam();
    const hostile::Bytes bytes = c.make();
    ASSERT_FALSE(bytes.empty());
    const ChildOutcome outcome = RunInChild([&] { return LoadAll(bytes); }, kAddressSpace);
    ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal;
    ASSERT_TRUE(outcome.reported) << "exit status " << outcome.exitStatus;
    EXPECT_EQ(outcome.result, c.expected);
    EXPECT_TRUE(WithinPeak(outcome, kPeakLimit)) << DescribeOutcome(outcome);
    std::printf("[ figures  ] %s, all frames: %s\n", c.name, DescribeOutcome(outcome).c_str());

    const ChildOutcome preview = RunInChild([&] { return LoadPreviewOf(bytes); }, kAddressSpace);
    ASSERT_TRUE(preview.reported) << "exit status " << preview.exitStatus << ", signal "
                                  << preview.signal;
    EXPECT_EQ(preview.result, c.preview);
    EXPECT_TRUE(WithinPeak(preview, kPeakLimit)) << DescribeOutcome(preview);
    std::printf("[ figures  ] %s, preview: %s\n", c.name, DescribeOutcome(preview).c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileSize,
    ::testing::Values(
        // The first frame's surface is past the surface limit; a preview scales it down.
        HostileCase{"GifFrames65535x65535", hostile::HugeFramesGif,
                    Error(kModuleSurface, IDS_ERR_OUT_OF_MEMORY), kDecoded | 1},
        // Each frame is small; together they pass the decode limit.
        HostileCase{"Gif20000ScreenFrames", [] { return hostile::ManyFramesGif(20000); },
                    Error(kModuleDecode, IDS_ERR_OUT_OF_MEMORY), kDecoded | 1},
        // The preview needs rows the file does not hold.
        HostileCase{"Bmp2Pow31Pixels", hostile::HugeBmp,
                    Error(kModuleSurface, IDS_ERR_OUT_OF_MEMORY),
                    Error(kModuleByteSource, IDS_ERR_END_OF_DATA)},
        // Even a reduced decode would walk every block of 4 gigapixels: past the pixel limit.
        HostileCase{"JpegBaseline65500", [] { return hostile::HugeJpeg(false); },
                    Error(kModuleSurface, IDS_ERR_OUT_OF_MEMORY),
                    Error(kModuleJpeg, IDS_ERR_OUT_OF_MEMORY)},
        HostileCase{"JpegProgressive65500", [] { return hostile::HugeJpeg(true); },
                    Error(kModuleSurface, IDS_ERR_OUT_OF_MEMORY),
                    Error(kModuleJpeg, IDS_ERR_OUT_OF_MEMORY)}),
    RowName());
} // namespace
