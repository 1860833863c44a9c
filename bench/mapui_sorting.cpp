// The map widgets' sorting pass over 2,000 widgets on 8 atlas materials, in
// two layouts: crowded (each widget overlaps its few most recent neighbours,
// as labels and icons of a busy map do) and sparse (nothing overlaps, the
// quadratic case: every scan runs back to the list's start). The anchor is
// std::stable_sort of the same list by material, the grouping without the
// covering rule. After the Google Benchmark runs the program prints the
// time of each side, the material runs each leaves, and the ratios (target:
// the crowded pass within 10x the sort; the sparse one is printed without a
// target).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "Interleaved.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/Transform.h"
#include "mapui/Container.h"
#include "mapui/DisplayObject.h"
#include "mapui/MapUIManager.h"

namespace {

constexpr int kWidgets = 2000;
constexpr int kMaterials = 8;
constexpr int kRounds = 20;

// A widget with a fixed material and screen rectangle that takes part in
// sorting like an image whose rectangle is up to date.
class BenchWidget final : public MapUI::DisplayObject {
public:
    void CollectForBatching(std::vector<MapUI::DisplayObject*>& descendants,
                            std::vector<int32_t>& /*dynamicGroupIdList*/,
                            int32_t /*dyGroupId*/) override {
        descendants.push_back(this);
    }
};

enum class Layout { Crowded, Sparse };

// One manager whose root container holds the widgets of the layout.
class Scene {
public:
    explicit Scene(Layout layout) {
        Orvel::GameObject* map = Orvel::GameObject::Create("map");
        map->SetActive(false);
        Orvel::GameObject* rootObject = Orvel::GameObject::Create("root");
        rootObject->transform()->SetParent(map->transform(), false);
        root_ = rootObject->AddComponent<MapUI::Container>();
        manager_ = map->AddComponent<MapUI::MapUIManager>();
        manager_->rootContainer = root_;
        std::vector<Orvel::Material*> materials;
        for (int m = 0; m < kMaterials; ++m)
            materials.push_back(Orvel::Material::Create("ZENDRI/UI/MapUI"));
        std::mt19937 random(42);
        std::uniform_int_distribution<int> pick(0, kMaterials - 1);
        for (int i = 0; i < kWidgets; ++i) {
            Orvel::GameObject* obj = Orvel::GameObject::Create("w");
            obj->transform()->SetParent(rootObject->transform(), false);
            auto* widget = obj->AddComponent<BenchWidget>();
            widget->SetMaterial(materials[static_cast<size_t>(pick(random))]);
            widget->_batchingBounds = Bounds(layout, i);
            widgets_.push_back(widget);
        }
        // The manager's creation lists the root's children.
        map->SetActive(true);
    }

    // The manager's pass: collection, regrouping, numbering.
    void Pass() { manager_->DoBatching(); }
    // The anchor: the collected list sorted by material, stably.
    void Sort() {
        sorted_.assign(widgets_.begin(), widgets_.end());
        std::stable_sort(sorted_.begin(), sorted_.end(),
                         [](const MapUI::DisplayObject* a, const MapUI::DisplayObject* b) {
                             return a->material() < b->material();
                         });
        benchmark::DoNotOptimize(sorted_.data());
    }

    int PassRuns() const { return Runs(manager_->_descendants); }
    int SortRuns() const { return Runs(sorted_); }

private:
    // Crowded: 20 px steps along rows of 40, each 70 x 14 px, every other
    // row running back, so that a widget overlaps the three before it in
    // the list (and the row below). Sparse: a grid of 20 x 10 px cells with
    // gaps, so nothing overlaps.
    static std::array<float, 4> Bounds(Layout layout, int i) {
        const int row = i / 40;
        const int column = row % 2 == 0 ? i % 40 : 39 - i % 40;
        const float x = static_cast<float>(column);
        const float y = static_cast<float>(row);
        if (layout == Layout::Crowded) return {x * 20, y * 12, x * 20 + 70, y * 12 + 14};
        return {x * 30, y * 15, x * 30 + 20, y * 15 + 10};
    }
    static int Runs(const std::vector<MapUI::DisplayObject*>& list) {
        int runs = 0;
        const Orvel::Material* last = nullptr;
        for (const MapUI::DisplayObject* w : list) {
            if (runs == 0 || w->material() != last) ++runs;
            last = w->material();
        }
        return runs;
    }

    MapUI::Container* root_ = nullptr;
    MapUI::MapUIManager* manager_ = nullptr;
    std::vector<MapUI::DisplayObject*> widgets_;
    std::vector<MapUI::DisplayObject*> sorted_;
};

Scene& SceneOf(Layout layout) {
    static Scene crowded(Layout::Crowded);
    static Scene sparse(Layout::Sparse);
    return layout == Layout::Crowded ? crowded : sparse;
}

void BM_SortingPassCrowded(benchmark::State& state) {
    Scene& scene = SceneOf(Layout::Crowded);
    for (auto _ : state) scene.Pass();
    state.SetItemsProcessed(state.iterations() * kWidgets);
}
BENCHMARK(BM_SortingPassCrowded);

void BM_SortingPassSparse(benchmark::State& state) {
    Scene& scene = SceneOf(Layout::Sparse);
    for (auto _ : state) scene.Pass();
    state.SetItemsProcessed(state.iterations() * kWidgets);
}
BENCHMARK(BM_SortingPassSparse);

void BM_StableSortByMaterial(benchmark::State& state) {
    Scene& scene = SceneOf(Layout::Crowded);
    for (auto _ : state) scene.Sort();
    state.SetItemsProcessed(state.iterations() * kWidgets);
}
BENCHMARK(BM_StableSortByMaterial);

void Compare(const char* label, Layout layout, const char* target) {
    Scene& scene = SceneOf(layout);
    double fastest[2] = {1e300, 1e300};
    const auto timed = [&fastest](int side, auto work) {
        return Bench::ThreadTimed([&fastest, side, work] {
            const double start = Bench::ThreadSeconds();
            work();
            fastest[side] = std::min(fastest[side], Bench::ThreadSeconds() - start);
        });
    };
    const Bench::Ratio ratio = Bench::Interleave(kRounds, timed(0, [&scene] { scene.Pass(); }),
                                                 timed(1, [&scene] { scene.Sort(); }));
    std::printf("%s pass: %.1f us, %d material runs; std::stable_sort: %.1f us, %d runs\n", label,
                fastest[0] * 1e6, scene.PassRuns(), fastest[1] * 1e6, scene.SortRuns());
    Bench::PrintRatio("  pass / sort", ratio, target);
}

}  // namespace

int main(int argc, char** argv) {
    if (!Bench::RunBenchmarks(argc, argv)) return 1;
    std::printf("\n%d widgets on %d materials\n", kWidgets, kMaterials);
    Compare("crowded", Layout::Crowded, "<= 10");
    Compare("sparse", Layout::Sparse, nullptr);
    return 0;
}
