// The shared pool's helpers: every item done once whoever does it, jobs run from several threads
// at once and from inside one another, and a forked child doing its work alone.
#include "convert/Parallel.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Runs a job of items on up to threads threads; each item counts itself (after a pause, so that
// a caller returning before its helpers would be seen) and, when nested, runs a small job of its
// own from whichever thread took it. Whether every item was counted once on return.
bool CountItems(size_t items, unsigned threads, bool nested, std::vector<std::atomic<int>>* done,
                std::atomic<int>* inner)
{
    RunInParallel(
        items, threads, [](size_t) { return 0; },
        [&](int&, size_t k) {
            if (k % 16 == 1)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++(*done)[k];
            if (nested)
                RunInParallel(
                    4, threads, [](size_t) { return 0; }, [&](int&, size_t) { ++*inner; });
        });
    for (const std::atomic<int>& count : *done)
        if (count.load() != 1)
            return false;
    return true;
}

TEST(Parallel, EveryItemIsDoneOnceFromManyCallersAndNestedJobs)
{
    constexpr size_t kItems = 200;
    constexpr int kCallers = 6;
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested);
        std::vector<std::vector<std::atomic<int>>> done;
        for (int c = 0; c < kCallers; ++c)
            done.emplace_back(kItems);
        std::atomic<int> inner{0};
        std::atomic<int> whole{0};
        std::vector<std::thread> callers;
        for (int c = 0; c < kCallers; ++c)
            callers.emplace_back([&, c] {
                if (CountItems(kItems, 8, nested, &done[size_t(c)], &inner))
                    ++whole;
            });
        for (std::thread& t : callers)
            t.join();
        EXPECT_EQ(whole.load(), kCallers);
        EXPECT_EQ(inner.load(), nested ? kCallers * int(kItems) * 4 : 0);
    }
}

TEST(Parallel, AForkedChildDoesItsWorkAlone)
{
    // Start the pool's threads in this process first; the child has none of them.
    std::vector<std::atomic<int>> warm(64);
    std::atomic<int> unused{0};
    CountItems(warm.size(), 8, false, &warm, &unused);
    // A thread started for the job that came too late for it may still be starting; the
    // sanitizers' allocator is not safe to fork while one allocates.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<std::atomic<int>> done(500);
        std::atomic<int> inner{0};
        const bool once = CountItems(done.size(), 8, true, &done, &inner);
        // Ended as a process ends, statics and all: the pool has no threads here to join.
        std::exit(once && inner.load() == 500 * 4 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
