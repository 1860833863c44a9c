/*
 * Gives scripts the tween tasks, the easing curves and the setter functions of the native action
 * library. RegisterActionBindings drives the rest: it binds the setter object, then the curves and
 * task makers, then the curve enumeration, the engine classes the setters take and last the
 * setters themselves. Numbers and vectors from scripts mostly pass through NotNaN on their way in,
 * so a bad value is reported at the call that brought it. A curve can be reached as a static
 * function, as an enumeration value, or as a function object that carries its type number.
 */
#include "core/actions/ScriptBindings.h"

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <lua.hpp>

#include "core/EngineObjectBinding.h"
#include "core/EngineValueBinding.h"
#include "core/NotNaN.h"
#include "core/ScriptBindings.h"
#include "core/actions/TabAction.h"
#include "core/actions/TabHelper.h"
#include "core/actions/TweenCallback.h"
#include "core/actions/ValueSetter.h"
#include "engine/AnimationCurve.h"
#include "engine/Material.h"
#include "engine/Renderer.h"
#include "engine/SkinnedMeshRenderer.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace {

using CurveType = TabAction::CurveType;

// The curve is a template argument, so each instantiation is a plain function that needs no
// captured state and can be bound by its address. The check comes before the curve runs, and the
// error names the argument k.
template <TabAction::CurveFunc Curve>
float CheckedCurve(float k) {
    return Curve(NotNaN(k, "k"));
}

// The curve function GetCurveFunc hands the scripts: a script function of
// k, made for a type that has a curve.
struct CurveFunction {
    // The number is all that is kept. CallCurve looks the native curve up again from it at each
    // call.
    int32_t type = 0;
};

// The body of the function that GetCurveFunc returns to a script. The type sits in the closure's
// first upvalue and k is the first argument: a function made for type 5 and called with 0.5 looks
// up curve 5 and returns its value at 0.5. The looked-up curve is called without a test, so a
// closure may be made only for a type that has one.
int CallCurve(lua_State* L) {
    // Raises a Lua error for anything that is not a number. A string that reads as a number, such
    // as "0.5", is converted and accepted.
    const lua_Number k = luaL_checknumber(L, 1);
    // Tested on the Lua number itself, because this function is called by Lua directly and does
    // not go through CheckedCurve. Raising a Lua error may jump out of the function, so no object
    // with a destructor should be alive here.
    if (std::isnan(k)) return luaL_error(L, "TabAction curve: k is NaN");
    // Push stored an int32_t here, so the conversion cannot fail and the narrowing loses nothing.
    const auto type = static_cast<int32_t>(lua_tointeger(L, lua_upvalueindex(1)));
    lua_pushnumber(L, TabAction::GetCurveFunc(type)(static_cast<float>(k)));
    return 1;
}

}  // namespace

// Teaches the binding layer to hand a CurveFunction to Lua as a callable function. A
// specialization must stand in a namespace that encloses Lua, which is why the unnamed namespace
// is closed before it and opened again after it.
template <>
struct Lua::Stack<CurveFunction> {
    // Leaves one value on the stack: the integer is pushed first and lua_pushcclosure pops it as
    // the upvalue. Each push makes a new closure, so two functions obtained for the same type are
    // not equal in Lua.
    static void Push(lua_State* L, const CurveFunction& curve) {
        lua_pushinteger(L, curve.type);
        lua_pushcclosure(L, &CallCurve, 1);
    }
    // The conversion goes one way. Once in Lua the curve is an ordinary function, and it cannot be
    // read back as a CurveFunction argument.
    static Fail Get(lua_State*, int, CurveFunction&) { return Fail::Type; }
    // In step with Get: no script value counts as this type.
    static int Match(lua_State*, int) { return 0; }
    static const char* Name(lua_State*) { return "curve function"; }
};

namespace {

// Apart from None, each name here is also the name of a static function that BindCurves adds to
// TabAction. A new curve belongs in both lists if scripts are to reach it by value and by direct
// call.
void BindCurveType(Lua::Env& env) {
    using C = CurveType;
    Lua::Enum(env, "TabAction.CurveType")
        .value("None", C::None)
        .value("circleEaseOut", C::circleEaseOut)
        .value("circleEaseIn", C::circleEaseIn)
        .value("circleEaseInOut", C::circleEaseInOut)
        .value("quadEaseOut", C::quadEaseOut)
        .value("quadEaseIn", C::quadEaseIn)
        .value("quadEaseInOut", C::quadEaseInOut)
        .value("cubicEaseIn", C::cubicEaseIn)
        .value("cubicEaseOut", C::cubicEaseOut)
        .value("cubicEaseInOut", C::cubicEaseInOut)
        .value("sineEaseIn", C::sineEaseIn)
        .value("sineEaseOut", C::sineEaseOut)
        .value("sineEaseInOut", C::sineEaseInOut)
        .value("expoEaseIn", C::expoEaseIn)
        .value("expoEaseOut", C::expoEaseOut)
        .value("expoEaseInOut", C::expoEaseInOut)
        .value("quintEaseIn", C::quintEaseIn)
        .value("quintEaseOut", C::quintEaseOut)
        .value("quintEaseInOut", C::quintEaseInOut)
        .value("easeInQuart", C::easeInQuart)
        .value("easeOutQuart", C::easeOutQuart)
        .value("easeInOutQuart", C::easeInOutQuart)
        .value("easeInBack", C::easeInBack)
        .value("easeOutBack", C::easeOutBack)
        .value("easeInOutBack", C::easeInOutBack)
        .value("easeInElastic", C::easeInElastic)
        .value("easeOutElastic", C::easeOutElastic)
        .value("easeInOutElastic", C::easeInOutElastic)
        .value("easeOutBounce", C::easeOutBounce)
        .value("easeInBounce", C::easeInBounce)
        .value("easeInOutBounce", C::easeInOutBounce);
}

// Binds through CheckedCurve rather than by the curve's own address, so a direct call such as
// TabAction.quadEaseIn(k) refuses NaN just as a function from GetCurveFunc does.
void BindCurves(Lua::Class<TabAction>& cls) {
    using A = TabAction;
    cls.staticFunction("circleEaseOut", &CheckedCurve<&A::circleEaseOut>)
        .staticFunction("circleEaseIn", &CheckedCurve<&A::circleEaseIn>)
        .staticFunction("circleEaseInOut", &CheckedCurve<&A::circleEaseInOut>)
        .staticFunction("quadEaseOut", &CheckedCurve<&A::quadEaseOut>)
        .staticFunction("quadEaseIn", &CheckedCurve<&A::quadEaseIn>)
        .staticFunction("quadEaseInOut", &CheckedCurve<&A::quadEaseInOut>)
        .staticFunction("cubicEaseIn", &CheckedCurve<&A::cubicEaseIn>)
        .staticFunction("cubicEaseOut", &CheckedCurve<&A::cubicEaseOut>)
        .staticFunction("cubicEaseInOut", &CheckedCurve<&A::cubicEaseInOut>)
        .staticFunction("sineEaseIn", &CheckedCurve<&A::sineEaseIn>)
        .staticFunction("sineEaseOut", &CheckedCurve<&A::sineEaseOut>)
        .staticFunction("sineEaseInOut", &CheckedCurve<&A::sineEaseInOut>)
        .staticFunction("expoEaseIn", &CheckedCurve<&A::expoEaseIn>)
        .staticFunction("expoEaseOut", &CheckedCurve<&A::expoEaseOut>)
        .staticFunction("expoEaseInOut", &CheckedCurve<&A::expoEaseInOut>)
        .staticFunction("quintEaseIn", &CheckedCurve<&A::quintEaseIn>)
        .staticFunction("quintEaseOut", &CheckedCurve<&A::quintEaseOut>)
        .staticFunction("quintEaseInOut", &CheckedCurve<&A::quintEaseInOut>)
        .staticFunction("easeInQuart", &CheckedCurve<&A::easeInQuart>)
        .staticFunction("easeOutQuart", &CheckedCurve<&A::easeOutQuart>)
        .staticFunction("easeInOutQuart", &CheckedCurve<&A::easeInOutQuart>)
        .staticFunction("easeInBack", &CheckedCurve<&A::easeInBack>)
        .staticFunction("easeOutBack", &CheckedCurve<&A::easeOutBack>)
        .staticFunction("easeInOutBack", &CheckedCurve<&A::easeInOutBack>)
        .staticFunction("easeInElastic", &CheckedCurve<&A::easeInElastic>)
        .staticFunction("easeOutElastic", &CheckedCurve<&A::easeOutElastic>)
        .staticFunction("easeInOutElastic", &CheckedCurve<&A::easeInOutElastic>)
        .staticFunction("easeOutBounce", &CheckedCurve<&A::easeOutBounce>)
        .staticFunction("easeInBounce", &CheckedCurve<&A::easeInBounce>)
        .staticFunction("easeInOutBounce", &CheckedCurve<&A::easeInOutBounce>);
}

// The curve crosses as its enumeration value or its plain number, which are
// one thing to a script; left out it is None.
std::shared_ptr<CSTab> Tween(TweenCallback callBack, float beginValue, float endValue,
                             float duration, std::optional<int32_t> type) {
    // The callback is moved, since the task is its only user from here on. The type number is
    // passed on as it came, without a test. If several numbers are NaN, which of them the error
    // names is not fixed, because C++ leaves the order of evaluating arguments open.
    return TabAction::Tween(std::move(callBack), NotNaN(beginValue, "beginValue"),
                            NotNaN(endValue, "endValue"), NotNaN(duration, "duration"),
                            type.value_or(0));
}

// A nil curve is taken: the task's start reports it.
std::shared_ptr<CSTab> Curve(TweenCallback callBack, float beginValue, float endValue,
                             std::optional<std::shared_ptr<Orvel::AnimationCurve>> curve,
                             std::optional<float> ratio) {
    // A curve left out and a nil one both become a null pointer. A ratio left out becomes 1.
    return TabAction::Curve(std::move(callBack), NotNaN(beginValue, "beginValue"),
                            NotNaN(endValue, "endValue"), curve.value_or(nullptr),
                            NotNaN(ratio.value_or(1.0f), "ratio"));
}

// The targets the setters take, known to scripts by their engine names.
// The action library binds on its own as well as after the core.
void BindSetterTargets(Lua::Env& env) {
    // Object and Component must be known first, since the classes below name them as bases.
    DeclareEngineBaseClasses(env);
    // The classes are bound here by name and base only, without members. Where another library
    // binds one too, as RegisterSliderBindings does for Orvel.Slider, the name and the base must
    // be the same in both places. Transform precedes RectTransform, which derives from it.
    Lua::Class<Orvel::Transform>(env, "Orvel.Transform").base<Orvel::Component>();
    Lua::RegisterEngineClass<Orvel::RectTransform>();
    Lua::RegisterEngineClass<Orvel::Image>();
    Lua::RegisterEngineClass<Orvel::CanvasGroup>();
    Lua::RegisterEngineClass<Orvel::Material>();
    Lua::Class<Orvel::RectTransform>(env, "Orvel.RectTransform").base<Orvel::Transform>();
    Lua::Class<Orvel::Image>(env, "Orvel.Image").base<Orvel::Component>();
    Lua::Class<Orvel::CanvasGroup>(env, "Orvel.CanvasGroup").base<Orvel::Component>();
    Lua::Class<Orvel::Material>(env, "Orvel.Material").base<Orvel::Object>();
    // Renderer goes before SkinnedMeshRenderer for the same reason: the derived class names it as
    // its base.
    Lua::RegisterEngineClass<Orvel::Renderer>();
    Lua::RegisterEngineClass<Orvel::SkinnedMeshRenderer>();
    Lua::RegisterEngineClass<Orvel::Slider>();
    Lua::Class<Orvel::Renderer>(env, "Orvel.Renderer").base<Orvel::Component>();
    Lua::Class<Orvel::SkinnedMeshRenderer>(env, "Orvel.SkinnedMeshRenderer")
        .base<Orvel::Renderer>();
    Lua::Class<Orvel::Slider>(env, "Orvel.Slider").base<Orvel::Component>();
    // The one class here with a constructor and no engine base: scripts make a block themselves
    // and pass it to the renderer form of SetMaterialColor.
    Lua::Class<Orvel::MaterialPropertyBlock>(env, "Orvel.MaterialPropertyBlock").ctor<>();
}

// A 4-vector as a table {x, y, z, w}.
Orvel::Vector4 Vector4Of(const Lua::Table& table) {
    // The components are read by name, so a plain list {1, 2, 3, 4} does not supply them. The
    // vector is checked as a whole, so the error says "target" whichever component is NaN.
    return NotNaN(Orvel::Vector4{table.Get<float>("x"), table.Get<float>("y"),
                                 table.Get<float>("z"), table.Get<float>("w")},
                  "target");
}

// A vector crosses as a table, so the table form and the target-vector form
// are one; x, y, z given as numbers are the target too. A UI camera may be
// nil (an overlay canvas). NaN in a value would reach the object's transform
// on every call: refused, naming the argument.
void BindTabHelper(Lua::Env& env) {
    using H = TabHelper;
    using Orvel::Quaternion;
    using Orvel::RectTransform;
    using Orvel::Transform;
    using Orvel::Vector3;
    using Camera = std::optional<Orvel::Camera*>;
    // Turns a missing or nil camera into a null pointer. The three functions that take a camera
    // share it.
    auto ui = [](const Camera& camera) { return camera.value_or(nullptr); };
    // Joins three plain numbers into one vector for the overloads without a table. The error names
    // all three together, not the one that was NaN.
    auto xyz = [](float x, float y, float z) { return NotNaN(Vector3{x, y, z}, "x, y, z"); };
    // Names bound more than once are overloads, and within each name the forms differ in their
    // number of arguments: SetLocalPosition takes two, three or four. Keep that when adding a
    // form, so that a call stays unambiguous. The lambdas choose one native overload by their
    // parameter types and add the checks. A setter bound directly by its address must have a
    // single signature in TabHelper, or the address becomes ambiguous and the binding no longer
    // compiles.
    Lua::Class<TabHelper>(env, "TabHelper")
        .staticFunction("SetMaterialColor",
                        [](Orvel::Material* m, std::string name) {
                            return H::SetMaterialColor(m, std::move(name));
                        })
        .staticFunction("SetMaterialColor",
                        [](Orvel::Renderer* r, std::shared_ptr<Orvel::MaterialPropertyBlock> block,
                           std::string name) {
                            // The block is held by shared ownership, and this call's share is
                            // moved on to the setter.
                            return H::SetMaterialColor(r, std::move(block), std::move(name));
                        })
        .staticFunction("SetSliderValue", &H::SetSliderValue)
        .staticFunction("SetFillAmount", &H::SetFillAmount)
        .staticFunction("SetMaterialValueByKey",
                        [](Orvel::SkinnedMeshRenderer* r, std::string name, const Lua::Table& to) {
                            // The table is copied into a Vector4 at once, so a script that changes
                            // the table afterwards does not change the target.
                            return H::SetMaterialValueByKey(r, std::move(name), Vector4Of(to));
                        })
        .staticFunction("SetImageAlpha", &H::SetImageAlpha)
        .staticFunction("SetScale", &H::SetScale)
        .staticFunction("SetCanvasGroup", &H::SetCanvasGroup)
        .staticFunction(
            "SetDirection",
            [](Transform* t, Vector3 d) { return H::SetDirection(t, NotNaN(d, "direction")); })
        .staticFunction("SetDirection",
                        [](Transform* t, Quaternion r, Quaternion to) {
                            return H::SetDirection(t, r, NotNaN(to, "targetRotation"));
                        })
        .staticFunction(
            "SetPosition",
            [](Transform* t, Vector3 to) { return H::SetPosition(t, NotNaN(to, "target")); })
        .staticFunction("SetPosition",
                        [](Transform* t, Vector3 from, Vector3 to) {
                            // Three arguments: the transform, the start and the target. The form
                            // above has no start.
                            return H::SetPosition(t, NotNaN(from, "start"), NotNaN(to, "target"));
                        })
        .staticFunction("SetPositionX",
                        [](Transform* t, float from, float to) {
                            // Each number is checked under its own name: SetPositionX(t, 0/0, 5)
                            // is refused for beginX, not for targetX.
                            return H::SetPositionX(t, NotNaN(from, "beginX"),
                                                   NotNaN(to, "targetX"));
                        })
        .staticFunction(
            "SetLocalPositionX",
            [](Transform* t, float to) { return H::SetLocalPositionX(t, NotNaN(to, "targetX")); })
        .staticFunction(
            "SetLocalPositionY",
            [](Transform* t, float to) { return H::SetLocalPositionY(t, NotNaN(to, "targetY")); })
        .staticFunction(
            "SetLocalPosition",
            [](Transform* t, Vector3 to) { return H::SetLocalPosition(t, NotNaN(to, "target")); })
        .staticFunction("SetLocalPosition",
                        [xyz](Transform* t, float x, float y, float z) {
                            // SetLocalPosition(t, 1, 2, 3) arrives as the vector {1, 2, 3}, the
                            // same target that the table {x=1, y=2, z=3} gives in the two-argument
                            // form.
                            return H::SetLocalPosition(t, xyz(x, y, z));
                        })
        .staticFunction("SetLocalPosition",
                        [](Transform* t, Vector3 from, Vector3 to) {
                            return H::SetLocalPosition(t, NotNaN(from, "start"),
                                                       NotNaN(to, "target"));
                        })
        .staticFunction(
            "SetFoward",
            [](Transform* t, Vector3 f) { return H::SetFoward(t, NotNaN(f, "forward")); })
        .staticFunction("SetAnchoredPosition",
                        [](RectTransform* r, Vector3 to) {
                            return H::SetAnchoredPosition(r, NotNaN(to, "target"));
                        })
        .staticFunction("SetAnchoredPosition",
                        [xyz](RectTransform* r, float x, float y, float z) {
                            // The numbers form, built by the same helper as the one of
                            // SetLocalPosition.
                            return H::SetAnchoredPosition(r, xyz(x, y, z));
                        })
        .staticFunction("SetAnchoredPosition",
                        [](RectTransform* r, Vector3 from, Vector3 to) {
                            return H::SetAnchoredPosition(r, NotNaN(from, "start"),
                                                          NotNaN(to, "target"));
                        })
        .staticFunction("SetLocalEulerAngles",
                        [](Transform* t, Vector3 from, Vector3 to) {
                            return H::SetLocalEulerAngles(t, NotNaN(from, "start"),
                                                          NotNaN(to, "target"));
                        })
        .staticFunction("SetEulerAngles",
                        [](Transform* t, Vector3 from, Vector3 to) {
                            return H::SetEulerAngles(t, NotNaN(from, "start"),
                                                     NotNaN(to, "target"));
                        })
        .staticFunction("MoveToTarget",
                        [](Transform* target, Transform* t) { return H::MoveToTarget(target, t); })
        .staticFunction("MoveToTarget",
                        [](Transform* target, Transform* t, Vector3 from) {
                            // The target comes first and the other transform second, whereas the
                            // setters above take their transform first. Both are transforms, so
                            // swapping them raises no type error.
                            return H::MoveToTarget(target, t, NotNaN(from, "start"));
                        })
        .staticFunction("MoveToTargetAndOffset",
                        [](Transform* target, Transform* t, Vector3 offset) {
                            return H::MoveToTargetAndOffset(target, t, NotNaN(offset, "offset"));
                        })
        .staticFunction("MoveTowardsMidPoint",
                        [](Transform* a, Transform* b, Transform* t) {
                            return H::MoveTowardsMidPoint(a, b, t);
                        })
        .staticFunction("MoveTowardsMidPoint",
                        [](Transform* a, Transform* b, Transform* t, Vector3 offset) {
                            // The offset is a fourth argument after the three transforms. Without
                            // it the shorter form above is called, which has no number to check.
                            return H::MoveTowardsMidPoint(a, b, t, NotNaN(offset, "offset"));
                        })
        .staticFunction("UIMoveToPosition",
                        [ui](Vector3 point, Transform* t, Camera camera) {
                            // The point comes first here, then the transform, then the camera.
                            return H::UIMoveToPosition(NotNaN(point, "worldPoint"), t, ui(camera));
                        })
        .staticFunction("UIMoveToWorldPosition",
                        [ui](Vector3 from, Vector3 to, Transform* t, Camera camera) {
                            return H::UIMoveToWorldPosition(NotNaN(from, "from"), NotNaN(to, "to"),
                                                            t, ui(camera));
                        })
        .staticFunction("UIRotateToAngle",
                        [](Vector3 from, Vector3 to, Transform* t) {
                            return H::UIRotateToAngle(NotNaN(from, "from"), NotNaN(to, "to"), t);
                        })
        .staticFunction("WorldObjMoveToUiPos",
                        [ui](RectTransform* target, Transform* t, Camera camera) {
                            // The target is given as an object rather than a vector, so there is
                            // no number to check and only the camera needs converting.
                            return H::WorldObjMoveToUiPos(target, t, ui(camera));
                        });
}

}  // namespace

// The entry point of the action library. It can run without the core bindings, because
// BindSetterTargets declares the engine classes it needs by itself.
void RegisterActionBindings(Lua::Env& env) {
    // No constructor is bound here, so this binding gives scripts no way to make a setter, only to
    // call one that native code handed them.
    Lua::Class<ValueSetter>(env, "ValueSetter")
        .method("Invoke", [](const ValueSetter& setter, float value) {
            // Checked before the setter runs, so a NaN from a script changes nothing on the
            // target.
            setter.Invoke(NotNaN(value, "value"));
        });
    // Kept in a named variable because BindCurves takes it by reference and the task makers are
    // then added to the same class.
    Lua::Class<TabAction> cls(env, "TabAction");
    BindCurves(cls);
    cls.staticFunction("GetCurveFunc",
                       [](int32_t type) -> std::optional<CurveFunction> {
                           // A type without a curve gives an empty result in place of a function.
                           // This test is what lets CallCurve use its own lookup unchecked.
                           if (!TabAction::GetCurveFunc(type)) return std::nullopt;
                           // Stack<CurveFunction>::Push turns this into the Lua function.
                           return CurveFunction{type};
                       })
        .staticFunction("Tween", &Tween)
        .staticFunction("Curve", &Curve);
    BindCurveType(env);
    // Names the target classes before BindTabHelper binds the functions that take them.
    BindSetterTargets(env);
    BindTabHelper(env);
}
