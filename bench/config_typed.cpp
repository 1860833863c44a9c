// The typed host-side table layer on a generated "diy_component" table of
// 25,000 rows and 12 fields of mixed types (written by the table writer that
// `hosttool table` runs):
//   - GetPrimaryKey of rows already decoded, against the bare C++ key lookup
//     (key to the row's bytes, one field read) on the same keys;
//   - decoding every row through the typed layer, against decoding the same
//     rows into script tables through "luaconfig" GetRow.
// After the Google Benchmark runs the program prints both ratios, measured
// in interleaved rounds.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Interleaved.h"
#include "TableWriter.h"
#include "config/KeyStruct.h"
#include "config/NCTable.h"
#include "config/NativeConfig.h"
#include "config/NativeConfigDataRow.h"
#include "config/NativeConfigLuaReg.h"
#include "config/NativeTable_diy_component.h"
#include "config/PrimaryKeyLookup.h"
#include "config/RowAccess.h"
#include "core/AppPath.h"
#include "core/Singleton.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "files/FileSystem.h"
#include "files/FileUtils.h"
#include "native/LuaEnv.h"

namespace {

namespace fs = std::filesystem;
using FieldType = Framework::NativeConfigTable::FieldType;
using Logic::NativeTable_diy_component;

// Row numbers travel as int16_t in BareBatch, whose maximum is 32,767, so this count has to stay
// below that.
constexpr int32_t kRows = 25'000;
constexpr int32_t kBatch = 4096;
constexpr const char* kFile = "Config/diy_component.bytes";

// Builds the table in memory with id equal to k, running from 1 to kRows without gaps, so a key
// drawn from that range has a row. The id is also declared as the first field, which BareBatch
// relies on when it reads a single int from the start of a row.
std::vector<uint8_t> TableImage() {
    Tools::TableDescription table;
    table.name = "diy_component";
    table.fields = {{"id", FieldType::INT, 4},           {"type", FieldType::INT, 2},
                    {"order", FieldType::INT, 1},        {"quality", FieldType::INT, 1},
                    {"name", FieldType::TEXT, 0},        {"icon", FieldType::STRING, 0},
                    {"cost", FieldType::INT_ARRAY, 4},   {"itemId", FieldType::INT, 8},
                    {"tab", FieldType::INT, 1},          {"activeReward", FieldType::BIG_INT, 0},
                    {"attr", FieldType::FLOAT_ARRAY, 0}, {"power", FieldType::FLOAT, 0}};
    table.primaryKey = "id";
    table.indexes = {
        {"index_1", {"type"}, 64}, {"index_2", {"itemId"}, 0}, {"index_3", {"tab"}, 8}};
    // k is 64-bit because k * 1'000'003 passes the int32_t range from k = 2,148 on. The remainders
    // give the indexed fields repeated values: type has 40 distinct values of 625 rows each, tab
    // has 8 of 3,125. Row 25,000 gets type 0, quality 4, icon_0, itemId 9,000,001,000 and power
    // 6,250.
    for (int64_t k = 1; k <= kRows; ++k) {
        table.rows.push_back({k, k % 40, k % 100, k % 6, "part " + std::to_string(k),
                              "icon_" + std::to_string(k % 500),
                              std::vector<int64_t>{k % 100, k % 7, 5}, 9'000'000'000 + k % 3000,
                              k % 8, std::vector<int64_t>{k * 1'000'003},
                              std::vector<double>{0.5, 1.5}, static_cast<double>(k) * 0.25});
    }
    return Tools::TableWriter::Write(table);
}

// A package folder holding the table, the file system over it and the
// registry.
struct Package {
    // The process id keeps two runs at the same time out of each other's folder.
    fs::path root = fs::temp_directory_path() / ("bench-typed-" + std::to_string(::getpid()));

    Package() {
        const std::vector<uint8_t> image = TableImage();
        const fs::path file = root / "package" / kFile;
        fs::create_directories(file.parent_path());
        fs::create_directories(root / "data");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything below can open it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
        Orvel::Debug::SetOutputEnabled(false);
        // The paths are configured before AppPath is refilled and FileUtils initialised, and both
        // folders already exist by then.
        Orvel::Application::Configure({.packagePath = (root / "package").string(),
                                       .persistentDataPath = (root / "data").string()});
        AppPath::RefillForTests();
        Framework::FileUtils::Initialize();
    }
    // The singletons go first, so they are gone before the files under them are removed. The
    // error_code overload reports a failed removal without throwing, which a destructor must not
    // do.
    ~Package() {
        Singleton<Framework::NativeConfig>::DestroyInstance();
        Singleton<Framework::FileSystem>::DestroyInstance();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // The destructor deletes the folder, so a copy would delete it from under the other object.
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;
};

// The same table through "luaconfig": every row decoded into a new cache.
constexpr const char* kScripts = R"(
    local cfg = require "luaconfig"
    local ROWS = ...
    local t = cfg.get_table("diy_component", "Config/diy_component.bytes")
    function decode_all()
        local cache, sum = {}, 0
        for r = 1, ROWS do sum = sum + t:GetRow(cache, r)[1] end
        return sum
    end
)";

// Member order matters here. The package is declared first, so its files exist before the table is
// created and outlive the table, the cache and the Lua state. decodeAll follows env, so the
// function reference is released before the environment that holds it.
struct World {
    Package package;
    std::shared_ptr<NativeTable_diy_component> typed =
        std::make_shared<NativeTable_diy_component>("diy_component", kFile);
    std::shared_ptr<Framework::NCTable> bare;
    std::shared_ptr<Framework::LRUCache> cache;
    std::vector<int32_t> keys;
    Lua::Env env;
    Lua::Function decodeAll;

    World() {
        NativeTable_diy_component::Data data;
        if (!typed->GetRow(1, data)) std::abort();  // opens the table
        const auto registry = Singleton<Framework::NativeConfig>::Instance();
        // The registry is asked for the table after the typed layer has opened it, so the bare
        // lookup works on the same table and shares the registry's cache.
        bare = registry->NativeTableByName("diy_component");
        cache = registry->LRUCache;
        // The fixed seed repeats the key sequence from run to run with the same standard library.
        // Keys are drawn with replacement, so some can occur twice; both lookup batches walk them
        // in the same order.
        std::mt19937 random(20240611);
        std::uniform_int_distribution<int32_t> pick(1, kRows);
        for (int32_t i = 0; i < kBatch; ++i) keys.push_back(pick(random));

        // The preload has to be registered before the chunk runs, since its first statement
        // requires "luaconfig".
        env.AddPreload("luaconfig", &NativeConfigLuaReg::LuaOpen_Config);
        lua_State* L = env.L();
        if (luaL_loadstring(L, kScripts) != LUA_OK) Fail(L);
        // Becomes the chunk's "..." argument, which the script keeps as ROWS.
        lua_pushinteger(L, kRows);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) Fail(L);
        decodeAll = env.DoString("return decode_all")[0].As<Lua::Function>();
        DecodeAllTyped();  // every row cached
    }

    // Expects the error message on top of the Lua stack, where a failed luaL_loadstring or
    // lua_pcall leaves it.
    [[noreturn]] static void Fail(lua_State* L) {
        std::fprintf(stderr, "script: %s\n", lua_tostring(L, -1));
        std::abort();
    }

    // Key to the row's bytes, the id read from them.
    int64_t BareBatch() const {
        // Static, so the key is reused between calls; two threads must not run this method at
        // once.
        static std::array<Framework::KeyStruct, 1> key;
        int64_t sum = 0;
        for (const int32_t id : keys) {
            key[0].SetInt(id);
            int16_t rowNum = -1;
            if (!Framework::PrimaryKeyLookup::GetPrimaryKeyRows(*bare->PrimaryKeySegment(), key, 1,
                                                                rowNum))
                std::abort();
            Framework::PageRow row;
            if (!Framework::RowAccess::GetRow(*bare->DataSegment(), rowNum, cache, row))
                std::abort();
            int32_t value = 0;
            row.reader.ReadInt(value);
            sum += value;
        }
        return sum;
    }

    // Key to the cached typed row, the id read from it.
    int64_t TypedBatch() const {
        NativeTable_diy_component::Data data;
        // The field handle is fetched once, outside the loop, so its cost is not counted per key.
        const auto& id = typed->GetFields().id;
        int64_t sum = 0;
        for (const int32_t key : keys) {
            if (!typed->GetPrimaryKey(key, data)) std::abort();
            sum += data.row->Value(id)->value.nValue;
        }
        return sum;
    }

    // Every row decoded again, from an empty row cache.
    int64_t DecodeAllTyped() const {
        // Clearing first forces each row to be decoded again. The pass also leaves the rows
        // cached, which is the state TypedBatch is meant to measure. The ids add up to 25,000 *
        // 25,001 / 2 = 312,512,500.
        typed->Table()->ClearCaches();
        NativeTable_diy_component::Data data;
        const auto& id = typed->GetFields().id;
        int64_t sum = 0;
        for (int32_t r = 1; r <= kRows; ++r) {
            if (!typed->GetRow(r, data)) std::abort();
            sum += data.row->Value(id)->value.nValue;
        }
        return sum;
    }

    // The script creates its own cache table per call, so no clearing is needed here; garbage
    // collection that Lua does while allocating is part of the measured time.
    int64_t DecodeAllScript() const { return decodeAll.Call<int64_t>(); }
};

// Benchmark functions receive only their State, so they reach the world through this pointer. It
// does not own the object: main sets it before the runs and clears it after the report.
World* g_world = nullptr;

void BM_BareKeyLookup(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(g_world->BareBatch());
    // One iteration is a whole batch, so the count is scaled to give a rate per lookup.
    state.SetItemsProcessed(state.iterations() * kBatch);
}
void BM_TypedGetPrimaryKey_Cached(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(g_world->TypedBatch());
    state.SetItemsProcessed(state.iterations() * kBatch);
}
void BM_TypedDecodeEveryRow(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(g_world->DecodeAllTyped());
    state.SetItemsProcessed(state.iterations() * kRows);
}
void BM_ScriptDecodeEveryRow(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(g_world->DecodeAllScript());
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_BareKeyLookup);
BENCHMARK(BM_TypedGetPrimaryKey_Cached);
BENCHMARK(BM_TypedDecodeEveryRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptDecodeEveryRow)->Unit(benchmark::kMillisecond);

template <class Work>
Bench::Timed Timed(Work work) {
    // The work is copied into the closure, while the lambdas passed in refer to the world, which
    // must therefore outlive the measurement. DoNotOptimize keeps the unused sum from being
    // optimised away.
    return Bench::ThreadTimed([work] { benchmark::DoNotOptimize(work()); });
}

void PrintReport() {
    World& w = *g_world;
    std::printf("\ndiy_component: %d rows of 12 fields\n", kRows);
    // Refills the row cache whatever the benchmarks left behind, for instance when a filter
    // skipped some of them, so the first ratio measures cached rows.
    w.DecodeAllTyped();
    Bench::PrintRatio("typed GetPrimaryKey of cached rows / bare C++ key lookup",
                      Bench::Interleave(30, Timed([&w] { return w.TypedBatch(); }),
                                        Timed([&w] { return w.BareBatch(); })),
                      "<= 1.5x");
    // Ten rounds instead of thirty, as one call here handles 25,000 rows rather than 4,096 keys.
    // The target is passed as text, and main does not turn a missed one into a failing exit code.
    Bench::PrintRatio("typed decode of every row / luaconfig GetRow of every row",
                      Bench::Interleave(10, Timed([&w] { return w.DecodeAllTyped(); }),
                                        Timed([&w] { return w.DecodeAllScript(); })),
                      "<= 1.0x");
}

}  // namespace

int main(int argc, char** argv) {
    // A local of main, so both return paths destroy it and remove the temporary folder.
    World world;
    g_world = &world;
    if (!Bench::RunBenchmarks(argc, argv)) return 1;
    PrintReport();
    g_world = nullptr;
    return 0;
}
