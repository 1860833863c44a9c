// One frame of the world map's five render hooks for a base and an overlay
// camera over 100,000 scenery placements (98 instanced draws per camera and
// pass), as the pipeline runs it with pooled command buffers, against the
// same frame with a fresh command buffer per pass. Reports time per frame
// and heap allocations per frame after warm-up; after the Google Benchmark
// runs the program prints the pooled / fresh time ratio (target <= 0.5) and
// the pooled frame's allocations (target 0).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "CountingNew.h"
#include "Interleaved.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/ZipArchive.h"
#include "engine/addressables/Addressables.h"
#include "engine/render/Camera.h"
#include "engine/rendering/UniversalAdditionalCameraData.h"
#include "engine/rendering/UniversalRenderPipeline.h"
#include "worldmap/SceneCFGData.h"
#include "worldmap/SceneTrimItemInfo.h"
#include "worldmap/SceneViewManager.h"
#include "worldmap/TerrainBigMountainManager.h"
#include "worldmap/TerrainShadowManager.h"
#include "worldmap/WorldCameraSystem.h"
#include "worldmap/render/DarwPreDepthMapFeature.h"
#include "worldmap/render/DrawBigMountain_RenderFeature.h"
#include "worldmap/render/DrawInstancing_RenderFeature.h"
#include "worldmap/render/DrawLake_RenderFeature.h"
#include "worldmap/render/DrawMapShadowFeature.h"

namespace {

// main writes a small asset package, then builds a World with a base camera, an overlay camera and
// a SceneViewManager fed by SceneData. The World holds two renderers, one with the game's own
// render features and one where FreshFeature stands in for four of them, and Use switches both
// cameras from one to the other. Timing, draw counts and allocation counts all come from calling
// UniversalRenderPipeline::Render after such a switch. The package has to exist and the paths have
// to be configured before the World is first asked for.
constexpr int32_t kPlacements = 100000;

// A package with one scenery template: a triangle mesh and a material with
// a depth pre-pass.
void WritePackage(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "aa");
    std::filesystem::create_directories(root / "data");
    {
        auto zip = Orvel::ZipWriter::Create((root / "aa" / "scenery.bundle").string());
        // The entry names inside the archive must match the "entry" fields of the catalogue
        // written below, and the asset addresses in the prefab must match its "address" fields.
        zip.Add("rock.mesh.json",
                std::string_view(
                    R"({"vertices": [0, 0, 0, 1, 0, 0, 0, 1, 0], "subMeshes": [[0, 1, 2]]})"));
        zip.Add(
            "rock.mat.json",
            std::string_view(R"({"shader": "World/Scenery", "passes": ["Forward", "DepthPre"]})"));
        zip.Add("rock.prefab.json", std::string_view(R"({"name": "Rock", "components": [
                    {"type": "MeshFilter", "fields": {"mesh": {"asset": "Assets/Bench/rock.mesh"}}},
                    {"type": "MeshRenderer", "fields": {"material": {"asset": "Assets/Bench/rock.mat"}}}]})"));
        zip.Close();
    }
    std::ofstream(root / "aa" / "settings.json") << R"({"catalog": "catalog.json"})";
    // Links an address to a bundle and to an entry in it. The prefab's address is also the
    // templatePath in SceneData, so the two change together.
    std::ofstream(root / "aa" / "catalog.json") << R"({"bundles": [{"name": "scenery.bundle",
        "internalId": "{RuntimePath}/scenery.bundle"}], "entries": [
        {"address": "Assets/Bench/rock.mesh", "type": "Mesh", "bundle": "scenery.bundle", "entry": "rock.mesh.json"},
        {"address": "Assets/Bench/rock.mat", "type": "Material", "bundle": "scenery.bundle", "entry": "rock.mat.json"},
        {"address": "Assets/Bench/rock.prefab", "type": "GameObject", "bundle": "scenery.bundle", "entry": "rock.prefab.json"}]})";
}

// 100,000 placements on a grid of 0.05 units around the camera's focus.
std::shared_ptr<SceneCFGData> SceneData() {
    auto data = std::make_shared<SceneCFGData>();
    data->WorldSize = {0, 0, 1000, 1000};
    data->QuadTreeInfo = {64, 0};
    SceneExportData kind;
    kind.ResName = "rock";
    kind.templatePath = "Assets/Bench/rock.prefab";
    kind.lodInfoArray = {{0, 0, ""}};
    for (int32_t i = 0; i < kPlacements; ++i) {
        // Rows of 320 make a patch about 16 units square: x runs from 92 to 107.95 and z from 242
        // to 257.6, the last row being partly filled. Index 321 lands at x = 92.05, z = 242.05.
        // The camera in World stands at (100, 50, 200) and looks down at 45 degrees, so it meets
        // the ground near (100, 0, 250), the middle of the patch.
        const float x = 92.0f + static_cast<float>(i % 320) * 0.05f;
        const float z = 242.0f + static_cast<float>(i / 320) * 0.05f;
        kind.SceneDataTRS.push_back(Orvel::Matrix4x4::Translate({x, 0, z}));
        // Pushed together with the matrix, so both arrays keep one element per placement at the
        // same index.
        kind.texIndexArray.push_back(static_cast<int16_t>(i % 16));
    }
    SceneExportDataContainer kinds;
    // Stores a copy, so the kind has to be filled completely before this point.
    kinds.DataArr.push_back(kind);
    data->CollectSceneTrimCFG = kinds;
    return data;
}

// The same hooks, each with a command buffer of its own per frame.
class FreshPass : public Orvel::ScriptableRenderPass {
public:
    using Record = std::function<void(SceneViewManager&, Orvel::CommandBuffer&)>;
    // Keeps the name as a bare pointer, so the text must outlive the pass; the callers here pass
    // string literals.
    FreshPass(const char* name, int32_t event, Record record)
        : name_(name), record_(std::move(record)) {
        renderPassEvent = event;
    }
    // Does nothing when there is no view manager or its render tag is off, so a frame without a
    // map submits no buffers from here.
    void Execute(Orvel::ScriptableRenderContext& context, Orvel::RenderingData&) override {
        if (!SceneViewManager::HasInstance()) return;
        SceneViewManager* view = SceneViewManager::Instance();
        if (!view->ScenenRenderTag()) return;
        // A local buffer, built, filled, submitted and destroyed in each call. This is the cost
        // that the pooled renderer is compared with, so it must not become a member.
        Orvel::CommandBuffer cmd(name_);
        record_(*view, cmd);
        context.ExecuteCommandBuffer(cmd);
    }

private:
    const char* name_;
    Record record_;
};

// Owns its passes and hands the renderer plain pointers to them, so the feature has to live as
// long as the renderer uses them. It covers four of the five hooks; the lake comes from
// DrawLake_RenderFeature, which World adds to both renderers.
class FreshFeature : public Orvel::ScriptableRendererFeature {
public:
    void Create() override {
        // Clearing first keeps a repeated Create from doubling the passes, and with them the
        // draws.
        passes_.clear();
        auto add = [&](const char* name, int32_t event, FreshPass::Record record) {
            passes_.push_back(std::make_unique<FreshPass>(name, event, std::move(record)));
        };
        add("DrawInstancing_preDepth", 250, [](SceneViewManager& v, Orvel::CommandBuffer& cmd) {
            // The buffers of all scenery kinds are recorded into one command buffer, so the pass
            // submits once however many kinds there are.
            for (const auto& [name, kind] : v.GetInstanceData()) kind->RenderPreDepth(cmd);
        });
        add("DrawBigMountain", 250, [](SceneViewManager& v, Orvel::CommandBuffer& cmd) {
            if (auto* m = v.GetTerrainBigMountainManager()) m->OnRender(cmd);
        });
        // DrawsPerCamera looks up buffers by this name, so renaming the pass here would make its
        // count for this renderer 0.
        add("DrawInstancing_TerrainNode", 300, [](SceneViewManager& v, Orvel::CommandBuffer& cmd) {
            for (const auto& [name, kind] : v.GetInstanceData()) kind->Render(cmd);
        });
        add("DrawInstancing_Shadow", 300, [](SceneViewManager& v, Orvel::CommandBuffer& cmd) {
            if (auto* s = v.GetTerrainShadowManager()) s->OnRender(cmd);
        });
    }
    void AddRenderPasses(Orvel::ScriptableRenderer& renderer, Orvel::RenderingData&) override {
        for (auto& pass : passes_) renderer.EnqueuePass(pass.get());
    }

private:
    std::vector<std::unique_ptr<FreshPass>> passes_;
};

struct World {
    std::shared_ptr<Orvel::ScriptableRenderer> pooled =
        std::make_shared<Orvel::ScriptableRenderer>("pooled");
    std::shared_ptr<Orvel::ScriptableRenderer> fresh =
        std::make_shared<Orvel::ScriptableRenderer>("fresh");
    Orvel::UniversalAdditionalCameraData* baseData = nullptr;
    Orvel::UniversalAdditionalCameraData* overlayData = nullptr;
    SceneViewManager* view = nullptr;

    // Builds the scene in dependency order: renderers, screen size, cameras, then the map itself.
    // A renderer is given to the cameras at the very end, after the engine has run its start-up
    // frames.
    World() {
        pooled->AddFeature(std::make_shared<DarwPreDepthMapFeature>());
        pooled->AddFeature(std::make_shared<DrawBigMountain_RenderFeature>());
        pooled->AddFeature(std::make_shared<DrawInstancing_RenderFeature>());
        pooled->AddFeature(std::make_shared<DrawMapShadowFeature>());
        pooled->AddFeature(std::make_shared<DrawLake_RenderFeature>());
        fresh->AddFeature(std::make_shared<FreshFeature>());
        fresh->AddFeature(std::make_shared<DrawLake_RenderFeature>());
        Orvel::Screen::SetSize(1280, 720);
        auto* baseObject = Orvel::GameObject::Create("MapCamera");
        auto* camera = baseObject->AddComponent<Orvel::Camera>();
        camera->transform()->SetLocalPosition({100, 50, 200});
        camera->transform()->SetLocalEulerAngles({45, 0, 0});
        baseObject->AddComponent<WorldCameraSystem>();
        auto* overlayObject = Orvel::GameObject::Create("Overlay");
        auto* overlay = overlayObject->AddComponent<Orvel::Camera>();
        overlayData = overlayObject->AddComponent<Orvel::UniversalAdditionalCameraData>();
        overlayData->renderType = Orvel::CameraRenderType::Overlay;
        baseData = baseObject->AddComponent<Orvel::UniversalAdditionalCameraData>();
        // Stacks the overlay on the base camera, so one Render draws the passes for two cameras.
        baseData->cameraStack.emplace_back(overlay);
        auto* object = Orvel::GameObject::Create("WorldMap");
        // The object stays inactive while its SceneViewManager receives the scene data and the
        // camera, so the component does not start working before both are set.
        object->SetActive(false);
        view = object->AddComponent<SceneViewManager>();
        view->CurrentSceneCFGData = SceneData();
        view->m_mainCamera = camera;
        object->SetActive(true);
        // Sixty steps of 0.1 give the engine six simulated seconds to load the scenery and settle
        // before anything is measured.
        for (int i = 0; i < 60; ++i) Orvel::Engine::RunFrame(0.1f);
        Use(pooled);
    }
    // Switches both cameras together; changing one alone would mix pooled and fresh passes in a
    // single frame.
    void Use(const std::shared_ptr<Orvel::ScriptableRenderer>& renderer) {
        baseData->renderer = renderer;
        overlayData->renderer = renderer;
    }
    // Looks at the first camera entry of the frame rendered last, so a Render with the wanted
    // renderer has to come before it. Returns 0 when there is no frame or no buffer of that name,
    // which shows up in the printed line as a scene that drew nothing.
    int32_t DrawsPerCamera() const {
        const auto frame = Orvel::UniversalRenderPipeline::lastFrame();
        if (frame.empty()) return 0;
        const auto found = frame[0].BuffersNamed("DrawInstancing_TerrainNode");
        return found.empty()
                   ? 0
                   : static_cast<int32_t>(found[0]->commands.drawInstancedRecords().size());
    }
};

World& TheWorld() {
    // Built on the first call, which main makes after writing and configuring the package. It is
    // never deleted, so no destructor runs against engine state that is already gone at exit.
    static World* world = new World();  // lives as long as the program
    return *world;
}

// Selects the renderer, lets three frames fill whatever is reused between frames, then averages
// the heap counter over ten more: 25 allocations would give 2.5. The renderer stays selected
// afterwards, and BM_Frame depends on that.
double AllocationsPerFrame(const std::shared_ptr<Orvel::ScriptableRenderer>& renderer) {
    World& w = TheWorld();
    w.Use(renderer);
    for (int i = 0; i < 3; ++i) Orvel::UniversalRenderPipeline::Render();  // warm-up
    constexpr int kFrames = 10;
    const size_t before = BenchHeap::allocations.load();
    for (int i = 0; i < kFrames; ++i) Orvel::UniversalRenderPipeline::Render();
    return static_cast<double>(BenchHeap::allocations.load() - before) / kFrames;
}

void BM_Frame(benchmark::State& state, bool pooled) {
    World& w = TheWorld();
    const auto& renderer = pooled ? w.pooled : w.fresh;
    // Also chooses the renderer for the timed loop below, which has no Use call of its own.
    // Without this line both variants would time whichever renderer was selected last.
    const double allocations = AllocationsPerFrame(renderer);
    for (auto _ : state) {
        Orvel::UniversalRenderPipeline::Render();
        // Makes the compiler treat memory as read here, so the frame's writes cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.counters["draws/camera"] = w.DrawsPerCamera();
    state.counters["allocs/frame"] = allocations;
}
BENCHMARK_CAPTURE(BM_Frame, pooled, true);
BENCHMARK_CAPTURE(BM_Frame, fresh_buffers, false);

}  // namespace

int main(int argc, char** argv) {
    Orvel::Debug::SetOutputEnabled(false);
    const auto root = std::filesystem::temp_directory_path() /
                      ("bench-worldmap-hooks-" + std::to_string(::getpid()));
    WritePackage(root);
    // The root is the package path, under which the aa folder holds settings, catalogue and
    // bundle.
    Orvel::Application::Configure({root.string(), (root / "data").string()});
    World& w = TheWorld();
    // Renders one frame so that lastFrame() has something to count; the World starts with the
    // pooled renderer selected.
    Orvel::UniversalRenderPipeline::Render();
    std::printf("draws per camera and pass: %d (expected 98)\n", w.DrawsPerCamera());
    // The result is kept until the end instead of returning at once, so the summary is printed and
    // the folder removed even after a failed run.
    const bool ran = Bench::RunBenchmarks(argc, argv);
    // Measured again here, so the summary does not depend on which benchmarks were run.
    const double pooledAllocations = AllocationsPerFrame(w.pooled);
    const double freshAllocations = AllocationsPerFrame(w.fresh);
    const Bench::Ratio ratio = Bench::Interleave(31, Bench::ThreadTimed([&] {
                                                     // Each closure selects its own renderer first,
                                                     // because the other one runs in between and leaves
                                                     // its renderer selected. Five frames per call make
                                                     // the switch a small part of the time.
                                                     w.Use(w.pooled);
                                                     for (int n = 0; n < 5; ++n)
                                                         Orvel::UniversalRenderPipeline::Render();
                                                 }),
                                                 Bench::ThreadTimed([&] {
                                                     w.Use(w.fresh);
                                                     for (int n = 0; n < 5; ++n)
                                                         Orvel::UniversalRenderPipeline::Render();
                                                 }));
    Bench::PrintRatio("pooled / fresh command buffers, one frame of two cameras", ratio, "<= 0.5");
    std::printf("heap allocations per frame: pooled %.1f (target 0), fresh %.1f\n",
                pooledAllocations, freshAllocations);
    // With an error_code a failed removal neither throws a filesystem error nor changes the exit
    // code.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    // Reflects only whether the benchmarks ran; a missed ratio or allocation target is printed but
    // does not fail the program.
    return ran ? 0 : 1;
}
