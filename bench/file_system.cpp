// Name lookups in the file system over a 100,000-entry package catalogue, the
// size of a large game's package: each should be one hash lookup with no heap
// allocation for a name the catalogue lists. After the runs the program prints
// the heap allocations per lookup (C++ operator new counted), hits and misses.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "CountingNew.h"

#include "core/AppPath.h"
#include "core/Singleton.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "files/FileDatabase.h"
#include "files/FileSystem.h"
#include "files/FileUtils.h"

namespace {

namespace fs = std::filesystem;
using Framework::FileSystem;

// The Package object writes a catalogue into a temporary folder, points the application's paths at
// it and starts the FileSystem singleton, which the lookups then query. Each kind of lookup is a
// small struct with a name and a static Run, passed as a template argument, so the timed loop and
// the allocation count share the same call. main keeps the Package alive around both, and the
// benchmarks reach its name lists through g_package.
constexpr int kEntries = 100'000;

// Names differ for different i because i itself is in the file name. The constructor relies on
// this: indexes from kEntries up give names of the same shape that the catalogue does not hold.
std::string Name(int i) {
    const char* folder = i % 3 == 0   ? "LuaScripts/Lua/module"
                         : i % 3 == 1 ? "Config/table"
                                      : "aa/Android/group";
    return folder + std::to_string(i % 97) + "/file_" + std::to_string(i) + ".bytes";
}

// A package whose only file is its catalogue, and the file system over it.
struct Package {
    // The process id keeps the folders of two simultaneous runs apart.
    fs::path root = fs::temp_directory_path() / ("bench-file-system-" + std::to_string(::getpid()));
    std::vector<std::string> listed;
    std::vector<std::string> unlisted;

    Package() {
        fs::create_directories(root / "package");
        fs::create_directories(root / "data");
        FileDatabase catalogue;
        for (int i = 0; i < kEntries; ++i) {
            listed.push_back(Name(i));
            unlisted.push_back(Name(i + kEntries));
            auto entry = catalogue.AddPersistentDataFile(
                listed.back(), FileDatabase::FileModifyType::None,
                std::string(32, "0123456789ABCDEF"[i % 16]), 1000 + i);
            entry->PathType = FileDatabase::PathType::BaseContent;
        }
        catalogue.SaveToFile((root / "package/files.dbx").string());

        Orvel::Debug::SetOutputEnabled(false);
        // The order matters: the catalogue is on disk and the paths are configured before AppPath
        // is refilled and the file system initialises from them.
        Orvel::Application::Configure({.packagePath = (root / "package").string(),
                                       .persistentDataPath = (root / "data").string()});
        AppPath::RefillForTests();
        Framework::FileUtils::Initialize();
        if (!Singleton<FileSystem>::Instance()->Initialize()) std::abort();
    }
    // The file system goes first, while its folder still exists. The error_code overload of
    // remove_all reports a failed removal without throwing a filesystem error out of the
    // destructor.
    ~Package() {
        Singleton<FileSystem>::DestroyInstance();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // A copy would destroy the singleton and remove the folder a second time.
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;
};

// Made and removed by main, around the runs.
Package* g_package = nullptr;

struct ByDescription {
    static constexpr const char* kName = "GetFileDescription";
    static void Run(const FileSystem& f, const std::string& n) {
        benchmark::DoNotOptimize(f.GetFileDescription(n));
    }
};
struct ByExistence {
    static constexpr const char* kName = "IsFileExistsEx";
    static void Run(const FileSystem& f, const std::string& n) {
        benchmark::DoNotOptimize(f.IsFileExistsEx(n));
    }
};
struct BySize {
    static constexpr const char* kName = "getFileSize";
    static void Run(const FileSystem& f, const std::string& n) {
        benchmark::DoNotOptimize(f.getFileSize(n));
    }
};
// Raises for a name it does not know, so it is measured on hits only.
struct ByPathType {
    static constexpr const char* kName = "GetPathType";
    static void Run(const FileSystem& f, const std::string& n) {
        benchmark::DoNotOptimize(f.GetPathType(n));
    }
};

// Walks the names in order and starts again at the end, so a run may have more iterations than
// names. The list must not be empty, since names[0] is read before the index is checked.
template <class Lookup>
void Lookups(benchmark::State& state, const std::vector<std::string>& names) {
    const FileSystem& fileSystem = *Singleton<FileSystem>::Instance();
    size_t i = 0;
    for (auto _ : state) {
        Lookup::Run(fileSystem, names[i]);
        // A compare and reset keeps a division out of the timed loop.
        if (++i == names.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

template <class Lookup>
void BM_Hit(benchmark::State& state) {
    Lookups<Lookup>(state, g_package->listed);
}
template <class Lookup>
void BM_Miss(benchmark::State& state) {
    Lookups<Lookup>(state, g_package->unlisted);
}

BENCHMARK_TEMPLATE(BM_Hit, ByDescription);
BENCHMARK_TEMPLATE(BM_Hit, ByExistence);
BENCHMARK_TEMPLATE(BM_Hit, BySize);
BENCHMARK_TEMPLATE(BM_Hit, ByPathType);
BENCHMARK_TEMPLATE(BM_Miss, ByDescription);
BENCHMARK_TEMPLATE(BM_Miss, ByExistence);
BENCHMARK_TEMPLATE(BM_Miss, BySize);

// Reads the heap counter before and after one pass over the list and divides by its length: 50,000
// allocations over 100,000 names give 0.5. The strings exist beforehand and go in by reference, so
// building them is not counted.
template <class Lookup>
double AllocationsPerLookup(const std::vector<std::string>& names) {
    const FileSystem& fileSystem = *Singleton<FileSystem>::Instance();
    const size_t before = BenchHeap::allocations.load();
    for (const std::string& name : names) Lookup::Run(fileSystem, name);
    return static_cast<double>(BenchHeap::allocations.load() - before) / static_cast<double>(names.size());
}

template <class Lookup>
void PrintAllocations(bool withMisses) {
    std::printf("  %-20s hit %.3f", Lookup::kName, AllocationsPerLookup<Lookup>(g_package->listed));
    if (withMisses) std::printf("   miss %.3f", AllocationsPerLookup<Lookup>(g_package->unlisted));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Made after the arguments are accepted, so a mistyped flag returns without writing a
    // catalogue.
    Package package;
    g_package = &package;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nheap allocations per lookup over %d names (target 0 for a hit):\n", kEntries);
    PrintAllocations<ByDescription>(true);
    PrintAllocations<ByExistence>(true);
    PrintAllocations<BySize>(true);
    PrintAllocations<ByPathType>(false);
    // Cleared while the Package still exists; its destructor runs as main returns.
    g_package = nullptr;
    return 0;
}
