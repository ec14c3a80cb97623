// Work on a few threads: the items of a job taken in turn by up to a given number of threads,
// the calling thread among them.
#pragma once

#include "platform/Exception.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

// The most threads one stage of an import runs on.
constexpr unsigned kMaxImportThreads = 8;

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

// Calls work(state, item) once for every item in [0, items), on at most maxThreads threads
// (never more than the machine has, nor than there are items). Each thread gets its own index
// in [0, threads) for state of its own; makeState(thread) builds that state once per thread and
// work(state, item) uses it. Items are handed out in order as threads become free. The first
// failure stops the handing out and is raised once every thread has stopped; the failures of the
// other threads are freed. When a thread cannot be started, the ones running take the remaining
// items.
template <class MakeState, class Work>
void RunInParallel(size_t items, unsigned maxThreads, MakeState&& makeState, Work&& work)
{
    if (items == 0)
        return;
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min<size_t>({items, hardware, std::max(1u, maxThreads)});
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> errors(threads);
    const auto run = [&](size_t thread) {
        try {
            auto state = makeState(thread);
            for (size_t k = next++; k < items; k = next++)
                work(state, k);
        } catch (...) {
            errors[thread] = std::current_exception();
            next = items;
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (size_t t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(run, t);
        } catch (const std::system_error&) {
            break;
        }
    }
    run(0);
    for (std::thread& t : pool)
        t.join();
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
