// The tween setters: what each call with v does to its target, driven
// directly, by a tween and from scripts.
#include "core/actions/TabHelper.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/LuaTestSupport.h"

#include "core/EngineObjectBinding.h"
#include "core/OrvelEngineObjectExtension.h"
#include "core/ScriptBindings.h"
#include "core/ScriptTaskRecorder.h"
#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "core/tasks/TimerMgr.h"
#include "core/toolbox/ScriptBindings.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/SkinnedMeshRenderer.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Slider.h"
#include "native/LuaEnv.h"

namespace {

using Orvel::Quaternion;
using Orvel::Transform;
using Orvel::Vector3;

// Each axis has its own absolute tolerance. The default of 1e-3 suits positions of a few units;
// direction checks pass 1e-5, since their components lie between -1 and 1.
void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The same rotation (q and -q are one).
void ExpectSameRotation(Quaternion a, Quaternion b) {
    // For unit quaternions the dot product is the cosine of half the angle between them, and abs()
    // folds q and -q together. A cosine within 1e-5 of 1 allows about half a degree of difference.
    EXPECT_NEAR(std::abs(Quaternion::Dot(a, b)), 1.0f, 1e-5f);
}

// Gives each test an empty engine and a new TimerMgr. Most of the work is done on setters invoked
// by hand; tests that need Lua call Scripts() first, and only a running tween needs Frames().
class TabHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::Engine::Reset();
        SingletonPool::PurgeAllInstances();
        // Called for its effect: the manager exists before a tween or Frames() asks for it.
        Singleton<TimerMgr>::Instance();
    }
    void TearDown() override {
        // Singletons go first, so that whatever the manager still holds is dropped while the
        // script state and the engine are both there.
        SingletonPool::PurgeAllInstances();
        env_.Dispose();
        Orvel::Engine::Reset();
    }

    // The object gets no parent, so its world and local positions agree. Tests rely on this when
    // they set one and read the other.
    static Transform* Make(const char* name, Vector3 position = {}) {
        Transform* t = Orvel::GameObject::Create(name)->transform();
        t->SetPosition(position);
        return t;
    }
    static Orvel::Camera* MainCamera(bool orthographic) {
        Orvel::GameObject* obj = Orvel::GameObject::Create("Main");
        // The tag decides which camera counts as the main one. A test that wants a second camera
        // must change the tag of one of them.
        obj->SetTag("MainCamera");
        // Unrotated objects face +z, so from z = -10 the points used at z = 0 are in front of the
        // camera.
        obj->transform()->SetPosition({0, 0, -10});
        auto* camera = obj->AddComponent<Orvel::Camera>();
        camera->SetOrthographic(orthographic);
        return camera;
    }
    // Time moves before the timers are updated, so an Update sees the frame it belongs to. Four
    // frames make one second.
    static void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            Orvel::Engine::RunFrame(0.25f);
            Singleton<TimerMgr>::Instance()->Update();
        }
    }
    // The bindings go in before the recorder script runs. The recorder brings NewTask and the
    // `calls` list that Calls() reads.
    void Scripts() {
        env_.Register(RegisterCoreBindings).Register(RegisterToolboxBindings);
        env_.DoString(TestScripts::kTaskRecorder);
    }
    std::vector<std::string> Calls() { return env_.GetGlobal<std::vector<std::string>>("calls"); }

    Lua::Env env_;
};

TEST_F(TabHelperTest, InterpolatingSettersOvershootBothWays) {
    Transform* t = Make("t");
    auto setter = TabHelper::SetPosition(t, {0, 0, 0}, {10, 0, 0});
    // v is not clamped: 0 + 10 * 1.2 = 12, and below 0 + 10 * -0.1 = -1. A curve that leaves 0..1
    // can therefore carry the object past either end.
    setter->Invoke(1.2f);
    ExpectNear(t->position(), {12, 0, 0});
    setter->Invoke(-0.1f);
    ExpectNear(t->position(), {-1, 0, 0});
}

TEST_F(TabHelperTest, TargetFormsStartWhereTheObjectIsWhenMade) {
    Transform* t = Make("t", {2, 2, 2});
    auto world = TabHelper::SetPosition(t, {4, 2, 2});
    t->SetPosition({100, 100, 100});  // later moves do not change the start
    world->Invoke(0.5f);
    // The start is still (2, 2, 2): x = 2 + (4 - 2) * 0.5 = 3, and y and z return to 2 although
    // the object stood at 100.
    ExpectNear(t->position(), {3, 2, 2});
    t->SetLocalPosition({1, 1, 1});
    auto local = TabHelper::SetLocalPosition(t, {3, 5, 1});
    // From (1, 1, 1) halfway to (3, 5, 1): y = 1 + 4 * 0.5 = 3, and z has no way to go.
    local->Invoke(0.5f);
    ExpectNear(t->localPosition(), {2, 3, 1});
}

TEST_F(TabHelperTest, DirectionClampsAndEndsExactlyOnTarget) {
    Transform* t = Make("t");
    t->SetRotation(Quaternion::Euler(0, 30, 0));
    // Facing +x is a yaw of 90 degrees, so this turn runs from 30 to 90.
    auto look = TabHelper::SetDirection(t, {1, 0, 0});
    // Unlike positions, v is held to 0..1 here: 1.5 acts as 1, and -2 below acts as 0, the
    // starting yaw of 30. Halfway is 30 + 60 * 0.5 = 60.
    look->Invoke(1.5f);
    ExpectNear(t->rotation() * Vector3::forward(), {1, 0, 0}, 1e-5f);
    look->Invoke(-2);
    ExpectSameRotation(t->rotation(), Quaternion::Euler(0, 30, 0));
    look->Invoke(0.5f);
    ExpectSameRotation(t->rotation(), Quaternion::Euler(0, 60, 0));

    const Quaternion target = Quaternion::Euler(20, 40, 60);
    auto turn = TabHelper::SetDirection(t, Quaternion::Euler(1, 2, 3), target);
    turn->Invoke(1.5f);
    // Compared with == and not with a tolerance: at the end the setter must give the target
    // itself, not an interpolation that comes close to it.
    EXPECT_EQ(t->rotation(), target);
}

TEST_F(TabHelperTest, LookingStraightUpOrNowhereIsStillARotation) {
    Transform* t = Make("t");
    // Straight up is parallel to the usual up axis, which leaves the roll undetermined. Only the
    // forward direction is checked for that reason.
    TabHelper::SetDirection(t, {0, 5, 0})->Invoke(1);
    ExpectNear(t->rotation() * Vector3::forward(), {0, 1, 0}, 1e-5f);
    // A zero vector has no direction. The object still looks up from the step before, so identity
    // is a result of this call and not a rotation left untouched.
    TabHelper::SetDirection(t, {0, 0, 0})->Invoke(1);
    ExpectSameRotation(t->rotation(), Quaternion::identity());
}

TEST_F(TabHelperTest, ValueSetters) {
    Transform* t = Make("t");
    TabHelper::SetScale(t)->Invoke(0);
    EXPECT_EQ(t->localScale(), (Vector3{0, 0, 0}));

    auto* image = Orvel::GameObject::Create("i")->AddComponent<Orvel::Image>();
    image->SetColor({0.2f, 0.4f, 0.6f, 1});
    // Only alpha takes v; red, green and blue keep what the image had.
    TabHelper::SetImageAlpha(image)->Invoke(0.5f);
    EXPECT_EQ(image->color(), (Orvel::Color{0.2f, 0.4f, 0.6f, 0.5f}));

    auto material = Orvel::Material::Create("m");
    // v goes into red, green and blue alike, giving a grey, while alpha is 1 whatever v is.
    TabHelper::SetMaterialColor(material, "_Color")->Invoke(0.25f);
    EXPECT_EQ(material->GetColor("_Color"), (Orvel::Color{0.25f, 0.25f, 0.25f, 1}));
}

TEST_F(TabHelperTest, RendererSettersChangeTheBlockOrTheSharedMaterial) {
    auto* renderer = Orvel::GameObject::Create("r")->AddComponent<Orvel::SkinnedMeshRenderer>();
    auto block = std::make_shared<Orvel::MaterialPropertyBlock>();
    TabHelper::SetMaterialColor(renderer, block, "_Color")->Invoke(0.25f);
    Orvel::MaterialPropertyBlock applied;
    // Read back through the renderer into a second block: filling `block` alone would not pass,
    // the setter also has to apply it.
    renderer->GetPropertyBlock(applied);
    EXPECT_EQ(applied.GetVector("_Color"), (Orvel::Vector4{0.25f, 0.25f, 0.25f, 1}));

    Orvel::Material* shared = Orvel::Material::Create("s");
    shared->SetVector("_Tint", {1, 2, 3, 4});
    renderer->SetSharedMaterial(shared);
    // The change is read from `shared` itself, so the setter must write into the material and not
    // into a copy for this renderer.
    auto tint = TabHelper::SetMaterialValueByKey(renderer, "_Tint", {3, 2, 1, 0});
    tint->Invoke(0.5f);
    EXPECT_EQ(shared->GetVector("_Tint"), (Orvel::Vector4{2, 2, 2, 2}));
    // The start is still (1, 2, 3, 4) and not the (2, 2, 2, 2) just written: x = 1 + 2 * 1.5 = 4
    // and w = 4 - 4 * 1.5 = -2. Starting from the written value, x would be 3.5.
    tint->Invoke(1.5f);  // unclamped
    EXPECT_EQ(shared->GetVector("_Tint"), (Orvel::Vector4{4, 2, 0, -2}));

    auto color = TabHelper::SetMaterialColor(renderer, block, "_Color");
    // The renderer goes with its object at once, while the setter still points at it. The call
    // must then do nothing.
    Orvel::Object::DestroyImmediate(renderer->gameObject());
    EXPECT_NO_THROW(color->Invoke(1));
}

TEST_F(TabHelperTest, SliderAndFillAmountTakeTheValue) {
    auto* slider = Orvel::GameObject::Create("s")->AddComponent<Orvel::Slider>();
    TabHelper::SetSliderValue(slider)->Invoke(0.75f);
    EXPECT_EQ(slider->value(), 0.75f);
    auto* image = Orvel::GameObject::Create("i")->AddComponent<Orvel::Image>();
    TabHelper::SetFillAmount(image)->Invoke(0.3f);
    EXPECT_EQ(image->fillAmount(), 0.3f);
}

TEST_F(TabHelperTest, SingleAxisSettersKeepTheOtherAxesOfEachCall) {
    Transform* t = Make("t", {1, 2, 3});
    auto x = TabHelper::SetLocalPositionX(t, 11);
    t->SetLocalPosition({1, 7, 8});  // something else moves y and z
    // The x start of 1 was taken when the setter was made, so x = 1 + 10 * 0.5 = 6. The 7 and 8
    // are read at the call; with remembered values, this would undo the other move.
    x->Invoke(0.5f);
    EXPECT_EQ(t->localPosition(), (Vector3{6, 7, 8}));
    auto y = TabHelper::SetLocalPositionY(t, 17);
    y->Invoke(0.5f);
    EXPECT_EQ(t->localPosition(), (Vector3{6, 12, 8}));
    // With both ends given, the current x of 6 plays no part: 0 + 10 * 0.3 = 3.
    auto worldX = TabHelper::SetPositionX(t, 0, 10);
    worldX->Invoke(0.3f);
    ExpectNear(t->position(), {3, 12, 8});
}

TEST_F(TabHelperTest, EulerAnglesInterpolateWithoutWrapping) {
    Transform* t = Make("t");
    // Each angle is interpolated as a plain number: 350 to 10 passes 180 halfway, where the
    // shortest turn would pass 0. At 0.25 it is 350 - 340 * 0.25 = 265, and at 0.75 it is 95.
    TabHelper::SetLocalEulerAngles(t, {0, 350, 0}, {0, 10, 0})->Invoke(0.5f);
    ExpectSameRotation(t->localRotation(), Quaternion::Euler(0, 180, 0));
    TabHelper::SetEulerAngles(t, {0, 350, 0}, {0, 10, 0})->Invoke(0.25f);
    ExpectSameRotation(t->rotation(), Quaternion::Euler(0, 265, 0));
    // This form takes the moving transform last, after both angles.
    TabHelper::UIRotateToAngle({0, 0, 350}, {0, 0, 10}, t)->Invoke(0.75f);
    ExpectSameRotation(t->localRotation(), Quaternion::Euler(0, 0, 95));
}

TEST_F(TabHelperTest, MoveToTargetFollowsAndStopsOnceTheTargetIsGone) {
    Transform* target = Make("target", {10, 0, 0});
    Transform* t = Make("t");
    // The object to follow comes first, the one that moves second.
    auto follow = TabHelper::MoveToTarget(target, t);
    follow->Invoke(0.5f);
    ExpectNear(t->position(), {5, 0, 0});
    target->SetPosition({20, 0, 0});
    // The target is read at each call but the start stays at the origin: 0 + 20 * 0.5 = 10.
    // Starting from the current x of 5 would give 12.5.
    follow->Invoke(0.5f);
    ExpectNear(t->position(), {10, 0, 0});
    Orvel::Object::DestroyImmediate(target->gameObject());
    // With the target gone the call leaves the object at 10, even for v = 1.
    EXPECT_NO_THROW(follow->Invoke(1));
    ExpectNear(t->position(), {10, 0, 0});
}

TEST_F(TabHelperTest, MidPointAndOffsetFollowTheirTargets) {
    Transform* a = Make("a", {0, 0, 0});
    Transform* b = Make("b", {10, 0, 0});
    Transform* t = Make("t", {0, 10, 0});
    auto mid = TabHelper::MoveTowardsMidPoint(a, b, t, {0, 2, 0});
    b->SetPosition({20, 0, 0});
    // Both ends are read at the call, so b counts at 20: the midpoint is (10, 0, 0), and the
    // offset lifts it to y = 2.
    mid->Invoke(1);
    ExpectNear(t->position(), {10, 2, 0});
    auto offset = TabHelper::MoveToTargetAndOffset(a, t, {1, 1, 1});
    offset->Invoke(1);
    ExpectNear(t->position(), {1, 1, 1});
    Orvel::Object::DestroyImmediate(a->gameObject());
    // Unlike MoveToTarget, this setter does not pass over a destroyed target; the error reaches
    // the caller.
    EXPECT_THROW(offset->Invoke(1), std::logic_error);
}

TEST_F(TabHelperTest, DestroyedTargetsFailWhereTheyAreNotChecked) {
    Transform* t = Make("t");
    auto scale = TabHelper::SetScale(t);
    auto material = Orvel::Material::Create("m");
    auto color = TabHelper::SetMaterialColor(material, "_Color");
    Orvel::Object::DestroyImmediate(t->gameObject());
    Orvel::Object::DestroyImmediate(material);
    // The scale setter lets the engine's error out, while the material setter checks and does
    // nothing. Under a tween such an error ends up in the task's record.
    EXPECT_THROW(scale->Invoke(1), std::logic_error);
    EXPECT_NO_THROW(color->Invoke(1));
}

TEST_F(TabHelperTest, ForwardMovesTheCurrentDirectionEachCall) {
    Transform* t = Make("t");
    auto forward = TabHelper::SetFoward(t, {1, 0, 0});
    forward->Invoke(1);
    ExpectNear(t->rotation() * Vector3::forward(), {1, 0, 0}, 1e-5f);
    t->SetRotation(Quaternion::identity());
    // The result depends on the rotation found at the call, not on v alone. A second call with 0.5
    // would go on from 45 degrees instead of staying there.
    forward->Invoke(0.5f);  // halfway from (0, 0, 1) to (1, 0, 0): 45 degrees
    ExpectSameRotation(t->rotation(), Quaternion::Euler(0, 45, 0));
}

TEST_F(TabHelperTest, WorldObjectMovesUnderTheUiTarget) {
    Orvel::Camera* main = MainCamera(false);
    Orvel::Camera* uiCamera = MainCamera(true);
    // MainCamera() tagged this one as well; without the change two cameras would claim to be the
    // main one.
    uiCamera->gameObject()->SetTag("Untagged");
    auto* target = Orvel::GameObject::Create("ui")->AddComponent<Orvel::RectTransform>();
    target->SetPosition({2, 1, 0});
    Transform* t = Make("t", {-3, -1, 5});
    auto move = TabHelper::WorldObjMoveToUiPos(target, t, uiCamera);
    move->Invoke(0);
    ExpectNear(t->position(), {-3, -1, 5});
    move->Invoke(1);
    // The cameras project differently, one orthographic and one in perspective, so world positions
    // cannot be compared. The object is right when the main camera shows it where the UI camera
    // shows the target.
    const Vector3 want = OrvelEngineObjectExtension::WorldToScreenPointExt(*uiCamera, {2, 1, 0});
    const Vector3 got = OrvelEngineObjectExtension::WorldToScreenPointExt(*main, t->position());
    ExpectNear(got, want);
}

TEST_F(TabHelperTest, UiElementMovesToWhereTheMainCameraShowsAPoint) {
    Orvel::Camera* main = MainCamera(true);
    auto* parent = Orvel::GameObject::Create("parent")->AddComponent<Orvel::RectTransform>();
    auto* child = Orvel::GameObject::Create("child")->AddComponent<Orvel::RectTransform>();
    child->SetParent(parent, false);
    child->SetLocalPosition({4, 6, 9});
    auto move = TabHelper::UIMoveToPosition({1, 2, 0}, child, nullptr);
    move->Invoke(0);
    // Even at v = 0 the setter writes z: x and y are the start, but the 9 becomes 0.
    EXPECT_EQ(child->localPosition(), (Vector3{4, 6, 0}));
    move->Invoke(1);
    // The expected point takes the same two steps: world to screen through the main camera, then
    // screen to the parent's local plane, with no UI camera.
    const Vector3 screen = OrvelEngineObjectExtension::WorldToScreenPointExt(*main, {1, 2, 0});
    Orvel::Vector2 want;
    ASSERT_TRUE(Orvel::RectTransformUtility::ScreenPointToLocalPointInRectangle(
        parent, {screen.x, screen.y}, nullptr, want));
    ExpectNear(child->localPosition(), {want.x, want.y, 0});

    // Without a parent rectangle the point is (0, 0).
    Transform* loose = Make("loose", {8, 8, 8});
    // Both world points turn into (0, 0), so every v gives the same place, and z drops from 8 to 0
    // as above.
    TabHelper::UIMoveToWorldPosition({0, 0, 0}, {1, 1, 0}, loose, nullptr)->Invoke(0.5f);
    EXPECT_EQ(loose->localPosition(), (Vector3{0, 0, 0}));
}

TEST_F(TabHelperTest, TweenDrivesASetterAndReportsADestroyedTargetAndRunsOn) {
    Scripts();
    Transform* t = Make("t");
    Transform* u = Make("u");
    env_.SetGlobal("t", t);
    env_.SetGlobal("u", u);
    env_.DoString(R"(
        Host.TabAction.Tween(Host.TabHelper.SetPosition(t, {x = 0, y = 0, z = 0}, {x = 8, y = 0, z = 0}),
                             0, 1, 1):_OnLuaStart(NewTask('a'))
        Host.TabAction.Tween(Host.TabHelper.SetScale(u), 0, 1, 1):_OnLuaStart(NewTask('b'))
    )");
    // A quarter of the second has passed: 8 * 0.25 = 2. u still exists, so b has nothing to report
    // yet.
    Frames(1);
    ExpectNear(t->position(), {2, 0, 0});
    Orvel::Object::DestroyImmediate(u->gameObject());
    Frames(3);
    ExpectNear(t->position(), {8, 0, 0});
    // b fails in each of the three frames left to it, its last one too, and
    // the step after that ends it.
    Frames(2);
    const std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 5u);
    // Entries 0 and 1 come from the second and third frames. In the fourth, a ends first and b
    // fails after it, which puts "stop a" at 2 and the last error at 3.
    for (int i : {0, 1, 3})
        EXPECT_EQ(calls[i].rfind("error b CSTab 执行 Action 异常 ", 0), 0u) << calls[i];
    EXPECT_EQ(calls[2], "stop a");
    EXPECT_EQ(calls[4], "stop b");
}

TEST_F(TabHelperTest, ScriptFormsTakeTablesNumbersAndNil) {
    Scripts();
    Transform* t = Make("t", {1, 1, 1});
    auto* rect = Orvel::GameObject::Create("r")->AddComponent<Orvel::RectTransform>();
    env_.SetGlobal("t", t);
    env_.SetGlobal("r", rect);
    // Three numbers and a table are both accepted as a target: (1, 1, 1) to (3, 5, 7) is (2, 3, 4)
    // halfway. The pcall only makes its setter, with a nil camera and a transform that is no
    // rectangle, and never invokes it.
    env_.DoString(R"(
        Host.TabHelper.SetLocalPosition(t, 3, 5, 7):Invoke(0.5)
        local anchored = Host.TabHelper.SetAnchoredPosition(r, {x = 10, y = 20, z = 0})
        anchored:Invoke(0.5)
        ok = pcall(Host.TabHelper.UIMoveToPosition, {x = 0, y = 0, z = 0}, t, nil)
        block = Host.Orvel.MaterialPropertyBlock()
    )");
    EXPECT_EQ(t->localPosition(), (Vector3{2, 3, 4}));
    EXPECT_EQ(rect->anchoredPosition3D(), (Vector3{5, 10, 0}));
    EXPECT_TRUE(env_.GetGlobal<bool>("ok"));
    // A lone number is neither a table nor a full set of three.
    EXPECT_NE(LuaTest::ErrorOf(env_, "Host.TabHelper.SetPosition(t, 1)").find("bad argument"),
              std::string::npos);
    // 0 / 0 is NaN in Lua. It is refused when the setter is made, before any call could put it
    // into a transform.
    EXPECT_NE(LuaTest::ErrorOf(env_, "Host.TabHelper.SetPosition(t, {x = 0 / 0, y = 0, z = 0})")
                  .find("target holds NaN"),
              std::string::npos);
    // The form with three numbers names them together, not the one at fault.
    EXPECT_NE(LuaTest::ErrorOf(env_, "Host.TabHelper.SetLocalPosition(t, 1, 0 / 0, 1)")
                  .find("x, y, z holds NaN"),
              std::string::npos);
}

}  // namespace
