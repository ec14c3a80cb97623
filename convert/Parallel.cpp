// The shared pool behind CHelpers: threads started as they are first wanted, each waiting for a
// group with a helper's place free, kept until the process ends.
#include "convert/Parallel.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unistd.h>

// A group's state; under the pool's mutex.
struct CHelpers::Group
{
    std::function<void(size_t)> task;
    size_t wanted = 0;            // helpers asked for
    size_t begun = 0;             // helpers that took a place
    size_t running = 0;           // helpers that took a place and have not returned
    std::condition_variable done; // running fell to 0
};

namespace {

// Beyond any machine this runs on; a bound on what one process holds whatever the cores.
constexpr unsigned kMaxPoolThreads = 64;

class CThreadPool
{
public:
    CThreadPool()
        : m_pid(getpid())
    {}

    // Offers group's places to the threads, starting threads while fewer are free than it
    // wants. False when no thread can help (a forked child, the process ending).
    bool Offer(const std::shared_ptr<CHelpers::Group>& group)
    {
        if (getpid() != m_pid)
            return false; // the pool's threads are the parent's
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop)
            return false;
        m_pending.push_back(group);
        // One thread at most is started here; each new thread starts the next one wanted, so
        // that the caller pays for one start, not for all.
        Grow(1);
        m_ready.notify_all();
        return true;
    }

    // Starts threads (one here, the rest each by the one before) until count are there.
    void Prepare(size_t count) noexcept
    {
        if (getpid() != m_pid)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop)
            return;
        m_prepared = std::max(m_prepared, count);
        Grow(1);
    }

    // No more helpers begin for group; waits for the ones that began.
    void Close(const std::shared_ptr<CHelpers::Group>& group) noexcept
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
            if (*it == group) {
                m_pending.erase(it);
                break;
            }
        group->done.wait(lock, [&] { return group->running == 0; });
    }

    // At the process's end: the threads finish the task they are on and are joined.
    void Stop() noexcept
    {
        if (getpid() != m_pid)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_ready.notify_all();
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
    }

private:
    // Starts up to count threads while the groups waiting want more helpers than are free, or
    // fewer threads are there than prepared. Under the pool's mutex.
    void Grow(size_t count)
    {
        size_t wanted = 0;
        for (const std::shared_ptr<CHelpers::Group>& g : m_pending)
            wanted += g->wanted - g->begun;
        const size_t most = std::min<size_t>(kMaxPoolThreads, HardwareThreads() - 1);
        for (; count > 0 && (m_idle < wanted || m_threads.size() < m_prepared) &&
               m_threads.size() < most;
             --count) {
            try {
                m_threads.emplace_back([this] { Serve(); });
            } catch (const std::exception&) {
                return; // no thread could be started (or no room to hold it): the others help
            }
            ++m_idle; // counted free until it takes a place
        }
    }

    void Serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_stop)
            Grow(1);
        for (;;) {
            m_ready.wait(lock, [this] { return m_stop || !m_pending.empty(); });
            if (m_stop)
                return;
            std::shared_ptr<CHelpers::Group> group = m_pending.front();
            const size_t helper = ++group->begun;
            if (group->begun == group->wanted)
                m_pending.pop_front();
            ++group->running;
            --m_idle;
            lock.unlock();
            group->task(helper);
            lock.lock();
            ++m_idle;
            if (--group->running == 0)
                group->done.notify_all();
            // Let go of the group before the caller can see it done: the caller frees it, and
            // this thread is back to waiting, touching nothing, by the time Join returns (a
            // process forked then finds no thread of the pool halfway through a free).
            group.reset();
        }
    }

    const pid_t m_pid; // the process whose threads these are
    std::mutex m_mutex;
    std::condition_variable m_ready; // a group was offered, or the pool stops
    std::deque<std::shared_ptr<CHelpers::Group>> m_pending; // groups with places free
    std::vector<std::thread> m_threads;
    size_t m_idle = 0;     // threads waiting for a place
    size_t m_prepared = 0; // threads to start whether wanted yet or not
    bool m_stop = false;
};

// The pool is never freed: a thread may still ask it for helpers while statics are destroyed,
// and is then told none are free. Its threads are joined when the process ends.
CThreadPool& Pool()
{
    static CThreadPool* const pool = new CThreadPool;
    struct Stopper
    {
        ~Stopper() { pool->Stop(); }
    };
    static const Stopper stopper;
    return *pool;
}

} // namespace

unsigned HardwareThreads() noexcept
{
    static const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    return threads;
}

void PrepareHelpers(size_t count) noexcept
{
    if (count > 0)
        Pool().Prepare(count);
}

CHelpers::CHelpers(size_t count, std::function<void(size_t)> task)
{
    if (count == 0)
        return;
    auto group = std::make_shared<Group>();
    group->task = std::move(task);
    group->wanted = count;
    if (Pool().Offer(group))
        m_group = std::move(group);
}

CHelpers::~CHelpers()
{
    Join();
}

void CHelpers::Join() noexcept
{
    if (!m_group)
        return;
    Pool().Close(m_group);
    m_group.reset();
}
