// Work on a few threads: the items of a job taken in turn by up to a given number of threads,
// the calling thread among them. The other threads come from one pool that lives as long as the
// process, so a stage that lasts a millisecond does not pay for starting and joining threads.
#pragma once

#include "platform/Exception.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

// The most threads one stage of an import runs on.
constexpr unsigned kMaxImportThreads = 8;

// The threads the machine runs at once (1 at least), read once.
unsigned HardwareThreads() noexcept;

// Starts the shared pool's threads, up to count (within its bound), before they are wanted: the
// caller pays for starting one, and each thread starts the next while the caller goes on, so a
// job that comes a little later finds them waiting. Never fails; a thread that cannot be started
// is simply not there.
void PrepareHelpers(size_t count) noexcept;

// Frees a caught failure that is not raised: the library's exceptions are heap objects thrown by
// pointer, which dropping the exception_ptr alone would leak.
inline void DropFailure(const std::exception_ptr& failure) noexcept
{
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}

// Up to count threads of the shared pool, each running task(helper) once, helper from 1 to
// count, while the caller goes on with work of its own. A helper that is not free at once may
// begin later, or never: the task is written so that the caller alone can finish the work.
// Join (and the destructor) lets no more helpers begin and waits for those that began. The pool
// starts its threads as they are first wanted (at most HardwareThreads() - 1) and keeps them
// until the process ends; when one cannot be started, fewer help. The task must not throw. In a
// child forked after the pool started, and while the process is ending, no thread helps.
class CHelpers
{
public:
    CHelpers(size_t count, std::function<void(size_t)> task);
    ~CHelpers();
    CHelpers(const CHelpers&) = delete;
    CHelpers& operator=(const CHelpers&) = delete;

    void Join() noexcept;

    struct Group; // shared with the pool's threads
private:
    std::shared_ptr<Group> m_group;
};

// Calls work(state, item) once for every item in [0, items), on at most maxThreads threads
// (never more than the machine has, nor than there are items). Each thread gets its own index
// in [0, threads) for state of its own; makeState(thread) builds that state once per thread and
// work(state, item) uses it. Items are handed out in order as threads become free; a helper
// that comes when every item is handed out makes no state. The first failure stops the handing
// out and is raised once every thread has stopped; the failures of the other threads are freed.
// When no other thread is free, the calling thread does every item.
template <class MakeState, class Work>
void RunInParallel(size_t items, unsigned maxThreads, MakeState&& makeState, Work&& work)
{
    if (items == 0)
        return;
    const size_t threads = std::min<size_t>({items, HardwareThreads(), std::max(1u, maxThreads)});
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> errors(threads);
    const auto run = [&](size_t thread) {
        if (next.load() >= items)
            return;
        try {
            auto state = makeState(thread);
            for (size_t k = next++; k < items; k = next++)
                work(state, k);
        } catch (...) {
            errors[thread] = std::current_exception();
            next = items;
        }
    };
    {
        CHelpers helpers(threads - 1, run);
        run(0);
    }
    std::exception_ptr first;
    for (std::exception_ptr& e : errors) {
        if (!first)
            first = std::move(e);
        else
            DropFailure(e);
    }
    if (first)
        std::rethrow_exception(first);
}
