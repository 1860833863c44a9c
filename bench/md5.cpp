// Digests against the system's own tools on the same data:
//   MD5Utils::GetFileMD5 of one 256 MiB file   vs  openssl dgst -md5
//   FilesMD5Generater (10 workers), 5000 files  vs  xargs -P10 md5sum
// Targets: within 10% of OpenSSL on the one file, ahead of xargs on the tree.
// The data is generated in a temporary folder first and removed at the end.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/WorkerPool.h"
#include "files/FilesMD5Generater.h"
#include "files/MD5Utils.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBigFileSize = std::size_t{256} << 20;
constexpr int kTreeFiles = 5000;

class BenchData {
public:
    BenchData() : root_(fs::temp_directory_path() / ("bench-md5-" + std::to_string(::getpid()))) {
        fs::create_directories(root_ / "tree");
        WriteRandom(BigFile(), kBigFileSize, 1);
        std::mt19937 sizes(2);
        for (int i = 0; i < kTreeFiles; ++i) {
            const fs::path file = root_ / "tree" / ("d" + std::to_string(i % 50)) /
                                  ("f" + std::to_string(i) + ".bin");
            fs::create_directories(file.parent_path());
            WriteRandom(file, sizes() % 16384, static_cast<unsigned>(i));
            treeFiles_.push_back(file.string());
        }
    }
    ~BenchData() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path BigFile() const { return root_ / "big.bin"; }
    fs::path Tree() const { return root_ / "tree"; }
    const std::vector<std::string>& TreeFiles() const { return treeFiles_; }

private:
    static void WriteRandom(const fs::path& file, std::size_t size, unsigned seed) {
        std::mt19937_64 random(seed);
        std::vector<uint64_t> words(size / 8 + 1);
        for (auto& word : words) word = random();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(size));
    }

    fs::path root_;
    std::vector<std::string> treeFiles_;
};

BenchData* data = nullptr;

// Runs a shell command and answers what it wrote.
std::string Run(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run: " + command);
    std::string output;
    char chunk[4096];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe))
        output.append(chunk, got);
    if (::pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
    return output;
}

void BM_MD5Utils_OneFile(benchmark::State& state) {
    const std::string path = data->BigFile().string();
    for (auto _ : state) benchmark::DoNotOptimize(Framework::MD5Utils::GetFileMD5(path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigFileSize));
}

void BM_OpensslDgst_OneFile(benchmark::State& state) {
    const std::string command = "openssl dgst -md5 '" + data->BigFile().string() + "'";
    for (auto _ : state) benchmark::DoNotOptimize(Run(command));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigFileSize));
}

void BM_FilesMD5Generater_Tree(benchmark::State& state) {
    for (auto _ : state) {
        FilesMD5Generater generater(10);
        for (const auto& file : data->TreeFiles()) generater.AddFile(file);
        const auto run = generater.RunByTask();
        while (!run.IsCompleted()) {
            Orvel::WorkerPool::WaitIdle();
            Orvel::Engine::RunFrame(0.0f);
        }
        run.GetResult();
        benchmark::DoNotOptimize(generater.FileMD5s().size());
    }
    state.SetItemsProcessed(state.iterations() * kTreeFiles);
}

void BM_XargsMd5sum_Tree(benchmark::State& state) {
    // Batches of 100 names, so that ten md5sum processes share the work.
    const std::string command = "cd '" + data->Tree().string() +
                                "' && find . -type f -print0 | xargs -0 -P10 -n 100 md5sum";
    for (auto _ : state) benchmark::DoNotOptimize(Run(command));
    state.SetItemsProcessed(state.iterations() * kTreeFiles);
}

BENCHMARK(BM_MD5Utils_OneFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpensslDgst_OneFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilesMD5Generater_Tree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XargsMd5sum_Tree)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's real time per iteration for the ratios.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

void PrintRatio(const RecordingReporter& reporter, const std::string& ours,
                const std::string& theirs, const std::string& label, const std::string& target) {
    const auto a = reporter.times.find(ours);
    const auto b = reporter.times.find(theirs);
    if (a == reporter.times.end() || b == reporter.times.end()) return;
    std::cout << label << ": " << a->second / b->second << " (time ratio; target " << target
              << ")\n";
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Orvel::Debug::SetOutputEnabled(false);

    BenchData generated;
    data = &generated;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    PrintRatio(reporter, "BM_MD5Utils_OneFile/real_time", "BM_OpensslDgst_OneFile/real_time",
               "MD5Utils / openssl dgst -md5", "<= 1.10");
    PrintRatio(reporter, "BM_FilesMD5Generater_Tree/real_time", "BM_XargsMd5sum_Tree/real_time",
               "FilesMD5Generater / xargs -P10 md5sum", "< 1.00");
    Orvel::Engine::Reset();
    return 0;
}
