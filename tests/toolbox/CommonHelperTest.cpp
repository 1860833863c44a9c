// The UI and pointer utilities: placement through any engine object, picks by
// physics rays and UI raycasts, touches, the transparent button, simulated
// clicks, and the same from scripts.
#include "core/toolbox/CommonHelper.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/LuaTestSupport.h"

#include "core/EngineObjectBinding.h"
#include "core/ScriptBindings.h"
#include "core/toolbox/ScriptBindings.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerFixture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VertexHelper.h"
#include "native/LuaEnv.h"
#include "ui/input/InputExt.h"

namespace {

using namespace Orvel;
using Lines = std::vector<std::string>;

// Compares each component within 1e-4, since ray hits and scale products carry float rounding.
void ExpectNear(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// A pointer fixture (overlay canvas, event system, 1280 x 720 screen) with a
// main camera at (0, 0, -10) looking along +z, so the screen's centre looks
// down the z axis, and the input facade's pointer held there.
class CommonHelperTest : public PointerFixture {
protected:
    void SetUp() override {
        PointerFixture::SetUp();
        GameObject* eye = GameObject::Create("Main Camera");
        // The tag makes this the main camera, which the ray picks need and which the screen point
        // cast falls back on when it is given no camera.
        eye->SetTag("MainCamera");
        eye->transform()->SetPosition({0, 0, -10});
        camera = eye->AddComponent<Camera>();
        InputExt::set_openTestMode(true);
        InputExt::SetMousePosition({640, 360, 0});
    }
    // The test mode and the pointer position are static, so without this reset they would carry
    // over into the next test.
    void TearDown() override {
        InputExt::set_openTestMode(false);
        InputExt::SetMousePosition({0, 0, 0});
        PointerFixture::TearDown();
    }

    // A unit box collider centred at (0, 0, z).
    static GameObject* Wall(const char* name, float z, int32_t layer = 0) {
        GameObject* obj = GameObject::Create(name);
        obj->transform()->SetPosition({0, 0, z});
        obj->SetLayer(layer);
        // The collider keeps its default size, so its faces lie half a unit either side of z. For
        // a wall at 5 the camera's ray enters at z = 4.5, which is 14.5 units from the camera at z
        // = -10.
        obj->AddComponent<BoxCollider>();
        return obj;
    }

    // A handler that logs its deliveries, on a new object under the parent.
    static GameObject* Listener(const char* name, Transform* parent = nullptr) {
        GameObject* obj = GameObject::Create(name);
        if (parent) obj->transform()->SetParent(parent, false);
        obj->AddComponent<PointerTest::Clicks>();
        return obj;
    }

    Camera* camera = nullptr;
};

TEST_F(CommonHelperTest, ARayPickCountsOnlyTheNearestHitUnlessItPenetrates) {
    GameObject* front = Wall("front", 0, 8);
    GameObject* target = Wall("target", 5);
    // A mask of -1 has every bit set and so takes in all layers. The second mask clears bit 8
    // alone, the layer the front wall was put on.
    const int32_t all = -1;
    const int32_t notFront = ~(1 << 8);
    const float far = 100;
    struct Case {
        const char* what;
        GameObject* object;
        bool penetrate;
        float maxDistance;
        int32_t mask;
        bool picked;
    };
    // Both walls lie on the ray through the screen's centre, front first. Without penetration the
    // nearest hit must be the object itself; with it, a hit further back counts too. In the last
    // case the ray ends at z = -10 + 12 = 2, past the front wall but short of the target's near
    // face at 4.5.
    const Case cases[] = {
        {"behind another collider", target, false, far, all, false},
        {"behind another collider, penetrating", target, true, far, all, true},
        {"the one in front", front, false, far, all, true},
        {"the one in front, penetrating", front, true, far, all, true},
        {"the front one's layer masked out", target, false, far, notFront, true},
        {"beyond the distance", target, true, 12, all, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CommonHelper::IsPointerSelectSceneObjectByRay(c.object, c.penetrate,
                                                                c.maxDistance, c.mask),
                  c.picked);
    }
    // A ray through (100, 100) leaves the centre axis and passes both walls, so even a penetrating
    // pick finds nothing.
    InputExt::SetMousePosition({100, 100, 0});
    EXPECT_FALSE(CommonHelper::IsPointerSelectSceneObjectByRay(target, true, far, all))
        << "the pointer off both";
}

TEST_F(CommonHelperTest, ARayPickNeedsAMainCameraAndALiveTarget) {
    GameObject* target = Wall("target", 5);
    GameObject* gone = Wall("gone", 0);
    // One precondition is broken at a time: a destroyed target gives invalid_argument while the
    // camera is still there, and a missing main camera gives runtime_error while the target is
    // alive. Callers can tell the two apart by type.
    Object::DestroyImmediate(gone);
    EXPECT_THROW(CommonHelper::IsPointerSelectSceneObjectByRay(gone, true, 100, -1),
                 std::invalid_argument);
    Object::DestroyImmediate(camera->gameObject());
    EXPECT_THROW(CommonHelper::IsPointerSelectSceneObjectByRay(target, true, 100, -1),
                 std::runtime_error);
}

TEST_F(CommonHelperTest, AScreenPointCastFindsTheTargetBehindOthers) {
    Wall("front", 0);
    GameObject* target = Wall("target", 5);
    GameObject* elsewhere = Wall("elsewhere", 5);
    elsewhere->transform()->SetPosition({30, 0, 5});

    // The out point starts at a value no result has, so each check shows that the call wrote it:
    // the hit position on success, zero on a miss. It is set again before the misses for the same
    // reason.
    Vector3 point{9, 9, 9};
    EXPECT_TRUE(
        CommonHelper::ScreenPointRayCasterPoint({640, 360}, nullptr, target, 100, -1, point));
    // The front wall is hit first but does not end the search; the point is on the target's near
    // face, 5 - 0.5 = 4.5.
    ExpectNear(point, {0, 0, 4.5f});

    point = {9, 9, 9};
    EXPECT_FALSE(
        CommonHelper::ScreenPointRayCasterPoint({640, 360}, nullptr, elsewhere, 100, -1, point));
    ExpectNear(point, {0, 0, 0});
    point = {9, 9, 9};
    // A distance of 14 from z = -10 ends at z = 4, half a unit before the target's near face.
    EXPECT_FALSE(
        CommonHelper::ScreenPointRayCasterPoint({640, 360}, nullptr, target, 14, -1, point))
        << "beyond the distance";
    ExpectNear(point, {0, 0, 0});

    // Another camera given: its own ray, from (0, 0, 20) looking back along -z.
    GameObject* back = GameObject::Create("Back");
    back->transform()->SetPosition({0, 0, 20});
    // Half a turn about y makes this camera look back along -z, so it meets the target from the
    // other side, at 5 + 0.5 = 5.5. The main camera would have given 4.5.
    back->transform()->SetRotation(Quaternion::Euler({0, 180, 0}));
    auto* other = back->AddComponent<Camera>();
    EXPECT_TRUE(CommonHelper::ScreenPointRayCasterPoint({640, 360}, other, target, 100, -1, point));
    ExpectNear(point, {0, 0, 5.5f});
}

TEST_F(CommonHelperTest, ThePointerEndObjectIsTheSelectionWhileThePointerIsOnTheUi) {
    auto* ok = Box("Ok", {0, 0})->gameObject()->AddComponent<Button>();
    Frames(1);
    EXPECT_EQ(CommonHelper::GetPointerSceneObjectInEnd(), nullptr) << "no touch, mouse off the UI";

    // A press and a release on the button make it the event system's selection, which is what the
    // helper returns while the pointer is over the UI.
    Mouse({0, 0}, true, true);
    Mouse({0, 0}, false, false, true);
    ASSERT_EQ(system->currentSelectedGameObject(), ok->gameObject());
    EXPECT_EQ(CommonHelper::GetPointerSceneObjectInEnd(), ok->gameObject()) << "mouse over it";
    Mouse({400, 300});
    EXPECT_EQ(CommonHelper::GetPointerSceneObjectInEnd(), nullptr) << "mouse moved off the UI";

    // With no mouse present the answer rests on touch 0. It is null while the touch is down, the
    // selection in the frame where its phase is Ended, and null again one frame later, when the
    // touch has gone.
    Input::SetMousePresent(false);
    Input::SetTouches({Finger(1, {0, 0}, TouchPhase::Began)});
    Frames(1);
    EXPECT_EQ(CommonHelper::GetPointerSceneObjectInEnd(), nullptr) << "touch 0 still down";
    Input::SetTouches({Finger(1, {0, 0}, TouchPhase::Ended)});
    Frames(1);
    EXPECT_EQ(CommonHelper::GetPointerSceneObjectInEnd(), ok->gameObject()) << "touch 0 ended";
    Frames(1);
    EXPECT_EQ(CommonHelper::GetPointerSceneObjectInEnd(), nullptr) << "no touch any more";

    // The same ended touch gave the button above, so the null here comes from the missing event
    // system and not from the touch.
    Object::DestroyImmediate(systemObject);
    Input::SetTouches({Finger(1, {0, 0}, TouchPhase::Ended)});
    Frames(1);
    EXPECT_EQ(CommonHelper::GetPointerSceneObjectInEnd(), nullptr) << "no event system";
}

TEST_F(CommonHelperTest, ThePointerEnterObjectIsTheTopmostUnderTouchZero) {
    Box("Under", {0, 0});
    GameObject* over = Box("Over", {20, 0})->gameObject();
    // Canvas positions count from the screen's centre, so (-600, -320) is pixel (640 - 600, 360 -
    // 320) = (40, 40). The box reaches over pixel (0, 0), the place looked at when there is no
    // touch.
    GameObject* corner = Box("Corner", {-600, -320})->gameObject();
    Frames(1);
    EXPECT_EQ(CommonHelper::GetPointerEnterSceneObject(), corner) << "no touch: at (0, 0)";
    // The point (10, 0) lies inside both boxes. Over was made after Under and is therefore on top
    // of it.
    Input::SetTouches({Finger(0, {10, 0}, TouchPhase::Stationary)});
    Frames(1);
    EXPECT_EQ(CommonHelper::GetPointerEnterSceneObject(), over);
    Input::SetTouches({Finger(0, {300, 0}, TouchPhase::Stationary)});
    Frames(1);
    EXPECT_EQ(CommonHelper::GetPointerEnterSceneObject(), nullptr) << "nothing there";
}

TEST_F(CommonHelperTest, TheTransparentButtonIsAClearFirstChildThatCatchesClicks) {
    RectTransform* panel = MakeRect("Panel", {600, 400});
    MakeRect("Title", panel);
    Button* button = CommonHelper::CreateTransparentButton(panel, 300, 200);
    ASSERT_NE(button, nullptr);
    GameObject* obj = button->gameObject();
    EXPECT_EQ(obj->GetName(), "TransparentButton");
    // The panel already had the Title child, so index 0 shows that the button is put ahead of
    // existing children rather than added at the end.
    EXPECT_EQ(panel->GetChild(0), obj->transform());
    auto* rect = dynamic_cast<RectTransform*>(obj->transform());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->rect().width, 300);
    EXPECT_EQ(rect->rect().height, 200);
    ExpectNear(rect->localPosition(), {0, 0, 0});
    auto* image = obj->GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    // A clear image draws nothing visible but still takes raycasts, and that is how the button
    // gets its clicks. With no transition, the button's states do not change how the image looks.
    EXPECT_EQ(image->color(), Color::clear());
    EXPECT_TRUE(image->raycastTarget());
    EXPECT_EQ(button->transition(), Selectable::Transition::None);

    int clicks = 0;
    button->onClick().Add([&] { ++clicks; });
    Frames(1);
    // The button is centred and 300 x 200, so it reaches 150 across and 100 up from the centre.
    // (140, 90) is inside it; (160, 0) is 10 units outside, though still within the 600 wide
    // panel.
    Mouse({140, 90}, true, true);
    Mouse({140, 90}, false, false, true);
    EXPECT_EQ(clicks, 1);
    Mouse({160, 0}, true, true);
    Mouse({160, 0}, false, false, true);
    EXPECT_EQ(clicks, 1) << "outside its area";
    EXPECT_THROW(CommonHelper::CreateTransparentButton(nullptr, 1, 1), std::invalid_argument);
}

TEST_F(CommonHelperTest, SimulatedClicksReachTheObjectAloneAtItsWorldPosition) {
    GameObject* parent = Listener("Parent");
    GameObject* child = Listener("Child", parent->transform());
    // The parent stays at the origin, so the event positions checked below can only be the child's
    // own world x and y, taken over as they are without a camera projection.
    child->transform()->SetPosition({12, 34, 56});
    GameObject* bare = GameObject::Create("Bare");
    bare->transform()->SetParent(parent->transform(), false);
    struct Case {
        void (*simulate)(GameObject*);
        GameObject* object;
        Lines delivered;
    };
    // A full click delivers down, up and click in that order, while the up variant sends the click
    // too without needing an earlier down. Parent has a handler as well but must log nothing:
    // events do not climb to it, not even from Bare, which has no handler of its own.
    const Case cases[] = {
        {&CommonHelper::SimulateClick,
         child,
         {"PointerDown Child", "PointerUp Child", "PointerClick Child"}},
        {&CommonHelper::SimulateDownClick, child, {"PointerDown Child"}},
        {&CommonHelper::SimulateUpClick, child, {"PointerUp Child", "PointerClick Child"}},
        {&CommonHelper::SimulateClick, bare, {}},
    };
    for (const Case& c : cases) {
        // The cases deliver 3, 1, 2 and 0 events, so the count alone tells which one failed.
        SCOPED_TRACE(c.delivered.size());
        // The dispatch log is static and keeps earlier records, so it is emptied to make the loop
        // below see this case's positions alone.
        EventSystem::ClearDispatchLog();
        c.simulate(c.object);
        for (const DispatchRecord& record : EventSystem::dispatchLog()) {
            EXPECT_EQ(record.position.x, 12);
            EXPECT_EQ(record.position.y, 34);
        }
        EXPECT_EQ(TakeLog(), c.delivered);
    }
    EXPECT_THROW(CommonHelper::SimulateClick(nullptr), std::invalid_argument);
}

TEST_F(CommonHelperTest, ASimulatedClickPressesTheButtonButNotItsParent) {
    auto* outer = GameObject::Create("Outer")->AddComponent<Button>();
    GameObject* innerObject = GameObject::Create("Inner");
    innerObject->transform()->SetParent(outer->transform(), false);
    auto* inner = innerObject->AddComponent<Button>();
    int outerClicks = 0, innerClicks = 0;
    outer->onClick().Add([&] { ++outerClicks; });
    inner->onClick().Add([&] { ++innerClicks; });
    CommonHelper::SimulateClick(innerObject);
    // The count stays at 1 after this lone down and reaches 2 with the up that follows, because
    // the up carries the click.
    CommonHelper::SimulateDownClick(innerObject);
    EXPECT_EQ(innerClicks, 1);
    CommonHelper::SimulateUpClick(innerObject);
    EXPECT_EQ(innerClicks, 2);
    EXPECT_EQ(outerClicks, 0);
}

TEST_F(CommonHelperTest, SetChildsActiveLeavesGrandchildrenAsTheyAre) {
    GameObject* root = GameObject::Create("Root");
    auto child = [](const char* name, GameObject* parent, bool active) {
        GameObject* obj = GameObject::Create(name);
        obj->transform()->SetParent(parent->transform(), false);
        obj->SetActive(active);
        return obj;
    };
    GameObject* a = child("A", root, true);
    GameObject* b = child("B", root, false);
    GameObject* shown = child("Shown", a, true);
    GameObject* hidden = child("Hidden", b, false);

    CommonHelper::SetChildsActive(root, false);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    // activeSelf is the object's own flag and takes no account of its parents, so Shown stays true
    // even under the switched-off A.
    EXPECT_TRUE(shown->activeSelf());
    // This sets every direct child and does not restore earlier states: B started inactive and
    // ends active, while Hidden below it keeps its own false flag.
    CommonHelper::SetChildsActive(root, true);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    EXPECT_TRUE(shown->activeSelf());
    EXPECT_FALSE(hidden->activeSelf());
    EXPECT_TRUE(root->activeSelf());
}

TEST_F(CommonHelperTest, TouchesComeAsPlainNumbersAndABadIndexFailsAsTheEngineDoes) {
    Touch touch = Finger(7, {10, 20}, TouchPhase::Moved);
    touch.type = TouchType::Stylus;
    Input::SetTouches({touch});
    Frames(1);
    TouchPhase phase{};
    TouchType type{};
    float x = 0, y = 0;
    int32_t finger = 0, phaseNumber = 0;
    CommonHelper::GetTouch(0, phase, x, y, finger, type);
    EXPECT_EQ(phase, TouchPhase::Moved);
    // Finger takes offsets from the screen's centre and GetTouch gives pixels: 640 + 10 = 650 and
    // 360 + 20 = 380.
    EXPECT_EQ(x, 650);
    EXPECT_EQ(y, 380);
    EXPECT_EQ(finger, 7);
    EXPECT_EQ(type, TouchType::Stylus);
    CommonHelper::GetTouchEx(0, phaseNumber, x, y, finger);
    // The Ex variant gives the phase as its plain number, 1 for Moved, and leaves out the touch
    // type.
    EXPECT_EQ(phaseNumber, 1);

    std::string engineError;
    try {
        Input::GetTouch(1);
    } catch (const std::out_of_range& e) {
        engineError = e.what();
    }
    // An empty text would mean that the engine accepted index 1, and the comparison in the loop
    // would then have nothing to go by.
    ASSERT_FALSE(engineError.empty());
    for (int32_t bad : {1, -1}) {
        SCOPED_TRACE(bad);
        try {
            CommonHelper::GetTouch(bad, phase, x, y, finger, type);
            // A non-fatal failure, so the loop still goes on to the negative index.
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range& e) {
            if (bad == 1) {
                // For index 1 the helper must pass on the engine's message word for word. The
                // comparison is by content, since one side is a std::string. For -1 the exception
                // type is enough.
                EXPECT_EQ(e.what(), engineError);
            }
        }
        EXPECT_THROW(CommonHelper::GetTouchEx(bad, phaseNumber, x, y, finger), std::out_of_range);
    }
}

TEST_F(CommonHelperTest, GetTransformTakesAnyEngineObjectAndNothingOnceDestroyed) {
    GameObject* obj = GameObject::Create("Thing");
    auto* collider = obj->AddComponent<BoxCollider>();
    EXPECT_EQ(CommonHelper::GetTransform(obj), obj->transform());
    EXPECT_EQ(CommonHelper::GetTransform(collider), obj->transform());
    EXPECT_EQ(CommonHelper::GetTransform(obj->transform()), obj->transform());
    EXPECT_EQ(CommonHelper::GetTransform(nullptr), nullptr);

    // Written through the collider and read back through its game object: both lead to the same
    // transform.
    CommonHelper::SetLocalPosition(collider, 1, 2, 3);
    float x = 0, y = 0, z = 0;
    CommonHelper::GetLocalPosition(obj, x, y, z);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((Vector3{x, y, z}), (Vector3{1, 2, 3}));
    EXPECT_THROW(CommonHelper::SetLocalPosition(obj, 1, std::nanf(""), 3), std::invalid_argument);

    // Destroying the object takes its collider with it. The stale collider pointer then gives a
    // null transform, and the helpers that need a transform turn that into invalid_argument.
    Object::DestroyImmediate(obj);
    EXPECT_EQ(CommonHelper::GetTransform(collider), nullptr);
    EXPECT_THROW(CommonHelper::GetLocalPosition(collider, x, y, z), std::invalid_argument);
    EXPECT_THROW(CommonHelper::SetLossyScale(collider, 1), std::invalid_argument);
}

TEST_F(CommonHelperTest, SetLossyScaleMakesTheScaleTheWorldXKeepingSignAndProportions) {
    struct Case {
        const char* what;
        Vector3 parentScale;
        Vector3 localScale;
        float scale;
        Vector3 localAfter;
        float worldXAfter;
    };
    // The whole local scale is multiplied by scale / |world x|. In the second case world x is 2 *
    // 1 = 2, the factor is 6 / 2 = 3, and (1, 1, 4) becomes (3, 3, 12). In the mirrored case the
    // factor is 3 / |-2| = 1.5, so world x goes from -2 to -3 and keeps its sign. A world x of 0
    // allows no such factor, and the scale stays as it was.
    const Case cases[] = {
        {"plain", {2, 2, 2}, {1, 3, 1}, 1, {0.5f, 1.5f, 0.5f}, 1},
        {"to a larger world scale", {2, 1, 1}, {1, 1, 4}, 6, {3, 3, 12}, 6},
        {"a mirrored parent keeps the sign", {-2, 1, 1}, {1, 1, 1}, 3, {1.5f, 1.5f, 1.5f}, -3},
        {"a world x of 0 changes nothing", {0, 1, 1}, {1, 2, 3}, 5, {1, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* parent = GameObject::Create("Parent");
        parent->transform()->SetLocalScale(c.parentScale);
        GameObject* obj = GameObject::Create("Scaled");
        obj->transform()->SetParent(parent->transform(), false);
        obj->transform()->SetLocalScale(c.localScale);
        CommonHelper::SetLossyScale(obj, c.scale);
        ExpectNear(obj->transform()->localScale(), c.localAfter);
        EXPECT_NEAR(obj->transform()->lossyScale().x, c.worldXAfter, 1e-4f);
    }
    EXPECT_THROW(CommonHelper::SetLossyScale(GameObject::Create("N"), std::nanf("")),
                 std::invalid_argument);
}

TEST_F(CommonHelperTest, UiSizesFollowTheCurrentAnchors) {
    RectTransform* panel = MakeRect("Panel", {400, 300});
    RectTransform* bar = MakeRect("Bar", panel, {50, 20});
    bar->SetAnchorMin({0, 0.5f});
    bar->SetAnchorMax({1, 0.5f});  // stretched across the panel
    // Between spread anchors the size delta is added to the parent's width: 400 - 100 = 300.
    // Vertically the anchors coincide, so there the delta is the height itself.
    bar->SetSizeDelta({-100, 20});
    EXPECT_EQ(CommonHelper::GetUISize(bar), (Vector2{300, 20}));
    // The helper solves for the delta that gives the wanted width: 350 - 400 = -50.
    CommonHelper::SetUIWidth(bar, 350);
    EXPECT_EQ(bar->sizeDelta().x, -50);
    CommonHelper::SetUIHeight(bar->gameObject(), 40);
    CommonHelper::SetUISize(panel, 200, 100);
    EXPECT_EQ(CommonHelper::GetUISize(panel), (Vector2{200, 100}));
    // The bar keeps its delta of -50, so shrinking the panel to 200 makes it 200 - 50 = 150 wide.
    // Its height of 40 does not depend on the panel.
    EXPECT_EQ(CommonHelper::GetUISize(bar), (Vector2{150, 40}));
    GameObject* plain = GameObject::Create("Plain");
    EXPECT_THROW(CommonHelper::GetUISize(plain), std::invalid_argument);
    // The width of 1 is valid and the height is not. Both are checked before either is written, so
    // the panel must still be 200 x 100 afterwards.
    EXPECT_THROW(CommonHelper::SetUISize(panel, 1, std::nanf("")), std::invalid_argument);
    EXPECT_EQ(CommonHelper::GetUISize(panel), (Vector2{200, 100})) << "nothing set";
}

TEST_F(CommonHelperTest, CanvasGroupParamsAndVerticesAreSetAsGiven) {
    auto* group = GameObject::Create("Group")->AddComponent<CanvasGroup>();
    // The last flag is the one that is true, so passing it on in the place of either flag before
    // it would fail the checks.
    CommonHelper::SetCanvasGroupParams(group, 0.25f, false, false, true);
    EXPECT_EQ(group->alpha(), 0.25f);
    EXPECT_FALSE(group->interactable());
    EXPECT_FALSE(group->blocksRaycasts());
    EXPECT_TRUE(group->ignoreParentGroups());

    VertexHelper vertices;
    // Position and uv0 are the caller's; the helper fills in white as the colour, and uv1 stays
    // zero.
    CommonHelper::AddVert(vertices, {1, 2, 3}, {0.5f, 0.75f});
    ASSERT_EQ(vertices.currentVertCount(), 1);
    UIVertex vertex;
    vertices.PopulateUIVertex(vertex, 0);
    EXPECT_EQ(vertex.position, (Vector3{1, 2, 3}));
    EXPECT_EQ(vertex.color, Color::white());
    EXPECT_EQ(vertex.uv0, (Vector2{0.5f, 0.75f}));
    EXPECT_EQ(vertex.uv1, (Vector2{0, 0}));
}

// The same members from scripts, one of each kind.
class CommonHelperScriptTest : public CommonHelperTest {
protected:
    void SetUp() override {
        CommonHelperTest::SetUp();
        env.Register(RegisterCoreBindings).Register(RegisterToolboxBindings);
    }
    // Taken down in reverse order: the script environment, whose globals refer to engine objects,
    // goes before the fixture that made them.
    void TearDown() override {
        env.Dispose();
        CommonHelperTest::TearDown();
    }
    template <class T>
    T Eval(const std::string& code) {
        return LuaTest::Eval<T>(env, code);
    }

    Lua::Env env;
};

TEST_F(CommonHelperScriptTest, OutValuesFollowTheResultInOrder) {
    GameObject* obj = GameObject::Create("Thing");
    env.SetGlobal("thing", obj);
    env.DoString("Host.CommonHelper.SetLocalPosition(thing, 1, 2, 3)");
    // Lua gets the out parameters as several results, and the braces gather them into one table.
    // Floats print with a decimal part and integers without, so the joined text also shows each
    // value's kind.
    EXPECT_EQ(
        Eval<std::string>("return table.concat({Host.CommonHelper.GetLocalPosition(thing)}, ',')"),
        "1.0,2.0,3.0");

    Input::SetTouches({Finger(5, {10, 20}, TouchPhase::Ended)});
    Frames(1);
    // In order: phase 3 for Ended, x = 640 + 10, y = 360 + 20, finger 5 and touch type 0. The
    // function returns nothing itself, so the out values start at the first place.
    EXPECT_EQ(Eval<std::string>("return table.concat({Host.CommonHelper.GetTouch(0)}, ',')"),
              "3,650.0,380.0,5,0");
    EXPECT_EQ(Eval<std::string>("return table.concat({Host.CommonHelper.GetTouchEx(0)}, ',')"),
              "3,650.0,380.0,5");
    EXPECT_NE(LuaTest::ErrorOf(env, "Host.CommonHelper.GetTouch(3)").find("touch index 3"),
              std::string::npos);

    Wall("front", 0);
    env.SetGlobal("target", Wall("target", 5));
    env.SetGlobal("nothing", GameObject::Create("nothing"));
    // The boolean result comes first and the out point second. The screen point may be two numbers
    // or one table with x and y, and nil selects the main camera. The object named nothing has no
    // collider, so its cast misses.
    env.DoString(R"(
        hit, point = Host.CommonHelper.ScreenPointRayCasterPoint(640, 360, nil, target, 100, -1)
        miss, zero = Host.CommonHelper.ScreenPointRayCasterPoint({x = 640, y = 360}, nil, nothing, 100, -1)
    )");
    EXPECT_TRUE(Eval<bool>("return hit"));
    EXPECT_EQ(Eval<float>("return point.z"), 4.5f);
    EXPECT_FALSE(Eval<bool>("return miss"));
    EXPECT_EQ(Eval<std::string>("return table.concat({zero.x, zero.y, zero.z}, ',')"),
              "0.0,0.0,0.0");
    EXPECT_TRUE(Eval<bool>(
        "return Host.CommonHelper.IsPointerSelectSceneObjectByRay(target, true, 100, -1)"));
    EXPECT_TRUE(
        Eval<bool>("return Host.CommonHelper.GetPointerEnterSceneObject() == nil and "
                   "Host.CommonHelper.GetPointerSceneObjectInEnd() == nil"))
        << "no UI under the pointer";
}

TEST_F(CommonHelperScriptTest, ObjectsTablesAndClicksCrossAsTheirKinds) {
    RectTransform* panel = MakeRect("Panel", {600, 400});
    env.SetGlobal("panel", panel);
    // The button is passed as a component to GetUISize and GetTransform, while SimulateClick and
    // SetChildsActive get game objects. The click and the size are taken first, before
    // SetChildsActive switches the button off.
    env.DoString(R"(
        button = Host.CommonHelper.CreateTransparentButton(panel, 300, 200)
        clicks = 0
        button.onClick:AddListener(function() clicks = clicks + 1 end)
        Host.CommonHelper.SimulateClick(button.gameObject)
        size = Host.CommonHelper.GetUISize(button)
        rect = Host.CommonHelper.GetTransform(button)
        Host.CommonHelper.SetChildsActive(panel.gameObject, false)
        Host.CommonHelper.SetLossyScale(panel, 2)
    )");
    EXPECT_EQ(Eval<int>("return clicks"), 1);
    EXPECT_EQ(Eval<std::string>("return size.x .. ',' .. size.y"), "300.0,200.0");
    EXPECT_EQ(Eval<std::string>("return rect.name"), "TransparentButton");
    EXPECT_FALSE(panel->GetChild(0)->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(panel->lossyScale().x, 2);

    // The position and the uv may come as five plain numbers or as two tables; each form adds one
    // vertex, which makes 2.
    env.DoString(R"(
        vertices = Host.Orvel.VertexHelper()
        Host.CommonHelper.AddVert(vertices, 1, 2, 3, 0.5, 0.25)
        Host.CommonHelper.AddVert(vertices, {x = 4, y = 5, z = 6}, {x = 1, y = 1})
    )");
    EXPECT_EQ(Eval<int>("return vertices.currentVertCount"), 2);

    // The script keeps its reference after the native object is destroyed. Such a reference counts
    // as no object: GetTransform gives nil, while GetLocalPosition raises a script error.
    env.DoString("gone = button.gameObject");
    Object::DestroyImmediate(panel->GetChild(0)->gameObject());
    EXPECT_TRUE(Eval<bool>("return Host.CommonHelper.GetTransform(gone) == nil"));
    EXPECT_NE(LuaTest::ErrorOf(env, "Host.CommonHelper.GetLocalPosition(gone)"), "");
}

}  // namespace
