// What the benchmark programs share: a reporter that keeps each benchmark's time while printing
// as usual, the closing "RATIO <set> <peer> <x>" lines built from those times, and the allocator
// setting that keeps large blocks cold. Header-only: each bench/*.cpp is a program of its own.
#pragma once

#include <cstdio>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

// Which of a benchmark's runs gives its time. The best of several runs is the least disturbed
// by whatever else the machine is doing; a median of several is steadier than one run.
enum class Keep
{
    LastRun,
    BestRun,
    Median,
};

// Times per iteration by the name a benchmark was registered under.
using Times = std::map<std::string, double>;

class CTimesReporter : public benchmark::ConsoleReporter
{
public:
    explicit CTimesReporter(Keep keep)
        : m_keep(keep)
    {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            Take(run);
        ConsoleReporter::ReportRuns(runs);
    }
    const Times& GetTimes() const { return m_times; }

private:
    void Take(const Run& run)
    {
        const bool wanted = m_keep == Keep::Median ? run.run_type == Run::RT_Aggregate &&
                                                         run.aggregate_name == "median"
                                                   : run.run_type == Run::RT_Iteration;
        if (!wanted)
            return;
        const std::string& name = run.run_name.function_name;
        const double t = run.GetAdjustedRealTime();
        const auto it = m_times.find(name);
        if (m_keep != Keep::BestRun || it == m_times.end() || t < it->second)
            m_times[name] = t;
    }

    Keep m_keep;
    Times m_times;
};

// Runs the benchmarks registered so far, as the command line selects them, and returns their
// times.
inline Times RunBenchmarks(int* argc, char** argv, Keep keep)
{
    benchmark::Initialize(argc, argv);
    CTimesReporter reporter(keep);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.GetTimes();
}

// A fixed mmap threshold keeps every large block cold: otherwise glibc raises the threshold after
// the first free of a 12 MB block and hands the same warm pages back each time, to our surface
// and to the peer alike, and the run would measure cache-warm copies instead.
inline void KeepLargeBlocksCold()
{
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

// One line, when both benchmarks ran: x = the peer's time / ours, above 1 we are faster.
inline void PrintRatio(const Times& times, const std::string& set, const std::string& peer,
                       const std::string& oursName, const std::string& peerName)
{
    const auto ours = times.find(oursName);
    const auto theirs = times.find(peerName);
    if (ours != times.end() && theirs != times.end() && ours->second > 0)
        std::printf("RATIO %s %s %.2f\n", set.c_str(), peer.c_str(), theirs->second / ours->second);
}

// Every set against every peer, for benchmarks named "<set>/jov" and "<set>/<peer>".
inline void PrintRatios(const Times& times, const std::vector<std::string>& sets,
                        const std::vector<std::string>& peers)
{
    for (const std::string& set : sets)
        for (const std::string& peer : peers)
            PrintRatio(times, set, peer, set + "/jov", set + "/" + peer);
}

} // namespace bench
