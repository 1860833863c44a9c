// The world map's path searches on generated maps (random obstacles, rooms
// and doors, mazes, open fields; 256 x 256 and the world map's 1400 x 1000):
// per query the time, the expansions and the path cost of our A* (no closed
// set, as the service runs it), of JPS+ over the baked map, of a textbook A*
// (closed set, binary heap, flat arrays; same rule) and of the Dijkstra
// oracle; the JPS+ node-cache reset that opens every search is timed on its
// own. Then the shortcut pass on a 2,000-point zig-zag, and the ratio our A*
// / JPS+ on the queries longer than 200 cells of the 1400 x 1000 maps
// (target: JPS+ at least 5x faster).
//
// The default run is short: a few queries per map. PATHFIND_QUERIES=1000
// runs the full seeded sets.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Interleaved.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "worldmap/pathfind/AStarPathFind.h"
#include "worldmap/pathfind/Graph.h"
#include "worldmap/pathfind/GraphGridNeighbors.h"
#include "worldmap/pathfind/JPSPlus.h"
#include "worldmap/pathfind/WorldMapPathFind.h"
#include "worldmap/pathfind/WorldMapTileMaskData.h"
#include "worldmap/pathfind/support/JpsBaker.h"
#include "worldmap/pathfind/support/MapGenerator.h"
#include "worldmap/pathfind/support/Oracles.h"

namespace {

using namespace GridBench;
using Path = std::vector<GridCell>;

constexpr MapKind kKinds[] = {MapKind::RandomObstacles, MapKind::Rooms, MapKind::Maze,
                              MapKind::OpenField};
constexpr double kLong = 200;  // cells

int QueriesPerMap(int32_t width) {
    if (const char* env = std::getenv("PATHFIND_QUERIES")) return std::max(1, std::atoi(env));
    return width > 500 ? 4 : 20;
}

// One generated map and everything searching it.
struct World {
    GridMap map;
    std::vector<uint8_t> mask;
    std::unique_ptr<AStar::Graph> graph;
    std::unique_ptr<AStar::AStarPathFind> astar;
    PathFindingJPS::JPSPlus jps;
    std::unique_ptr<TextbookAStar> textbook;
    std::vector<std::pair<GridCell, GridCell>> queries;

    World(MapKind kind, int32_t width, int32_t height, uint32_t seed, int count)
        : map(Generate(kind, width, height, seed)), mask(map.Mask()) {
        graph = std::make_unique<AStar::Graph>(height, width);
        graph->Mask = mask;
        astar =
            std::make_unique<AStar::AStarPathFind>(std::make_shared<AStar::GraphGridNeighbors>());
        jps.Init(JpsBaker(map).Bake(KindName(kind)));
        textbook = std::make_unique<TextbookAStar>(mask, width, height);
        queries = Queries(map, count, seed + 1);
    }
};

World& WorldOf(MapKind kind, int32_t width, int32_t height) {
    static std::vector<std::pair<std::string, std::unique_ptr<World>>> worlds;
    const std::string key = std::string(KindName(kind)) + std::to_string(width);
    for (auto& [k, w] : worlds)
        if (k == key) return *w;
    worlds.emplace_back(
        key, std::make_unique<World>(kind, width, height, 4242u + width, QueriesPerMap(width)));
    return *worlds.back().second;
}

double StepCost(const Path& path) {
    double cost = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        const int32_t dx = std::abs(path[i].x - path[i - 1].x);
        const int32_t dy = std::abs(path[i].y - path[i - 1].y);
        const int32_t diagonal = std::min(dx, dy);
        cost += diagonal * std::numbers::sqrt2 + (std::max(dx, dy) - diagonal);
    }
    return cost;
}

// Mean figures of one search over a map's queries.
struct Tally {
    double seconds = 0;
    double expansions = 0;
    double cost = 0;
    int found = 0;
    void Add(double s, double e, std::optional<double> c) {
        seconds += s;
        expansions += e;
        if (c) {
            cost += *c;
            ++found;
        }
    }
};

void PrintTally(const char* name, const Tally& t, size_t queries) {
    const double n = static_cast<double>(std::max<size_t>(queries, 1));
    std::printf("  %-10s %9.1f us/query %10.0f expansions/query  mean cost %8.1f  found %d\n", name,
                t.seconds / n * 1e6, t.expansions / n, t.found ? t.cost / t.found : 0.0, t.found);
}

template <class Work>
double Seconds(Work work) {
    const double start = Bench::ThreadSeconds();
    work();
    return Bench::ThreadSeconds() - start;
}

// The four searches over every query of the map; the long queries (oracle
// cost above 200 cells) of the large maps go on for the ratio.
void Report(MapKind kind, int32_t width, int32_t height,
            std::vector<std::pair<World*, std::pair<GridCell, GridCell>>>& longOnes) {
    World& w = WorldOf(kind, width, height);
    Tally ours, jps, textbook, oracle;
    double resetSeconds = 0;
    Path path;
    for (const auto& [start, end] : w.queries) {
        std::optional<double> optimal;
        oracle.Add(Seconds([&] { optimal = MaskRuleCost(w.mask, width, height, 1, start, end); }),
                   0, optimal);
        bool found = false;
        const double a =
            Seconds([&] { found = w.astar->Find(w.graph.get(), start, end, &path, 1); });
        ours.Add(a, static_cast<double>(w.astar->LastExpansions()),
                 found ? std::optional(StepCost(path)) : std::nullopt);
        std::optional<double> tb;
        textbook.Add(Seconds([&] { tb = w.textbook->Find(start, end, 1); }),
                     static_cast<double>(w.textbook->expansions), tb);
        const double j = Seconds([&] { w.jps.FindPath(start.x, start.y, end.x, end.y, path); });
        jps.Add(j, static_cast<double>(w.jps.LastExpansions()),
                path.empty() ? std::nullopt : std::optional(StepCost(path)));
        resetSeconds += Seconds([&] { w.jps.ResetNodeCache(); });
        if (width > 500 && optimal && *optimal > kLong) longOnes.push_back({&w, {start, end}});
    }
    std::printf("%s %d x %d, %zu queries (JPS+ costs under its own no-corner-cutting rule):\n",
                KindName(kind), width, height, w.queries.size());
    PrintTally("our A*", ours, w.queries.size());
    PrintTally("JPS+", jps, w.queries.size());
    PrintTally("textbook", textbook, w.queries.size());
    PrintTally("Dijkstra", oracle, w.queries.size());
    std::printf(
        "  JPS+ node-cache reset: %.1f us/search over %zu cached nodes (inside the JPS+ "
        "time above)\n",
        resetSeconds / static_cast<double>(std::max<size_t>(w.queries.size(), 1)) * 1e6,
        w.jps.CachedNodeCount());
}

// 2,000 points zig-zagging across the 1400 x 1000 random map.
Path ZigZag() {
    Path points;
    for (int32_t k = 0; k < 2000; ++k) points.push_back({50 + k * 13 / 20, 500 + (k % 2 ? 3 : -3)});
    return points;
}

struct ShortcutFixture {
    WorldMapPathFind* finder = nullptr;
    ShortcutFixture() {
        Orvel::Debug::SetOutputEnabled(false);
        Orvel::Engine::Reset();
        const World& w = WorldOf(MapKind::RandomObstacles, 1400, 1000);
        auto mask = std::make_shared<WorldMapTileMaskData>();
        mask->width = 1400;
        mask->height = 1000;
        mask->maskArray = w.mask;
        Orvel::GameObject* object = Orvel::GameObject::Create("WorldMap");
        object->SetActive(false);
        finder = object->AddComponent<WorldMapPathFind>();
        finder->tileMaskData = mask;
        object->SetActive(true);
    }
};

ShortcutFixture& Shortcut() {
    static ShortcutFixture fixture;
    return fixture;
}

void BM_ShortcutPassZigZag(benchmark::State& state) {
    const Path zigzag = ZigZag();
    Path path;
    for (auto _ : state) {
        path = zigzag;
        Shortcut().finder->SimplifyPath(path, false, 1);
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["points_after"] = static_cast<double>(path.size());
}
BENCHMARK(BM_ShortcutPassZigZag)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!Bench::RunBenchmarks(argc, argv)) return 1;
    std::vector<std::pair<World*, std::pair<GridCell, GridCell>>> longOnes;
    for (const auto& [width, height] : {std::pair{256, 256}, std::pair{1400, 1000}})
        for (const MapKind kind : kKinds) Report(kind, width, height, longOnes);
    if (longOnes.empty()) {
        std::printf("no query longer than %.0f cells on the 1400 x 1000 maps\n", kLong);
        return 0;
    }
    Path path;
    const Bench::Ratio ratio = Bench::Interleave(
        3, Bench::ThreadTimed([&] {
            for (auto& [w, q] : longOnes)
                w->jps.FindPath(q.first.x, q.first.y, q.second.x, q.second.y, path);
        }),
        Bench::ThreadTimed([&] {
            for (auto& [w, q] : longOnes)
                w->astar->Find(w->graph.get(), q.first, q.second, &path, 1);
        }));
    std::printf("%zu queries longer than %.0f cells on the 1400 x 1000 maps:\n", longOnes.size(),
                kLong);
    Bench::PrintRatio("JPS+ / our A* time", ratio, "<= 0.20 (JPS+ at least 5x faster)");
    return 0;
}
