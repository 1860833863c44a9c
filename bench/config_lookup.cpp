// Primary-key lookups in a generated configuration table of 100,000 rows and
// 12 fields of mixed types: directly in C++ (key to row bytes) and from Lua
// through "luaconfig" (key to decoded row, the scripts' row cache warm),
// against a prepared SQLite rowid lookup and a plain Lua table of the same
// rows. Key blocks hold 16-bit row numbers, so the rows are written as four
// tables of 25,000 rows each, the key choosing the table; SQLite and the
// plain Lua table hold all 100,000 rows in one table.
//
// After the runs the program prints the ratios (measured in interleaved
// rounds, whatever the runs' flags), the page-cache hit rates and what
// opening a table read. Built without SQLite (libsqlite3-dev), it runs
// without that anchor.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <benchmark/benchmark.h>
#if HOST_BENCH_SQLITE
#include <sqlite3.h>
#endif

#include "Interleaved.h"
#include "TableWriter.h"
#include "config/KeyStruct.h"
#include "config/NCTable.h"
#include "config/NativeConfig.h"
#include "config/NativeConfigLuaReg.h"
#include "config/NativeConfigProfiler.h"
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

constexpr int32_t kRows = 100'000;
// Must stay within int16_t, the type CppLookup receives row numbers in: 25,000 fits below 32,767.
constexpr int32_t kShardRows = 25'000;
// The division has to come out even, or the last ids would belong to no table. The script text
// spells out this 4 itself, so a change here needs one there.
constexpr int32_t kShards = kRows / kShardRows;
// Lookups per benchmark iteration, each a key drawn at random.
constexpr int32_t kBatch = 4096;
// Keys of the hot set: rows on 48 pages of one table, fewer than the cache's
// 64.
constexpr int32_t kHotRows = 48 * 16;

// The script builds the same names on its own, "bench_0" to "bench_3"; both have to agree.
std::string ShardName(int32_t shard) {
    return "bench_" + std::to_string(shard);
}
// Relative to the package folder: Package writes the file below it and opens the table by this
// path alone.
std::string ShardFile(int32_t shard) {
    return "Config/" + ShardName(shard) + ".bytes";
}
// Ids start at 1, hence the subtraction: 25,000 is still in table 0, 25,001 is the first of table
// 1 and 100,000 the last of table 3.
int32_t ShardOf(int32_t id) {
    return (id - 1) / kShardRows;
}

// Row of id k: every field type the format has, values varying with k.
std::vector<Tools::TableValue> RowValues(int64_t k) {
    // The order is that of the fields in ShardImage, and InsertRow picks the name and the
    // description by their positions 1 and 6. The last value needs the 64-bit k: for row 100,000
    // it is 100,000,300,000.
    return {k,
            "unit_" + std::to_string(k),
            k % 60,
            k % 7,
            static_cast<double>(k) * 0.25,
            k % 5 == 0,
            "description of unit " + std::to_string(k),
            std::vector<int64_t>{k % 100, k % 300, -(k % 50)},
            std::vector<double>{0.5, static_cast<double>(k % 10)},
            std::vector<std::string>{"alias_" + std::to_string(k % 13), "x"},
            std::vector<bool>{k % 2 == 0, true},
            std::vector<int64_t>{k * 1'000'003}};
}

// Builds one table's file image in memory; Package writes it out.
std::vector<uint8_t> ShardImage(int32_t shard) {
    Tools::TableDescription table;
    table.name = ShardName(shard);
    // The id comes first because the lookups read just the first value of a row: CppLookup with a
    // single ReadInt, the scripts with row[1].
    table.fields = {{"id", FieldType::INT, 4},
                    {"name", FieldType::STRING, 0},
                    {"level", FieldType::INT, 2},
                    {"kind", FieldType::INT, 1},
                    {"power", FieldType::FLOAT, 0},
                    {"rare", FieldType::BOOL, 0},
                    {"desc", FieldType::TEXT, 0},
                    {"costs", FieldType::INT_ARRAY, 2},
                    {"weights", FieldType::FLOAT_ARRAY, 0},
                    {"aliases", FieldType::STRING_ARRAY, 0},
                    {"flags", FieldType::BOOL_ARRAY, 0},
                    {"serials", FieldType::BIG_INT, 0}};
    table.primaryKey = "id";
    // Both ends count: table 1 gets the ids 25,001 to 50,000, which ShardOf maps back to 1.
    for (int64_t k = int64_t{shard} * kShardRows + 1; k <= int64_t{shard + 1} * kShardRows; ++k)
        table.rows.push_back(RowValues(k));
    return Tools::TableWriter::Write(table);
}

// Both bounds can be drawn, and a key may come up more than once. The fixed seed gives repeated
// runs of one build the same keys, so their figures can be compared.
std::vector<int32_t> RandomKeys(int32_t count, int32_t lowest, int32_t highest) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int32_t> pick(lowest, highest);
    std::vector<int32_t> keys(static_cast<size_t>(count));
    for (int32_t& key : keys) key = pick(random);
    return keys;
}

// ------------------------------------------------------------------ set-up

// A package folder holding the four tables, the file system over it and the
// registry with the tables open.
struct Package {
    // The process id keeps two runs at the same time out of each other's folder, which the
    // destructor removes whole.
    fs::path root = fs::temp_directory_path() / ("bench-config-" + std::to_string(::getpid()));
    // Indexed by what ShardOf answers, so the tables must be added in order of their number.
    std::vector<std::shared_ptr<Framework::NCTable>> shards;
    // The registry's page cache, held here so a lookup does not ask the
    // singleton for it.
    std::shared_ptr<Framework::LRUCache> cache;

    // The order matters: the files are on disk and the paths configured before the file system
    // starts, and only then are the tables opened through the registry.
    Package() {
        for (int32_t s = 0; s < kShards; ++s) {
            const std::vector<uint8_t> image = ShardImage(s);
            const fs::path file = root / "package" / ShardFile(s);
            fs::create_directories(file.parent_path());
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before a table is opened from it.
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()),
                       static_cast<std::streamsize>(image.size()));
        }
        fs::create_directories(root / "data");
        Orvel::Debug::SetOutputEnabled(false);
        Orvel::Application::Configure({.packagePath = (root / "package").string(),
                                       .persistentDataPath = (root / "data").string()});
        AppPath::RefillForTests();
        Framework::FileUtils::Initialize();

        const auto registry = Singleton<Framework::NativeConfig>::Instance();
        for (int32_t s = 0; s < kShards; ++s)
            shards.push_back(registry->CreateNativeConfigTable(ShardName(s), ShardFile(s)));
        cache = registry->LRUCache;
    }
    // Gives up its own tables and cache first, then the registry, then the file system, and
    // removes the files once nothing here uses them. The error code overload keeps a failed
    // removal from throwing out of the destructor.
    ~Package() {
        shards.clear();
        cache.reset();
        Singleton<Framework::NativeConfig>::DestroyInstance();
        Singleton<Framework::FileSystem>::DestroyInstance();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // A copy would destroy the singletons and remove the folder a second time.
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;
};

#if HOST_BENCH_SQLITE
// The same rows in SQLite, one table, looked up by rowid through a prepared
// statement.
struct Sqlite {
    // The connection and the lookup statement belong to this object; the destructor releases both.
    sqlite3* db = nullptr;
    sqlite3_stmt* byId = nullptr;

    Sqlite() {
        // In memory, so that the anchor's lookups measure SQLite's own work and no disk.
        Check(sqlite3_open(":memory:", &db));
        // INTEGER PRIMARY KEY makes id another name for the rowid, so a lookup by id searches the
        // table's own tree without a separate index.
        Exec(
            "CREATE TABLE units(id INTEGER PRIMARY KEY, name TEXT, level INTEGER, kind INTEGER, "
            "power REAL, rare INTEGER, desc TEXT, costs TEXT, weights TEXT, aliases TEXT, "
            "flags TEXT, serials TEXT)");
        // One transaction around all 100,000 inserts; without it each insert would commit on its
        // own, which makes the set-up far slower.
        Exec("BEGIN");
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(db, "INSERT INTO units VALUES(?,?,?,?,?,?,?,?,?,?,?,?)", -1,
                                 &insert, nullptr));
        for (int64_t k = 1; k <= kRows; ++k) InsertRow(insert, k);
        sqlite3_finalize(insert);
        Exec("COMMIT");
        // Prepared once and kept, so a lookup pays for binding and stepping but not for parsing
        // SQL.
        Check(sqlite3_prepare_v2(db, "SELECT * FROM units WHERE id = ?1", -1, &byId, nullptr));
    }
    // The statement goes before the connection: sqlite3_close refuses to close while a statement
    // is still open.
    ~Sqlite() {
        sqlite3_finalize(byId);
        sqlite3_close(db);
    }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    // Const only to the compiler: each call changes the state of the shared statement, so lookups
    // must not overlap. An id without a row ends the program, since a miss would spoil the
    // comparison.
    int64_t Lookup(int32_t id) const {
        sqlite3_bind_int(byId, 1, id);
        if (sqlite3_step(byId) != SQLITE_ROW) std::abort();
        // The value has to be read before the reset, which ends the current row. The reset in turn
        // is what allows the next call to bind a new id.
        const int64_t value = sqlite3_column_int64(byId, 0);
        sqlite3_reset(byId);
        return value;
    }

private:
    // Accepts SQLITE_DONE as well, because that is what a finished insert answers from
    // sqlite3_step.
    void Check(int rc) const {
        if (rc == SQLITE_OK || rc == SQLITE_DONE) return;
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
    void Exec(const char* sql) const { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr)); }

    // The array columns as text: SQLite has no arrays, and text is what a
    // game keeping its tables in SQLite would store.
    void InsertRow(sqlite3_stmt* insert, int64_t k) const {
        // Only the two strings are taken from here. The other columns repeat the formulas of
        // RowValues, so a change there has to be made below too, or the two sides hold different
        // rows.
        const std::vector<Tools::TableValue> row = RowValues(k);
        const std::string name = std::get<std::string>(row[1]);
        const std::string desc = std::get<std::string>(row[6]);
        const std::string costs = std::to_string(k % 100) + "," + std::to_string(k % 300) + "," +
                                  std::to_string(-(k % 50));
        const std::string weights = "0.5," + std::to_string(k % 10);
        const std::string aliases = "alias_" + std::to_string(k % 13) + ",x";
        const std::string flags = k % 2 == 0 ? "1,1" : "0,1";
        const std::string serials = std::to_string(k * 1'000'003);
        // Parameters count from 1 while the row's values count from 0, so the name, row[1], is
        // bound as 2.
        sqlite3_bind_int64(insert, 1, k);
        // SQLITE_TRANSIENT makes SQLite copy the text. A binding survives the reset, and these
        // strings end with this call.
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, k % 60);
        sqlite3_bind_int64(insert, 4, k % 7);
        sqlite3_bind_double(insert, 5, static_cast<double>(k) * 0.25);
        sqlite3_bind_int(insert, 6, k % 5 == 0);
        sqlite3_bind_text(insert, 7, desc.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 8, costs.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 9, weights.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 10, aliases.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 11, flags.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 12, serials.c_str(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(insert));
        // Makes the statement ready for the next row; the old bindings stay until the next call
        // replaces all twelve.
        sqlite3_reset(insert);
    }
};
#endif

// The scripts' side: the four tables through "luaconfig", with each table's
// row cache filled, and a plain Lua table of the same row tables by id.
constexpr const char* kScripts = R"(
    local cfg = require "luaconfig"
    local SHARD_ROWS = ...
    -- Kept in locals, as a script that cares about speed keeps them; the
    -- plain table too.
    local shards, caches, plain = {}, {}, {}
    for s = 1, 4 do
        shards[s] = cfg.get_table("bench_" .. (s - 1), "Config/bench_" .. (s - 1) .. ".bytes")
        caches[s] = {}
    end

    -- The usual script pattern: the key's row number, then the row from the
    -- script's cache, decoded only on its first use.
    function config_lookup(keys)
        local sum = 0
        for i = 1, #keys do
            local id = keys[i]
            local s = (id - 1) // SHARD_ROWS + 1
            local cache = caches[s]
            local n = shards[s]:GetKey_Int(id)
            local row = cache[n] or shards[s]:GetRow(cache, n)
            sum = sum + row[1]
        end
        return sum
    end

    -- Every lookup decodes its row again from the page cache.
    function config_decode(keys)
        local sum = 0
        for i = 1, #keys do
            local id = keys[i]
            local t = shards[(id - 1) // SHARD_ROWS + 1]
            sum = sum + t:GetRow({}, t:GetKey_Int(id))[1]
        end
        return sum
    end

    function plain_lookup(keys)
        local sum = 0
        for i = 1, #keys do
            sum = sum + plain[keys[i]][1]
        end
        return sum
    end

    -- Warm: every row decoded once into its table's cache, and the plain
    -- table made of the same row tables.
    for id = 1, SHARD_ROWS * 4 do
        local s = (id - 1) // SHARD_ROWS + 1
        local n = shards[s]:GetKey_Int(id)
        plain[id] = caches[s][n] or shards[s]:GetRow(caches[s], n)
    end
)";

struct Scripts {
    // Declared before the functions so that it is destroyed after them, as they belong to its Lua
    // state.
    Lua::Env env;
    Lua::Function configLookup, configDecode, plainLookup, configLookupHot, plainLookupHot;

    // Running the script also warms it: all 100,000 rows are decoded before the first loop is
    // timed.
    Scripts(const std::vector<int32_t>& randomKeys, const std::vector<int32_t>& hotKeys) {
        // Has to come before the script runs, whose first statement requires this module.
        env.AddPreload("luaconfig", &NativeConfigLuaReg::LuaOpen_Config);
        lua_State* L = env.L();
        if (luaL_loadstring(L, kScripts) != LUA_OK) Fail(L);
        // The script's one argument, which it reads from "..." as SHARD_ROWS, so that it splits
        // ids just as ShardOf does.
        lua_pushinteger(L, kShardRows);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) Fail(L);

        // The keys become Lua tables once, here, so the timed loops convert no numbers from C++.
        SetKeys(L, "keys", randomKeys);
        SetKeys(L, "hot_keys", hotKeys);
        configLookup = Loop("config_lookup(keys)");
        configDecode = Loop("config_decode(keys)");
        plainLookup = Loop("plain_lookup(keys)");
        configLookupHot = Loop("config_lookup(hot_keys)");
        plainLookupHot = Loop("plain_lookup(hot_keys)");
    }

private:
    // The table is created at its final size, so filling it does not regrow the array. Lua indexes
    // start at 1, hence i + 1.
    static void SetKeys(lua_State* L, const char* name, const std::vector<int32_t>& keys) {
        lua_createtable(L, static_cast<int>(keys.size()), 0);
        for (size_t i = 0; i < keys.size(); ++i) {
            lua_pushinteger(L, keys[i]);
            lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
        lua_setglobal(L, name);
    }
    // Compiles a small function around the call, such as "return function() return
    // config_lookup(keys) end", and keeps the function that the chunk answers. Timed calls then
    // run it without compiling anything.
    Lua::Function Loop(const std::string& call) {
        return env.DoString("return function() return " + call + " end")[0].As<Lua::Function>();
    }
    // Expects Lua's error message on top of the stack, where a failed load or pcall leaves it.
    [[noreturn]] static void Fail(lua_State* L) {
        std::fprintf(stderr, "script: %s\n", lua_tostring(L, -1));
        std::abort();
    }
};

// Made and removed by main, around the runs.
Package* g_package = nullptr;
#if HOST_BENCH_SQLITE
Sqlite* g_sqlite = nullptr;
#endif
// Benchmark functions receive nothing but their state, so they reach the fixtures through these
// pointers. They own nothing: the objects are locals of main.
Scripts* g_scripts = nullptr;
// Both hold kBatch keys. The batches index them up to that count without a check, and the script
// loops run over their whole length.
std::vector<int32_t> g_randomKeys;
std::vector<int32_t> g_hotKeys;

// ------------------------------------------------------------ the lookups

// Key to the row's bytes, the id field read from them.
int64_t CppLookup(int32_t id) {
    // Static, so that lookups reuse one key object instead of building it each time; this also
    // ties the function to one thread.
    static std::array<Framework::KeyStruct, 1> key;
    const Framework::NCTable& table = *g_package->shards[static_cast<size_t>(ShardOf(id))];
    key[0].SetInt(id);
    // Filled by the key lookup and passed on as the row to fetch from the data segment.
    int16_t rowNum = -1;
    if (!Framework::PrimaryKeyLookup::GetPrimaryKeyRows(*table.PrimaryKeySegment(), key, 1,
                                                        rowNum)) {
        std::abort();
    }
    Framework::PageRow row;
    // Goes through the page cache that Package holds, which is what HitRate counts.
    if (!Framework::RowAccess::GetRow(*table.DataSegment(), rowNum, g_package->cache, row))
        std::abort();
    int32_t value = 0;
    // Reads just the first field. SQLite's lookup likewise reads one column, so neither side
    // decodes the rest of the row.
    row.reader.ReadInt(value);
    return value;
}

// The sum gives the caller a result that depends on every lookup, so the compiler can't drop any
// of them.
int64_t CppBatch(const std::vector<int32_t>& keys) {
    int64_t sum = 0;
    for (int32_t i = 0; i < kBatch; ++i) sum += CppLookup(keys[static_cast<size_t>(i)]);
    return sum;
}

#if HOST_BENCH_SQLITE
int64_t SqliteBatch(const std::vector<int32_t>& keys) {
    int64_t sum = 0;
    for (int32_t i = 0; i < kBatch; ++i) sum += g_sqlite->Lookup(keys[static_cast<size_t>(i)]);
    return sum;
}
#endif

// The page-cache hit rate of what `run` reads: row reads that found their
// page cached, of all row reads.
struct HitRate {
    int64_t accesses = 0;
    int64_t loads = 0;

    template <class Run>
    void Measure(Run run) {
        const auto& cache = *g_package->cache;
        // Takes differences of running totals, so reads made earlier by other loops don't count.
        // Repeated calls add up: 4,096 reads with 1,024 loads give a rate of 0.75.
        const int64_t a = cache.AccessCount(), l = cache.LoadCount();
        run();
        accesses += cache.AccessCount() - a;
        loads += cache.LoadCount() - l;
    }
    double Rate() const {
        // The cast comes before the division, which would otherwise cut every rate below 1 to 0.
        // With no reads at all the answer is 0, so ScriptLookups checks for reads before it
        // reports a rate.
        return accesses == 0 ? 0 : static_cast<double>(accesses - loads) / accesses;
    }
};

void CppLookups(benchmark::State& state, const std::vector<int32_t>& keys) {
    HitRate hits;
    // The counters are read inside the timed part, but only around a whole batch of 4,096 lookups,
    // so they add next to nothing per lookup.
    for (auto _ : state) hits.Measure([&] { benchmark::DoNotOptimize(CppBatch(keys)); });
    // Counts lookups, not batches, so the reported rate is lookups per second and compares
    // directly across the benchmarks.
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["page_cache_hit_rate"] = hits.Rate();
}

void BM_CppPrimaryKey_Random(benchmark::State& state) {
    CppLookups(state, g_randomKeys);
}
void BM_CppPrimaryKey_HotSet(benchmark::State& state) {
    CppLookups(state, g_hotKeys);
}
#if HOST_BENCH_SQLITE
void SqliteLookups(benchmark::State& state, const std::vector<int32_t>& keys) {
    for (auto _ : state) benchmark::DoNotOptimize(SqliteBatch(keys));
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_SqliteRowid_Random(benchmark::State& state) {
    SqliteLookups(state, g_randomKeys);
}
void BM_SqliteRowid_HotSet(benchmark::State& state) {
    SqliteLookups(state, g_hotKeys);
}
BENCHMARK(BM_SqliteRowid_Random);
BENCHMARK(BM_SqliteRowid_HotSet);
#endif

// Serves the luaconfig loops and the plain table alike.
void ScriptLookups(benchmark::State& state, const Lua::Function& loop) {
    HitRate hits;
    for (auto _ : state) hits.Measure([&] { benchmark::DoNotOptimize(loop.Call<int64_t>()); });
    state.SetItemsProcessed(state.iterations() * kBatch);
    // Rows found in the scripts' cache read no page at all.
    if (hits.accesses > 0) state.counters["page_cache_hit_rate"] = hits.Rate();
}

void BM_LuaConfig_CachedRows(benchmark::State& state) {
    ScriptLookups(state, g_scripts->configLookup);
}
// The script hands GetRow a new empty table each time, so no decoded row is ever found again and
// each lookup reads through the page cache.
void BM_LuaConfig_DecodeEachRow(benchmark::State& state) {
    ScriptLookups(state, g_scripts->configDecode);
}
void BM_LuaPlainTable(benchmark::State& state) {
    ScriptLookups(state, g_scripts->plainLookup);
}
void BM_LuaConfig_CachedRows_HotSet(benchmark::State& state) {
    ScriptLookups(state, g_scripts->configLookupHot);
}
void BM_LuaPlainTable_HotSet(benchmark::State& state) {
    ScriptLookups(state, g_scripts->plainLookupHot);
}

// Opening one table: its whole file read into one buffer, its header parsed.
void BM_OpenTable(benchmark::State& state) {
    for (auto _ : state) {
        // Made anew in each iteration and opened without the registry, so nothing is kept from one
        // opening to the next. Destroying the table is timed too.
        Framework::NCTable table;
        table.OpenFile(ShardFile(0));
        table.LoadHeader();
        benchmark::DoNotOptimize(table.DataSegment()->RowCount());
    }
}

BENCHMARK(BM_CppPrimaryKey_Random);
BENCHMARK(BM_CppPrimaryKey_HotSet);
BENCHMARK(BM_LuaConfig_CachedRows);
BENCHMARK(BM_LuaConfig_DecodeEachRow);
BENCHMARK(BM_LuaPlainTable);
BENCHMARK(BM_LuaConfig_CachedRows_HotSet);
BENCHMARK(BM_LuaPlainTable_HotSet);
BENCHMARK(BM_OpenTable)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------- the report

constexpr int kRounds = 30;

// One way of looking keys up, over one set of keys, timed on this thread.
template <class Lookup>
Bench::Timed Over(Lookup lookup, const std::vector<int32_t>& keys) {
    // Holds the keys by reference, so they must outlive the timer; the callers pass the global
    // vectors.
    return Bench::ThreadTimed([lookup, &keys] { benchmark::DoNotOptimize(lookup(keys)); });
}
Bench::Timed Script(const Lua::Function& loop) {
    // Refers to the function inside Scripts, so the timer may run only while that object exists.
    return Bench::ThreadTimed([&loop] { benchmark::DoNotOptimize(loop.Call<int64_t>()); });
}

// Must run while Scripts is alive, as four of its timers call into it. In each pair, index 0 is
// the random keys and index 1 the hot set.
void PrintReport() {
    const Bench::Timed cpp[] = {Over(CppBatch, g_randomKeys), Over(CppBatch, g_hotKeys)};
    const Bench::Timed lua[] = {Script(g_scripts->configLookup),
                                Script(g_scripts->configLookupHot)};
    const Bench::Timed plain[] = {Script(g_scripts->plainLookup),
                                  Script(g_scripts->plainLookupHot)};
    const char* sets[] = {"random keys", "hot set"};
    HitRate hits[2];
    // One batch per set, run for the counters only; the seconds it answers are dropped. If each of
    // the hot set's 48 pages is loaded once, that is 48 loads in 4,096 reads, a rate of about
    // 98.8%.
    for (int set = 0; set < 2; ++set) hits[set].Measure(cpp[set]);

    std::printf("\nprimary-key lookups, %d rows of 12 fields; hot set: %d rows\n", kRows, kHotRows);
#if HOST_BENCH_SQLITE
    const Bench::Timed sqlite[] = {Over(SqliteBatch, g_randomKeys), Over(SqliteBatch, g_hotKeys)};
    const char* sqliteTargets[] = {">= 5x", ">= 15x"};
    for (int set = 0; set < 2; ++set) {
        const std::string label = std::string("SQLite rowid time / C++ lookup time, ") + sets[set];
        // SQLite stands in the numerator, so a larger figure is better for the C++ lookup and the
        // targets are lower bounds.
        Bench::PrintRatio(label.c_str(), Bench::Interleave(kRounds, sqlite[set], cpp[set]),
                          sqliteTargets[set]);
    }
#else
    std::printf("(built without SQLite: no SQLite anchor)\n");
#endif
    for (int set = 0; set < 2; ++set) {
        const std::string label =
            std::string("luaconfig time / plain Lua table time, ") + sets[set];
        // Here luaconfig is the numerator, so smaller is better and the target is an upper bound.
        Bench::PrintRatio(label.c_str(), Bench::Interleave(kRounds, lua[set], plain[set]), "<= 3x");
    }
    // 100,000 rows at 16 to a page make 6,250 pages. The cache holds about 1% of them, and keys
    // drawn evenly can't be expected to hit much more often than that.
    std::printf(
        "page-cache hit rate of the C++ lookups: %.1f%% random, %.1f%% hot set (cache: 64 "
        "of %d pages)\n",
        100 * hits[0].Rate(), 100 * hits[1].Rate(), kRows / 16);
}

// What opening a table costs: one read of its file, its header parsed, no
// page touched.
void PrintOpen() {
    // The file system singleton stays, so the package's files can still be opened. Package's own
    // pointers keep the old tables and cache until its destructor runs.
    Singleton<Framework::NativeConfig>::DestroyInstance();  // forgets the tables and statistics
    const auto registry = Singleton<Framework::NativeConfig>::Instance();
    // Statistics are looked up by table name, so the entry read below is the one for "open".
    const auto table = registry->CreateNativeConfigTable("open", ShardFile(0));
    const auto& info = Framework::NativeConfigProfiler::Infos().at(table->Name());
    std::printf(
        "opening a table of %d rows: file %d bytes read in one call, header of %d bytes "
        "parsed, %d pages loaded\n",
        table->DataSegment()->RowCount(), table->NativeAsset()->Size(), info.headerSize,
        registry->LRUCache->Count());
}

}  // namespace

// Does the steps of Bench::RunBenchmarks itself, because the fixtures have to be built between
// reading the flags and running. Unknown flags then end the program before 100,000 rows are
// generated.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // First of the fixtures, so it is destroyed last, after everything that reads its tables.
    Package package;
    g_package = &package;
#if HOST_BENCH_SQLITE
    Sqlite sqlite;
    g_sqlite = &sqlite;
#endif
    // Filled before Scripts is made, whose constructor copies both vectors into Lua.
    g_randomKeys = RandomKeys(kBatch, 1, kRows);
    // Ids 1 to 768 all lie in table 0.
    g_hotKeys = RandomKeys(kBatch, 1, kHotRows);
    {
        // The inner block ends the Lua environment, and with it the scripts' hold on the tables,
        // before PrintOpen replaces the registry.
        Scripts scripts(g_randomKeys, g_hotKeys);
        g_scripts = &scripts;
        benchmark::RunSpecifiedBenchmarks();
        PrintReport();
        g_scripts = nullptr;
    }
    benchmark::Shutdown();
    // Comes last because it destroys the registry that the benchmarks and the report work with.
    PrintOpen();
    g_package = nullptr;
#if HOST_BENCH_SQLITE
    g_sqlite = nullptr;
#endif
    return 0;
}
