// What an import of a picture that declares a huge size takes, run in a child process under an
// address-space limit and judged by its peak resident memory: a still of any size within the
// pixel limit is fitted row by row in the memory of a few rows, and the resampler's scratch
// follows what it reads, not the picture's width, on one thread or on eight.
#include "ConvertTestUtil.h"
#include "convert/Fit.h"
#include "convert/Import.h"
#include "support/ByteWriter.h"
#include "support/ChildProcess.h"
#include "support/GifBuilder.h"
#include "support/HostileFiles.h"
#include "support/JpegBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
// Room for eight threads' stacks and allocator arenas besides the pictures; an import that asks
// for gigabytes fails inside it.
constexpr uint64_t kAddressSpace = 1ull << 30;
// The limits promise an import's peak near 300 MiB whatever the picture declares.
constexpr uint64_t kImportPeak = 300ull << 20;

constexpr int32_t kWideWidth = 1 << 25; // a 128 MiB canvas of one row

// The child starts with what this process holds (more when other tests ran before in it), so
// the limit and the peak are judged beyond that: pages and address space, from /proc.
struct Holding
{
    uint64_t mapped = 0;
    uint64_t resident = 0;
};

Holding HeldNow()
{
    Holding held;
    unsigned long long pages = 0;
    unsigned long long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%llu %llu", &pages, &resident) != 2)
            pages = resident = 0;
        std::fclose(f);
    }
    const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    held.mapped = pages * page;
    held.resident = resident * page;
    return held;
}

ChildOutcome RunMeasured(const std::function<uint32_t()>& work, Holding* held)
{
    *held = HeldNow();
    return RunInChild(work, kAddressSpace + held->mapped);
}

// A two-colour bitmap of width x height, its rows striped.
std::vector<uint8_t> StripedBmp(uint32_t width, uint32_t height)
{
    const size_t stride = (size_t(width) + 31) / 32 * 4;
    std::vector<uint8_t> bmp{'B', 'M'};
    const auto put32 = [&bmp](uint32_t v) { bytes::AppendU32LE(bmp, v); };
    const uint32_t offset = 14 + 40 + 8;
    put32(uint32_t(offset + stride * height));
    put32(0);
    put32(offset);
    put32(40);
    put32(width);
    put32(height);
    bytes::AppendU16LE(bmp, 1);
    bytes::AppendU16LE(bmp, 1);
    bmp.resize(14 + 40, 0);
    put32(0x000000);
    put32(0xFFFFFF);
    bmp.resize(offset + stride * height, 0x0F);
    return bmp;
}

// A GIF of one width x height image of one colour.
std::vector<uint8_t> FlatGif(uint32_t width, uint32_t height)
{
    gif::ImageSpec image;
    image.width = uint16_t(width);
    image.height = uint16_t(height);
    image.pixels.assign(size_t(width) * height, 1);
    return gif::GifBuilder(uint16_t(width), uint16_t(height), 1).Image(image).Trailer().Build();
}

std::vector<uint8_t> StripedPng(uint32_t width, uint32_t height)
{
    return convert_test::EncodeStripedPng(width, height, false);
}

std::vector<uint8_t> InterlacedStripedPng(uint32_t width, uint32_t height)
{
    return convert_test::EncodeStripedPng(width, height, true);
}

// A smooth picture (so that where averaged blocks fall moves no pixel far) with no two of its
// corners alike, so that any turn or crop mapped back wrongly shows at once.
RgbaImage SmoothPicture(int32_t width, int32_t height)
{
    RgbaImage picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(picture.RowBytes() * size_t(picture.height));
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x) {
            uint8_t* p = picture.Row(y) + 4 * x;
            p[0] = uint8_t(x * 255 / picture.width);
            p[1] = uint8_t(y * 255 / picture.height);
            p[2] = uint8_t(127 + 120 * std::sin((x + 2 * y) / 100.0));
            p[3] = uint8_t(255 - (x + y) / 16);
        }
    return picture;
}

int WorstDifference(const RgbaImage& a, const RgbaImage& b)
{
    if (a.width != b.width || a.height != b.height)
        return 256;
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

uint32_t ImportInChild(const std::vector<uint8_t>& png, FitMode mode, unsigned threads,
                       const PictureTurn& turn)
{
    ImportOptions options;
    options.mode = mode;
    options.threads = threads;
    options.turn = turn;
    const ImportResult result = ImportPicture(png.data(), png.size(), options);
    if (!result.Ok())
        std::fprintf(stderr, "%s\n", result.reason.c_str());
    return result.Ok() && result.framesOut == 1 ? 1 : 0;
}

TEST(ImportMemory, AStillFittedRowByRowIsTheStillFittedWhole)
{
    // A canvas limit of 64 KiB sends a 200 x 150 PNG row by row; the frames are the same as those
    // fitted from the whole canvas, with a crop (rows above it skipped, those below never made)
    // and without.
    RgbaImage picture;
    picture.width = 200;
    picture.height = 150;
    picture.pixels.resize(picture.RowBytes() * 150);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = i % 4 == 3 ? uint8_t(255 - i % 7 * 30) : uint8_t(i * 2654435761u >> 24);
    const std::vector<uint8_t> png = convert_test::EncodePng(picture, "rgba8");
    for (const std::optional<CropRect>& crop :
         {std::optional<CropRect>(), std::optional<CropRect>(CropRect{30, 40, 120, 70})}) {
        SCOPED_TRACE(crop ? "cropped" : "whole");
        ImportOptions options;
        options.crop = crop;
        options.mode = FitMode::Fit;
        const FittedPicture whole = FitPicture(png.data(), png.size(), options);
        options.limits.maxCanvasBytes = 64 << 10;
        const FittedPicture rows = FitPicture(png.data(), png.size(), options);
        ASSERT_TRUE(whole.info.Ok() && rows.info.Ok()) << rows.info.reason;
        ASSERT_EQ(rows.frames.size(), 1u);
        EXPECT_TRUE(rows.frames[0].image.pixels == whole.frames[0].image.pixels);
    }
}

TEST(ImportMemory, AGifOfOneImageHandedOverRowByRowIsTheGifFittedWhole)
{
    // An interlaced image smaller than its 120 x 90 screen, with a transparent index: the rows
    // made from its indices are those of the canvas it would be drawn on, fitted the same.
    gif::ImageSpec image;
    image.left = 10;
    image.top = 7;
    image.width = 97;
    image.height = 71;
    image.interlaced = true;
    image.localBits = 4;
    for (uint16_t y = 0; y < image.height; ++y)
        for (uint16_t x = 0; x < image.width; ++x)
            image.pixels.push_back(uint8_t((x * 3 + y * 5) % 16));
    const gif::Bytes bytes =
        gif::GifBuilder(120, 90, 0).GraphicControl(0, 0, 3).Image(image).Trailer().Build();
    ImportOptions options;
    options.mode = FitMode::Fit;
    const FittedPicture whole = FitPicture(bytes.data(), bytes.size(), options);
    // 40 KiB: the 42 KB canvas would be refused.
    options.limits.maxCanvasBytes = 40 << 10;
    const FittedPicture rows = FitPicture(bytes.data(), bytes.size(), options);
    ASSERT_TRUE(whole.info.Ok() && rows.info.Ok()) << rows.info.reason;
    ASSERT_EQ(rows.frames.size(), 1u);
    EXPECT_TRUE(rows.frames[0].image.pixels == whole.frames[0].image.pixels);
}

TEST(ImportMemory, ATurnedStillFittedRowByRowIsTheTurnedStillFittedWhole)
{
    // Fitted as stored by the plan turned back, then turned, a still row by row matches the
    // turned canvas fitted whole but for rounding, through every turn, with a crop of the turned
    // picture and a reduction large enough to average blocks.
    // Odd sizes, so that mirrored the averaged blocks' grid falls a pixel apart.
    const RgbaImage picture = SmoothPicture(1601, 1101);
    const std::vector<uint8_t> png = convert_test::EncodePng(picture, "rgba8");
    const PictureTurn turns[] = {{90, false, false}, {180, false, false}, {270, false, false},
                                 {0, true, false},   {0, false, true},    {90, true, false},
                                 {270, false, true}};
    for (const PictureTurn& turn : turns)
        for (const std::optional<CropRect>& crop :
             {std::optional<CropRect>(), std::optional<CropRect>(CropRect{30, 50, 260, 150})}) {
            SCOPED_TRACE(std::to_string(turn.rotate) + FlipName(turn) + (crop ? " cropped" : ""));
            ImportOptions options;
            options.turn = turn;
            options.crop = crop;
            options.platform = ImportPlatform::PocketPC;
            const FittedPicture whole = FitPicture(png.data(), png.size(), options);
            options.limits.maxCanvasBytes = 64 << 10;
            const FittedPicture rows = FitPicture(png.data(), png.size(), options);
            ASSERT_TRUE(whole.info.Ok() && rows.info.Ok()) << rows.info.reason;
            ASSERT_EQ(rows.frames.size(), 1u);
            EXPECT_LE(WorstDifference(whole.frames[0].image, rows.frames[0].image), 2);
        }
}

TEST(ImportMemory, AnInterlacedStillFittedPassByPassIsTheStillFittedRowByRow)
{
    // The same picture stored plain and interlaced, each past the canvas limit: pass by pass,
    // each pixel added into its averaged block, the fit is the one made row by row but for
    // rounding (the sums are added in another order), with and without averaging, turned and
    // cropped. A pixel put in the wrong block or row shows on the smooth picture's gradients.
    const RgbaImage picture = SmoothPicture(1601, 1101);
    const std::vector<uint8_t> plain = convert_test::EncodePng(picture, "rgba8");
    const std::vector<uint8_t> interlaced = convert_test::EncodePng(picture, "rgba8", true);
    const struct
    {
        const char* name;
        FitMode mode;
        PictureTurn turn;
        std::optional<CropRect> crop;
    } rows[] = {
        {"Fill", FitMode::Fill, {}, {}},
        {"FitTurned", FitMode::Fit, {90, true, false}, {}},
        {"StretchMirrored", FitMode::Stretch, {0, false, true}, {}},
        // A crop small enough that no block is averaged: each pixel is its own.
        {"CroppedTurned", FitMode::Fill, {270, false, false}, CropRect{301, 57, 380, 290}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ImportOptions options;
        options.mode = row.mode;
        options.turn = row.turn;
        options.crop = row.crop;
        options.platform = ImportPlatform::PocketPC;
        options.limits.maxCanvasBytes = 64 << 10;
        const FittedPicture byRows = FitPicture(plain.data(), plain.size(), options);
        const FittedPicture byPasses = FitPicture(interlaced.data(), interlaced.size(), options);
        ASSERT_TRUE(byRows.info.Ok() && byPasses.info.Ok()) << byPasses.info.reason;
        ASSERT_EQ(byPasses.frames.size(), 1u);
        EXPECT_LE(WorstDifference(byRows.frames[0].image, byPasses.frames[0].image), 1);
    }
}

TEST(ImportMemory, AWideCanvasIsResampledInScratchOfWhatABandReads)
{
    // One canvas row of 2^25 pixels stretched over the output: every band reads the whole row,
    // and its scratch is of the averaged columns, not of the canvas's width.
    for (const unsigned threads : {1u, 8u}) {
        Holding held;
        const ChildOutcome outcome = RunMeasured(
            [threads] {
                RgbaImage canvas;
                canvas.width = kWideWidth;
                canvas.height = 1;
                canvas.pixels.assign(canvas.RowBytes(), 200);
                const FitPlan plan = PlanFit(kWideWidth, 1, CropRect{0, 0, kWideWidth, 1}, 218, 172,
                                             FitMode::Stretch);
                const CResampler resampler(plan, kWideWidth, 1, kWideWidth, 1, {});
                const RgbaImage out = resampler.Resample(canvas, threads);
                return uint32_t(out.pixels[4 * 1000] == 200 && out.pixels[4 * 1000 + 3] == 200);
            },
            &held);
        EXPECT_TRUE(outcome.reported && outcome.result == 1) << threads << " threads";
        // The canvas itself and a little.
        EXPECT_TRUE(WithinPeak(outcome, (160ull << 20) + held.resident))
            << DescribeOutcome(outcome);
        std::printf("[ figures  ] %u threads: %s\n", threads, DescribeOutcome(outcome).c_str());
    }
}

TEST(ImportMemory, HugeStillsImportWithinTheLimitsPeak)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> (*make)(uint32_t, uint32_t);
        uint32_t width, height;
        FitMode mode;
        uint64_t peak;
        PictureTurn turn;
    } rows[] = {
        // A 4 KB file of one row as wide as a canvas may be: libpng's row and ours.
        {"OneRowStretched", StripedPng, uint32_t(kWideWidth), 1, FitMode::Stretch, kImportPeak, {}},
        {"OneRowStretchedInterlaced",
         InterlacedStripedPng,
         uint32_t(kWideWidth),
         1,
         FitMode::Stretch,
         kImportPeak,
         {}},
        // 100 million pixels, far past what one canvas may hold: a few rows at a time.
        {"HundredMegapixels", StripedPng, 10000, 10000, FitMode::Fill, 64ull << 20, {}},
        // Interlaced: pass by pass, the averaged blocks' sums kept until the last pass.
        {"HundredMegapixelsInterlaced",
         InterlacedStripedPng,
         10000,
         10000,
         FitMode::Fill,
         64ull << 20,
         {}},
        {"HundredMegapixelsInterlacedTurned",
         InterlacedStripedPng,
         8000,
         12500,
         FitMode::Fit,
         64ull << 20,
         {90, false, false}},
        // The same as a bitmap, whose 12 MB stay in the file's pages.
        {"HundredMegapixelBmp", StripedBmp, 10000, 10000, FitMode::Fill, 64ull << 20, {}},
        // A GIF past the canvas limit, held as its frame's indices alone (36 MB).
        {"GifOf36Megapixels", FlatGif, 6000, 6000, FitMode::Fill, 96ull << 20, {}},
        {"GifOf36MegapixelsTurned",
         FlatGif,
         6000,
         6000,
         FitMode::Fill,
         96ull << 20,
         {90, false, true}},
        // Turned, the same: fitted as stored and only the output turned.
        {"HundredMegapixelsTurned",
         StripedPng,
         10000,
         8000,
         FitMode::Fill,
         64ull << 20,
         {90, true, false}},
        {"HundredMegapixelBmpTurned",
         StripedBmp,
         8000,
         10000,
         FitMode::Fit,
         64ull << 20,
         {270, false, false}},
    };
    for (const auto& row : rows) {
        const std::vector<uint8_t> png = row.make(row.width, row.height);
        for (const unsigned threads : {1u, 8u}) {
            SCOPED_TRACE(std::string(row.name) + " on " + std::to_string(threads) + " threads");
            const FitMode mode = row.mode;
            const PictureTurn turn = row.turn;
            Holding held;
            const ChildOutcome outcome = RunMeasured(
                [&png, mode, threads, turn] { return ImportInChild(png, mode, threads, turn); },
                &held);
            EXPECT_TRUE(outcome.reported && outcome.result == 1);
            EXPECT_TRUE(WithinPeak(outcome, row.peak + held.resident)) << DescribeOutcome(outcome);
            std::printf("[ figures  ] %s, %u threads: %s\n", row.name, threads,
                        DescribeOutcome(outcome).c_str());
        }
    }
}

TEST(ImportMemory, AProgressiveJpegAtAnEighthHoldsAFewCoefficientsABlock)
{
    // 6000 x 4000 at 2x2 chroma: libjpeg would hold 69 MiB of coefficients until the last scan;
    // decoded at an eighth, the import keeps 14 MiB of them (what an eighth reads), and the
    // file's pages go back as libjpeg reads them.
    JpegSpec recipe;
    recipe.width = 6000;
    recipe.height = 4000;
    recipe.progressive = true;
    recipe.quality = 30;
    const std::vector<uint8_t> jpeg = EncodeJpeg(recipe);
    ASSERT_FALSE(jpeg.empty());
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        Holding held;
        const ChildOutcome outcome = RunMeasured(
            [&jpeg, threads] {
                ImportOptions options;
                options.threads = threads;
                const ImportResult result = ImportPicture(jpeg.data(), jpeg.size(), options);
                if (!result.Ok())
                    std::fprintf(stderr, "%s\n", result.reason.c_str());
                return uint32_t(result.Ok() && result.warnings.empty() ? 1 : 0);
            },
            &held);
        EXPECT_TRUE(outcome.reported && outcome.result == 1);
        EXPECT_TRUE(WithinPeak(outcome, (48ull << 20) + held.resident)) << DescribeOutcome(outcome);
        std::printf("[ figures  ] %u threads: %s\n", threads, DescribeOutcome(outcome).c_str());
    }
}

TEST(ImportMemory, JpegsDeclaringHugeSizesAreJudgedAtTheSizeDecoded)
{
    // 65500 x 65500 is past the pixel limit whole, and within it at an eighth: the baseline
    // picture imports (what its few bytes decode to, the rest as libjpeg ends a short stream);
    // the progressive one is held whole while it decodes, and even the few coefficients a block
    // that an eighth reads come to 2.4 GiB: it is refused before any of them is allocated.
    const struct
    {
        const char* name;
        bool progressive;
        bool ok;
    } rows[] = {{"Baseline", false, true}, {"Progressive", true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> jpeg = hostile::HugeJpeg(row.progressive);
        Holding held;
        const ChildOutcome outcome = RunMeasured(
            [&jpeg] {
                const ImportResult result = ImportPicture(jpeg.data(), jpeg.size(), {});
                if (result.Ok())
                    return uint32_t(1);
                return uint32_t(result.problem == ImportProblem::TooLarge ? 2 : 3);
            },
            &held);
        EXPECT_TRUE(outcome.reported);
        EXPECT_EQ(outcome.result, row.ok ? 1u : 2u);
        EXPECT_TRUE(WithinPeak(outcome, (256ull << 20) + held.resident))
            << DescribeOutcome(outcome);
        std::printf("[ figures  ] %s: %s\n", row.name, DescribeOutcome(outcome).c_str());
    }
}
} // namespace
