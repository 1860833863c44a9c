#include "core/actions/ScriptBindings.h"

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <lua.hpp>

#include "core/actions/TabAction.h"
#include "core/actions/TweenCallback.h"
#include "core/actions/ValueSetter.h"
#include "engine/AnimationCurve.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace {

using CurveType = TabAction::CurveType;

// A number that is not one would make a tween report NaN every frame or,
// as a duration, never end: refused, naming the argument.
float Number(float value, const char* name) {
    if (std::isnan(value)) throw std::invalid_argument(std::string(name) + " is NaN");
    return value;
}

template <TabAction::CurveFunc Curve>
float CheckedCurve(float k) {
    return Curve(Number(k, "k"));
}

// The curve function GetCurveFunc hands the scripts: a script function of
// k, made for a type that has a curve.
struct CurveFunction {
    int32_t type = 0;
};

int CallCurve(lua_State* L) {
    const lua_Number k = luaL_checknumber(L, 1);
    if (std::isnan(k)) return luaL_error(L, "TabAction curve: k is NaN");
    const auto type = static_cast<int32_t>(lua_tointeger(L, lua_upvalueindex(1)));
    lua_pushnumber(L, TabAction::GetCurveFunc(type)(static_cast<float>(k)));
    return 1;
}

}  // namespace

template <>
struct Lua::Stack<CurveFunction> {
    static void Push(lua_State* L, const CurveFunction& curve) {
        lua_pushinteger(L, curve.type);
        lua_pushcclosure(L, &CallCurve, 1);
    }
    static Fail Get(lua_State*, int, CurveFunction&) { return Fail::Type; }
    static int Match(lua_State*, int) { return 0; }
    static const char* Name(lua_State*) { return "curve function"; }
};

namespace {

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
    return TabAction::Tween(std::move(callBack), Number(beginValue, "beginValue"),
                            Number(endValue, "endValue"), Number(duration, "duration"),
                            type.value_or(0));
}

// A nil curve is taken: the task's start reports it.
std::shared_ptr<CSTab> Curve(TweenCallback callBack, float beginValue, float endValue,
                             std::optional<std::shared_ptr<Orvel::AnimationCurve>> curve,
                             std::optional<float> ratio) {
    return TabAction::Curve(std::move(callBack), Number(beginValue, "beginValue"),
                            Number(endValue, "endValue"), curve.value_or(nullptr),
                            Number(ratio.value_or(1.0f), "ratio"));
}

}  // namespace

void RegisterActionBindings(Lua::Env& env) {
    Lua::Class<ValueSetter>(env, "ValueSetter")
        .method("Invoke", [](const ValueSetter& setter, float value) {
            setter.Invoke(Number(value, "value"));
        });
    Lua::Class<TabAction> cls(env, "TabAction");
    BindCurves(cls);
    cls.staticFunction("GetCurveFunc",
                       [](int32_t type) -> std::optional<CurveFunction> {
                           if (!TabAction::GetCurveFunc(type)) return std::nullopt;
                           return CurveFunction{type};
                       })
        .staticFunction("Tween", &Tween)
        .staticFunction("Curve", &Curve);
    BindCurveType(env);
}
