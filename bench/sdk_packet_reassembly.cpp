// Reassembly of one debug-channel packet with a 15 MiB body arriving in
// 10 KiB reads, as a developer tool's large request reaches the device,
// against memcpy of the same bytes. Both run in every iteration, in turns, so
// the ratio compares the two under the same machine state; each run (and
// each repetition under --benchmark_repetitions) reports it as the counter
// "ratio", and the program prints them at the end. Target: at most 4x.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/Debug.h"
#include "sdk/debug/PacketHandler.h"
#include "sdk/debug/SdkPacket.h"

namespace {

constexpr std::size_t kBodyBytes = std::size_t{15} << 20;
constexpr std::size_t kReadBytes = 10240;

std::vector<uint8_t> Stream() {
    SdkPacket packet;
    packet.session = "3f2a9c1e-07b4-4d1a-9e55-1c0a2b3d4e5f";
    packet.body.assign(kBodyBytes, 'x');
    packet.body.front() = '"';
    packet.body.back() = '"';
    return packet.Encode();
}

double Seconds(std::chrono::steady_clock::duration span) {
    return std::chrono::duration<double>(span).count();
}

void BM_HandlePacketsVsMemcpy(benchmark::State& state) {
    const std::vector<uint8_t> stream = Stream();
    std::vector<uint8_t> copy(stream.size(), 0);
    // One connection's handler, as it would take packet after packet.
    PacketHandler handler;
    double handleSeconds = 0;
    double memcpySeconds = 0;
    bool memcpyFirst = true;
    for (auto _ : state) {
        const auto runMemcpy = [&] {
            const auto start = std::chrono::steady_clock::now();
            std::memcpy(copy.data(), stream.data(), stream.size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
            memcpySeconds += Seconds(std::chrono::steady_clock::now() - start);
        };
        const auto runHandler = [&] {
            const auto start = std::chrono::steady_clock::now();
            std::size_t found = 0;
            for (std::size_t at = 0; at < stream.size(); at += kReadBytes) {
                const std::size_t len = std::min(kReadBytes, stream.size() - at);
                found += handler.HandlePackets(stream.data() + at, len).size();
            }
            benchmark::DoNotOptimize(found);
            handleSeconds += Seconds(std::chrono::steady_clock::now() - start);
            if (found != 1) state.SkipWithError("the packet was not reassembled");
        };
        if (memcpyFirst) {
            runMemcpy();
            runHandler();
        } else {
            runHandler();
            runMemcpy();
        }
        memcpyFirst = !memcpyFirst;
    }
    state.counters["handle_ms"] =
        benchmark::Counter(handleSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["memcpy_ms"] =
        benchmark::Counter(memcpySeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = memcpySeconds > 0 ? handleSeconds / memcpySeconds : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

BENCHMARK(BM_HandlePacketsVsMemcpy)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Prints as usual and keeps the ratio of every run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const auto ratio = run.counters.find("ratio");
            if (ratio != run.counters.end()) ratios.push_back(ratio->second.value);
        }
    }
    std::vector<double> ratios;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The handler traces every read; the trace's cost counts, the terminal's does not.
    Orvel::Debug::SetOutputEnabled(false);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.ratios.empty()) return 0;
    std::vector<double> sorted = reporter.ratios;
    std::sort(sorted.begin(), sorted.end());
    std::printf("\nHandlePackets (15 MiB body in 10 KiB reads) / memcpy of the same bytes:");
    for (double ratio : reporter.ratios) std::printf(" %.2fx", ratio);
    std::printf("\nmedian %.2fx (target at most 4x)\n", sorted[sorted.size() / 2]);
    return 0;
}
