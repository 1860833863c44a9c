#pragma once
// A script argument together with the life of the environment it came from.
// The SDK's registries outlive a restart of the scripts; a callback that holds
// a script function or table registers with this life, so the registry drops
// it unrun once that environment is gone.
//
//     env.Bind("Host.Zendri.SDK.ZendriSDK.Init", [](ScriptArg<Lua::Function> fn) {
//         ZendriSDK::Init([f = fn.value] { f.Call(); }, fn.life);
//     });
//
// Converts as T does; the life is that of the calling state. An optional
// argument is a std::optional<ScriptArg<T>>: nothing needs no life.
#include <lua.hpp>

#include "native/LuaRef.h"
#include "native/LuaStack.h"
#include "sdk/bridge/ScriptLife.h"

namespace Zendri::SDK {

template <class T>
struct ScriptArg {
    T value{};
    ScriptLife life;
};

// The life of the environment a script value belongs to; none for a value
// that belongs to no environment.
ScriptLife LifeOf(const Lua::Value& value);

}  // namespace Zendri::SDK

template <class T>
struct Lua::Stack<Zendri::SDK::ScriptArg<T>> {
    static void Push(lua_State* L, const Zendri::SDK::ScriptArg<T>& v) {
        Stack<T>::Push(L, v.value);
    }
    static Fail Get(lua_State* L, int index, Zendri::SDK::ScriptArg<T>& out) {
        if (Fail f = Stack<T>::Get(L, index, out.value); f != Fail::None) return f;
        out.life = Zendri::SDK::ScriptLife(L);
        return Fail::None;
    }
    static int Match(lua_State* L, int index) { return Stack<T>::Match(L, index); }
    static const char* Name(lua_State* L) { return Stack<T>::Name(L); }
};
