// Video clips as a source: which source frame each output frame is and how long it shows, for
// rates and ranges; seeking; the display matrix; alpha; damaged, truncated and audio-only files;
// the limits and option checks; the clip's length and frames for a caller; typed times. Every
// clip is made here with libavcodec's encoders; each frame shows its number in bars.
#include "convert/VideoClip.h"

#include "ConvertTestUtil.h"
#include "convert/Import.h"
#include "platform/Exception.h"
#include "support/ClipBuilder.h"
#include "support/RowNames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace {
using cliptest::BuildClip;
using cliptest::ClipSpec;
using convert_test::CRecordingSink;

// 3 s at 30 frames a second, a keyframe every 10 frames: frame n shows n.
const std::vector<uint8_t>& ThreeSecondClip()
{
    static const std::vector<uint8_t> clip = [] {
        ClipSpec spec;
        spec.frames = 90;
        return BuildClip(spec);
    }();
    return clip;
}

// The same with B-frames, which no other frame refers to: those no moment shows are skipped.
const std::vector<uint8_t>& ThreeSecondClipWithBFrames()
{
    static const std::vector<uint8_t> clip = [] {
        ClipSpec spec;
        spec.frames = 90;
        spec.bFrames = 2;
        return BuildClip(spec);
    }();
    return clip;
}

struct Decoded
{
    CRecordingSink sink;
    ImportProblem problem = ImportProblem::None;
    std::string reason;
};

Decoded DecodeClip(const std::vector<uint8_t>& clip, const ClipRange& range,
                   const ImportLimits& limits = kImportLimits)
{
    Decoded out;
    try {
        DecodePicture(clip.data(), clip.size(), limits, out.sink, range, 1);
    } catch (CException* e) {
        const ExceptionPtr owner(e);
        const FailureText text = DescribeFailure(e);
        out.problem = text.problem;
        out.reason = text.reason;
    }
    return out;
}

std::vector<int> Numbers(const CRecordingSink& sink)
{
    std::vector<int> numbers;
    for (const RgbaFrame& f : sink.frames)
        numbers.push_back(
            cliptest::ReadFrameNumber(f.image.pixels.data(), f.image.width, f.image.height));
    return numbers;
}

ClipRange Range(double start, double duration, int fps)
{
    ClipRange range;
    range.start = start;
    range.duration = duration;
    range.fps = fps;
    return range;
}

struct TimingRow
{
    const char* name;
    double start;
    double duration; // 0: the default
    int fps;
    int frames;          // expected
    double effectiveFps; // the rate the frames are taken at
    int hundredths;      // all delays added up
    bool bFrames = false;
};
JOV_PRINT_ROW_NAME(TimingRow)

class ClipTiming : public ::testing::TestWithParam<TimingRow>
{
};

TEST_P(ClipTiming, EachFrameIsTheOneShownAtItsMoment)
{
    const TimingRow& row = GetParam();
    const Decoded decoded =
        DecodeClip(row.bFrames ? ThreeSecondClipWithBFrames() : ThreeSecondClip(),
                   Range(row.start, row.duration, row.fps));
    ASSERT_EQ(decoded.reason, "");
    const CRecordingSink& sink = decoded.sink;
    EXPECT_EQ(sink.header.format, FormatVideo);
    EXPECT_EQ(sink.header.frameCount, row.frames);
    EXPECT_EQ(sink.header.loopCount, 0);
    ASSERT_EQ(int(sink.frames.size()), row.frames);
    EXPECT_TRUE(sink.warnings.empty());
    const std::vector<int> numbers = Numbers(sink);
    int total = 0;
    for (int i = 0; i < row.frames; ++i) {
        SCOPED_TRACE(i);
        const int source = int(std::floor((row.start + i / row.effectiveFps) * 30 + 1e-6));
        EXPECT_EQ(numbers[size_t(i)], source);
        const int32_t delay = sink.frames[size_t(i)].delay;
        total += delay;
        // The rounding is carried, so every delay but the last is within one of the exact one;
        // the last ends with the range.
        if (i + 1 < row.frames) {
            EXPECT_GE(delay, int(std::floor(100 / row.effectiveFps)));
            EXPECT_LE(delay, int(std::ceil(100 / row.effectiveFps)));
        }
        EXPECT_GE(delay, 1);
    }
    EXPECT_EQ(total, row.hundredths);
}

INSTANTIATE_TEST_SUITE_P(
    RatesAndRanges, ClipTiming,
    ::testing::Values(TimingRow{"DefaultTakesAShortClipWhole", 0, 0, 15, 45, 15, 300},
                      TimingRow{"TenASecondFromOneSecond", 1, 1, 10, 10, 10, 100},
                      TimingRow{"AboveTheClipsRateTakesItsRate", 0, 1, 50, 30, 30, 100},
                      TimingRow{"StartBetweenKeyframes", 1.5, 0.5, 30, 15, 30, 50},
                      TimingRow{"SevenASecondCarriesTheRounding", 0.2, 1, 7, 7, 7, 100},
                      TimingRow{"DurationPastTheEndStopsThere", 2.5, 5, 15, 8, 15, 50},
                      TimingRow{"OneASecond", 0, 3, 1, 3, 1, 300},
                      TimingRow{"LastFrameAlone", 2.99, 0, 15, 1, 15, 1},
                      TimingRow{"BFramesAtEveryOther", 0.5, 2, 15, 30, 15, 200, true},
                      TimingRow{"BFramesAtSevenASecond", 1.1, 1.5, 7, 11, 7, 150, true},
                      TimingRow{"BFramesAllShown", 1.5, 0.5, 30, 15, 30, 50, true}),
    RowName());

TEST(ClipDecode, DefaultRangeIsTheFirstFiveSeconds)
{
    ClipSpec spec;
    spec.rate = 10;
    spec.frames = 80;
    const Decoded decoded = DecodeClip(BuildClip(spec), ClipRange{});
    ASSERT_EQ(decoded.reason, "");
    // 15 a second is above the clip's 10.
    ASSERT_EQ(decoded.sink.frames.size(), 50u);
    EXPECT_EQ(Numbers(decoded.sink).back(), 49);
}

struct CodecRow
{
    const char* name;
    const char* container;
    const char* codec;
    int bFrames;
    const char* named; // the container's name as the import gives it
};

TEST(ClipDecode, EveryCodecGivesItsFramesInOrder)
{
    for (const CodecRow& row : {CodecRow{"Mpeg4InMp4", "mp4", "mpeg4", 0, "mp4"},
                                CodecRow{"H264WithReorderingInMp4", "mp4", "libx264", 2, "mp4"},
                                CodecRow{"Mpeg4InQuickTime", "mov", "mpeg4", 0, "mov"},
                                CodecRow{"Vp8InWebm", "webm", "libvpx", 0, "webm"},
                                CodecRow{"Vp9InMatroska", "matroska", "libvpx-vp9", 0, "matroska"},
                                CodecRow{"Mpeg4InAvi", "avi", "mpeg4", 0, "avi"}}) {
        SCOPED_TRACE(row.name);
        ClipSpec spec;
        spec.container = row.container;
        spec.codec = row.codec;
        spec.bFrames = row.bFrames;
        spec.frames = 20;
        const Decoded decoded = DecodeClip(BuildClip(spec), Range(0.2, 0.4, 30));
        ASSERT_EQ(decoded.reason, "");
        std::vector<int> expected;
        for (int n = 6; n < 18; ++n)
            expected.push_back(n);
        EXPECT_EQ(Numbers(decoded.sink), expected);
        EXPECT_EQ(decoded.sink.header.container, row.named);
    }
}

struct ReducedRow
{
    const char* name;
    int32_t width;
    int32_t height;
    int rotation;
    int reduction;
    int32_t shownWidth; // reduced, as shown
    int32_t shownHeight;
};

// The mean difference, channel by channel, of each pixel of reduced from the block of full it
// stands for (reduction x reduction pixels, fewer at the right and bottom edges).
double MeanBlockDifference(const RgbaImage& full, const RgbaImage& reduced, int reduction)
{
    double difference = 0;
    for (int32_t y = 0; y < reduced.height; ++y)
        for (int32_t x = 0; x < reduced.width; ++x)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                int count = 0;
                for (int32_t v = y * reduction; v < std::min(full.height, (y + 1) * reduction); ++v)
                    for (int32_t u = x * reduction; u < std::min(full.width, (x + 1) * reduction);
                         ++u, ++count)
                        sum += full.Row(v)[size_t(u) * 4 + size_t(c)];
                difference += std::fabs(sum / count - reduced.Row(y)[size_t(x) * 4 + size_t(c)]);
            }
    return difference / (double(reduced.width) * reduced.height * 4);
}

TEST(ClipDecode, FramesTakenReducedAreTheFullFramesAveraged)
{
    for (const ReducedRow& row : {ReducedRow{"Half", 64, 48, 0, 2, 32, 24},
                                  ReducedRow{"QuarterWithPartialBlocks", 66, 46, 0, 4, 17, 12},
                                  ReducedRow{"HalfTurned", 64, 48, 90, 2, 24, 32}}) {
        SCOPED_TRACE(row.name);
        ClipSpec spec;
        spec.width = row.width;
        spec.height = row.height;
        spec.rotation = row.rotation;
        spec.frames = 3;
        // Colours that change across the picture, so that a chroma plane out of place shows.
        spec.paint = [&row](int i) {
            cliptest::ClipImage image;
            image.width = row.width;
            image.height = row.height;
            for (int32_t y = 0; y < row.height; ++y)
                for (int32_t x = 0; x < row.width; ++x)
                    image.pixels.insert(image.pixels.end(),
                                        {uint8_t(40 + 3 * x), uint8_t(200 - 3 * y),
                                         uint8_t((x + y + 20 * i) % 64 < 32 ? 60 : 180), 255});
            return image;
        };
        const std::vector<uint8_t> clip = BuildClip(spec);
        CRecordingSink full;
        CRecordingSink reduced(row.reduction);
        DecodePicture(clip.data(), clip.size(), kImportLimits, full, Range(0, 0, 30), 1);
        DecodePicture(clip.data(), clip.size(), kImportLimits, reduced, Range(0, 0, 30), 1);
        ASSERT_EQ(full.frames.size(), 3u);
        ASSERT_EQ(reduced.frames.size(), 3u);
        // The header still gives the clip's own size.
        EXPECT_EQ(reduced.header.width, full.header.width);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const RgbaImage& image = reduced.frames[i].image;
            ASSERT_EQ(image.width, row.shownWidth);
            ASSERT_EQ(image.height, row.shownHeight);
            // Within a few levels: the reduced frame keeps its 4:2:0 chroma, each sample standing
            // for two reduced pixels each way where the full frame interpolates one a pixel. A
            // chroma plane in the wrong place or order is tens of levels off.
            EXPECT_LT(MeanBlockDifference(full.frames[i].image, image, row.reduction), 5.0);
        }
    }
}

struct RotationRow
{
    const char* name;
    int rotation;
    int32_t width;
    int32_t height;
    int32_t whiteX; // where the stored picture's right edge shows
    int32_t whiteY;
};

TEST(ClipDecode, DisplayMatrixTurnsThePicture)
{
    for (const RotationRow& row :
         {RotationRow{"None", 0, 64, 48, 62, 24}, RotationRow{"Quarter", 90, 48, 64, 24, 62},
          RotationRow{"Half", 180, 64, 48, 1, 24},
          RotationRow{"ThreeQuarters", 270, 48, 64, 24, 1}}) {
        SCOPED_TRACE(row.name);
        ClipSpec spec;
        spec.rotation = row.rotation;
        spec.frames = 3;
        // Frame 1: only the rightmost bar is white.
        const Decoded decoded = DecodeClip(BuildClip(spec), Range(1.0 / 30, 0.01, 30));
        ASSERT_EQ(decoded.reason, "");
        EXPECT_EQ(decoded.sink.header.width, row.width);
        EXPECT_EQ(decoded.sink.header.height, row.height);
        ASSERT_EQ(decoded.sink.frames.size(), 1u);
        const RgbaImage& shown = decoded.sink.frames[0].image;
        ASSERT_EQ(shown.width, row.width);
        EXPECT_GT(shown.Row(row.whiteY)[size_t(row.whiteX) * 4 + 1], 200);
        // The opposite side stays black.
        EXPECT_LT(
            shown.Row(row.height - 1 - row.whiteY)[size_t(row.width - 1 - row.whiteX) * 4 + 1], 50);
    }
}

TEST(ClipDecode, Vp9AlphaIsKept)
{
    ClipSpec spec;
    spec.container = "webm";
    spec.codec = "libvpx-vp9";
    spec.alpha = true;
    spec.frames = 4;
    spec.paint = [](int i) { return cliptest::NumberedFrame(64, 48, i, 96); };
    const std::vector<uint8_t> clip = BuildClip(spec);
    const Decoded decoded = DecodeClip(clip, Range(0, 0, 30));
    ASSERT_EQ(decoded.reason, "");
    ASSERT_EQ(decoded.sink.frames.size(), 4u);
    const RgbaImage& frame = decoded.sink.frames[2].image;
    EXPECT_NEAR(frame.Row(24)[32 * 4 + 3], 96, 8);
    EXPECT_TRUE(ReadClipInfo(clip.data(), clip.size()).alpha);
}

// Matroska keeps what was written before a cut; its header still says how long the clip was.
std::vector<uint8_t> MatroskaWithAudio()
{
    ClipSpec spec;
    spec.container = "matroska";
    spec.frames = 60;
    spec.audioCodec = "pcm_s16le";
    return BuildClip(spec);
}

TEST(ClipDecode, TruncatedClipGivesWhatDecodesWithAWarning)
{
    std::vector<uint8_t> clip = MatroskaWithAudio();
    const Decoded whole = DecodeClip(clip, Range(0, 0, 30));
    ASSERT_EQ(whole.reason, "");
    EXPECT_EQ(whole.sink.frames.size(), 60u);
    EXPECT_TRUE(whole.sink.warnings.empty());

    clip.resize(clip.size() / 2);
    const Decoded cut = DecodeClip(clip, Range(0, 0, 30));
    ASSERT_EQ(cut.reason, "");
    EXPECT_GT(cut.sink.frames.size(), 5u);
    EXPECT_LT(cut.sink.frames.size(), 60u);
    ASSERT_EQ(cut.sink.warnings.size(), 1u);
    EXPECT_NE(cut.sink.warnings[0].find("ends early"), std::string::npos) << cut.sink.warnings[0];
    // The frames that came are the clip's own, in order.
    const std::vector<int> numbers = Numbers(cut.sink);
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], int(i));

    // A range that lies wholly in the lost part is an error, not an empty animation.
    const Decoded late = DecodeClip(clip, Range(1.9, 0, 30));
    EXPECT_EQ(late.problem, ImportProblem::Damaged);
    EXPECT_NE(late.reason.find("before the start"), std::string::npos) << late.reason;
}

TEST(ClipDecode, EveryPrefixDecodesOrFailsCleanly)
{
    const std::vector<uint8_t> clips[] = {MatroskaWithAudio(), ThreeSecondClip()};
    for (const std::vector<uint8_t>& whole : clips) {
        for (size_t n = 0; n < whole.size(); n += 1 + n / 16) {
            const std::vector<uint8_t> prefix(whole.begin(), whole.begin() + long(n));
            const Decoded d = DecodeClip(prefix, Range(0.5, 0.5, 15));
            if (d.reason.empty()) {
                EXPECT_FALSE(d.sink.frames.empty()) << n;
            }
        }
    }
}

TEST(ClipDecode, FileWithoutVideoIsRefused)
{
    ClipSpec spec;
    spec.container = "wav";
    spec.codec.clear();
    spec.audioCodec = "pcm_s16le";
    const std::vector<uint8_t> audio = BuildClip(spec);
    const Decoded decoded = DecodeClip(audio, ClipRange{});
    EXPECT_EQ(decoded.problem, ImportProblem::NotAPicture);
    EXPECT_EQ(decoded.reason, "the file holds no video stream");
}

TEST(ClipDetect, ByContent)
{
    const std::vector<uint8_t>& clip = ThreeSecondClip();
    EXPECT_EQ(DetectPictureFormat(clip.data(), clip.size()), FormatVideo);
    const std::string text = "just some words, not a clip at all\n";
    EXPECT_EQ(DetectPictureFormat(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
              FormatUnknown);
}

// Pictures that libavformat reads as a sequence of one, in formats the import does not take: not
// clips, but files it does not know.
TEST(ClipDetect, StillPicturesOfOtherFormatsAreNotClips)
{
    // 2 x 1 pixels, red and blue, uncompressed RGB: the header, one directory of nine entries
    // (each a tag, a type, a count and a value), then the pixels.
    std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0};
    const auto entry = [&tiff](uint16_t tag, uint16_t type, uint32_t value) {
        const uint8_t bytes[12] = {uint8_t(tag),
                                   uint8_t(tag >> 8),
                                   uint8_t(type),
                                   uint8_t(type >> 8),
                                   1,
                                   0,
                                   0,
                                   0,
                                   uint8_t(value),
                                   uint8_t(value >> 8),
                                   uint8_t(value >> 16),
                                   uint8_t(value >> 24)};
        tiff.insert(tiff.end(), bytes, bytes + 12);
    };
    constexpr uint16_t kShort = 3, kLong = 4;
    constexpr uint32_t kPixelsAt = 10 + 9 * 12 + 4;
    entry(256, kShort, 2);        // width
    entry(257, kShort, 1);        // height
    entry(258, kShort, 8);        // bits a sample
    entry(259, kShort, 1);        // no compression
    entry(262, kShort, 2);        // RGB
    entry(273, kLong, kPixelsAt); // where the strip is
    entry(277, kShort, 3);        // samples a pixel
    entry(278, kShort, 1);        // rows a strip
    entry(279, kLong, 6);         // the strip's bytes
    tiff.insert(tiff.end(), {0, 0, 0, 0, 255, 0, 0, 0, 0, 255});
    const std::string ppmText = "P6\n2 1\n255\n";
    std::vector<uint8_t> ppm(ppmText.begin(), ppmText.end());
    ppm.insert(ppm.end(), {255, 0, 0, 0, 0, 255});
    for (const auto& [name, bytes] : {std::pair{"TIFF", tiff}, {"PPM", ppm}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DetectPictureFormat(bytes.data(), bytes.size()), FormatUnknown);
        const ImportResult result = ImportPicture(bytes.data(), bytes.size(), ImportOptions{});
        EXPECT_EQ(result.problem, ImportProblem::NotAPicture);
        EXPECT_EQ(result.reason, "not a picture this tool can import (GIF, PNG, JPEG, BMP, WebP "
                                 "or a video clip)");
    }
}

struct RefusalRow
{
    const char* name;
    ClipRange range;
    ImportLimits limits;
    ImportProblem problem;
    const char* reason; // a part of it
};

ImportLimits Limits(uint64_t canvas, uint64_t fitted)
{
    ImportLimits limits;
    limits.maxCanvasBytes = canvas;
    limits.maxFittedBytes = fitted;
    return limits;
}

TEST(ClipImport, RefusesBadRangesAndClipsPastTheLimits)
{
    const std::vector<uint8_t>& mp4 = ThreeSecondClip();
    const std::vector<uint8_t> matroska = [] {
        ClipSpec spec;
        spec.container = "matroska";
        spec.frames = 90;
        return BuildClip(spec);
    }();
    const ImportLimits normal = kImportLimits;
    for (const RefusalRow& row : {
             RefusalRow{"NoFrameRate", Range(0, 1, 0), normal, ImportProblem::BadOption,
                        "1 to 50 a second, not 0"},
             RefusalRow{"RateAboveFifty", Range(0, 1, 51), normal, ImportProblem::BadOption,
                        "not 51"},
             RefusalRow{"LongerThanAMinute", Range(0, 61, 15), normal, ImportProblem::BadOption,
                        "longer than the 60 s"},
             RefusalRow{"StartPastTheEnd", Range(3.5, 1, 15), normal, ImportProblem::BadOption,
                        "the start 0:03.5 lies past the end of the 0:03.0 clip"},
             RefusalRow{"NegativeStart", Range(-1, 1, 15), normal, ImportProblem::BadOption,
                        "the start"},
             RefusalRow{"FrameTooLarge", ClipRange{}, Limits(64 * 48 * 4 - 1, 128 << 20),
                        ImportProblem::TooLarge, "too large"},
             // MP4 leaves an MPEG-4 stream's size to its decoder, which is held to the limit.
             RefusalRow{"UndeclaredFrameTooLarge", ClipRange{}, Limits(64 * 48 * 4 - 1, 128 << 20),
                        ImportProblem::Damaged, "or its frames are larger than the 0 MiB"},
             RefusalRow{"TooManyFrames", Range(0, 3, 15), Limits(128 << 20, 218 * 172 * 4 * 44),
                        ImportProblem::TooLarge, "too many frames to import (45"},
         }) {
        SCOPED_TRACE(row.name);
        ImportOptions options;
        options.clip = row.range;
        options.limits = row.limits;
        int progressCalls = 0;
        options.progress = [&](ImportStage, int32_t done, int32_t) {
            progressCalls += done > 0 ? 1 : 0;
            return true;
        };
        // Matroska declares the frames' size in its header.
        const std::vector<uint8_t>& clip =
            std::string(row.name) == "UndeclaredFrameTooLarge" ? mp4 : matroska;
        const ImportResult result = ImportPicture(clip.data(), clip.size(), options);
        EXPECT_FALSE(result.Ok());
        EXPECT_EQ(result.problem, row.problem);
        EXPECT_NE(result.reason.find(row.reason), std::string::npos) << result.reason;
        EXPECT_EQ(progressCalls, 0); // refused before a frame was decoded
    }
}

TEST(ClipImport, MakesALoopingAnimationAndCancels)
{
    const std::vector<uint8_t>& clip = ThreeSecondClip();
    ImportOptions options;
    options.clip = Range(0.5, 2, 10);
    const ImportResult result = ImportPicture(clip.data(), clip.size(), options);
    ASSERT_TRUE(result.Ok()) << result.reason;
    EXPECT_EQ(result.inputFormat, FormatVideo);
    EXPECT_EQ(result.framesIn, 20);
    EXPECT_EQ(result.loopCount, 0);
    const convert_test::GiflibFrames gif = convert_test::DecodeWithGiflib(result.gif);
    ASSERT_EQ(gif.error, 0);
    int total = 0;
    for (const RgbaFrame& f : gif.frames)
        total += f.delay;
    EXPECT_EQ(total, 200); // frames that repeat may merge, the time may not change
    EXPECT_EQ(gif.loopCount, 0);

    // A cancel while the clip decodes towards its start stops the import.
    options.clip = Range(2.5, 0.3, 10);
    options.progress = [](ImportStage, int32_t, int32_t) { return false; };
    const ImportResult cancelled = ImportPicture(clip.data(), clip.size(), options);
    EXPECT_FALSE(cancelled.Ok());
    EXPECT_TRUE(cancelled.Cancelled());

    // So does one once frames are converted and fitted beside the decoding: the frames still
    // queued are dropped.
    options.clip = Range(0, 3, 30);
    options.progress = [](ImportStage stage, int32_t done, int32_t) {
        return stage != ImportStage::Reading || done < 5;
    };
    const ImportResult stopped = ImportPicture(clip.data(), clip.size(), options);
    EXPECT_TRUE(stopped.Cancelled());
}

TEST(ClipImport, FramingOptionsApplyToTheClipsFrames)
{
    const std::vector<uint8_t>& clip = ThreeSecondClip();
    ImportOptions options;
    options.clip = Range(1, 1, 10); // source frames 30, 33, ... 57, 10 hundredths each
    options.turn.rotate = 90;       // 48 x 64: the SmartPhone's shape
    options.frames.first = 2;
    options.frames.last = 7;
    options.frameStep = 2; // frames 2, 4, 6 of the clip's ten
    options.speed = 2;
    options.reverse = true;
    options.loop = 3;
    options.mode = FitMode::Stretch; // every bar stays in the picture
    const FittedPicture fitted = FitPicture(clip.data(), clip.size(), options);
    ASSERT_TRUE(fitted.info.Ok()) << fitted.info.reason;
    EXPECT_EQ(fitted.info.framesIn, 10);
    EXPECT_EQ(fitted.info.platform, ImportPlatform::SmartPhone);
    ASSERT_EQ(fitted.frames.size(), 3u);
    std::vector<int> numbers;
    for (const RgbaFrame& f : fitted.frames) {
        EXPECT_EQ(f.delay, 10); // two frames of 10 hundredths each, twice as fast
        // Turned a quarter clockwise, the bars run down the picture: read it transposed.
        RgbaImage across;
        across.width = f.image.height;
        across.height = f.image.width;
        across.pixels.resize(f.image.pixels.size());
        for (int32_t y = 0; y < across.height; ++y)
            for (int32_t x = 0; x < across.width; ++x)
                std::memcpy(across.Row(y) + size_t(x) * 4, f.image.Row(x) + size_t(y) * 4, 4);
        numbers.push_back(
            cliptest::ReadFrameNumber(across.pixels.data(), across.width, across.height));
    }
    EXPECT_EQ(numbers, (std::vector<int>{48, 42, 36}));
    const ImportResult result = ImportPicture(clip.data(), clip.size(), options);
    ASSERT_TRUE(result.Ok()) << result.reason;
    EXPECT_EQ(result.loopCount, 3);
    EXPECT_EQ(result.framesOut, 3);
}

TEST(ClipInfoAndFrames, LengthSizeAndAFrameAtATime)
{
    ClipSpec spec;
    spec.frames = 90;
    spec.rotation = 90;
    const std::vector<uint8_t> clip = BuildClip(spec);
    const ClipInfo info = ReadClipInfo(clip.data(), clip.size());
    ASSERT_TRUE(info.ok) << info.reason;
    EXPECT_EQ(info.width, 48);
    EXPECT_EQ(info.height, 64);
    EXPECT_NEAR(info.seconds, 3.0, 0.05);
    EXPECT_NEAR(info.frameRate, 30.0, 0.01);
    EXPECT_EQ(info.codec, "mpeg4");
    EXPECT_FALSE(info.alpha);

    const std::vector<uint8_t>& upright = ThreeSecondClip();
    for (const auto& [seconds, number] :
         std::vector<std::pair<double, int>>{{0.0, 0}, {1.0, 30}, {2.51, 75}, {99.0, 89}}) {
        SCOPED_TRACE(seconds);
        const ClipFrame frame = ReadClipFrame(upright.data(), upright.size(), seconds);
        ASSERT_TRUE(frame.ok) << frame.reason;
        EXPECT_EQ(cliptest::ReadFrameNumber(frame.image.pixels.data(), frame.image.width,
                                            frame.image.height),
                  number);
    }
    const ClipFrame turned = ReadClipFrame(clip.data(), clip.size(), 1.0);
    ASSERT_TRUE(turned.ok);
    EXPECT_EQ(turned.image.width, 48);

    const std::string text = "not a clip";
    const ClipInfo none = ReadClipInfo(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.problem, ImportProblem::NotAPicture);
}

TEST(ClipTime, ParsesWhatPeopleType)
{
    struct Row
    {
        const char* text;
        bool ok;
        double seconds;
    };
    for (const Row& row :
         {Row{"12", true, 12}, Row{"2.5", true, 2.5}, Row{".5", true, 0.5},
          Row{"1:02.5", true, 62.5}, Row{"00:05", true, 5}, Row{"10:00", true, 600},
          Row{"", false, 0}, Row{"-1", false, 0}, Row{"1:60", false, 0}, Row{"1.5:00", false, 0},
          Row{"1:2:3", false, 0}, Row{"abc", false, 0}, Row{"1e3", false, 0}, Row{".", false, 0},
          Row{"1:", false, 0}, Row{"2.5s", false, 0}}) {
        SCOPED_TRACE(row.text);
        double seconds = -1;
        EXPECT_EQ(ParseClipTime(row.text, &seconds), row.ok);
        if (row.ok) {
            EXPECT_DOUBLE_EQ(seconds, row.seconds);
        }
    }
    EXPECT_EQ(FormatClipTime(62.54), "1:02.5");
    EXPECT_EQ(FormatClipTime(0), "0:00.0");
    EXPECT_EQ(FormatClipTime(59.96), "1:00.0");
}

} // namespace
