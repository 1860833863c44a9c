// What one culling of an instanced scenery kind costs: 50,000 placements in
// the kind's quadtree, the view rectangle covering all of them or a tenth of
// the world, the visible matrices and texture indices cut into batches of at
// most 1023. The anchor is a memcpy of the visible matrices alone, the least
// any culling must move. After the Google Benchmark runs the program prints
// the culling / memcpy ratio for both views (target <= 4).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include <benchmark/benchmark.h>

#include "Interleaved.h"
#include "engine/Debug.h"
#include "engine/Matrix4x4.h"
#include "worldmap/SceneTrimItemInfo.h"

namespace {

constexpr int32_t kPlacements = 50000;
constexpr Orvel::Rect kWorld{0, 0, 4000, 4000};
constexpr Orvel::Vector2 kQuadTreeInfo{32, 0};
// Just past the culling interval: every update culls.
constexpr float kDue = 0.2f;

struct View {
    const char* name;
    Orvel::Rect rect;
};
constexpr View kViews[] = {{"whole world", {-1, -1, 4002, 4002}},
                           {"a tenth of the world", {1400, 1400, 1265, 1265}}};

// Placements scattered over the world by a fixed linear congruential sequence.
SceneExportData Placements() {
    SceneExportData data;
    data.ResName = "bench";
    data.templatePath = "Assets/Bench/none.prefab";  // never loads: nothing is drawn
    data.lodInfoArray = {{0, 0, ""}};
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int32_t i = 0; i < kPlacements; ++i) {
        const float x = next() * kWorld.width, z = next() * kWorld.height;
        data.SceneDataTRS.push_back(Orvel::Matrix4x4::TRS(
            {x, 0, z}, Orvel::Quaternion::Euler(0, next() * 360, 0), {1, 1, 1}));
        data.texIndexArray.push_back(static_cast<int16_t>(i % 16));
    }
    return data;
}

struct Fixture {
    SceneTrimItemInfo kind;
    std::vector<Orvel::Matrix4x4> source;
    std::vector<Orvel::Matrix4x4> target;
    int32_t visible = 0;

    explicit Fixture(const View& view) {
        const SceneExportData data = Placements();
        kind.Init(data, kWorld, kQuadTreeInfo);
        Cull(view);
        const auto& sizes = kind.instancingBufferSize();
        visible = std::accumulate(sizes.begin(), sizes.end(), 0);
        source.assign(data.SceneDataTRS.begin(), data.SceneDataTRS.begin() + visible);
        target.resize(source.size());
    }
    void Cull(const View& view) {
        kind.OnCameraMove(view.rect, 10);
        kind.OnUpdate(kDue);
    }
    void Copy() {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(Orvel::Matrix4x4));
        benchmark::DoNotOptimize(target.data());
    }
};

Fixture& FixtureFor(int index) {
    static std::unique_ptr<Fixture> fixtures[2];
    if (!fixtures[index]) fixtures[index] = std::make_unique<Fixture>(kViews[index]);
    return *fixtures[index];
}

void BM_SceneryCulling(benchmark::State& state) {
    Fixture& f = FixtureFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        f.Cull(kViews[state.range(0)]);
        benchmark::ClobberMemory();
    }
    state.counters["visible"] = f.visible;
    state.SetItemsProcessed(state.iterations() * f.visible);
}
BENCHMARK(BM_SceneryCulling)->Arg(0)->Arg(1);

void BM_MemcpyVisible(benchmark::State& state) {
    Fixture& f = FixtureFor(static_cast<int>(state.range(0)));
    for (auto _ : state) f.Copy();
    state.counters["visible"] = f.visible;
    state.SetItemsProcessed(state.iterations() * f.visible);
}
BENCHMARK(BM_MemcpyVisible)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    // The kind's template load fails without a catalog; its report is not the point here.
    Orvel::Debug::SetOutputEnabled(false);
    if (!Bench::RunBenchmarks(argc, argv)) return 1;
    for (int i = 0; i < 2; ++i) {
        Fixture& f = FixtureFor(i);
        const Bench::Ratio ratio = Bench::Interleave(31, Bench::ThreadTimed([&] {
                                                         for (int n = 0; n < 20; ++n)
                                                             f.Cull(kViews[i]);
                                                     }),
                                                     Bench::ThreadTimed([&] {
                                                         for (int n = 0; n < 20; ++n) f.Copy();
                                                     }));
        char label[160];
        std::snprintf(label, sizeof label, "culling / memcpy, %d of %d placements visible (%s)",
                      f.visible, kPlacements, kViews[i].name);
        Bench::PrintRatio(label, ratio, "<= 4");
    }
    return 0;
}
