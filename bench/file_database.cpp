// Load, save and Merge of a 100,000-entry catalogue, the size of a large
// game's package. Load and save run on bytes in memory, so the figures are the
// codec's, not the disk's.
#include <cstdint>
#include <memory>
#include <span>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "files/FileDatabase.h"

namespace {

// Package builds the catalogue by fixed arithmetic, Patch derives a second database from it, and
// Encoded turns a database into bytes. The benchmarks do this set-up ahead of their timed loops,
// so it stays out of the figures. Names, digests and sizes come from indexes alone, with no random
// source, so one run gets the same input as the next.
constexpr int kEntries = 100'000;

std::string Digest(int i) {
    static const char* hex = "0123456789ABCDEF";
    std::string digest(32, '0');
    // Unsigned arithmetic wraps at 32 bits, so the negative index that Patch passes is well
    // defined here too.
    uint32_t state = static_cast<uint32_t>(i) * 2654435761u;
    for (char& c : digest) {
        // The low bits of such a generator repeat after short periods, so the top four, 0 to 15,
        // pick the digit. For i = 0 the first state is 1013904223, whose top four bits are 3,
        // giving '3'.
        state = state * 1664525u + 1013904223u;
        c = hex[state >> 28];
    }
    return digest;
}

// Names shaped like the package's: scripts, tables and bundles in folders.
std::shared_ptr<FileDatabase> Package() {
    auto db = std::make_shared<FileDatabase>();
    db->AssetPackNames = {"install_time_pack", "on_demand_pack"};
    for (int i = 0; i < kEntries; ++i) {
        const std::string folder = i % 3 == 0   ? "LuaScripts/Lua/module"
                                   : i % 3 == 1 ? "Config/table"
                                                : "aa/Android/group";
        // The index in the file name keeps names unique though folders repeat: i = 100 gives
        // Config/table3/file_100.bytes.
        auto entry = db->AddPersistentDataFile(
            folder + std::to_string(i % 97) + "/file_" + std::to_string(i) + ".bytes",
            FileDatabase::FileModifyType::None, Digest(i), 1000 + i);
        entry->PathType =
            i % 10 == 0 ? FileDatabase::PathType::AssetPack : FileDatabase::PathType::BaseContent;
        if (i % 10 == 0) entry->BasePathAssetPack = "on_demand_pack";
    }
    return db;
}

// Every tenth file changed, every hundredth deleted, a thousand added.
std::shared_ptr<FileDatabase> Patch(const FileDatabase& package) {
    auto patch = std::make_shared<FileDatabase>();
    patch->IsPatch = true;
    int i = 0;
    for (const auto& entry : package.FileDescriptions()) {
        // The test for 100 comes first because its multiples are multiples of 10 too; 100,000
        // entries give 1,000 deletes and 9,000 changes. The counter is the position in
        // FileDescriptions(), not the number in the name.
        if (i % 100 == 0)
            patch->AddPersistentDataFile(entry->Name, FileDatabase::FileModifyType::Delete,
                                         entry->MD5, entry->Size);
        else if (i % 10 == 0)
            patch->AddPersistentDataFile(entry->Name, FileDatabase::FileModifyType::Modify,
                                         Digest(-i), entry->Size + 1);
        ++i;
    }
    for (int n = 0; n < 1000; ++n)
        patch->AddPersistentDataFile("Patch/new_" + std::to_string(n) + ".bytes",
                                     FileDatabase::FileModifyType::Add, Digest(kEntries + n), n);
    return patch;
}

std::string Encoded(const FileDatabase& db) {
    std::ostringstream out;
    db.SaveToStream(out);
    return out.str();
}

void BM_Load(benchmark::State& state) {
    const std::string bytes = Encoded(*Package());
    const std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes.data()),
                                        bytes.size());
    for (auto _ : state) {
        // A new database per iteration makes each load start from an empty one.
        FileDatabase db;
        db.LoadFromStream(view);
        benchmark::DoNotOptimize(db.FileDescriptions().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    const auto db = Package();
    size_t size = 0;
    for (auto _ : state) {
        // A new stream per iteration starts at position zero, so tellp() is the size of one save.
        std::ostringstream out;
        db->SaveToStream(out);
        size = out.tellp();
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Merge(benchmark::State& state) {
    const auto package = Package();
    const auto patch = Patch(*package);
    for (auto _ : state) {
        const auto merged = FileDatabase::Merge(package.get(), patch.get());
        benchmark::DoNotOptimize(merged->FileDescriptions().size());
    }
    // Counts the package's entries, not the patch's 11,000.
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
