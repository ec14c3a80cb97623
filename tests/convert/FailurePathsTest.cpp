// The import's failure paths free what they took: giflib's encoder refused each piece of output
// in turn, every thread of a parallel stage failing at once, every worker of the frame fitter
// failing. Run under ASan with leak detection, a handle or an exception dropped unfreed fails.
#include "convert/ConvertError.h"
#include "convert/FrameFitter.h"
#include "convert/GifEncode.h"
#include "convert/Parallel.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {
// Runs call, which is to fail with a convert error; false when it did not.
template <class Call> bool FailsWithConvertError(Call&& call)
{
    try {
        call();
    } catch (CConvertException* e) {
        const ExceptionPtr owner(e);
        return true;
    }
    return false;
}

// A two-frame animation whose second frame changes a corner: a loop, frame controls and two
// image blocks, each block encoded on a thread of its own.
IndexedFrames SmallAnimation()
{
    IndexedFrames in;
    in.width = 8;
    in.height = 8;
    in.palette = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}};
    in.transparent = 0;
    in.frames = {std::vector<uint8_t>(64, 1), std::vector<uint8_t>(64, 1)};
    in.frames[1][0] = 2;
    in.delays = {10, 10};
    return in;
}

TEST(GifWriterFailure, EachRefusedWriteFailsTheEncodeAndFreesTheEncoder)
{
    // The first refused write fails in the writer's constructor (the screen descriptor), later
    // ones in the loop extension, a frame's control or image block (on a worker thread) and the
    // trailer. The sweep ends at the first count past the encoder's writes.
    const IndexedFrames in = SmallAnimation();
    const size_t whole = EncodeGif(in, 0).bytes.size();
    int failures = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        ASSERT_LT(n, 200) << "the encoder never got past the refused write";
        SetGifWriteFault(n);
        EncodedGif gif;
        const bool failed = FailsWithConvertError([&] { gif = EncodeGif(in, 0, 0, 2); });
        SetGifWriteFault(0);
        if (!failed) {
            EXPECT_EQ(gif.bytes.size(), whole);
            break;
        }
        ++failures;
    }
    EXPECT_GE(failures, 5);
}

TEST(ParallelFailure, EveryThreadFailingRaisesOneAndFreesTheOthers)
{
    // Each thread fails in its state's making and, for the threads past it, in the work: the
    // caller gets one failure and the others are freed (or leak under ASan).
    for (const bool inState : {true, false}) {
        SCOPED_TRACE(inState);
        std::atomic<int> started{0};
        EXPECT_TRUE(FailsWithConvertError([&] {
            RunInParallel(
                64, 8,
                [&](size_t) {
                    ++started;
                    if (inState)
                        RaiseConvertError("no state");
                    return 0;
                },
                [](int&, size_t) { RaiseConvertError("no work"); });
        }));
        EXPECT_GE(started.load(), 1);
    }
}

// A fitter whose every frame fails as a step of the import fails: by a convert error thrown by
// pointer.
class CFailingFitter final : public CFrameFitter
{
public:
    using CFrameFitter::CFrameFitter;
    ~CFailingFitter() override { StopWorkers(); }

    // Until a thread has begun fitting a frame: its failure is then certain, since stopping
    // the workers waits for the frame each is on.
    void WaitForAFit() const
    {
        while (m_fits.load() == 0)
            std::this_thread::yield();
    }

protected:
    RgbaImage Fit(const Job&, Worker*) const override
    {
        ++m_fits;
        RaiseConvertError("no room");
    }

private:
    mutable std::atomic<int> m_fits{0};
};

TEST(FrameFitterFailure, WorkersFailingAreFreedWhetherRaisedOrNot)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: the calling thread fits every frame";
    const FitPlan plan = PlanFit(32, 32, CropRect{0, 0, 32, 32}, 8, 8, FitMode::Fill);
    RgbaImage canvas;
    canvas.width = 32;
    canvas.height = 32;
    canvas.pixels.assign(32 * 32 * 4, 90);
    // Raised: frames added until the failure comes back, then taken.
    {
        CFailingFitter fitter(plan, 32, 32, {}, 40, 8);
        EXPECT_TRUE(FailsWithConvertError([&] {
            RgbaFrame frame;
            for (int32_t k = 0; k < 40; ++k)
                fitter.Add(canvas, k);
            while (fitter.Next(&frame, true)) {
            }
        }));
    }
    // Not raised: the fitter is destroyed with a worker's failure in it.
    {
        CFailingFitter fitter(plan, 32, 32, {}, 40, 8);
        EXPECT_FALSE(FailsWithConvertError([&] { fitter.Add(canvas, 0); }));
        fitter.WaitForAFit();
    }
}
} // namespace
