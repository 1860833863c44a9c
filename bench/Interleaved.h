#pragma once
// The ratio a benchmark program prints against its anchor, measured after the
// Google Benchmark runs in rounds that alternate the two sides, so that both
// meet the same machine load and the figure does not depend on the runs'
// flags (--benchmark_repetitions, --benchmark_filter, ...).
//
//     const Bench::Ratio ratio = Bench::Interleave(
//         20, Bench::WallTimed([] { Ours(); }), Bench::WallTimed([] { Theirs(); }));
//     Bench::PrintRatio("ours / theirs", ratio, "<= 0.80");
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

namespace Bench {

// The Google Benchmark runs a program starts with; false when the command
// line held arguments that they do not know (reported already).
inline bool RunBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}

// Runs one side once and answers the seconds it took, on whatever clock the
// side is measured by.
using Timed = std::function<double()>;

// ours / anchor: the median of the rounds' ratios (each round times both
// sides back to back) and the ratio of each side's fastest round.
struct Ratio {
    double median = 0;
    double fastest = 0;
    int rounds = 0;
};

inline Ratio Interleave(int rounds, const Timed& ours, const Timed& anchor) {
    std::vector<double> ratios;
    double best[2] = {1e300, 1e300};
    for (int round = 0; round < rounds; ++round) {
        // The side that goes first alternates too, so neither always meets
        // the caches (or the load) the other left.
        const bool oursFirst = round % 2 == 0;
        const double first = oursFirst ? ours() : anchor();
        const double second = oursFirst ? anchor() : ours();
        const double mine = oursFirst ? first : second;
        const double theirs = oursFirst ? second : first;
        best[0] = std::min(best[0], mine);
        best[1] = std::min(best[1], theirs);
        if (theirs > 0) ratios.push_back(mine / theirs);
    }
    Ratio ratio;
    ratio.rounds = rounds;
    if (ratios.empty()) return ratio;
    std::sort(ratios.begin(), ratios.end());
    const std::size_t middle = ratios.size() / 2;
    ratio.median = ratios.size() % 2 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
    ratio.fastest = best[0] / best[1];
    return ratio;
}

// Wall-clock time: for work spread over threads or processes.
template <class Work>
Timed WallTimed(Work work) {
    return [work]() mutable {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
}

// The calling thread's processor time: for work on this thread alone, steadier
// than wall time on a busy machine.
inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class Work>
Timed ThreadTimed(Work work) {
    return [work]() mutable {
        const double start = ThreadSeconds();
        work();
        return ThreadSeconds() - start;
    };
}

// One line: the label, the median ratio, the fastest rounds' ratio and, when
// given, the target.
inline void PrintRatio(const char* label, const Ratio& ratio, const char* target = nullptr) {
    std::printf("%s: %.2fx (median of %d interleaved rounds; fastest rounds %.2fx%s%s)\n", label,
                ratio.median, ratio.rounds, ratio.fastest, target ? "; target " : "",
                target ? target : "");
}

}  // namespace Bench
