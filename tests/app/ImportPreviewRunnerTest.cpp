// The import dialog's background runs: a template's frames as the preview plays them (with the
// transparency the preview's solid ground hides), and a newer run cancelling the one under way.
#include "app/ImportPreviewRunner.h"

#include "support/BmpBuilder.h"
#include "support/GifBuilder.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A frame's pixels in a rectangle as rows of letters: '.' transparent, 'r' red, 'g' green, 'b'
// blue, '?' anything else.
std::string Letters(const PreviewImage& image, int left, int top, int width, int height)
{
    std::string text;
    for (int y = top; y < top + height; ++y) {
        if (y > top)
            text += '|';
        for (int x = left; x < left + width; ++x) {
            const uint8_t* p =
                image.rgba.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
            if (p[3] == 0)
                text += '.';
            else if (p[0] == 255 && p[1] == 0 && p[2] == 0)
                text += 'r';
            else if (p[0] == 0 && p[1] == 255 && p[2] == 0)
                text += 'g';
            else if (p[0] == 0 && p[1] == 0 && p[2] == 255)
                text += 'b';
            else
                text += '?';
        }
    }
    return text;
}

TEST(PlayedFrames, EachFrameLandsOnTheOnesBeforeAndTransparencyStaysSeeThrough)
{
    // Pocket PC size; index 0 transparent. Frame 0: red with a transparent hole at (1..2, 1);
    // frame 1 only a 2 x 1 patch: green over red, and a transparent pixel over the hole's edge.
    const gif::Bytes palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    gif::ImageSpec whole;
    whole.width = 218;
    whole.height = 172;
    whole.pixels.assign(size_t(218) * 172, 1);
    whole.pixels[218 + 1] = 0;
    whole.pixels[218 + 2] = 0;
    const gif::Bytes bytes = gif::GifBuilder(218, 172, 2, palette)
                                 .GraphicControl(1, 7, 0)
                                 .Image(whole)
                                 .GraphicControl(1, 9, 0)
                                 .Image(3, 1, "20")
                                 .Trailer()
                                 .Build();
    const std::vector<PreviewImage> frames = PlayedFrames(bytes);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].width, 218);
    EXPECT_EQ(frames[0].height, 172);
    EXPECT_EQ(frames[0].delay, 7);
    EXPECT_EQ(frames[1].delay, 9);
    EXPECT_EQ(Letters(frames[0], 0, 0, 6, 3), "rrrrrr|r..rrr|rrrrrr");
    EXPECT_EQ(Letters(frames[1], 0, 0, 6, 3), "rrrrrr|r..grr|rrrrrr");

    EXPECT_TRUE(PlayedFrames({1, 2, 3}).empty());
    EXPECT_TRUE(PlayedFrames(bytes, [] { return true; }).empty());
}

// What a runner delivered, for a test thread to wait on.
class CDeliveries
{
public:
    void Add(PreviewRun run)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_runs.push_back(std::move(run));
        m_changed.notify_all();
    }
    // Waits until a run numbered run arrived; false after a minute without it.
    bool WaitFor(uint64_t run)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [&] {
            for (const PreviewRun& r : m_runs)
                if (r.run == run)
                    return true;
            return false;
        });
    }
    std::vector<PreviewRun> Runs()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_runs;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<PreviewRun> m_runs;
};

TEST(ImportPreviewRunner, ANewRunCancelsTheOneUnderWayAndOnlyItsResultArrives)
{
    // An animation long enough to be caught while its frames are being fitted.
    const std::vector<uint8_t> anim = gif::MakeGif(480, 360, 120);
    CDeliveries deliveries;
    CImportPreviewRunner runner(anim, [&](PreviewRun run) { deliveries.Add(std::move(run)); });
    ImportOptions options;
    options.platform = ImportPlatform::SmartPhone;
    const uint64_t first = runner.Start(options);
    while (runner.Progress() <= 0.0 && deliveries.Runs().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    options.platform = ImportPlatform::PocketPC;
    options.colors = 4;
    const uint64_t second = runner.Start(options);
    EXPECT_GT(second, first);
    EXPECT_EQ(runner.LatestRun(), second);
    ASSERT_TRUE(deliveries.WaitFor(second));

    const std::vector<PreviewRun> runs = deliveries.Runs();
    ASSERT_EQ(runs.size(), 1u);
    const PreviewRun& made = runs[0];
    ASSERT_TRUE(made.result.Ok()) << made.result.reason;
    EXPECT_EQ(made.result.platform, ImportPlatform::PocketPC);
    EXPECT_LE(made.result.colors, 4);
    EXPECT_EQ(made.frames.size(), size_t(made.result.framesOut));
    EXPECT_EQ(made.frames.at(0).width, 218);
    EXPECT_DOUBLE_EQ(runner.Progress(), 1.0);
}

TEST(ImportPreviewRunner, AMovedWindowIsCutAgainAsAWholeImportThereWouldCutIt)
{
    const std::vector<uint8_t> anim = gif::MakeGif(300, 200, 3);
    CDeliveries deliveries;
    CImportPreviewRunner runner(anim, [&](PreviewRun run) { deliveries.Add(std::move(run)); });
    ImportOptions options;
    options.cut = true;
    const uint64_t whole = runner.Start(options);
    ASSERT_TRUE(deliveries.WaitFor(whole));
    const ImportResult first = deliveries.Runs().at(0).result;
    ASSERT_TRUE(first.Ok()) << first.reason;
    const TransparentWindow moved{5, 6, 30, 40};
    const uint64_t recut = runner.StartRecut(first, moved);
    ASSERT_TRUE(deliveries.WaitFor(recut));
    const PreviewRun made = deliveries.Runs().at(1);
    ASSERT_TRUE(made.result.Ok()) << made.result.reason;
    EXPECT_EQ(made.result.window, moved);
    options.window = moved;
    EXPECT_EQ(made.result.gif, ImportPicture(anim.data(), anim.size(), options).gif);
    ASSERT_EQ(made.frames.size(), 3u);
    EXPECT_EQ(made.frames[2].rgba[(size_t(6) * 218 + 5) * 4 + 3], 0); // the hole's corner
    EXPECT_EQ(made.frames[2].rgba[(size_t(5) * 218 + 5) * 4 + 3], 255);
}

TEST(ImportPreviewRunner, AFailedRunArrivesWithItsReason)
{
    const std::vector<uint8_t> junk = {1, 2, 3, 4};
    CDeliveries deliveries;
    CImportPreviewRunner runner(junk, [&](PreviewRun run) { deliveries.Add(std::move(run)); });
    const uint64_t run = runner.Start(ImportOptions());
    ASSERT_TRUE(deliveries.WaitFor(run));
    const PreviewRun made = deliveries.Runs().at(0);
    EXPECT_FALSE(made.result.Ok());
    EXPECT_FALSE(made.result.reason.empty());
    EXPECT_TRUE(made.frames.empty());
}

} // namespace
