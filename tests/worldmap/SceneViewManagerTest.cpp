/*
 * Drives a scene view through engine frames and checks when it turns the camera pose into a ground
 * view, when it keeps the old one, and what reaches its decorations, shadows and mountains. A test
 * poses the camera, builds a view with MakeView, advances with Frames and compares against
 * ExpectedView. The camera's changed flag links these steps: a pose raises it, a successful
 * computation clears it, and a clear flag means no new view. Later tests reach the same view
 * through its static instance, the Utils switches and a scene file. The object has to be filled
 * before it becomes active.
 */
#include "worldmap/BigMountainData.h"
#include "worldmap/SceneViewManager.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ComponentFactory.h"
#include "engine/DataAsset.h"
#include "engine/Engine.h"
#include "engine/ObjectTreeJson.h"
#include "engine/SceneManager.h"
#include "engine/SpriteRenderer.h"
#include "engine/Time.h"
#include "worldmap/MapCameraFixture.h"
#include "worldmap/SceneCFGData.h"
#include "worldmap/SceneTrimItemInfo.h"
#include "worldmap/TerrainBigMountainManager.h"
#include "worldmap/TerrainShadowManager.h"
#include "worldmap/WorldMapComponents.h"
#include "worldmap/WorldMapUtils.h"

namespace {

using namespace MapCamera;
using Orvel::Vector2;
using Orvel::Vector3;

Orvel::Matrix4x4 At(float x, float z) {
    return Orvel::Matrix4x4::TRS({x, 0, z}, Orvel::Quaternion::identity(), Vector3::one());
}

// Builds a decoration kind with one texture index per placement, so both arrays keep equal length.
// The single level starts at height 0 with status 0, so the camera heights used here do not hide
// the kind.
SceneExportData Kind(const std::string& name, std::vector<Orvel::Matrix4x4> placements) {
    SceneExportData kind;
    kind.ResName = name;
    // No catalog here: the templates never load, and culling runs all the same.
    kind.templatePath = "Assets/World/" + name + ".prefab";
    kind.texIndexArray.assign(placements.size(), 0);
    kind.SceneDataTRS = std::move(placements);
    kind.lodInfoArray = {{0, 0, ""}};
    return kind;
}

// Scenery around the focus (100, 250) of the test camera, one shadow set
// drawn below height 1000 and one mountain.
std::shared_ptr<SceneCFGData> SceneData() {
    auto data = std::make_shared<SceneCFGData>();
    data->WorldSize = {0, 0, 1000, 1000};
    data->QuadTreeInfo = {8, 0};
    SceneExportDataContainer kinds;
    kinds.DataArr.push_back(Kind("rock", {At(100, 250), At(110, 260), At(90, 240)}));
    // The absent entry and the kind without placements must both be skipped at set-up: four
    // entries here, but only "rock" and "tree" become kinds.
    kinds.DataArr.push_back(std::nullopt);
    kinds.DataArr.push_back(Kind("nothing", {}));
    kinds.DataArr.push_back(Kind("tree", {At(120, 300)}));
    data->CollectSceneTrimCFG = kinds;
    SceneExportShadowData shadows;
    shadows.shadowSingleDatas.push_back(
        {"Assets/World/shadow.prefab", {At(100, 250), At(105, 255)}, 1000});
    data->ShadowCFG = shadows;
    data->BigMountainCFG = OneBigMountainAt(100, 250);
    return data;
}

// Reads the view's first-render flag when it starts: after the view's own
// start (it was added later), before any update of the frame.
class InitProbe final : public Orvel::Behaviour {
public:
    SceneViewManager* view = nullptr;
    // Stays empty until Start has run, so a probe that never started is not mistaken for one that
    // read false.
    std::optional<bool> atStart;
    void Start() override { atStart = view->IsWorldMapInitFinish(); }
};

class SceneViewManagerTest : public MapCameraTest {
protected:
    SceneViewManager* MakeView(std::shared_ptr<const SceneCFGData> data) {
        Orvel::GameObject* object = Orvel::GameObject::Create("WorldMap");
        // The object stays inactive while its fields are filled, so nothing the view does on
        // activation can run against an empty camera or missing scene data. Null data is a valid
        // argument: the view then still follows the camera but has nothing to draw.
        object->SetActive(false);
        auto* view = object->AddComponent<SceneViewManager>();
        view->CurrentSceneCFGData = std::move(data);
        view->m_mainCamera = camera;
        object->SetActive(true);
        return view;
    }

    // The index counts the kinds that were made, not the entries of DataArr: with SceneData, 1 is
    // "tree" although it is the fourth entry. An index past the end throws from at().
    static SceneTrimItemInfo& KindOf(const SceneViewManager& view, size_t index) {
        return *view.GetInstanceData().at(index).second;
    }

    static void ExpectView(const SceneViewManager& view, const View& expected) {
        ExpectNear(view.LastCameraFocus(), expected.focus);
        // The 2D centre lies on the ground plane, so world z becomes its y and the height is
        // dropped.
        ExpectNear(view.GetCameraFocusCenter2D(), {expected.focus.x, expected.focus.z});
        ExpectNear(view.GetMainCameraViewRect(), expected.rect);
        for (size_t i = 0; i < 4; ++i) ExpectNear(view.ViewPoints()[i], expected.points[i]);
    }
};

TEST_F(SceneViewManagerTest, TheFirstFrameComputesTheViewOfTheCameraPose) {
    SceneViewManager* view = MakeView(SceneData());
    EXPECT_TRUE(view->IsWorldMapInitFinish()) << "true at construction";
    Frames(1);
    // 0.9 is the scale in force until SetSceneViewScale is called. ExpectedView describes the
    // fixture's default pose unless told otherwise; it does not follow later moves of the camera.
    const View expected = ExpectedView(0.9);
    ExpectView(*view, expected);
    EXPECT_FLOAT_EQ(view->CameraHeight(), 50);
    EXPECT_EQ(view->QuadTreeRenderRange(), static_cast<int32_t>(expected.rect.width));
    EXPECT_TRUE(view->IsWorldMapInitFinish());
    EXPECT_FALSE(camera->transform()->hasChanged()) << "the view cleared the changed flag";
}

// The flag goes through three states: true at construction, false once set-up has run with data,
// true again after the first view. The last two changes fall within one frame, so only a probe
// started between them can see the false value.
TEST_F(SceneViewManagerTest, InitFinishIsFalseBetweenDataSetUpAndTheFirstView) {
    for (const bool withData : {true, false}) {
        SceneViewManager* view = MakeView(withData ? SceneData() : nullptr);
        auto* probe = view->gameObject()->AddComponent<InitProbe>();
        // Has to be set before the first frame, because the probe's Start dereferences it.
        probe->view = view;
        Frames(1);
        ASSERT_TRUE(probe->atStart.has_value());
        // Without scene data the set-up ends early and keeps the flag true.
        EXPECT_EQ(*probe->atStart, !withData);
        EXPECT_TRUE(view->IsWorldMapInitFinish());
        Orvel::Object::DestroyImmediate(view->gameObject());
    }
}

TEST_F(SceneViewManagerTest, AStillCameraComputesOnceButTheConsumersTickEveryFrame) {
    SceneViewManager* view = MakeView(SceneData());
    Frames(1);  // view computed, kinds and shadows marked for culling, 0.1 s gathered
    const Orvel::Rect first = view->GetMainCameraViewRect();
    ASSERT_EQ(view->GetInstanceData().size(), 2u);
    // Culling waits for gathered time as well as for the mark: 0.1 s is not enough, 0.2 s in the
    // next frame is. Empty buffers here show that the first frame only marked the kinds.
    EXPECT_TRUE(KindOf(*view, 0).instancingBufferSize().empty());
    EXPECT_TRUE(view->GetTerrainShadowManager()->single(0).instancingBufferSize().empty());
    // A camera whose changed flag is clear counts as still, whatever its pose.
    Pose(MapCamera::kHeight + 20, kPitchDeg);
    // The pose above raised the flag; clearing it hides the move from the view. The rectangle must
    // therefore stay the one for height 50 while the camera already stands at 70.
    camera->transform()->SetHasChanged(false);
    Frames(1);  // 0.2 s gathered: the kinds and the shadows cull without a camera move
    EXPECT_EQ(view->GetMainCameraViewRect(), first) << "no second computation";
    // None of the scenery in SceneData is culled: three rocks, one tree and two shadows give 3, 1
    // and 2.
    EXPECT_EQ(KindOf(*view, 0).instancingBufferSize(), std::vector<int32_t>{3});
    EXPECT_EQ(KindOf(*view, 1).instancingBufferSize(), std::vector<int32_t>{1});
    EXPECT_EQ(view->GetTerrainShadowManager()->single(0).instancingBufferSize(),
              std::vector<int32_t>{2});
    Frames(3);
    EXPECT_EQ(view->GetMainCameraViewRect(), first);
    // The next move is seen.
    Pose(MapCamera::kHeight, kPitchDeg);
    Frames(1);
    ExpectView(*view, ExpectedView(0.9));
}

// A new scale is only stored; it takes effect with the next computation, and that needs a raised
// changed flag. Callers who want it at once have to touch the camera transform as well.
TEST_F(SceneViewManagerTest, SetSceneViewScaleAloneDoesNotRecompute) {
    SceneViewManager* view = MakeView(SceneData());
    Frames(1);
    const Orvel::Rect at90 = view->GetMainCameraViewRect();
    view->SetSceneViewScale(1.0f);
    Frames(2);
    EXPECT_EQ(view->GetMainCameraViewRect(), at90);
    // Setting the same pose counts as a move.
    Pose(MapCamera::kHeight, kPitchDeg);
    Frames(1);
    ExpectView(*view, ExpectedView(1.0));
    // Makes sure the two scales give different rectangles; otherwise the equality check above
    // would pass even if the scale had been applied too early.
    EXPECT_NE(view->GetMainCameraViewRect(), at90);
}

TEST_F(SceneViewManagerTest, TheRenderRangeIsTheViewWidthTruncated) {
    // The height at which the pose's view is 123.9 wide: the width grows
    // linearly with the height.
    const double widthPerHeight = ExpectedView(0.9, 1).rect.width;
    // The view at height 1 gives the width per unit of height, so this quotient yields a width of
    // 123.9. The fraction is chosen near the next integer to tell truncation, 123, from rounding,
    // 124.
    const double height = 123.9 / widthPerHeight;
    Pose(height, kPitchDeg);
    SceneViewManager* view = MakeView(nullptr);
    // 30 is the range held before any view was computed; it also remains while the camera has not
    // yet seen the ground.
    EXPECT_EQ(view->QuadTreeRenderRange(), 30) << "at construction";
    Frames(1);
    EXPECT_NEAR(view->GetMainCameraViewRect().width, 123.9, 1e-3);
    EXPECT_EQ(view->QuadTreeRenderRange(), 123);
}

// A computation that fails must leave no partial result: focus, rectangle, corners, height and
// range all keep their previous values. The changed flag stays raised, so the view tries again
// each frame without needing another move.
TEST_F(SceneViewManagerTest, ACameraThatDoesNotSeeTheGroundKeepsThePreviousView) {
    const struct {
        const char* what;
        double pitch;
        float scale;
    } cases[] = {
        {"looking up", -30, 0.9f},
        {"looking level", 0, 0.9f},
        // The forward axis meets the ground; the far-corner ray points 4.8
        // degrees above the horizon.
        {"far corner above the horizon", 20, 0.9f},
        {"a scale that is not a number", kPitchDeg, std::numeric_limits<float>::quiet_NaN()},
        {"an infinite scale", kPitchDeg, std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a pose that sees the ground, since the case before left the camera
        // in its failing one. Without a good first view there would be nothing to keep.
        Pose(MapCamera::kHeight, kPitchDeg);
        SceneViewManager* view = MakeView(SceneData());
        Frames(1);
        const int32_t range = view->QuadTreeRenderRange();
        // The extra 10 units of height let the check for 50 below catch a view that stores the
        // height before it knows whether the corners can be found.
        Pose(MapCamera::kHeight + 10, c.pitch);
        view->SetSceneViewScale(c.scale);
        Frames(2);
        ExpectView(*view, ExpectedView(0.9));
        EXPECT_FLOAT_EQ(view->CameraHeight(), 50);
        EXPECT_EQ(view->QuadTreeRenderRange(), range);
        EXPECT_TRUE(camera->transform()->hasChanged()) << "tried again next frame";
        Orvel::Object::DestroyImmediate(view->gameObject());
    }
}

TEST_F(SceneViewManagerTest, AFirstFrameWithoutGroundLeavesTheViewUnfinishedUntilItIsSeen) {
    Pose(MapCamera::kHeight, -10);
    SceneViewManager* view = MakeView(SceneData());
    // Set-up has lowered the flag, and neither frame yields a view that could raise it again.
    // Finished therefore means that the ground has been seen, not just that the data is loaded.
    Frames(2);
    EXPECT_FALSE(view->IsWorldMapInitFinish());
    EXPECT_EQ(view->QuadTreeRenderRange(), 30);
    Pose(MapCamera::kHeight, kPitchDeg);
    Frames(1);
    EXPECT_TRUE(view->IsWorldMapInitFinish());
    ExpectView(*view, ExpectedView(0.9));
}

TEST_F(SceneViewManagerTest, SetUpMakesOneKindPerKeyAndSkipsEmptyEntries) {
    auto data = SceneData();
    // A second entry under an existing key, with one placement where the first has three. The
    // first wins and the error names the key: a count of 3 rules out both replacing (1) and
    // merging (4).
    data->CollectSceneTrimCFG->DataArr.push_back(Kind("rock", {At(500, 500)}));
    SceneViewManager* view = MakeView(data);
    // Culling needs the second frame at the earliest, so the counts below could not be read after
    // the first.
    Frames(3);
    ASSERT_EQ(view->GetInstanceData().size(), 2u);
    EXPECT_EQ(view->GetInstanceData()[0].first, "rock");
    EXPECT_EQ(view->GetInstanceData()[1].first, "tree");
    EXPECT_EQ(KindOf(*view, 0).instancingBufferSize(), std::vector<int32_t>{3}) << "the first rock";
    EXPECT_TRUE(log.HasError("'rock'"));
    EXPECT_NE(view->GetTerrainShadowManager(), nullptr);
    ASSERT_NE(view->GetTerrainBigMountainManager(), nullptr);
    EXPECT_NE(view->GetTerrainBigMountainManager()->mountainRenderList(), nullptr)
        << "the mountains were given the camera move";
}

TEST_F(SceneViewManagerTest, WithoutSceneDataThereIsNothingToDraw) {
    auto empty = std::make_shared<SceneCFGData>();
    // Null data and data without any section must end the same way: no kinds, no shadow or
    // mountain manager, yet a normal camera view.
    for (const auto& data :
         {std::shared_ptr<const SceneCFGData>(), std::shared_ptr<const SceneCFGData>(empty)}) {
        SceneViewManager* view = MakeView(data);
        Frames(1);
        EXPECT_TRUE(view->GetInstanceData().empty());
        EXPECT_EQ(view->GetTerrainShadowManager(), nullptr);
        EXPECT_EQ(view->GetTerrainBigMountainManager(), nullptr);
        ExpectView(*view, ExpectedView(0.9));
        Orvel::Object::DestroyImmediate(view->gameObject());
    }
}

// Each new view takes over the static instance. On destruction a view may clear it only if it is
// still the current one; otherwise removing an old view would cut off its successor.
TEST_F(SceneViewManagerTest, TheLatestViewIsTheInstanceUntilItIsDestroyed) {
    EXPECT_FALSE(SceneViewManager::HasInstance());
    SceneViewManager* first = MakeView(nullptr);
    EXPECT_EQ(SceneViewManager::Instance(), first);
    SceneViewManager* second = MakeView(nullptr);
    EXPECT_EQ(SceneViewManager::Instance(), second);
    Orvel::Object::DestroyImmediate(first->gameObject());
    EXPECT_EQ(SceneViewManager::Instance(), second) << "an older view leaves the newer one";
    Orvel::Object::DestroyImmediate(second->gameObject());
    EXPECT_FALSE(SceneViewManager::HasInstance());
    EXPECT_EQ(SceneViewManager::Instance(), nullptr);
}

TEST_F(SceneViewManagerTest, TheUtilsSwitchesReachTheView) {
    SceneViewManager* view = MakeView(SceneData());
    std::vector<Orvel::GameObject*> grounds{Orvel::GameObject::Create("Ground1"),
                                            Orvel::GameObject::Create("Ground2")};
    Orvel::GameObject* lodBg = Orvel::GameObject::Create("LodBg");
    Orvel::GameObject* volumeObj = Orvel::GameObject::Create("Volume");
    view->groundList = {grounds[0], grounds[1]};
    view->lodBgRenderers = {lodBg->AddComponent<Orvel::SpriteRenderer>()};
    // Set-up has to be complete before the switches are used, because the shadow manager read
    // below does not exist without it.
    Frames(1);

    Utils::SetWorldMapSceneRenderTag(false);
    EXPECT_FALSE(view->ScenenRenderTag());
    Utils::SetWorldMapGroundBg(false);
    EXPECT_FALSE(grounds[0]->activeSelf());
    EXPECT_FALSE(grounds[1]->activeSelf());
    Utils::SetWorldMapLodBgAlpha(0.25f);
    // Only alpha changes; red, green and blue keep their value of 1.
    EXPECT_EQ(view->lodBgRenderers[0].Get()->color, (Orvel::Color{1, 1, 1, 0.25f}));
    Utils::SetWorldMapLodBgVisible(false);
    EXPECT_FALSE(lodBg->activeSelf());
    Utils::SetWorldMapShadowRenderTag(false);
    EXPECT_FALSE(view->GetTerrainShadowManager()->renderEnable());
    Utils::SetWorldMapVolumeActive(false);  // no volume list: nothing
    EXPECT_TRUE(volumeObj->activeSelf());
    // The list is optional, and a switch made while it was unset is not remembered. That is why
    // the call is repeated once the list exists.
    view->volumeObjs = std::vector<Orvel::Ref<Orvel::GameObject>>{volumeObj};
    Utils::SetWorldMapVolumeActive(false);
    EXPECT_FALSE(volumeObj->activeSelf());
    Utils::SetSceneViewScale(1.0f);
    // The scale alone would not be picked up; setting the pose again raises the changed flag that
    // triggers the computation.
    Pose(MapCamera::kHeight, kPitchDeg);
    Frames(1);
    ExpectView(*view, ExpectedView(1.0));

    // A destroyed entry of a list is passed over.
    Orvel::Object::DestroyImmediate(grounds[0]);
    Utils::SetWorldMapGroundBg(true);
    EXPECT_TRUE(grounds[1]->activeSelf());
}

TEST_F(SceneViewManagerTest, TheUtilsSwitchesDoNothingWithoutAView) {
    SceneViewManager* view = MakeView(nullptr);
    Orvel::GameObject* ground = Orvel::GameObject::Create("Ground");
    view->groundList = {ground};
    // The ground was in the list of a view that no longer exists. The calls below must return
    // quietly, and the ground staying active shows that none of them reached that list.
    Orvel::Object::DestroyImmediate(view->gameObject());
    ASSERT_FALSE(SceneViewManager::HasInstance());
    Utils::SetWorldMapSceneRenderTag(false);
    Utils::SetWorldMapGroundBg(false);
    Utils::SetWorldMapLodBgAlpha(0.5f);
    Utils::SetWorldMapLodBgVisible(false);
    Utils::SetWorldMapShadowRenderTag(false);
    Utils::SetSceneViewScale(0.5f);
    Utils::SetWorldMapVolumeActive(false);
    EXPECT_TRUE(ground->activeSelf());
}

TEST_F(SceneViewManagerTest, ASceneFileSetsUpTheViewThroughItsFields) {
    // Has to come before BuildScene, which creates components from the type names in the JSON.
    RegisterWorldMapComponents();
    Orvel::Object::DestroyImmediate(cameraObject);  // the file brings its own camera
    // A placement is sixteen numbers, row by row, with the translation at the end of the first
    // three rows: 100, 0 and 250 put the rock at ground point (100, 250).
    Orvel::DataAsset* asset = Orvel::DataAsset::Create(R"({
        "WorldSize": [0, 0, 1000, 1000], "QuadTreeInfo": [8, 0],
        "CollectSceneTrimCFG": {"DataArr": [{"ResName": "rock",
            "templatePath": "Assets/World/rock.prefab",
            "SceneDataTRS": [1, 0, 0, 100, 0, 1, 0, 0, 0, 0, 1, 250, 0, 0, 0, 1],
            "texIndexArray": [0],
            "lodInfoArray": [{"cameraHeight": 0, "status": 0, "lodResName": ""}]}]}})",
                                                       {}, "WorldData");
    // 45 degrees about x as a quaternion.
    const char* scene = R"({"roots": [
        {"name": "MapCamera", "position": [100, 50, 200],
         "rotation": [0.38268343, 0, 0, 0.92387953],
         "components": [{"type": "Camera"}, {"type": "WorldCameraSystem"}]},
        {"name": "Mist"}, {"name": "Volume"},
        {"name": "WorldMap", "components": [{"type": "SceneViewManager", "fields": {
            "CurrentSceneCFGData": {"asset": "Assets/World/WorldData.asset"},
            "m_mainCamera": {"object": "MapCamera", "component": "Camera"},
            "sceneMist": {"object": "Mist"}, "volume": {"object": "Volume"}}}]}]})";
    // The callback resolves asset addresses; only the data asset made above is known, and another
    // address gives null. Object references such as "Mist" are resolved by name within the scene
    // itself.
    Orvel::ObjectTreeJson::BuildScene(
        *Orvel::ObjectTreeJson::ParseScene(scene), Orvel::SceneManager::GetActiveScene(),
        [asset](std::string_view address) -> Orvel::Object* {
            return address == "Assets/World/WorldData.asset" ? asset : nullptr;
        });
    SceneViewManager* view = SceneViewManager::Instance();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetSceneMist(), nullptr);
    EXPECT_EQ(view->GetSceneMist()->GetName(), "Mist");
    ASSERT_NE(view->GetVolume(), nullptr);
    EXPECT_EQ(view->GetVolume()->GetName(), "Volume");
    Frames(3);
    ASSERT_EQ(view->GetInstanceData().size(), 1u);
    EXPECT_EQ(view->GetInstanceData()[0].first, "rock");
    EXPECT_EQ(KindOf(*view, 0).instancingBufferSize(), std::vector<int32_t>{1});
    // The file's camera stands at height 50 and z = 200, looking 45 degrees down, so its axis
    // meets the ground 50 further on, at (100, 250). That is the fixture's default focus, so the
    // same expected view applies.
    ExpectView(*view, ExpectedView(0.9));
}

// Scene files refer to components by these strings, so a name has to stay registered even if its
// C++ class is renamed.
TEST_F(SceneViewManagerTest, SceneFilesKnowTheComponentsByName) {
    RegisterWorldMapComponents();
    for (const char* name :
         {"SceneViewManager", "WorldCameraSystem", "TerrainMap2Shader", "WorldMapPathFind"})
        EXPECT_TRUE(Orvel::ComponentFactory::IsRegistered(name)) << name;
}

}  // namespace
