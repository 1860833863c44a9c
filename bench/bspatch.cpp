// Applying a hot-update patch to a 64 MiB file with a twentieth of it changed:
// our streaming applier against the bspatch tool on the same files. Each run
// happens in a child process so that its peak resident memory can be read from
// the system afterwards; the summary prints the time ratios, from rounds that
// alternate the two, and both peaks.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Interleaved.h"
#include "files/update/Bsdiff40.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kOldSize = 64u << 20;

struct Files {
    std::string oldPath;
    std::string newPath;
    std::string patchPath;
    std::string outPath;
};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Random content with a twentieth rewritten in short runs. The patch takes
// bsdiff a while to make, so it is kept in the temporary folder across runs;
// the content is the same every time.
Files MakeFiles() {
    const fs::path dir = fs::temp_directory_path() / "host-bench-bspatch";
    fs::create_directories(dir);
    Files f{(dir / "old.bin").string(), (dir / "new.bin").string(), (dir / "patch.diff").string(),
            (dir / "out.bin").string()};
    if (fs::exists(f.patchPath) && fs::exists(f.newPath) && fs::file_size(f.oldPath) == kOldSize)
        return f;
    std::mt19937_64 rng(42);
    std::vector<uint8_t> bytes(kOldSize);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    WriteFile(f.oldPath, bytes);
    for (std::size_t budget = kOldSize / 20; budget > 0;) {
        const std::size_t run = std::min<std::size_t>(budget, 1 + rng() % 64);
        const std::size_t at = rng() % (kOldSize - run);
        for (std::size_t i = 0; i < run; ++i) bytes[at + i] = static_cast<uint8_t>(rng());
        budget -= run;
    }
    WriteFile(f.newPath, bytes);
    bytes = {};
    const std::string make = "bsdiff '" + f.oldPath + "' '" + f.newPath + "' '" + f.patchPath + "'";
    if (std::system(make.c_str()) != 0) {
        fs::remove(f.patchPath);
        throw std::runtime_error("bsdiff failed; is it installed?");
    }
    return f;
}

const Files& TheFiles() {
    static const Files files = MakeFiles();
    return files;
}

struct ChildRun {
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
}

// Runs work in a child process and reads its wall time, its processor time
// (steadier than wall time on a busy machine) and its peak memory.
template <typename Work>
ChildRun InChild(Work work) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) _exit(work());
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return {};
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return {elapsed.count(), Seconds(usage.ru_utime) + Seconds(usage.ru_stime),
            static_cast<double>(usage.ru_maxrss) / 1024.0,
            WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

int RunOurs() {
    const Files& f = TheFiles();
    try {
        Bsdiff40::Apply(f.oldPath, f.patchPath, f.outPath);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "apply failed: %s\n", e.what());
        return 1;
    }
}

int RunBspatch() {
    const Files& f = TheFiles();
    ::execlp("bspatch", "bspatch", f.oldPath.c_str(), f.outPath.c_str(), f.patchPath.c_str(),
             static_cast<char*>(nullptr));
    return 127;
}

template <typename Work>
void Measure(benchmark::State& state, Work work) {
    TheFiles();
    double cpu = 0;
    double peak = 0;
    for (auto _ : state) {
        const ChildRun run = InChild(work);
        if (!run.ok) return state.SkipWithError("the apply failed");
        state.SetIterationTime(run.seconds);
        cpu += run.cpuSeconds;
        peak = std::max(peak, run.peakMiB);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = 1000 * cpu / n;
    state.counters["peak_MiB"] = peak;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kOldSize));
}

void BM_Bsdiff40Apply(benchmark::State& state) {
    Measure(state, RunOurs);
}
void BM_BspatchTool(benchmark::State& state) {
    Measure(state, RunBspatch);
}

// One side's child runs in the ratio rounds: wall time as the round's figure,
// processor time and peak memory kept beside it.
struct Side {
    std::vector<double> cpuSeconds;
    double peakMiB = 0;
    bool failed = false;

    template <typename Work>
    Bench::Timed Timed(Work work) {
        return [this, work] {
            const ChildRun run = InChild(work);
            failed = failed || !run.ok;
            cpuSeconds.push_back(run.cpuSeconds);
            peakMiB = std::max(peakMiB, run.peakMiB);
            return run.seconds;
        };
    }
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void PrintReport() {
    Side ours;
    Side theirs;
    const Bench::Ratio wall = Bench::Interleave(6, ours.Timed(RunOurs), theirs.Timed(RunBspatch));
    if (ours.failed || theirs.failed) {
        std::printf("an apply failed; no ratio\n");
        return;
    }
    Bench::PrintRatio("wall time ours / bspatch", wall);
    std::printf("processor time ours / bspatch (medians): %.2fx\n",
                Median(ours.cpuSeconds) / Median(theirs.cpuSeconds));
    std::printf("peak memory ours: %.1f MiB, bspatch: %.1f MiB\n", ours.peakMiB, theirs.peakMiB);
}

BENCHMARK(BM_Bsdiff40Apply)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BspatchTool)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (!Bench::RunBenchmarks(argc, argv)) return 1;
    TheFiles();
    std::printf("\n");
    PrintReport();
    return 0;
}
