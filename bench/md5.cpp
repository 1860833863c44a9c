// Digests against the system's own tools on the same data, N being the CPUs
// the process may use:
//   MD5Utils::GetFileMD5 of one 256 MiB file      vs  openssl dgst -md5
//   FilesMD5Generater (10 workers), 5,000 files   vs  find | xargs -0 -P N -n 100 md5sum
//   `hosttool catalog` of 20,000 files, 4-64 KiB  vs  find | xargs -0 -P N md5sum
// and, for the catalogue, xargs again with batches of 100 names, so that all N
// md5sum processes share the work. Targets: within 10% of OpenSSL on the one
// file, at most 0.80x of xargs on the trees. The ratios are measured after
// the benchmark runs, in interleaved rounds. The data is generated in a
// temporary folder first and removed at the end.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "CatalogCommand.h"
#include "Interleaved.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/WorkerPool.h"
#include "files/FilesMD5Generater.h"
#include "files/MD5Utils.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBigFileSize = std::size_t{256} << 20;
constexpr int kTreeFiles = 5000;
constexpr int kCatalogFiles = 20000;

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
        // Folders two deep, 100 files each, as a package's content lies.
        for (int i = 0; i < kCatalogFiles; ++i) {
            const fs::path file = Catalogued() / ("a" + std::to_string(i % 20)) /
                                  ("b" + std::to_string(i / 20 % 10)) /
                                  ("f" + std::to_string(i) + ".bytes");
            fs::create_directories(file.parent_path());
            WriteRandom(file, 4096 + sizes() % (60 * 1024 + 1), static_cast<unsigned>(i));
        }
    }
    ~BenchData() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path BigFile() const { return root_ / "big.bin"; }
    fs::path Tree() const { return root_ / "tree"; }
    fs::path Catalogued() const { return root_ / "catalogued"; }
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

// The CPUs this process may use, as the worker pool counts them.
int UsableCpus() {
    return Orvel::WorkerPool::Concurrency();
}

// Every file below the folder but the catalogue's own, through md5sum.
std::string XargsMd5sum(const fs::path& folder, const std::string& batch) {
    return "cd '" + folder.string() +
           "' && find . -type f ! -name files.dbx ! -name files.csv -print0 | xargs -0 -P " +
           std::to_string(UsableCpus()) + batch + " md5sum";
}

void OurOneFile() {
    benchmark::DoNotOptimize(Framework::MD5Utils::GetFileMD5(data->BigFile().string()));
}

void OpensslOneFile() {
    benchmark::DoNotOptimize(Run("openssl dgst -md5 '" + data->BigFile().string() + "'"));
}

void OurTree() {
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

void XargsTree() {
    benchmark::DoNotOptimize(Run(XargsMd5sum(data->Tree(), " -n 100")));
}

void OurCatalog() {
    benchmark::DoNotOptimize(Tools::WriteCatalog(data->Catalogued()).files);
}

void XargsCatalogTree() {
    benchmark::DoNotOptimize(Run(XargsMd5sum(data->Catalogued(), "")));
}

void XargsBatchedCatalogTree() {
    benchmark::DoNotOptimize(Run(XargsMd5sum(data->Catalogued(), " -n 100")));
}

template <void (*Work)()>
void Timed(benchmark::State& state, int64_t items) {
    for (auto _ : state) Work();
    state.SetItemsProcessed(state.iterations() * items);
}

void BM_MD5Utils_OneFile(benchmark::State& state) {
    for (auto _ : state) OurOneFile();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigFileSize));
}
void BM_OpensslDgst_OneFile(benchmark::State& state) {
    for (auto _ : state) OpensslOneFile();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigFileSize));
}
void BM_FilesMD5Generater_Tree(benchmark::State& state) {
    Timed<OurTree>(state, kTreeFiles);
}
void BM_XargsMd5sum_Tree(benchmark::State& state) {
    Timed<XargsTree>(state, kTreeFiles);
}
void BM_Catalog_Tree(benchmark::State& state) {
    Timed<OurCatalog>(state, kCatalogFiles);
}
void BM_XargsMd5sum_CatalogTree(benchmark::State& state) {
    Timed<XargsCatalogTree>(state, kCatalogFiles);
}
void BM_XargsMd5sumBatched_CatalogTree(benchmark::State& state) {
    Timed<XargsBatchedCatalogTree>(state, kCatalogFiles);
}

BENCHMARK(BM_MD5Utils_OneFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpensslDgst_OneFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilesMD5Generater_Tree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XargsMd5sum_Tree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Catalog_Tree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XargsMd5sum_CatalogTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XargsMd5sumBatched_CatalogTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios() {
    const int n = UsableCpus();
    std::printf("\nusable CPUs (N): %d\n", n);
    Bench::PrintRatio(
        "MD5Utils / openssl dgst -md5, one 256 MiB file",
        Bench::Interleave(6, Bench::WallTimed(OurOneFile), Bench::WallTimed(OpensslOneFile)),
        "<= 1.10");
    Bench::PrintRatio("FilesMD5Generater / xargs -P N -n 100 md5sum, 5,000 files",
                      Bench::Interleave(20, Bench::WallTimed(OurTree), Bench::WallTimed(XargsTree)),
                      "<= 0.80");
    Bench::PrintRatio(
        "hosttool catalog / xargs -P N md5sum, 20,000 files",
        Bench::Interleave(10, Bench::WallTimed(OurCatalog), Bench::WallTimed(XargsCatalogTree)),
        "<= 0.80");
    Bench::PrintRatio("hosttool catalog / xargs -P N -n 100 md5sum, 20,000 files",
                      Bench::Interleave(10, Bench::WallTimed(OurCatalog),
                                        Bench::WallTimed(XargsBatchedCatalogTree)),
                      "<= 0.80");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Orvel::Debug::SetOutputEnabled(false);

    BenchData generated;
    data = &generated;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    Orvel::Engine::Reset();
    return 0;
}
