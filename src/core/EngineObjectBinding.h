#pragma once
// Engine objects cross into scripts weakly: the script's value holds an
// Orvel::Ref, so an object destroyed by the engine reads as destroyed (a
// script error on use) instead of leaving the script a dangling pointer.
// Include this before binding any class derived from Orvel::Object.
#include <concepts>

#include <lua.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "native/LuaEnvCore.h"
#include "native/LuaObject.h"

namespace Lua {
class Env;

template <class T>
requires std::derived_from<T, Orvel::Object>
struct ObjectTraits<T> {
    using Handle = Orvel::Ref<T>;
    static Handle MakeHandle(T* object) { return Handle(object); }
    static T* Resolve(const Handle& handle) { return handle.Get(); }
};

// An engine object the host holds by a base pointer (a catalog result is an
// Orvel::Object*), crossing as the most derived class bound for it: an
// instance reaches the script as an Orvel.GameObject with its members, not
// as a bare Orvel.Object. Null and destroyed objects cross as nil.
struct EngineObject {
    Orvel::Object* object = nullptr;
};

namespace detail {

template <class T>
bool PushAsBound(lua_State* L, Orvel::Object* object) {
    auto* typed = dynamic_cast<T*>(object);
    if (!typed || !EnvCore::From(L).Class(KeyOf<T>())) return false;
    Stack<T*>::Push(L, typed);
    return true;
}

// Most derived first; a class bound later joins this list.
template <class... T>
void PushMostDerived(lua_State* L, Orvel::Object* object) {
    if ((PushAsBound<T>(L, object) || ...)) return;
    Stack<Orvel::Object*>::Push(L, object);
}

}  // namespace detail

template <>
struct Stack<EngineObject> {
    static void Push(lua_State* L, const EngineObject& v) {
        if (Orvel::IsNull(v.object)) return lua_pushnil(L);
        detail::PushMostDerived<Orvel::Transform, Orvel::Component, Orvel::GameObject>(L, v.object);
    }
    static Fail Get(lua_State*, int, EngineObject&) { return Fail::Type; }
    static int Match(lua_State*, int) { return 0; }
    static const char* Name(lua_State*) { return "engine object"; }
};

}  // namespace Lua
