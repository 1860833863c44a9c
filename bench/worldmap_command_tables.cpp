// The world map's command tables as the scripts fill them: 10,000 records of
// mixed opcodes (texts, numbers, positions, visibility, scale, colours,
// alpha, image fill and size, offsets, pair centring) written by Lua into the
// entity and icon tables, for 1,000 entities (model with collider and a
// widget tree) and 1,000 icons (from templates), applied by the managers'
// after-update passes. The floor is a bare sweep that reads the same slots
// with lua_rawgeti and lua_tonumberx. After the runs (also under
// --benchmark_repetitions) the program prints the ns per record of both and
// their ratio (target: the passes <= 4x the sweep).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include "Interleaved.h"
#include "core/HostState.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/text/SdfSettings.h"
#include "mapui/Container.h"
#include "native/LuaEnv.h"
#include "support/MapWidgetLayer.h"
#include "support/SyntheticSdfFont.h"
#include "worldmap/WorldMapLodObjectMgr.h"
#include "worldmap/WorldMapObjectMgr.h"
#include "worldmap/support/WorldMapLodScene.h"
#include "worldmap/support/WorldMapObjectScene.h"

namespace {

constexpr int32_t kEntities = 1000;
constexpr int32_t kIcons = 1000;
constexpr int kRecordsPerTable = 5000;
constexpr int kRounds = 20;
constexpr int kPassesPerRound = 20;

// The scripts' side: the dictionaries and a writer that lays the records of
// both tables out the way the game's map code does, one after another.
constexpr const char* kScripts = R"(
    function HostCallLuaMsgFunc(id) end
    values = {'Castle', 'Camp', 'Mine', 'Lv.12', 'Alliance [ABC]'}
    entityWidgets = {'Text_name', 'Image_icon', 'Group', 'Group/Image_bar', 'uiModelView',
                     'modelObject', 'Body'}
    iconWidgets = {'None', 'Image_icon', 'Text_name', 'Image_flag', 'Group',
                   'Group/Text_level'}
    entityTable, iconTable = {}, {}

    local function put(t, at, ...)
        local n = select('#', ...)
        for i = 1, n do t[at + i - 1] = select(i, ...) end
        return at + n
    end

    -- text, number, position, visibility, scale, text and image colours,
    -- alpha, fill, size, widget offset, activation
    local entityRecords = {
        function(t, at, id, i) return put(t, at, id, 2, 1, 1 + i % 5) end,
        function(t, at, id, i) return put(t, at, id, 3, 1, i * 0.5) end,
        function(t, at, id, i) return put(t, at, id, 4, 0, i % 300, i % 170, 1) end,
        function(t, at, id, i) return put(t, at, id, 7, 3, i % 2) end,
        function(t, at, id, i) return put(t, at, id, 10, 6, 1 + i % 3 * 0.1) end,
        function(t, at, id, i) return put(t, at, id, 12, 1, 1, 0.5, 0.25) end,
        function(t, at, id, i) return put(t, at, id, 13, 2, 0.25, 0.5, 1) end,
        function(t, at, id, i) return put(t, at, id, 20, 3, 0.5 + i % 2 * 0.5) end,
        function(t, at, id, i) return put(t, at, id, 18, 4, i % 100 / 100) end,
        function(t, at, id, i) return put(t, at, id, 19, 2, 40, 20 + i % 3) end,
        function(t, at, id, i) return put(t, at, id, 14, 1, 5, 7) end,
        function(t, at, id, i) return put(t, at, id, 8, 0, 0) end,
    }
    -- text, number, position, widget visibility, scale, offset, colours,
    -- alpha, pair centring
    local iconRecords = {
        function(t, at, id, i) return put(t, at, id, 2, 3, 1 + i % 5) end,
        function(t, at, id, i) return put(t, at, id, 3, 6, i % 40) end,
        function(t, at, id, i) return put(t, at, id, 4, i % 300, i % 170) end,
        function(t, at, id, i) return put(t, at, id, 9, 4, 1) end,
        function(t, at, id, i) return put(t, at, id, 10, 1, 1 + i % 3 * 0.1) end,
        function(t, at, id, i) return put(t, at, id, 11, 1, 2, 3) end,
        function(t, at, id, i) return put(t, at, id, 6, 3, 1, 1, 0.5) end,
        function(t, at, id, i) return put(t, at, id, 12, 2, 0.5, 1, 1) end,
        function(t, at, id, i) return put(t, at, id, 14, 5, 0.75) end,
        function(t, at, id, i) return put(t, at, id, 13, 2, 4, 10, 0) end,
    }

    local function fill(t, kinds, count, ids)
        local at = 1
        for i = 1, count do
            at = kinds[i % #kinds + 1](t, at, 1 + (i * 7) % ids, i)
        end
        return at
    end
    function writeRecords(count, entities, icons)
        return fill(entityTable, entityRecords, count, entities),
            fill(iconTable, iconRecords, count, icons)
    end
)";

class Map {
public:
    Map() {
        Orvel::Debug::SetOutputEnabled(false);
        Orvel::Engine::Reset();
        HostState::CurrentEnv = &env_;
        Orvel::SdfSettings::SetInstance(Orvel::SdfSettings::Create("settings"));
        env_.DoString(kScripts);
        Build();
        const auto ends =
            env_.DoString("return writeRecords(" + std::to_string(kRecordsPerTable) + ", " +
                          std::to_string(kEntities) + ", " + std::to_string(kIcons) + ")");
        entityEnd_ = ends.at(0).As<int32_t>();
        iconEnd_ = ends.at(1).As<int32_t>();
        // The first pass fills the node caches: the runs measure the steady state.
        Pass();
        Orvel::Engine::RunFrame(0.1f);
    }
    static constexpr int kRecords = 2 * kRecordsPerTable;

    // Both managers' after-update passes over every record.
    void Pass() {
        WorldMapObjectMgr& mgr = *entities_.mgr;
        WorldMapLodObjectMgr& lod = *icons_.mgr;
        mgr.SetBufferIndex(entityEnd_);
        lod.SetBufferIndex(iconEnd_);
        mgr.SetRefreshTag(true);
        lod.SetRefreshTag(true);
        mgr.LateUpdate();
        lod.LateUpdate();
    }
    // The frame the passes end: the widget layer rebuilds what they queued.
    static void Rebuild() { Orvel::Engine::RunFrame(0.1f); }
    // The floor: every slot of both tables read as a number, nothing applied.
    double Sweep() {
        lua_State* L = env_.L();
        double sum = 0;
        for (const char* name : {"entityTable", "iconTable"}) {
            lua_getglobal(L, name);
            const int32_t end = name[0] == 'e' ? entityEnd_ : iconEnd_;
            for (int32_t slot = 1; slot < end; ++slot) {
                lua_rawgeti(L, -1, slot);
                int isNumber = 0;
                sum += lua_tonumberx(L, -1, &isNumber);
                lua_pop(L, 1);
                if (!isNumber) std::abort();
            }
            lua_pop(L, 1);
        }
        return sum;
    }

private:
    void Build() {
        const TestSupport::MapWidgetLayer layer = TestSupport::MakeMapWidgetLayer();
        Orvel::GameObject* map = layer.map;
        MapUI::Container* world = layer.worldContainer;
        map->SetActive(true);

        Orvel::SdfFontAsset* font = TestSupport::MakeSyntheticSdfFont();
        entities_.Build(map, world, font, WorldMapObjectScene::MakeCamera());
        icons_.Build(map, world, font, WorldMapLodScene::MakeCamera());
        entities_.mgr->InitMgr(entities_.canvas, 1280, 720, 1, Table("entityTable"),
                               Table("values"), Table("entityWidgets"));
        icons_.mgr->InitLodObjectMgr(Table("iconTable"), Table("values"), Table("iconWidgets"), 4);
        for (int32_t id = 1; id <= kEntities; ++id) {
            const std::string name = "e" + std::to_string(id);
            entities_.mgr->CreateWorldMapObjectNew(id, entities_.MakeModel(name),
                                                   entities_.MakeWidgetTree(name));
        }
        for (int32_t id = 1; id <= kIcons; ++id) icons_.mgr->CreateLodObject(id % 3, id, id % 4);
    }
    Lua::Table Table(const char* name) { return env_.GetGlobal<Lua::Table>(name); }

    Lua::Env env_;
    WorldMapObjectScene entities_;
    WorldMapLodScene icons_;
    int32_t entityEnd_ = 1;
    int32_t iconEnd_ = 1;
};

// Made once and kept to the end of the process: the engine's own statics
// may be gone by the time a static map would be torn down.
Map& TheMap() {
    static Map* map = new Map;
    return *map;
}

void BM_CommandTablePasses(benchmark::State& state) {
    Map& map = TheMap();
    for (auto _ : state) {
        map.Pass();
        state.PauseTiming();
        Map::Rebuild();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Map::kRecords);
}
BENCHMARK(BM_CommandTablePasses)->Unit(benchmark::kMicrosecond);

void BM_RawSlotSweep(benchmark::State& state) {
    Map& map = TheMap();
    for (auto _ : state) benchmark::DoNotOptimize(map.Sweep());
    state.SetItemsProcessed(state.iterations() * Map::kRecords);
}
BENCHMARK(BM_RawSlotSweep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!Bench::RunBenchmarks(argc, argv)) return 1;
    Map& map = TheMap();
    // Each round: kPassesPerRound passes, each followed by its frame's
    // rebuild (not timed); the sweep reads the same slots as often.
    double fastest[2] = {1e300, 1e300};
    double sink = 0;
    const Bench::Timed passes = [&map, &fastest] {
        double seconds = 0;
        for (int i = 0; i < kPassesPerRound; ++i) {
            const double start = Bench::ThreadSeconds();
            map.Pass();
            seconds += Bench::ThreadSeconds() - start;
            Map::Rebuild();
        }
        fastest[0] = std::min(fastest[0], seconds);
        return seconds;
    };
    const Bench::Timed sweep = [&map, &fastest, &sink] {
        const double start = Bench::ThreadSeconds();
        for (int i = 0; i < kPassesPerRound; ++i) sink += map.Sweep();
        const double seconds = Bench::ThreadSeconds() - start;
        fastest[1] = std::min(fastest[1], seconds);
        return seconds;
    };
    const Bench::Ratio ratio = Bench::Interleave(kRounds, passes, sweep);
    benchmark::DoNotOptimize(sink);
    const double perRecord = 1e9 / (kPassesPerRound * static_cast<double>(Map::kRecords));
    std::printf(
        "\ncommand-table passes: %.1f ns per record; raw slot sweep: %.1f ns per record "
        "(%d records on %d entities and %d icons, fastest of %d rounds)\n",
        fastest[0] * perRecord, fastest[1] * perRecord, Map::kRecords, kEntities, kIcons, kRounds);
    Bench::PrintRatio("  passes / sweep", ratio, "<= 4");
    return 0;
}
