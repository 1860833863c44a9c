/*
 * Compares the screen and world conversions of OrvelEngineObjectExtension with the engine's own,
 * with and without a scaled camera texture. The scale settings live in a control owned by the
 * GraphicQuality singleton; the conversions read them, and the tests change them through Control.
 * Scaling takes effect only when the method is CameraRT, the control is enabled, the factor is not
 * 1 and the camera is tagged as the main one. In the other cases tested the results have to equal
 * the engine's. The last tests cover the control's end with its manager and what scripts may
 * change.
 */
#include "graphics/DynamicCameraResolution.h"

#include <gtest/gtest.h>

#include "core/OrvelEngineObjectExtension.h"
#include "core/ScriptBindings.h"
#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "graphics/GraphicQuality.h"
#include "graphics/ScriptBindings.h"
#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"

namespace {

using Ext = OrvelEngineObjectExtension;
using Orvel::Vector3;

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class DynamicCameraResolutionTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SingletonPool::PurgeAllInstances();
        camera_ = MakeCamera("MainCamera");
        // The world point behind pixel (100, 60) at depth 10. Starting from round screen numbers
        // makes the scaled results easy to predict.
        world_ = camera_->ScreenToWorldPoint({100, 60, 10});
    }
    void TearDown() override {
        SingletonPool::PurgeAllInstances();
        EngineTest::TearDown();
    }

    static Orvel::Camera* MakeCamera(const char* tag) {
        Orvel::GameObject* obj = Orvel::GameObject::Create("Camera");
        obj->SetTag(tag);
        obj->transform()->SetPosition({0, 10, -10});
        obj->transform()->SetRotation(Orvel::Quaternion::Euler(45, 0, 0));
        return obj->AddComponent<Orvel::Camera>();
    }

    // Creates the manager if there is none, so a test that checks for its absence has to do so
    // before calling this.
    static DynamicCameraResolution& Control() {
        return *Singleton<GraphicQuality>::Instance()->DynamicCameraResolution();
    }

    // The three conversions agree with the engine's on this camera.
    static void ExpectEngineResults(const Orvel::Camera& camera, Vector3 world) {
        // These are compared for equality, not within a tolerance: with scaling off, the
        // conversions should add no arithmetic of their own.
        const Vector3 screen = camera.WorldToScreenPoint(world);
        EXPECT_EQ(Ext::WorldToScreenPointExt(camera, world), screen);
        EXPECT_EQ(Ext::ScreenToWorldPointExt(camera, screen), camera.ScreenToWorldPoint(screen));
        EXPECT_EQ(Ext::ScreenPointToRayExt(camera, screen).direction,
                  camera.ScreenPointToRay(screen).direction);
    }

    Orvel::Camera* camera_ = nullptr;
    Vector3 world_;
};

TEST_F(DynamicCameraResolutionTest, TheControlStartsWithThePipelineUnscaledAndOff) {
    const auto& control = Singleton<GraphicQuality>::Instance()->DynamicCameraResolution();
    ASSERT_NE(control, nullptr) << "made by the manager's set-up";
    EXPECT_EQ(control->GetResolutionMethod(), ResolutionMethod::Pipeline);
    EXPECT_FALSE(control->Enable);
    EXPECT_EQ(control->ScaleFactor(), 1.0f);
    EXPECT_FALSE(control->MainCameraScale());
}

TEST_F(DynamicCameraResolutionTest, OnlyAnEnabledCameraTextureOnTheMainCameraScales) {
    ExpectEngineResults(*camera_, world_);
    EXPECT_FALSE(Singleton<GraphicQuality>::HasInstance())
        << "a conversion does not make the manager";
    // Each row breaks one of the conditions while the others hold: a method other than CameraRT,
    // the control switched off, or a factor of 1.
    struct Case {
        ResolutionMethod method;
        bool enable;
        float scale;
    } cases[] = {
        {ResolutionMethod::Pipeline, true, 0.5f},  // the game's own method
        {ResolutionMethod::CameraRT, false, 0.5f},
        {ResolutionMethod::CameraRT, true, 1.0f},
        {ResolutionMethod::None, true, 0.5f},
    };
    for (const Case& c : cases) {
        Control().SetResolutionMethod(c.method);
        Control().Enable = c.enable;
        Control().SetScaleFactor(c.scale);
        ExpectEngineResults(*camera_, world_);
    }
    Control().SetResolutionMethod(ResolutionMethod::CameraRT);
    Control().Enable = true;
    Control().SetScaleFactor(0.5f);
    // Same position, rotation and settings as the main camera, so the tag alone makes the
    // difference.
    ExpectEngineResults(*MakeCamera("Untagged"), world_);
    // Dividing by the factor 0.5 doubles all three parts, depth included: (100, 60, 10) becomes
    // (200, 120, 20). The way back multiplies by 0.5 first and so returns to the same world point.
    ExpectNear(Ext::WorldToScreenPointExt(*camera_, world_), {200, 120, 20});
    ExpectNear(Ext::ScreenToWorldPointExt(*camera_, {200, 120, 20}), world_);
    // The ray is cast through the halved pixel (100, 60). Depth plays no part in its direction, so
    // 0 serves on the engine's side.
    ExpectNear(Ext::ScreenPointToRayExt(*camera_, {200, 120, 20}).direction,
               camera_->ScreenPointToRay({100, 60, 0}).direction, 1e-5f);
    // Both projections come back to the same world point.
    for (bool orthographic : {false, true}) {
        camera_->SetOrthographic(orthographic);
        for (Vector3 world : {Vector3{3, 0, 4}, Vector3{-20, 1, 50}})
            ExpectNear(
                Ext::ScreenToWorldPointExt(*camera_, Ext::WorldToScreenPointExt(*camera_, world)),
                world, 2e-3f);
    }
}

TEST_F(DynamicCameraResolutionTest, TheManagersTeardownDisposesTheControl) {
    // This copy of the pointer keeps the control alive after its manager is purged, so IsDisposed
    // can still be read. It also keeps the address occupied, which makes the final comparison with
    // the new control meaningful.
    const auto control = Singleton<GraphicQuality>::Instance()->DynamicCameraResolution();
    control->SetResolutionMethod(ResolutionMethod::CameraRT);
    control->Enable = true;
    control->SetScaleFactor(0.5f);
    SingletonPool::PurgeAllInstances();
    EXPECT_TRUE(control->IsDisposed());
    // Before the purge these settings would have scaled the result. With the manager gone the
    // conversions fall back to the engine's and do not bring it back.
    ExpectEngineResults(*camera_, world_);
    EXPECT_FALSE(Singleton<GraphicQuality>::HasInstance());
    // The next manager starts afresh.
    EXPECT_FALSE(Control().Enable);
    EXPECT_NE(&Control(), control.get());
}

TEST_F(DynamicCameraResolutionTest, ScriptsSwitchTheControlAndReadWhatTheConversionsRead) {
    Lua::Env env;
    env.Register(RegisterCoreBindings).Register(RegisterGraphicsBindings);
    // The result reads: Enable before and after the change, the current method (2, the starting
    // Pipeline), the factor as a float, and the value of CameraRT, which is 1.
    EXPECT_EQ(LuaTest::Eval<std::string>(env, R"(
        local control = Host.GraphicQuality.Instance.DynamicCameraResolution
        local before = tostring(control.Enable)
        control.Enable = true
        return before .. ' ' .. tostring(control.Enable) .. ' ' .. control.ResolutionMethod ..
            ' ' .. control.ScaleFactor .. ' ' .. Host.ResolutionMethod.CameraRT
    )"),
              "false true 2 1.0 1");
    EXPECT_TRUE(Control().Enable);
    // Enable accepts a boolean and not a number. The factor and the method can be read but these
    // assignments are refused, even though 1 is the valid value of CameraRT. Each error has to
    // name the property.
    for (const char* bad :
         {"Host.GraphicQuality.Instance.DynamicCameraResolution.Enable = 1",
          "Host.GraphicQuality.Instance.DynamicCameraResolution.ScaleFactor = 2",
          "Host.GraphicQuality.Instance.DynamicCameraResolution.ResolutionMethod = 1"}) {
        const std::string error = LuaTest::ErrorOf(env, bad);
        EXPECT_NE(error.find("DynamicCameraResolution."), std::string::npos)
            << bad << ": " << error;
    }
    EXPECT_EQ(Control().GetResolutionMethod(), ResolutionMethod::Pipeline);
    env.Dispose();
}

}  // namespace
