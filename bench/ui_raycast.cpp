// The event system's pointer raycast over a full screen of UI: 2,000
// raycast-target images on two canvases (an overlay canvas and a camera
// canvas, 1,000 each, overlapping so that the point lies on several of
// each), RaycastAll at one point, next to a plain loop that tests the same
// 2,000 rectangles against the same point with the same geometric test
// (RectTransformUtility::RectangleContainsScreenPoint through each canvas's
// camera). After the runs the program prints the ratio against the plain
// loop (target: at most 2x) and the heap allocations per raycast (target:
// none).
#include <cstdint>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

#include "CountingNew.h"
#include "Interleaved.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace {

constexpr int kColumns = 40;
constexpr int kRows = 25;  // 1,000 images per canvas
constexpr int kQueriesPerRound = 200;
constexpr int kRounds = 20;

struct Scene {
    Orvel::EventSystem* system = nullptr;
    Orvel::Camera* camera = nullptr;
    // Each rectangle with the camera it is seen through (none: overlay).
    std::vector<std::pair<const Orvel::RectTransform*, const Orvel::Camera*>> rects;
    Orvel::PointerEventData data;
    std::vector<Orvel::RaycastResult> results;

    Scene() {
        Orvel::Debug::SetOutputEnabled(false);
        Orvel::Engine::Reset();
        system = Orvel::GameObject::Create("EventSystem")->AddComponent<Orvel::EventSystem>();
        camera = Orvel::GameObject::Create("Eye")->AddComponent<Orvel::Camera>();
        Fill(MakeCanvas("Overlay", nullptr), nullptr);
        Fill(MakeCanvas("CameraCanvas", camera), camera);
        Orvel::Engine::RunFrame(0.016f);  // the canvases record what they draw
        data = Orvel::PointerEventData(system);
        data.SetPosition({641, 361});
    }

    static Orvel::Canvas* MakeCanvas(const char* name, Orvel::Camera* camera) {
        auto* obj = Orvel::GameObject::Create(name);
        auto* canvas = obj->AddComponent<Orvel::Canvas>();
        if (camera) {
            canvas->SetRenderMode(Orvel::RenderMode::ScreenSpaceCamera);
            canvas->SetWorldCamera(camera);
        }
        obj->AddComponent<Orvel::GraphicRaycaster>();
        return canvas;
    }

    // A grid over the 1280 x 720 screen of images twice the cell's size.
    void Fill(Orvel::Canvas* canvas, const Orvel::Camera* seenBy) {
        const float w = 1280.0f / kColumns;
        const float h = 720.0f / kRows;
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kColumns; ++col) {
                auto* obj = Orvel::GameObject::Create("Cell");
                auto* rect = obj->AddComponent<Orvel::RectTransform>();
                rect->SetParent(canvas->transform(), false);
                rect->SetSizeDelta({2 * w, 2 * h});
                rect->SetAnchoredPosition({(col + 0.5f) * w - 640, (row + 0.5f) * h - 360});
                obj->AddComponent<Orvel::Image>();
                rects.emplace_back(rect, seenBy);
            }
    }

    size_t Raycast() {
        system->RaycastAll(data, results);
        return results.size();
    }

    size_t PlainLoop() const {
        size_t hits = 0;
        for (const auto& [rect, cam] : rects)
            hits += Orvel::RectTransformUtility::RectangleContainsScreenPoint(rect, data.position(),
                                                                              cam);
        return hits;
    }
};

Scene& Shared() {
    static Scene scene;
    return scene;
}

void BM_RaycastAll(benchmark::State& state) {
    Scene& scene = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(scene.Raycast());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.rects.size()));
}
BENCHMARK(BM_RaycastAll)->Name("RaycastAll2000Graphics");

void BM_PlainLoop(benchmark::State& state) {
    const Scene& scene = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(scene.PlainLoop());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.rects.size()));
}
BENCHMARK(BM_PlainLoop)->Name("PlainLoopSameRects");

template <class Query>
Bench::Timed Rounds(Query query) {
    return Bench::ThreadTimed([query] {
        for (int q = 0; q < kQueriesPerRound; ++q) benchmark::DoNotOptimize(query());
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (!Bench::RunBenchmarks(argc, argv)) return 1;
    Scene& scene = Shared();
    const size_t hits = scene.Raycast();
    std::printf("\n%zu graphics on two canvases; %zu hit at the point (the plain loop: %zu)\n",
                scene.rects.size(), hits, scene.PlainLoop());
    const Bench::Ratio ratio =
        Bench::Interleave(kRounds, Rounds([&scene] { return scene.Raycast(); }),
                          Rounds([&scene] { return scene.PlainLoop(); }));
    Bench::PrintRatio("RaycastAll / plain loop", ratio, "<= 2.00");
    const std::size_t before = BenchHeap::allocations.load();
    for (int q = 0; q < kQueriesPerRound; ++q) benchmark::DoNotOptimize(scene.Raycast());
    const double allocations =
        static_cast<double>(BenchHeap::allocations.load() - before) / kQueriesPerRound;
    std::printf("heap allocations per raycast: %.2f (target 0)\n", allocations);
    return hits > 0 && allocations == 0 ? 0 : 1;
}
