// The world map as the scripts see it: Host.WorldCameraSystem and the
// view's switches under Host.Utils.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/EngineObjectBinding.h"
#include "core/ScriptBindings.h"
#include "engine/Engine.h"
#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"
#include "worldmap/MapCameraFixture.h"
#include "worldmap/SceneViewManager.h"
#include "worldmap/ScriptBindings.h"

namespace {

using namespace MapCamera;

// Runs Lua chunks against the native map camera. The base fixture builds the camera and the
// system, SetUp hands both to Lua as globals beside the registered bindings, and a test then acts
// on one side of the boundary and checks the other. Expected numbers come from C++ helpers or from
// a pose worked by hand: 50 above the ground at (100, 50, 200), pitched 45 degrees down, so the
// view centre meets the ground at (100, 0, 250).
class WorldMapLuaTest : public MapCameraTest {
protected:
    void SetUp() override {
        MapCameraTest::SetUp();
        env.Register(RegisterCoreBindings).Register(RegisterWorldMapBindings);
        env.SetGlobal("camera", camera);
        env.SetGlobal("system", system);
        // Near enough for the hand-worked pose: within 0.01.
        env.DoString("function near(a, b) return math.abs(a - b) < 0.01 end");
    }
    void TearDown() override {
        // The Lua state goes first, while the objects its globals refer to still exist. As a
        // member, env would otherwise outlive the base fixture's teardown.
        env.Dispose();
        MapCameraTest::TearDown();
    }

    bool True(const std::string& code) { return LuaTest::Eval<bool>(env, code); }
    std::string ErrorOf(const std::string& code) { return LuaTest::ErrorOf(env, code); }

    Lua::Env env;
};

TEST_F(WorldMapLuaTest, ScriptsReadAndWriteTheMainCamera) {
    // The comparison needs the property and the global to come back to Lua as equal values for the
    // same native camera.
    EXPECT_TRUE(True("return Host.WorldCameraSystem.mainCamera == camera"));
    // Writing nil empties the native reference. A projection afterwards must raise an error that
    // names mainCamera.
    env.DoString("Host.WorldCameraSystem.mainCamera = nil");
    EXPECT_TRUE(WorldCameraSystem::mainCamera.IsNull());
    EXPECT_TRUE(True("return Host.WorldCameraSystem.mainCamera == nil"));
    EXPECT_NE(ErrorOf("Host.WorldCameraSystem.transScreenPos2WorldPos(0, 0, 0)").find("mainCamera"),
              std::string::npos);
    env.DoString("Host.WorldCameraSystem.mainCamera = camera");
    EXPECT_EQ(WorldCameraSystem::mainCamera.Get(), camera);
    // The type check comes before the assignment, so a rejected write leaves the earlier camera in
    // place.
    EXPECT_NE(ErrorOf("Host.WorldCameraSystem.mainCamera = system").find("bad argument"),
              std::string::npos)
        << "only a camera";
    EXPECT_EQ(WorldCameraSystem::mainCamera.Get(), camera);
}

TEST_F(WorldMapLuaTest, ScriptsProjectScreenPointsAndTheForwardAxis) {
    // Ground point seen at pixel (0, 0) on the plane y = 10, worked out in C++ and passed over as
    // plain numbers.
    const Orvel::Vector3 corner = GroundUnder(0, 0, 10);
    env.SetGlobal("cx", corner.x);
    env.SetGlobal("cz", corner.z);
    // The third argument of transScreenPos2WorldPos is the plane's height, so p.y is 10. The other
    // projection returns two numbers, x and z, with no table. From height 50 at 45 degrees the
    // forward ray is 50 / sin(45) = 50 * sqrt(2) long.
    EXPECT_TRUE(True(R"(
        local W = Host.WorldCameraSystem
        local p = W.transScreenPos2WorldPos(0, 0, 10)
        local x, z = W.worldMapTransScreenPos2WorldPos(640, 360)
        local f = W.GeForwardPosOnHorizontalPlane(0)
        return near(p.x, cx) and near(p.y, 10) and near(p.z, cz) and near(x, 100) and
            near(z, 250) and near(W.GeForwardLength2HorizontalPlane(0), 50 * math.sqrt(2)) and
            near(f.x, 100) and near(f.y, 0) and near(f.z, 250)
    )"));
}

TEST_F(WorldMapLuaTest, ScriptsGetTheRectFirstAndThePointsAfter) {
    const View expected = ExpectedView(0.9);
    env.SetGlobal("rx", expected.rect.x);
    env.SetGlobal("ry", expected.rect.y);
    env.SetGlobal("rw", expected.rect.width);
    env.SetGlobal("rh", expected.rect.height);
    // Index 2 here is points[3] in Lua, which counts from 1.
    env.SetGlobal("farX", expected.points[2].x);
    // The two results come in a fixed order, rect then points. The rect is flat on the ground: its
    // y and height run along world z, so the far corner has y = ry + rh.
    EXPECT_TRUE(True(R"(
        local rect, points = system:GetCameraFrustumCornerRect({x = 100, y = 0, z = 250}, 0.9)
        return near(rect.x, rx) and near(rect.y, ry) and near(rect.width, rw) and
            near(rect.height, rh) and #points == 4 and near(points[3].x, farX) and
            near(points[3].y, ry + rh)
    )"));
    EXPECT_TRUE(True(R"(
        local rect = system:GetCameraFrustumCornerXZRect({x = 100, y = 0, z = 250}, 1)
        return near(rect.x + rect.width / 2, 100) and near(rect.y + rect.height / 2, 250)
    )"));
}

TEST_F(WorldMapLuaTest, ScriptsRebuildThePlanesAndCull) {
    // planes[5] is the fifth plane counting from 1. Its normal equals the camera's forward
    // direction, (0, -sqrt(0.5), sqrt(0.5)) at a 45 degree pitch.
    EXPECT_TRUE(True(R"(
        local planes = system:RebuildCameraFrustumPlanes()
        local n = planes[5].normal
        return #planes == 6 and near(n.x, 0) and near(n.y, -math.sqrt(0.5)) and
            near(n.z, math.sqrt(0.5)) and type(planes[5].distance) == 'number'
    )"));
    // True means culled. (100, 0, 250) is the view centre; (100, 50, 100) is level with the camera
    // but 100 behind it, too far for a radius or extent of 1 to reach the view.
    EXPECT_TRUE(True(R"(
        return not system:SphereCulling({x = 100, y = 0, z = 250}, 1) and
            system:SphereCulling({x = 100, y = 50, z = 100}, 1) and
            not system:BoundsCulling({x = 100, y = 0, z = 250}, {x = 1, y = 1, z = 1}) and
            system:BoundsCulling({x = 100, y = 50, z = 100}, {x = 1, y = 1, z = 1})
    )"));
    EXPECT_NE(ErrorOf("system:SphereCulling({x = 1, y = 2}, 1)").find("bad argument #1"),
              std::string::npos)
        << "a vector needs all three numbers";
}

TEST_F(WorldMapLuaTest, ScriptsAskWhatIsOnScreenAndHowFar) {
    // The first pair is 3.5 apart along x: angle 0, distance returned as the integer 4. The second
    // is 2 apart along z, giving a quarter turn. The ground point at z = 100 lies behind the
    // camera.
    EXPECT_TRUE(True(R"(
        local W = Host.WorldCameraSystem
        local angle, dis = W.CalculateDistance(103.5, 250, 100, 250)
        local upAngle = W.CalculateDistance(100, 252, 100, 250)
        return W.isInSceneByOffsetY(100, 250, 0, 1) and not W.isInSceneByOffsetY(100, 100, 0, 1)
            and near(angle, 0) and dis == 4 and math.type(dis) == 'integer' and
            near(upAngle, math.pi / 2)
    )"));
    // 0/0 is NaN in Lua, and NaN has no integer distance to return, so the call must raise an
    // error.
    EXPECT_NE(ErrorOf("Host.WorldCameraSystem.CalculateDistance(0/0, 0, 0, 0)").find("finite"),
              std::string::npos);
}

TEST_F(WorldMapLuaTest, ScriptsPlaceTheCamera) {
    env.DoString(R"(
        Host.WorldCameraSystem.worldMapSetCameraPos(1, 2, 3)
        Host.WorldCameraSystem.worldMapSetCameraRotation(30, 0, 0)
    )");
    EXPECT_EQ(camera->transform()->localPosition(), (Orvel::Vector3{1, 2, 3}));
    ExpectNear(camera->transform()->localEulerAngles(), {30, 0, 0});
}

TEST_F(WorldMapLuaTest, ScriptsSwitchTheViewAndNothingHappensWithoutOne) {
    // No view exists yet. DoString would throw on a script error, so reaching the next statement
    // is the check.
    env.DoString(R"(
        Host.Utils.SetWorldMapSceneRenderTag(false)
        Host.Utils.SetWorldMapGroundBg(false)
        Host.Utils.SetWorldMapLodBgAlpha(0.5)
        Host.Utils.SetWorldMapLodBgVisible(false)
        Host.Utils.SetWorldMapShadowRenderTag(false)
        Host.Utils.SetSceneViewScale(1)
        Host.Utils.SetWorldMapVolumeActive(false)
    )");
    Orvel::GameObject* object = Orvel::GameObject::Create("WorldMap");
    // Kept inactive until the camera and ground list are set, so the component does not start with
    // empty fields.
    object->SetActive(false);
    auto* view = object->AddComponent<SceneViewManager>();
    view->m_mainCamera = camera;
    Orvel::GameObject* ground = Orvel::GameObject::Create("Ground");
    view->groundList = {ground};
    object->SetActive(true);
    Frames(1);
    env.DoString(R"(
        Host.Utils.SetWorldMapSceneRenderTag(false)
        Host.Utils.SetWorldMapGroundBg(false)
        Host.Utils.SetSceneViewScale(1)
        Host.Utils.SetWorldMapShadowRenderTag(true)
    )");
    EXPECT_FALSE(view->ScenenRenderTag());
    EXPECT_FALSE(ground->activeSelf());
    // The rect follows the camera's pose at the next frame, so the pose is set first and a frame
    // is run before reading it.
    Pose(MapCamera::kHeight, kPitchDeg);
    Frames(1);
    ExpectNear(view->GetMainCameraViewRect(), ExpectedView(1.0).rect);
}

}  // namespace
