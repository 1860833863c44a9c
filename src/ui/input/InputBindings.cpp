/*
 * Builds the Lua classes over the C++ input code, one Bind function per subject, run in turn by
 * RegisterUiInputBindings on a single Lua environment. Many entries are plain member pointers.
 * Lambdas step in where a signature has to be adapted: touches become shared copies, absent
 * objects become null pointers, event references become pointers, and script functions become
 * closures stored under an identity. The component classes are registered as engine classes before
 * their Lua class is described.
 */
#include "ui/input/InputBindings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "core/EngineObjectBinding.h"
#include "core/EngineValueBinding.h"
#include "core/EventBinding.h"
#include "core/PointerEventDataBinding.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/ScrollRect.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"
#include "native/LuaRef.h"
#include "ui/input/CustomMouseEvent.h"
#include "ui/input/InputExt.h"
#include "ui/input/InputHelper.h"
#include "ui/input/ItemOnDrag.h"
#include "ui/input/UIPointerEvent.h"
#include "ui/scroll/CustomScrollRect.h"

namespace {

using Orvel::Touch;

// Makes a heap copy of the touch, held through the shared pointer. A script that changes its
// fields changes neither the engine's record nor the facade's list; to inject the change it has to
// pass the touch to InputExt.UpdateTouch.
std::shared_ptr<Touch> Share(const Touch& touch) {
    return std::make_shared<Touch>(touch);
}

// The constructor without arguments gives a script a fresh touch to fill. When it is passed to
// UpdateTouch as the first of the list, position and phase matter most: they set the injected
// mouse position and the button flags.
void BindTouch(Lua::Env& env) {
    Lua::Enum(env, "Orvel.TouchPhase")
        .value("Began", Orvel::TouchPhase::Began)
        .value("Moved", Orvel::TouchPhase::Moved)
        .value("Stationary", Orvel::TouchPhase::Stationary)
        .value("Ended", Orvel::TouchPhase::Ended)
        .value("Canceled", Orvel::TouchPhase::Canceled);
    // A touch crosses as a copy of the engine's record, every field readable
    // and writable, so that a script can fill one for the facade.
    Lua::Class<Touch>(env, "Orvel.Touch")
        .ctor<>()
        .property("fingerId", &Touch::fingerId)
        .property("position", &Touch::position)
        .property("rawPosition", &Touch::rawPosition)
        .property("deltaPosition", &Touch::deltaPosition)
        .property("deltaTime", &Touch::deltaTime)
        .property("tapCount", &Touch::tapCount)
        .property("phase", &Touch::phase)
        .property("type", &Touch::type)
        .property("pressure", &Touch::pressure)
        .property("maximumPossiblePressure", &Touch::maximumPossiblePressure)
        .property("radius", &Touch::radius)
        .property("radiusVariance", &Touch::radiusVariance)
        .property("altitudeAngle", &Touch::altitudeAngle)
        .property("azimuthAngle", &Touch::azimuthAngle);
}

// Binds static members only, since InputExt cannot be constructed. Writing false to the
// openTestMode property clears the injected touches and flags, while SetOpenTestMode(false) keeps
// them. The properties mouseDown, mouseMove and mouseUp read the injected flags in either mode,
// whereas the GetMouseButton functions read the engine outside test mode. touchCount has no
// setter: the injected count changes through UpdateTouch and ClearInput.
void BindInputExt(Lua::Env& env) {
    Lua::Class<InputExt>(env, "InputExt")
        .staticProperty("openTestMode", &InputExt::openTestMode, &InputExt::set_openTestMode)
        .staticFunction("SetOpenTestMode", &InputExt::SetOpenTestMode)
        .staticFunction("ClearInput", &InputExt::ClearInput)
        .staticProperty("mousePresent", &InputExt::mousePresent)
        .staticProperty("mousePosition", &InputExt::mousePosition, &InputExt::SetMousePosition)
        .staticProperty("touchCount", &InputExt::touchCount)
        .staticFunction("GetTouch", [](int32_t index) { return Share(InputExt::GetTouch(index)); })
        .staticFunction("UpdateTouch", &InputExt::UpdateTouch)
        .staticFunction("getNewTouch", [] { return Share(InputExt::getNewTouch()); })
        .staticFunction("GetMouseButtonDown", &InputExt::GetMouseButtonDown)
        .staticFunction("GetMouseButton", &InputExt::GetMouseButton)
        .staticFunction("GetMouseButtonUp", &InputExt::GetMouseButtonUp)
        .staticProperty("mouseDown", &InputExt::mouseDown, &InputExt::SetMouseDown)
        .staticProperty("mouseMove", &InputExt::mouseMove, &InputExt::SetMouseMove)
        .staticProperty("mouseUp", &InputExt::mouseUp, &InputExt::SetMouseUp);
}

void BindInputHelper(Lua::Env& env) {
    using H = Framework::InputHelper;
    using Target = std::optional<Orvel::GameObject*>;
    // An absent target is turned into null, for which both target queries answer false.
    // GetTouchByFingerId hands out a copy, so a script that writes to the touch it gets for an
    // unknown id cannot alter the fallback touch shared by later calls.
    Lua::Class<H>(env, "Framework.InputHelper")
        .staticFunction("IsPointerOverSceneObject", &H::IsPointerOverSceneObject)
        .staticFunction("IsPointerOverSceneObjectEx", &H::IsPointerOverSceneObjectEx)
        .staticFunction("GetTouchByFingerId",
                        [](int32_t fingerId) { return Share(H::GetTouchByFingerId(fingerId)); })
        .staticFunction("GetFirstPickSceneObject", &H::GetFirstPickSceneObject)
        .staticFunction(
            "IsPointerSelectedTarget",
            [](Target target) { return H::IsPointerSelectedTarget(target.value_or(nullptr)); })
        .staticFunction("IsPointerOverTarget", [](Target target) {
            return H::IsPointerOverTarget(target.value_or(nullptr));
        });
}

void BindUIPointerEvent(Lua::Env& env) {
    using P = Kiv::CustomUI::UIPointerEvent;
    Lua::RegisterEngineClass<P>();
    // Each event getter takes the address of the reference its accessor returns, so that the
    // script subscribes to the component's own event and not to a copy. The events have no setter
    // and cannot be replaced from a script; LongPressTime can be both read and written.
    Lua::Class<P>(env, "Kiv.CustomUI.UIPointerEvent")
        .base<Orvel::Component>()
        .property("LongPressTime", &P::LongPressTime, &P::SetLongPressTime)
        .property("OnPointerDown", [](P& p) { return &p.OnPointerDown(); })
        .property("OnPointerUp", [](P& p) { return &p.OnPointerUp(); })
        .property("OnPointerEnter", [](P& p) { return &p.OnPointerEnter(); })
        .property("OnPointerExit", [](P& p) { return &p.OnPointerExit(); })
        .property("OnPointerClick", [](P& p) { return &p.OnPointerClick(); })
        .property("OnBeginPointerLongPress", [](P& p) { return &p.OnBeginPointerLongPress(); })
        .property("OnPointerLongPress", [](P& p) { return &p.OnPointerLongPress(); })
        .property("OnEndPointerLongPress", [](P& p) { return &p.OnEndPointerLongPress(); });
}

// A script function as a listener of the mouse lists: known by its own
// identity, and silent once its environment has ended.
std::function<void()> ScriptAction(const Lua::ListenerFunction& fn) {
    // The closure keeps its own copy of fn, because the argument it was made from is gone once the
    // Add call returns.
    return [fn] {
        // Tested at each invocation and not when the listener is added, since the environment can
        // end while the component and its lists live on.
        if (fn.env->alive) fn.function.Call();
    };
}

void BindCustomMouseEvent(Lua::Env& env) {
    using M = CustomMouseEvent;
    using Fn = Lua::ListenerFunction;
    Lua::RegisterEngineClass<M>();
    // Two std::function objects cannot be compared, so removal rests on the identity that
    // ListenerFunction carries: the Add methods store the closure under fn.identity, and the
    // Remove methods look up the same value. Enable is bound by its getter alone, so scripts can
    // read it but not set it.
    Lua::Class<M>(env, "CustomMouseEvent")
        .base<Orvel::Component>()
        .property("Enable", &M::Enable)
        .method("AddMouseDownListener",
                [](M& m, Fn fn) { m.AddMouseDownListener(fn.identity, ScriptAction(fn)); })
        .method("RemoveMouseDownListener",
                [](M& m, Fn fn) { m.RemoveMouseDownListener(fn.identity); })
        .method("AddMouseUpListener",
                [](M& m, Fn fn) { m.AddMouseUpListener(fn.identity, ScriptAction(fn)); })
        .method("RemoveMouseUpListener", [](M& m, Fn fn) { m.RemoveMouseUpListener(fn.identity); })
        .method("AddMouseClickedListener",
                [](M& m, Fn fn) { m.AddMouseClickedListener(fn.identity, ScriptAction(fn)); })
        .method("RemoveMouseClickedListener",
                [](M& m, Fn fn) { m.RemoveMouseClickedListener(fn.identity); });
}

// Binds the data members directly, so a script's write takes effect without any setter in between.
// Setting mIsDown to false during a press, for example, stops Update from judging it, and the
// release then still calls endFunc. The elapsed time and isTriggerEvent are not bound.
void BindItemOnDragState(Lua::Class<ItemOnDrag>& cls) {
    using I = ItemOnDrag;
    cls.property("mIsDown", &I::mIsDown)
        .property("mBorderDis", &I::mBorderDis)
        .property("mTotalTime", &I::mTotalTime)
        .property("mCurPos", &I::mCurPos)
        .property("mPrevPos", &I::mPrevPos)
        .property("isMoveScroll", &I::isMoveScroll)
        .property("selectFunc", &I::selectFunc)
        .property("endFunc", &I::endFunc)
        .property("IsCustomCurstomScrollRect", &I::IsCustomCurstomScrollRect);
}

void BindItemOnDragLists(Lua::Class<ItemOnDrag>& cls) {
    using I = ItemOnDrag;
    using List = std::optional<Orvel::ScrollRect*>;
    using CustomList = std::optional<CustomScrollRect*>;
    // The Target properties run getters that search the parents and store what they find, while
    // mScrollRect and mCustomScrollRect read the stored reference without a search. Writes store
    // the list whatever the configured kind: a custom list set while IsCustomCurstomScrollRect is
    // false is kept, but TargetCustomScrollRect answers null until the flag is true. An absent
    // list clears the reference, so the next Target read of the configured kind searches again.
    cls.method("UpdateScrollRect",
               [](I& item, List list) { item.UpdateScrollRect(list.value_or(nullptr)); })
        .property(
            "TargetScrollRect", [](I& item) { return Lua::EngineObject{item.TargetScrollRect()}; },
            [](I& item, List list) { item.SetTargetScrollRect(list.value_or(nullptr)); })
        .property(
            "TargetCustomScrollRect",
            [](I& item) { return Lua::EngineObject{item.TargetCustomScrollRect()}; },
            [](I& item, CustomList list) {
                item.SetTargetCustomScrollRect(list.value_or(nullptr));
            })
        .property(
            "mScrollRect", [](const I& item) { return Lua::EngineObject{item.mScrollRect.Get()}; },
            [](I& item, List list) { item.mScrollRect = list.value_or(nullptr); })
        .property(
            "mCustomScrollRect",
            [](const I& item) { return Lua::EngineObject{item.mCustomScrollRect.Get()}; },
            [](I& item, CustomList list) { item.mCustomScrollRect = list.value_or(nullptr); });
}

void BindItemOnDrag(Lua::Env& env) {
    using I = ItemOnDrag;
    using Data = Orvel::PointerEventData;
    Lua::RegisterEngineClass<I>();
    // Kept as a named object because the two helpers below go on adding members to this same
    // class.
    Lua::Class<I> cls(env, "ItemOnDrag");
    cls.base<Orvel::Component>()
        .method("SetRefreshLuaFunction", &I::SetRefreshLuaFunction)
        .method("SetReleaseCallback", &I::SetReleaseCallback)
        .method("UpdateTotalTime", &I::UpdateTotalTime)
        .method("OnPointerDown", [](I& item, Data& data) { item.OnPointerDown(data); })
        .method("OnPointerUp", [](I& item, Data& data) { item.OnPointerUp(data); })
        .method("OnBeginDrag", [](I& item, Data& data) { item.OnBeginDrag(data); })
        .method("OnDrag", [](I& item, Data& data) { item.OnDrag(data); })
        .method("OnEndDrag", [](I& item, Data& data) { item.OnEndDrag(data); });
    BindItemOnDragLists(cls);
    BindItemOnDragState(cls);
}

}  // namespace

// Shared types come ahead of their users: PointerEventData is a parameter of the ItemOnDrag
// handlers, and Touch is what InputExt and InputHelper hand out.
void RegisterUiInputBindings(Lua::Env& env) {
    Lua::BindPointerEventData(env);
    BindTouch(env);
    BindInputExt(env);
    BindInputHelper(env);
    BindUIPointerEvent(env);
    BindCustomMouseEvent(env);
    BindItemOnDrag(env);
}
