// The reader's two ways of decompressing a frame, against each other: the whole frame at once
// (the main path) and one row at a time (forced, or when the decode budget refuses the whole
// frame's scratch memory). Over generated files and damaged copies of them, decoded at their own
// size and clipped and scaled, both must give the same pixels or fail with the same error.
#include "imaging/GifTestUtil.h"
#include "imaging/Limits.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "platform/PixelMemory.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

using gif::Bytes;
using gif::GifBuilder;
using gif::ImageSpec;
using giftest::Decoded;
using giftest::DecodeRequest;
using giftest::Failure;

namespace {

// A file of one to three frames. Sizes run from a few pixels to frames large enough to be
// decoded straight into the surface (at least 65536 pixels, width a multiple of 4), and the
// streams vary in everything the decoder must follow: code sizes, clear codes (periodic, none
// after a full table), sub-block splits, a missing end code or terminator.
Bytes RandomGif(gif::Random& r)
{
    const bool large = r.Below(6) == 0;
    const uint16_t sw = static_cast<uint16_t>(large ? 256 + 4 * r.Below(64) : 1 + r.Below(80));
    const uint16_t sh = static_cast<uint16_t>(large ? 256 + r.Below(64) : 1 + r.Below(80));
    const int globalBits = 1 + static_cast<int>(r.Below(8));
    GifBuilder b(sw, sh, globalBits, gif::MakePalette(1 << globalBits, r));
    const int frames = 1 + static_cast<int>(r.Below(3));
    for (int i = 0; i < frames; ++i) {
        if (r.Below(2) == 0)
            b.GraphicControl(0, 10, r.Below(2) == 0 ? -1 : static_cast<int>(r.Below(4)));
        ImageSpec s;
        const bool whole = i == 0 || r.Below(2) == 0;
        s.width = whole ? sw : static_cast<uint16_t>(1 + r.Below(sw));
        s.height = whole ? sh : static_cast<uint16_t>(1 + r.Below(sh));
        s.left = whole ? 0 : static_cast<uint16_t>(r.Below(sw));
        s.top = whole ? 0 : static_cast<uint16_t>(r.Below(sh));
        s.interlaced = r.Below(4) == 0;
        s.codeSize = std::min(11, std::max(2, globalBits) + static_cast<int>(r.Below(3)));
        s.pixels = gif::MakePixels(s.width, s.height, 1 << globalBits,
                                   static_cast<gif::Content>(r.Below(3)), r);
        s.lzw.leadingClear = r.Below(4) != 0;
        s.lzw.endCode = r.Below(5) != 0;
        s.lzw.clearEvery = r.Below(4) == 0 ? static_cast<int>(1 + r.Below(500)) : 0;
        s.lzw.clearWhenFull = r.Below(3) != 0;
        s.lzw.deferredClearAfter = static_cast<int>(r.Below(300));
        s.subBlockSizes = {static_cast<size_t>(1 + r.Below(255))};
        s.terminator = r.Below(8) != 0;
        b.Image(s);
    }
    return b.Trailer().Build();
}

// Damage of the kinds hostile and broken files show: bytes changed anywhere after the header
// (codes, sub-block sizes, descriptors), a stream cut short, or both.
Bytes Damage(Bytes file, gif::Random& r)
{
    const uint32_t kind = r.Below(3);
    if (kind != 1) {
        const uint32_t flips = 1 + r.Below(4);
        for (uint32_t k = 0; k < flips && file.size() > 13; ++k)
            file[13 + r.Below(static_cast<uint32_t>(file.size() - 13))] =
                static_cast<uint8_t>(r.Next());
    }
    if (kind != 0 && file.size() > 14)
        file.resize(14 + r.Below(static_cast<uint32_t>(file.size() - 14)));
    return file;
}

struct Outcome
{
    Failure failure;
    Decoded frame;
};

Outcome DecodeOneWay(const Bytes& file, const DecodeRequest& request, bool rowByRow)
{
    Outcome o;
    o.failure = giftest::Catch([&] { o.frame = giftest::DecodeBytes(file, request, rowByRow); });
    return o;
}

// Every frame of a file, at its own size and once more clipped to a region inside or across the
// frame and scaled up or down. Returns how many decodes were compared.
int CompareWays(const Bytes& file, gif::Random& r)
{
    CMemorySource source;
    source.Open(file.data(), static_cast<uint32_t>(file.size()));
    CGifReader reader;
    ImageInfo info;
    InitImageInfo(&info);
    if (giftest::Catch([&] { reader.Open(&source, &info); }) != Failure{})
        return 0;
    int compared = 0;
    for (int i = 0; i < info.frameCount; ++i) {
        FrameInfo f;
        InitFrameInfo(&f);
        if (giftest::Catch([&] { reader.GetFrameInfo(&source, &f, i); }) != Failure{})
            continue;
        const RECT& fr = f.rect;
        const int32_t w = static_cast<int32_t>(std::max<int64_t>(RectWidth(fr), 1));
        const int32_t h = static_cast<int32_t>(std::max<int64_t>(RectHeight(fr), 1));
        RECT clip{fr.left + static_cast<int32_t>(r.Below(static_cast<uint32_t>(w))),
                  fr.top + static_cast<int32_t>(r.Below(static_cast<uint32_t>(h))), 0, 0};
        clip.right = clip.left + 1 + static_cast<int32_t>(r.Below(static_cast<uint32_t>(w)));
        clip.bottom = clip.top + 1 + static_cast<int32_t>(r.Below(static_cast<uint32_t>(h)));
        const SIZE size{1 + static_cast<int32_t>(r.Below(2 * static_cast<uint32_t>(w))),
                        1 + static_cast<int32_t>(r.Below(2 * static_cast<uint32_t>(h)))};
        const DecodeRequest requests[] = {{i, nullptr, nullptr}, {i, &clip, &size}};
        for (const DecodeRequest& request : requests) {
            SCOPED_TRACE("frame " + std::to_string(i) +
                         (request.region == nullptr ? " at its own size" : " clipped and scaled"));
            const Outcome whole = DecodeOneWay(file, request, false);
            const Outcome rows = DecodeOneWay(file, request, true);
            EXPECT_EQ(whole.failure, rows.failure)
                << Describe(whole.failure) << " vs " << Describe(rows.failure);
            if (whole.failure == Failure{} && rows.failure == Failure{}) {
                EXPECT_EQ(whole.frame.pixels, rows.frame.pixels);
            }
            ++compared;
        }
    }
    return compared;
}

TEST(GifDecodePaths, AgreeOnGeneratedFiles)
{
    gif::Random r(1515);
    int compared = 0;
    for (int n = 0; n < 300; ++n) {
        SCOPED_TRACE("file " + std::to_string(n));
        compared += CompareWays(RandomGif(r), r);
        if (HasFailure())
            return;
    }
    EXPECT_GT(compared, 1000);
}

TEST(GifDecodePaths, AgreeOnDamagedFiles)
{
    gif::Random r(2727);
    int compared = 0;
    for (int n = 0; n < 600; ++n) {
        SCOPED_TRACE("file " + std::to_string(n));
        const Bytes file = RandomGif(r);
        compared += CompareWays(Damage(file, r), r);
        if (HasFailure())
            return;
    }
    EXPECT_GT(compared, 1000);
}

// Every frame's pixels, row by row without padding, or the failure.
struct Loaded
{
    Failure failure;
    std::vector<Bytes> frames;
};

Loaded LoadWith(CGifReader& reader, const Bytes& file, const SIZE* size, const RECT* clip)
{
    Loaded out;
    CFrameSet set;
    CFrameArray owner;
    out.failure = giftest::Catch(
        [&] { owner = LoadFramesFromMemory(reader, file.data(), file.size(), &set, size, clip); });
    for (int32_t i = 0; i < owner.Count(); ++i) {
        const CDibSurface& s = owner[i]->surface;
        Bytes pixels;
        for (int32_t y = 0; y < s.Height(); ++y)
            pixels.insert(pixels.end(), s.Row(y), s.Row(y) + s.Width());
        out.frames.push_back(std::move(pixels));
    }
    return out;
}

// A reader keeps its small buffers from one file to the next, not zero-filled: one reader that
// reads many files, sound and damaged, must give each the pixels and failure a new reader gives.
TEST(GifDecodePaths, OneReaderForManyFilesGivesEachWhatANewReaderGives)
{
    gif::Random r(4242);
    CGifReader kept;
    const SIZE size{37, 23};
    const RECT clip{1, 2, 30, 40};
    for (int n = 0; n < 300; ++n) {
        SCOPED_TRACE("file " + std::to_string(n));
        const Bytes sound = RandomGif(r);
        const Bytes file = n % 2 == 0 ? sound : Damage(sound, r);
        const bool placed = n % 3 == 0;
        CGifReader fresh;
        const Loaded want =
            LoadWith(fresh, file, placed ? &size : nullptr, placed ? &clip : nullptr);
        const Loaded got = LoadWith(kept, file, placed ? &size : nullptr, placed ? &clip : nullptr);
        ASSERT_EQ(got.failure, want.failure) << Describe(got.failure);
        ASSERT_EQ(got.frames, want.frames);
    }
}

// What a reader keeps is small: the scratch of a large frame goes back when the load ends (to
// the pixel memory's cache, where it shows).
TEST(GifDecodePaths, AReaderGivesBackALargeFramesScratch)
{
    gif::Random r(7);
    GifBuilder b(601, 500, 8, gif::MakePalette(256, r));
    ImageSpec s;
    s.width = 601;
    s.height = 500;
    s.interlaced = true; // placed from the scratch buffer
    s.pixels = gif::MakePixels(s.width, s.height, 256, gif::Content::Flat, r);
    const Bytes file = b.Image(s).Trailer().Build();
    ReleaseCachedPixels();
    CGifReader reader;
    CFrameSet set;
    const CFrameArray owner = LoadFramesFromMemory(reader, file.data(), file.size(), &set);
    ASSERT_EQ(owner.Count(), 1);
    EXPECT_GE(CachedPixelBytes(), size_t{601} * 500);
    ReleaseCachedPixels();
}

// LoadFrames gives its GIF surfaces memory that is not zero-filled first, since both decoders
// write every pixel; freed pixel blocks are kept and reused. Over kept blocks full of stale bytes,
// every surface must still show exactly the decoded pixels (the transparent index, else 0, where
// the data ends early) and zero padding, on both paths, at the frame's size and clipped and scaled.
TEST(GifDecodePaths, LoadFramesOverStaleMemoryShowsOnlyDecodedPixels)
{
    gif::Random r(4242);
    GifBuilder b(601, 520, 8, gif::MakePalette(256, r));
    ImageSpec s;
    s.width = 601;
    s.height = 520;
    s.pixels = gif::MakePixels(s.width, s.height, 256, gif::Content::Photo, r);
    b.Image(s);
    b.GraphicControl(0, 10, 7);
    s.interlaced = true;
    s.pixels.resize(size_t{601} * 90); // the data ends after 90 rows
    b.Image(s);
    s.interlaced = false;
    s.width = 599;
    s.height = 510;
    s.pixels = gif::MakePixels(s.width, s.height, 256, gif::Content::Flat, r);
    s.pixels.resize(size_t{599} * 300);
    b.Image(s);
    const Bytes file = b.Trailer().Build();

    const RECT clip{3, 5, 590, 500};
    const SIZE size{700, 480};
    for (const bool rowByRow : {false, true}) {
        for (const bool scaled : {false, true}) {
            SCOPED_TRACE(std::string(rowByRow ? "rows" : "whole") + (scaled ? " scaled" : ""));
            CMemorySource source;
            source.Open(file.data(), static_cast<uint32_t>(file.size()));
            CGifReader reader;
            reader.SetRowDecoding(rowByRow);
            ImageInfo info;
            InitImageInfo(&info);
            reader.Open(&source, &info);
            std::vector<giftest::Decoded> expected;
            std::vector<PixelBlock> stale;
            for (int i = 0; i < info.frameCount; ++i) {
                FrameInfo f;
                InitFrameInfo(&f);
                reader.GetFrameInfo(&source, &f, i);
                RECT region = f.rect;
                if (scaled)
                    IntersectRect(&region, &f.rect, &clip);
                const SIZE own{region.right - region.left, region.bottom - region.top};
                const SIZE surface =
                    scaled ? SIZE{static_cast<int32_t>(int64_t{own.cx} * size.cx / info.width),
                                  static_cast<int32_t>(int64_t{own.cy} * size.cy / info.height)}
                           : own;
                expected.push_back(giftest::DecodeFrame(reader, source, {i, &region, &surface}));
                const uint64_t bytes = CDibSurface::PixelBytes(surface.cx, surface.cy, 1);
                ASSERT_GE(bytes, kPixelCacheMinBytes);
                stale.push_back(AllocPixelsUnfilled(static_cast<size_t>(bytes)));
                ASSERT_NE(stale.back(), nullptr);
                std::memset(stale.back().get(), 0xCD, static_cast<size_t>(bytes));
            }
            reader.Close();
            stale.clear();

            CFrameSet set;
            const CFrameArray owner = LoadFramesFromSource(
                reader, &source, &set, scaled ? &size : nullptr, scaled ? &clip : nullptr);
            ASSERT_EQ(set.frameCount, static_cast<int32_t>(expected.size()));
            for (int i = 0; i < set.frameCount; ++i) {
                SCOPED_TRACE("frame " + std::to_string(i));
                const CDibSurface& got = owner[i]->surface;
                const giftest::Decoded& want = expected[static_cast<size_t>(i)];
                ASSERT_EQ(got.Width(), want.width);
                ASSERT_EQ(got.Height(), want.height);
                for (int32_t y = 0; y < got.Height(); ++y) {
                    const uint8_t* row = got.Row(y);
                    const uint8_t* wantRow = want.pixels.data() + size_t(want.stride) * size_t(y);
                    ASSERT_TRUE(std::equal(row, row + got.Width(), wantRow)) << "row " << y;
                    for (int32_t x = got.Width(); x < got.Width() + got.RowPad(); ++x)
                        ASSERT_EQ(row[x], 0) << "padding of row " << y;
                }
            }
            if (!scaled) {
                EXPECT_EQ(expected[1].pixels[size_t(expected[1].stride) * 519], 7);
                EXPECT_EQ(expected[2].pixels[size_t(expected[2].stride) * 509], 0);
            }
        }
    }
    ReleaseCachedPixels();
}

// LoadFrames under a decode budget that holds the surfaces but not a whole frame's scratch
// memory: the reader falls back to the row decoder and the frames come out the same.
TEST(GifDecodePaths, ABudgetTooSmallForTheScratchFallsBackToRows)
{
    gif::Random r(99);
    GifBuilder b(256, 256, 8, gif::MakePalette(256, r));
    ImageSpec s;
    s.width = 200; // under 65536 pixels: decoded into the scratch buffer, not in place
    s.height = 256;
    s.pixels = gif::MakePixels(s.width, s.height, 256, gif::Content::Photo, r);
    const Bytes file = b.Image(s).Image(s).Trailer().Build();
    const auto load = [&](uint64_t maxDecodeBytes) {
        DecodeLimits limits;
        limits.maxDecodeBytes = maxDecodeBytes;
        const CDecodeLimitScope scope(limits);
        CGifReader reader;
        CFrameSet set;
        const CFrameArray owner = LoadFramesFromMemory(reader, file.data(), file.size(), &set);
        std::vector<Bytes> pixels;
        for (int i = 0; i < set.frameCount; ++i) {
            const CDibSurface& surface = owner[i]->surface;
            const uint8_t* bits = surface.Bits();
            pixels.emplace_back(
                bits, bits + CDibSurface::PixelBytes(surface.Width(), surface.Height(), 1));
        }
        return pixels;
    };
    // Two surfaces of 200 x 256 and their frames fit in 120 KB; a frame's scratch (51200 pixels
    // and the copy overrun) and the compressed data do not fit beside them.
    std::vector<Bytes> tight;
    ASSERT_EQ(giftest::Catch([&] { tight = load(120000); }), Failure{});
    std::vector<Bytes> roomy;
    ASSERT_EQ(giftest::Catch([&] { roomy = load(kMaxDecodeBytes); }), Failure{});
    ASSERT_EQ(tight.size(), 2u);
    EXPECT_EQ(tight, roomy);
    EXPECT_EQ(tight[0], s.pixels);
    EXPECT_EQ(tight[1], s.pixels);
}

} // namespace
