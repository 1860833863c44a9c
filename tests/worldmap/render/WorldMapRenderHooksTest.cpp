// The world map's render hooks on a renderer with a base and an overlay
// camera: which named buffers run, with which draws.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/rendering/CommandBufferPool.h"
#include "engine/rendering/UniversalAdditionalCameraData.h"
#include "engine/rendering/UniversalRenderPipeline.h"
#include "worldmap/BigMountainData.h"
#include "worldmap/SceneCFGData.h"
#include "worldmap/SceneTrimItemInfo.h"
#include "worldmap/SceneViewManager.h"
#include "worldmap/SceneryFixture.h"
#include "worldmap/TerrainShadowManager.h"
#include "worldmap/WorldCameraSystem.h"
#include "worldmap/render/DarwPreDepthMapFeature.h"
#include "worldmap/render/DrawBigMountain_RenderFeature.h"
#include "worldmap/render/DrawInstancing_RenderFeature.h"
#include "worldmap/render/DrawLake_RenderFeature.h"
#include "worldmap/render/DrawMapShadowFeature.h"

namespace {

using Orvel::UniversalRenderPipeline;

const std::vector<std::string> kDrawingBuffers = {"DrawInstancing_TerrainNode",
                                                  "DrawInstancing_preDepth", "DrawBigMountain",
                                                  "DrawInstancing_Shadow"};

// A placement on the ground plane: a pure translation with y = 0.
Orvel::Matrix4x4 At(float x, float z) {
    return Orvel::Matrix4x4::Translate({x, 0, z});
}

SceneExportData Kind(const std::string& name, const char* templatePath,
                     std::vector<Orvel::Matrix4x4> placements) {
    SceneExportData kind;
    kind.ResName = name;
    kind.templatePath = templatePath;
    // One texture index for each placement. The size must be read before the next line moves the
    // vector away.
    kind.texIndexArray.assign(placements.size(), 0);
    kind.SceneDataTRS = std::move(placements);
    kind.lodInfoArray = {{0, 0, ""}};
    return kind;
}

// Two scenery kinds around the camera's focus (one with a depth pre-pass),
// a shadow set and a mountain (their templates are not in the catalog).
std::shared_ptr<SceneCFGData> SceneData(bool withKinds, bool withShadows) {
    auto data = std::make_shared<SceneCFGData>();
    data->WorldSize = {0, 0, 1000, 1000};
    data->QuadTreeInfo = {8, 0};
    SceneExportDataContainer kinds;
    // Without kinds the container is still assigned, but empty, which gives the empty map of one
    // of the tests.
    if (withKinds) {
        kinds.DataArr.push_back(
            Kind("rock", SceneryTest::kRock, {At(100, 250), At(110, 260), At(90, 240)}));
        kinds.DataArr.push_back(Kind("flat", SceneryTest::kFlat, {At(120, 255)}));
    }
    data->CollectSceneTrimCFG = kinds;
    // Without this block ShadowCFG stays unset, and the view then has no terrain shadow manager.
    if (withShadows) {
        SceneExportShadowData shadows;
        shadows.shadowSingleDatas.push_back(
            {"Assets/World/shadow.prefab", {At(100, 250), At(105, 255)}, 1000});
        data->ShadowCFG = shadows;
    }
    // The mountain is there whatever the flags say, so DrawBigMountain is expected even in the
    // tests without shadows.
    data->BigMountainCFG = OneBigMountainAt(100, 250);
    return data;
}

// Sets up one renderer with all five features, shared by a base camera and the overlay camera in
// its stack. A test calls MakeView for a loaded scene, renders one frame through the static
// pipeline, and reads what ran from lastFrame, mostly by way of Ran. The pipeline, the screen size
// and the main camera are static state, so TearDown has to put them back for the next test.
class WorldMapRenderHooksTest : public SceneryTest {
protected:
    void SetUp() override {
        // The base fixture goes up first and comes down last, around the state this class adds.
        SceneryTest::SetUp();
        UniversalRenderPipeline::Reset();
        Orvel::Screen::SetSize(1280, 720);
        renderer = std::make_shared<Orvel::ScriptableRenderer>("WorldMapRenderer");
        renderer->AddFeature(std::make_shared<DarwPreDepthMapFeature>());
        renderer->AddFeature(std::make_shared<DrawBigMountain_RenderFeature>());
        renderer->AddFeature(std::make_shared<DrawInstancing_RenderFeature>());
        renderer->AddFeature(std::make_shared<DrawMapShadowFeature>());
        renderer->AddFeature(std::make_shared<DrawLake_RenderFeature>());

        auto* baseObject = Orvel::GameObject::Create("MapCamera");
        camera = baseObject->AddComponent<Orvel::Camera>();
        // From a height of 50, a pitch of 45 degrees meets the ground 50 further along z, at (100,
        // 250). The scenery, shadows and mountain in SceneData are placed around that point.
        camera->transform()->SetLocalPosition({100, 50, 200});
        camera->transform()->SetLocalEulerAngles({45, 0, 0});
        baseObject->AddComponent<WorldCameraSystem>();
        auto* overlayObject = Orvel::GameObject::Create("OverlayCamera");
        overlay = overlayObject->AddComponent<Orvel::Camera>();
        auto* overlayData = overlayObject->AddComponent<Orvel::UniversalAdditionalCameraData>();
        // The overlay camera is drawn through the base camera's stack, filled below, so a frame
        // logs the base camera first and the overlay second.
        overlayData->renderType = Orvel::CameraRenderType::Overlay;
        overlayData->renderer = renderer;
        auto* baseData = baseObject->AddComponent<Orvel::UniversalAdditionalCameraData>();
        baseData->renderer = renderer;
        baseData->cameraStack.emplace_back(overlay);
    }
    void TearDown() override {
        // The pointer is static and would otherwise still refer to this test's camera when the
        // next test starts.
        WorldCameraSystem::mainCamera = nullptr;
        UniversalRenderPipeline::Reset();
        Orvel::Screen::SetSize(Orvel::Screen::kDefaultWidth, Orvel::Screen::kDefaultHeight);
        SceneryTest::TearDown();
    }

    SceneViewManager* MakeView(std::shared_ptr<const SceneCFGData> data) {
        Orvel::GameObject* object = Orvel::GameObject::Create("WorldMap");
        // The object is inactive while the component is added, so the scene data and the camera
        // are in place before SetActive(true) brings the view to life.
        object->SetActive(false);
        auto* view = object->AddComponent<SceneViewManager>();
        view->CurrentSceneCFGData = std::move(data);
        view->m_mainCamera = camera;
        object->SetActive(true);
        Frames(1);
        // The instance data is read after one frame with the view active. The template loads are
        // then pumped kind by kind; with an empty map the loop does nothing.
        for (const auto& [name, kind] : view->GetInstanceData()) PumpLoad(kind->templateLoad());
        Frames(3);  // the kinds cull with their templates loaded
        // A kind without a mesh would make the draw counts in the tests fail for a reason hard to
        // see, so it is reported here by name. EXPECT is used because ASSERT needs a function that
        // returns void.
        for (const auto& [name, kind] : view->GetInstanceData())
            EXPECT_NE(kind->DrawMesh(), nullptr) << name;
        return view;
    }

    // The names of the buffers run per camera in the last frame.
    static std::vector<std::vector<std::string>> Ran() {
        // The outer list has one entry per logged camera, even when no buffer ran for it, so its
        // size tells how many cameras were drawn.
        std::vector<std::vector<std::string>> ran;
        for (const auto& log : UniversalRenderPipeline::lastFrame()) {
            auto& names = ran.emplace_back();
            for (const auto& buffer : log.buffers()) names.push_back(buffer.commands.name());
        }
        return ran;
    }

    std::shared_ptr<Orvel::ScriptableRenderer> renderer;
    // Plain pointers to components of the objects made in SetUp; they are set anew for each test.
    Orvel::Camera* camera = nullptr;
    Orvel::Camera* overlay = nullptr;
};

TEST_F(WorldMapRenderHooksTest, EachCameraRunsTheFourBuffersInEventOrderWithTheSameDraws) {
    MakeView(SceneData(true, true));
    UniversalRenderPipeline::Render();
    const std::vector<std::string> expected = {"DrawInstancing_preDepth", "DrawBigMountain",
                                               "DrawInstancing_TerrainNode",
                                               "DrawInstancing_Shadow"};
    // Stops the test on a mismatch, because both logs are indexed below.
    ASSERT_EQ(Ran(), (std::vector<std::vector<std::string>>{expected, expected}));
    const auto logs = UniversalRenderPipeline::lastFrame();
    EXPECT_EQ(logs[0].camera.Get(), camera);
    EXPECT_EQ(logs[1].camera.Get(), overlay);
    for (const char* name : {"DrawInstancing_TerrainNode", "DrawInstancing_preDepth"}) {
        const auto& first = logs[0].BuffersNamed(name).at(0)->commands;
        const auto& second = logs[1].BuffersNamed(name).at(0)->commands;
        // Two empty lists would compare as equal, so there must be at least one draw. The size
        // check after it keeps the loop from reading past the end of the second list.
        ASSERT_FALSE(first.drawInstancedRecords().empty()) << name;
        ASSERT_EQ(first.drawInstancedRecords().size(), second.drawInstancedRecords().size());
        for (size_t i = 0; i < first.drawInstancedRecords().size(); ++i) {
            EXPECT_EQ(first.drawInstancedRecords()[i].count,
                      second.drawInstancedRecords()[i].count);
            EXPECT_EQ(first.drawInstancedRecords()[i].shaderPass,
                      second.drawInstancedRecords()[i].shaderPass);
        }
    }
    // Scenery: both kinds, colour pass; pre-depth: only the kind with that pass.
    const auto& scenery = logs[0].BuffersNamed("DrawInstancing_TerrainNode").at(0)->commands;
    // One instanced draw per kind, not per placement: three rocks and one flat make two records.
    EXPECT_EQ(scenery.drawInstancedRecords().size(), 2u);
    EXPECT_EQ(scenery.drawInstancedRecords()[0].shaderPass, SceneTrimItemInfo::kColorPass);
    const auto& depth = logs[0].BuffersNamed("DrawInstancing_preDepth").at(0)->commands;
    // Only one of the two kinds has the depth pass, so one record is left. The size is asserted
    // because the record is indexed next.
    ASSERT_EQ(depth.drawInstancedRecords().size(), 1u);
    EXPECT_EQ(depth.drawInstancedRecords()[0].shaderPass, SceneTrimItemInfo::kDepthPrePass);
    EXPECT_EQ(Orvel::CommandBufferPool::liveCount(), 0) << "every buffer went back";
}

TEST_F(WorldMapRenderHooksTest, TheDrawFlagOffRunsNoneOfTheFourBuffers) {
    SceneViewManager* view = MakeView(SceneData(true, true));
    view->SetScenenRenderTag(false);
    // Taken after MakeView, so the comparison below covers only the render with the flag off.
    const int64_t gets = Orvel::CommandBufferPool::getCount();
    UniversalRenderPipeline::Render();
    for (const auto& names : Ran()) EXPECT_TRUE(names.empty());
    EXPECT_EQ(Orvel::CommandBufferPool::getCount(), gets) << "no buffer was even taken";
    // The same view is used again, which shows that the flag is read anew for a later frame and
    // that one switch governs all four buffers.
    view->SetScenenRenderTag(true);
    UniversalRenderPipeline::Render();
    EXPECT_EQ(Ran().at(0).size(), 4u) << "switched on again together";
}

TEST_F(WorldMapRenderHooksTest, WithoutAViewManagerNothingRuns) {
    UniversalRenderPipeline::Render();
    // Tells "cameras drawn with nothing to run" apart from "no camera drawn", where the loop below
    // would pass without checking anything.
    ASSERT_EQ(Ran().size(), 2u) << "both cameras were drawn";
    for (const auto& names : Ran()) EXPECT_TRUE(names.empty());
    // An absolute count, so the pool's counter has to start each test at zero.
    EXPECT_EQ(Orvel::CommandBufferPool::getCount(), 0);
}

TEST_F(WorldMapRenderHooksTest, WithoutAShadowManagerTheShadowPassTakesNoBuffer) {
    SceneViewManager* view = MakeView(SceneData(true, false));
    // Confirms the precondition: the missing buffer must come from the missing manager, not from a
    // manager with nothing to draw.
    ASSERT_EQ(view->GetTerrainShadowManager(), nullptr);
    UniversalRenderPipeline::Render();
    const std::vector<std::string> expected = {"DrawInstancing_preDepth", "DrawBigMountain",
                                               "DrawInstancing_TerrainNode"};
    EXPECT_EQ(Ran(), (std::vector<std::vector<std::string>>{expected, expected}));
    // Pre-depth, mountain and scenery for two cameras make 3 * 2 = 6. A shadow buffer taken and
    // returned unused would not show in Ran, but it would raise this count.
    EXPECT_EQ(Orvel::CommandBufferPool::getCount(), 6) << "three buffers per camera";
    EXPECT_EQ(Orvel::CommandBufferPool::releaseCount(), 6);
}

TEST_F(WorldMapRenderHooksTest, TheSceneryBuffersRunEmptyWithAnEmptyMap) {
    SceneViewManager* view = MakeView(SceneData(false, false));
    ASSERT_TRUE(view->GetInstanceData().empty());
    UniversalRenderPipeline::Render();
    const auto& log = UniversalRenderPipeline::lastFrame()[0];
    // With no kinds these two passes still take and run a buffer, which holds no commands. The
    // shadow pass differs: without its manager it takes none at all.
    for (const char* name : {"DrawInstancing_TerrainNode", "DrawInstancing_preDepth"}) {
        const auto found = log.BuffersNamed(name);
        ASSERT_EQ(found.size(), 1u) << name;
        EXPECT_TRUE(found[0]->commands.records().empty()) << name;
    }
}

TEST_F(WorldMapRenderHooksTest, TheLakePassRecordsNothing) {
    MakeView(SceneData(true, true));
    auto lakeOnly = std::make_shared<Orvel::ScriptableRenderer>("Lake");
    lakeOnly->AddFeature(std::make_shared<DrawLake_RenderFeature>());
    // Only the base camera gets the lake renderer. The overlay keeps the full one and still draws,
    // so the checks look at the first log alone.
    camera->gameObject()->GetComponent<Orvel::UniversalAdditionalCameraData>()->renderer = lakeOnly;
    UniversalRenderPipeline::Render();
    const auto& log = UniversalRenderPipeline::lastFrame()[0];
    EXPECT_EQ(log.camera.Get(), camera);
    EXPECT_TRUE(log.buffers().empty());
    // The pass was in the frame, so the empty log means that it recorded nothing, not that the
    // feature was left out.
    ASSERT_EQ(lakeOnly->activePasses().size(), 1u) << "enqueued all the same";
}

TEST_F(WorldMapRenderHooksTest, TheSceneryPassTakesItsEventFromTheSetting) {
    auto feature = std::make_shared<DrawInstancing_RenderFeature>();
    // Moves the scenery pass ahead of the pre-depth pass. The pre-depth feature is added first
    // below, so the order of adding alone would give the opposite result.
    feature->PassEvent = Orvel::RenderPassEvent::BeforeRenderingOpaques - 10;
    auto ordered = std::make_shared<Orvel::ScriptableRenderer>("Ordered");
    ordered->AddFeature(std::make_shared<DarwPreDepthMapFeature>());
    ordered->AddFeature(feature);
    // The base camera now has a renderer with two features, so its log holds no mountain or shadow
    // buffer. The overlay keeps the shared renderer, hence only entry 0 is compared.
    camera->gameObject()->GetComponent<Orvel::UniversalAdditionalCameraData>()->renderer = ordered;
    MakeView(SceneData(true, false));
    UniversalRenderPipeline::Render();
    EXPECT_EQ(Ran().at(0),
              (std::vector<std::string>{"DrawInstancing_TerrainNode", "DrawInstancing_preDepth"}));
    // The event is changed on a feature that has already rendered a frame, and SetDirty announces
    // the change to the renderer. The next frame must then show the two buffers the other way
    // round.
    feature->PassEvent = Orvel::RenderPassEvent::AfterRenderingOpaques;
    Orvel::ScriptableRenderer::SetDirty(*feature);
    UniversalRenderPipeline::Render();
    EXPECT_EQ(Ran().at(0),
              (std::vector<std::string>{"DrawInstancing_preDepth", "DrawInstancing_TerrainNode"}));
}

}  // namespace
