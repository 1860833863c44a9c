// The input facade and the pointer components as the scripts reach them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "native/LuaTestSupport.h"

#include "core/EngineObjectBinding.h"
#include "core/LogCapture.h"
#include "core/ScriptBindings.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "native/LuaEnv.h"
#include "ui/input/CustomMouseEvent.h"
#include "ui/input/InputBindings.h"
#include "ui/input/InputExt.h"
#include "ui/input/ItemOnDrag.h"
#include "ui/input/UIPointerEvent.h"
#include "ui/scroll/ScrollBindings.h"

namespace {

// Runs scripts against the bound facade, helper and components, often joining several results into
// one string so that a single comparison covers them. Integers print bare and floats with a
// decimal: a finger reads 4, its position 30.0.
class InputBindingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::Engine::Reset();
        // The facade's mode is static and would carry over from an earlier test. This setter also
        // drops injected touches and flags.
        InputExt::set_openTestMode(false);
        RegisterCoreBindings(env);
        RegisterScrollBindings(env);
        RegisterUiInputBindings(env);
    }
    void TearDown() override {
        // The environment goes before the engine that holds the components its functions listen
        // to. The mouse test has already disposed of it by now, so a second Dispose has to be
        // accepted.
        env.Dispose();
        InputExt::set_openTestMode(false);
        // Leaving test mode keeps the injected position, so it is cleared on its own.
        InputExt::SetMousePosition({0, 0, 0});
        Orvel::Engine::Reset();
    }

    template <class T>
    T Eval(const std::string& code) {
        return LuaTest::Eval<T>(env, code);
    }
    std::string ErrorOf(const std::string& code) { return LuaTest::ErrorOf(env, code); }

    LogCapture logs;
    Lua::Env env;
};

// UpdateTouch(0, t) makes t the sole touch, and as the first one its Began phase and position
// become the mouse's. Index 3 lies beyond that single entry, so the second touch is appended at
// index 1 and leaves the flags alone. GetMouseButtonDown(1) is true because the button number is
// ignored, and a finger that is not found comes back as -1.
TEST_F(InputBindingsTest, ScriptsFillTouchesAndInjectThem) {
    EXPECT_EQ(Eval<std::string>(R"(
        local I = Host.InputExt
        I.openTestMode = true
        local t = I.getNewTouch()
        assert(t.fingerId == 0 and t.phase == 0 and t.position.x == 0 and t.pressure == 0)
        t.fingerId = 4
        t.position = {x = 30, y = 40}
        t.phase = Host.Orvel.TouchPhase.Began
        I.UpdateTouch(0, t)
        I.GetTouch(0).fingerId = 9  -- a copy: the injected touch stays
        local made = Host.Orvel.Touch()
        made.fingerId = 5
        made.phase = Host.Orvel.TouchPhase.Stationary
        I.UpdateTouch(3, made)
        local H = Host.Framework.InputHelper
        return table.concat({I.touchCount, I.GetTouch(0).fingerId, I.GetTouch(1).fingerId,
            I.mousePosition.x, I.mousePosition.y, tostring(I.mouseDown),
            tostring(I.GetMouseButtonDown(1)), tostring(I.mousePresent),
            H.GetTouchByFingerId(5).fingerId, H.GetTouchByFingerId(6).fingerId}, " ")
    )"),
              "2 4 5 30.0 40.0 true true false 5 -1");
}

// Setting mouseMove clears mouseDown, giving falsetrue. The new touch has phase 0, Began, so it
// presses the mouse again. SetOpenTestMode off and on keeps it, count 1, while assigning
// openTestMode = false drops touch and flag, count 0 and false.
TEST_F(InputBindingsTest, TheModeAndTheFlagsAsProperties) {
    EXPECT_EQ(Eval<std::string>(R"(
        local I = Host.InputExt
        I.SetOpenTestMode(true)
        I.mouseDown = true
        I.mouseMove = true
        local exclusive = tostring(I.mouseDown) .. tostring(I.mouseMove)
        I.UpdateTouch(0, I.getNewTouch())
        I.SetOpenTestMode(false)
        I.SetOpenTestMode(true)
        local kept = I.touchCount
        I.openTestMode = false
        I.openTestMode = true
        I.mousePosition = {x = 1, y = 2, z = 3}
        return table.concat({exclusive, kept, I.touchCount, tostring(I.mouseDown),
            I.mousePosition.z, tostring(I.openTestMode)}, " ")
    )"),
              "falsetrue 1 0 false 3.0 true");
}

TEST_F(InputBindingsTest, BadTouchesAndIndicesAreScriptErrorsOrTheLoggedEmptyTouch) {
    EXPECT_NE(ErrorOf("Host.InputExt.GetTouch(0)").find("GetTouch"), std::string::npos)
        << "the engine's own out-of-range error, out of test mode";
    // Test mode stays on from here. In it a missing index is logged and answered with zeros, so
    // the script goes on.
    EXPECT_EQ(Eval<int>("Host.InputExt.openTestMode = true "
                        "return Host.InputExt.GetTouch(3).fingerId"),
              0);
    ASSERT_EQ(logs.Count(Orvel::LogType::Error), 1u);
    EXPECT_EQ(logs.Lines().back().message, "inputExt not touch");
    // A plain table can stand for a vector, as in t.position, but not for a touch.
    EXPECT_NE(ErrorOf("Host.InputExt.UpdateTouch(0, {fingerId = 1})").find("bad argument"),
              std::string::npos);
    // 2^40 does not fit the 32-bit index and is refused; cut to its low 32 bits it would be 0 and
    // would replace the first touch.
    EXPECT_NE(ErrorOf("Host.InputExt.UpdateTouch(2^40, Host.Orvel.Touch())").find("bad argument"),
              std::string::npos);
}

// The test creates no event system after the engine reset, and the queries then answer nil or
// false, even for a nil target. tostring is needed because table.concat takes strings and numbers,
// not nil or booleans.
TEST_F(InputBindingsTest, WithoutAnEventSystemTheHelperAnswersNone) {
    EXPECT_EQ(Eval<std::string>(R"(
        local H = Host.Framework.InputHelper
        return table.concat({tostring(H.GetFirstPickSceneObject()),
            tostring(H.IsPointerOverTarget(nil)), tostring(H.IsPointerSelectedTarget(nil)),
            tostring(H.IsPointerOverSceneObject()), tostring(H.IsPointerOverSceneObjectEx())}, " ")
    )"),
              "nil false false false false");
}

TEST_F(InputBindingsTest, ScriptsListenToThePointerEvents) {
    auto* events = Orvel::GameObject::Create("Events")
                       ->AddComponent<Orvel::RectTransform>()
                       ->gameObject()
                       ->AddComponent<Kiv::CustomUI::UIPointerEvent>();
    env.SetGlobal("events", events);
    // seen is global so that a later chunk can read it. Adding note twice and removing it once
    // leaves one click registration: the click and the press add one entry each and the long-press
    // listener none, which makes two.
    env.DoString(R"(
        events.LongPressTime = 2
        seen = {}
        local function note(data) seen[#seen + 1] = data.pointerId .. "@" .. data.position.x end
        events.OnPointerClick:AddListener(note)
        events.OnPointerClick:AddListener(note)
        events.OnPointerClick:RemoveListener(note)
        events.OnPointerDown:AddListener(note)
        events.OnEndPointerLongPress:AddListener(note)
    )");
    EXPECT_EQ(events->LongPressTime(), 2);
    Orvel::PointerEventData data;
    data.SetPointerId(7);
    data.SetPosition({12, 0});
    events->OnPointerClick(data);
    events->OnPointerDown(data);
    EXPECT_EQ(Eval<std::string>("return table.concat(seen, ' ')"), "7@12.0 7@12.0");
}

TEST_F(InputBindingsTest, ScriptsListenToTheMouseAndRemoveTheirFunctions) {
    auto* mouse = Orvel::GameObject::Create("Mouse")->AddComponent<CustomMouseEvent>();
    env.SetGlobal("mouse", mouse);
    // down is added twice and removed once, so a press counts 1; click loses its single
    // registration and counts 0.
    env.DoString(R"(
        downs, ups, clicks = 0, 0, 0
        local function down() downs = downs + 1 end
        mouse:AddMouseDownListener(down)
        mouse:AddMouseDownListener(down)
        mouse:RemoveMouseDownListener(down)
        mouse:AddMouseUpListener(function() ups = ups + 1 end)
        local function click() clicks = clicks + 1 end
        mouse:AddMouseClickedListener(click)
        mouse:RemoveMouseClickedListener(click)
        assert(mouse.Enable == true)
    )");
    Orvel::Input::SetMouseButtons(0, true, true, false);
    Orvel::Engine::RunFrame(0.1f);
    Orvel::Input::SetMouseButtons(0, false, false, true);
    Orvel::Engine::RunFrame(0.1f);
    EXPECT_EQ(Eval<std::string>("return downs .. ' ' .. ups .. ' ' .. clicks"), "1 1 0");

    // Functions of an environment that has ended are not called.
    env.Dispose();
    // The component outlives the environment and still gets a press. The counters went with the
    // scripts, so the empty error log is what can be checked.
    Orvel::Input::SetMouseButtons(0, true, true, false);
    Orvel::Engine::RunFrame(0.1f);
    EXPECT_EQ(logs.Count(Orvel::LogType::Error), 0u);
}

TEST_F(InputBindingsTest, ScriptsDriveAnItemOnDrag) {
    auto* view = Orvel::GameObject::Create("List")->AddComponent<Orvel::RectTransform>();
    auto* list = view->gameObject()->AddComponent<Orvel::ScrollRect>();
    auto* itemRect = Orvel::GameObject::Create("Item")->AddComponent<Orvel::RectTransform>();
    // The item is put under the list before ItemOnDrag is added. The script does not assign
    // mScrollRect, yet it is expected to be the parent's ScrollRect.
    itemRect->SetParent(view, false);
    auto* item = itemRect->gameObject()->AddComponent<ItemOnDrag>();
    env.SetGlobal("item", item);
    env.SetGlobal("data", std::make_shared<Orvel::PointerEventData>());
    // mPrevPos is written after the pointer calls so that neither can overwrite it: the frame
    // starts with it at y 50, against an mCurPos of 0.
    env.DoString(R"(
        picked = 0
        item:SetRefreshLuaFunction(function() picked = picked + 1 end)
        item:UpdateTotalTime(0.5)
        item.mBorderDis = 10
        assert(item.TargetScrollRect == item.mScrollRect)
        assert(item.TargetCustomScrollRect == nil)
        item:OnPointerDown(data)
        item:OnDrag(data)
        item.mPrevPos = {x = 0, y = 50, z = 0}
    )");
    EXPECT_EQ(item->mScrollRect.Get(), list);
    EXPECT_EQ(item->mTotalTime, 0.5f);
    EXPECT_TRUE(item->mIsDown);
    Orvel::Engine::RunFrame(0.1f);  // 50 px along the list: it scrolls
    EXPECT_EQ(
        Eval<std::string>(
            "return table.concat({picked, tostring(item.isMoveScroll), "
            "tostring(item.mIsDown), item.mCurPos.y, tostring(item.selectFunc ~= nil)}, ' ')"),
        "0 true false 0.0 true");
    // Assigning nil from a script empties the optional function as well as the object reference.
    env.DoString(
        "item.selectFunc = nil item.mScrollRect = nil item.IsCustomCurstomScrollRect = true");
    EXPECT_FALSE(item->selectFunc.has_value());
    EXPECT_TRUE(item->IsCustomCurstomScrollRect);
    EXPECT_NE(ErrorOf("item:OnDrag(nil)").find("bad argument"), std::string::npos);
    EXPECT_NE(ErrorOf("item:OnDrag(item)").find("bad argument"), std::string::npos);
}

TEST_F(InputBindingsTest, ARecordReadsAsItsFields) {
    auto data = std::make_shared<Orvel::PointerEventData>();
    data->SetPosition({3, 4});
    data->SetDelta({1, 2});
    data->SetPressPosition({5, 6});
    data->SetButton(Orvel::PointerEventData::InputButton::Right);
    data->SetPointerId(-2);
    // The button arrives as the enum's number, 1 for Right, and object references that were not
    // set read as nil instead of raising an error.
    env.SetGlobal("data", data);
    EXPECT_EQ(Eval<std::string>(R"(
        return table.concat({data.position.y, data.delta.x, data.pressPosition.y, data.button,
            data.pointerId, tostring(data.pointerCurrentRaycast.gameObject),
            tostring(data.pointerPress), tostring(data.pointerDrag)}, " ")
    )"),
              "4.0 1.0 6.0 1 -2 nil nil nil");
}

}  // namespace
