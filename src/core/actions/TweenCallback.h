#pragma once
// What a tween reports its value to: a script function, a host setter
// (called with no script in between), or nothing, which only suppresses the
// reports. Scripts pass a function, a ValueSetter or nil.
#include <memory>
#include <optional>
#include <utility>

#include <lua.hpp>

#include "core/actions/ValueSetter.h"
#include "native/LuaRef.h"
#include "native/LuaStack.h"

class TweenCallback {
public:
    TweenCallback() = default;
    TweenCallback(Lua::Function script) : script_(std::move(script)) {}
    TweenCallback(std::shared_ptr<const ValueSetter> setter) : setter_(std::move(setter)) {}

    explicit operator bool() const { return setter_ || script_; }

    // A script error raised by the function reaches the caller as Lua::Error.
    void operator()(float value) const {
        if (setter_) return setter_->Invoke(value);
        if (script_) script_->Call(value);
    }

private:
    std::optional<Lua::Function> script_;
    std::shared_ptr<const ValueSetter> setter_;
};

template <>
struct Lua::Stack<TweenCallback> {
    static Fail Get(lua_State* L, int index, TweenCallback& out) {
        if (lua_isnoneornil(L, index)) {
            out = TweenCallback();
            return Fail::None;
        }
        if (lua_isfunction(L, index)) {
            Function fn;
            const Fail f = Stack<Function>::Get(L, index, fn);
            if (f == Fail::None) out = TweenCallback(std::move(fn));
            return f;
        }
        std::shared_ptr<ValueSetter> setter;
        const Fail f = Stack<std::shared_ptr<ValueSetter>>::Get(L, index, setter);
        if (f == Fail::None) out = TweenCallback(std::shared_ptr<const ValueSetter>(setter));
        return f;
    }
    static int Match(lua_State* L, int index) {
        if (lua_isnoneornil(L, index) || lua_isfunction(L, index)) return 2;
        return Stack<std::shared_ptr<ValueSetter>>::Match(L, index);
    }
    static const char* Name(lua_State*) { return "function or ValueSetter"; }
};
