#pragma once
// Engine objects cross into scripts weakly: the script's value holds an
// Orvel::Ref, so an object destroyed by the engine reads as destroyed (a
// script error on use) instead of leaving the script a dangling pointer.
// Include this before binding any class derived from Orvel::Object.
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <lua.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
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

// An engine class the host knows by its C++ type at run time: to hand an
// object held by a base pointer over as its own class, and to find the
// components of a type a script names (go:GetComponent(Host.Orvel.Camera)).
struct EngineClass {
    detail::ClassKey key = nullptr;
    bool isComponent = false;
    bool (*isA)(const Orvel::Object*) = nullptr;
    void (*push)(lua_State*, Orvel::Object*) = nullptr;
};

namespace detail {

template <class T>
EngineClass MakeEngineClass() {
    return {
        KeyOf<T>(), std::is_base_of_v<Orvel::Component, T>,
        [](const Orvel::Object* object) { return dynamic_cast<const T*>(object) != nullptr; },
        [](lua_State* L, Orvel::Object* object) { Stack<T*>::Push(L, dynamic_cast<T*>(object)); }};
}

// Process-wide, main thread only; the engine's own classes are there from
// the start. A class counts in an environment once it is bound there (looked
// up by FindClass: the call path's class cache would keep a miss of a class
// bound later).
inline std::vector<EngineClass>& EngineClasses() {
    static std::vector<EngineClass> classes{
        MakeEngineClass<Orvel::Object>(), MakeEngineClass<Orvel::GameObject>(),
        MakeEngineClass<Orvel::Component>(), MakeEngineClass<Orvel::Transform>(),
        MakeEngineClass<Orvel::Camera>()};
    return classes;
}

inline int BaseDepth(const ClassInfo* info) {
    int depth = 0;
    for (; info; info = info->base) ++depth;
    return depth;
}

// The registered class bound here that lies deepest below Orvel.Object and
// that the object is an instance of; nullptr when none is.
inline std::optional<EngineClass> MostDerived(lua_State* L, const Orvel::Object* object) {
    std::optional<EngineClass> best;
    int bestDepth = 0;
    for (const EngineClass& c : EngineClasses()) {
        const ClassInfo* info = EnvCore::From(L).FindClass(c.key);
        if (!info || !c.isA(object)) continue;
        if (const int depth = BaseDepth(info); depth > bestDepth) {
            best = c;
            bestDepth = depth;
        }
    }
    return best;
}

}  // namespace detail

// Makes a bound class derived from Orvel::Object known at run time (see
// EngineClass); registering a class twice does nothing. The engine's own
// classes need no registration.
template <class T>
requires std::derived_from<T, Orvel::Object>
void RegisterEngineClass() {
    std::vector<EngineClass>& classes = detail::EngineClasses();
    for (const EngineClass& c : classes)
        if (c.key == detail::KeyOf<T>()) return;
    classes.push_back(detail::MakeEngineClass<T>());
}

// An engine object the host holds by a base pointer (a catalog result is an
// Orvel::Object*), crossing as the most derived class bound for it: an
// instance reaches the script as an Orvel.GameObject with its members, not
// as a bare Orvel.Object. Null and destroyed objects cross as nil.
struct EngineObject {
    Orvel::Object* object = nullptr;
};

template <>
struct Stack<EngineObject> {
    static void Push(lua_State* L, const EngineObject& v) {
        if (Orvel::IsNull(v.object)) return lua_pushnil(L);
        if (const std::optional<EngineClass> c = detail::MostDerived(L, v.object))
            return c->push(L, v.object);
        Stack<Orvel::Object*>::Push(L, v.object);
    }
    static Fail Get(lua_State*, int, EngineObject&) { return Fail::Type; }
    static int Match(lua_State*, int) { return 0; }
    static const char* Name(lua_State*) { return "engine object"; }
};

// An engine object an argument may do without: nil, and an object destroyed
// meanwhile, both arrive as null, and the member says what takes its place
// (or answers for it). Not an optional argument: the forms of one member
// that differ by their number of arguments need the nil passed.
template <class T>
requires std::derived_from<T, Orvel::Object>
struct Missable {
    T* object = nullptr;
};

template <class T>
struct Stack<Missable<T>> {
    static Fail Get(lua_State* L, int index, Missable<T>& out) {
        out.object = nullptr;
        if (lua_isnoneornil(L, index)) return Fail::None;
        T* object = nullptr;
        const Fail f = Stack<T*>::Get(L, index, object);
        if (f == Fail::Destroyed) return Fail::None;
        if (f == Fail::None) out.object = object;
        return f;
    }
    static int Match(lua_State* L, int index) {
        return lua_isnoneornil(L, index) ? 2 : Stack<T*>::Match(L, index);
    }
    static const char* Name(lua_State* L) { return Stack<T*>::Name(L); }
};

// A component type as a script names it: the class table of a bound
// component class (Host.Orvel.Camera), or the class's name, whole
// ("Orvel.Camera") or its last part ("Camera"). Any table or text converts;
// `type` stays empty when it names no component class bound here, and
// `name` keeps the text given (empty for a table) for the error.
struct ComponentType {
    std::optional<EngineClass> type;
    std::string name;
};

namespace detail {

inline std::optional<EngineClass> ComponentClassNamed(lua_State* L, std::string_view name) {
    for (const EngineClass& c : EngineClasses()) {
        const ClassInfo* info = EnvCore::From(L).FindClass(c.key);
        if (!info || !c.isComponent) continue;
        const std::string_view full = info->name;
        const std::string_view last = full.substr(full.rfind('.') + 1);
        if (name == full || name == last) return c;
    }
    return std::nullopt;
}

inline std::optional<EngineClass> ComponentClassOfTable(lua_State* L, int index) {
    index = lua_absindex(L, index);
    for (const EngineClass& c : EngineClasses()) {
        const ClassInfo* info = EnvCore::From(L).FindClass(c.key);
        if (!info || !c.isComponent) continue;
        lua_rawgeti(L, LUA_REGISTRYINDEX, info->classTableRef);
        const bool same = lua_rawequal(L, -1, index);
        lua_pop(L, 1);
        if (same) return c;
    }
    return std::nullopt;
}

}  // namespace detail

template <>
struct Stack<ComponentType> {
    static Fail Get(lua_State* L, int index, ComponentType& out) {
        if (lua_type(L, index) == LUA_TSTRING) {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            out.name.assign(text, length);
            out.type = detail::ComponentClassNamed(L, out.name);
            return Fail::None;
        }
        if (!lua_istable(L, index)) return Fail::Type;
        out.name.clear();
        out.type = detail::ComponentClassOfTable(L, index);
        return Fail::None;
    }
    static int Match(lua_State* L, int index) {
        return lua_type(L, index) == LUA_TSTRING || lua_istable(L, index) ? 1 : 0;
    }
    static const char* Name(lua_State*) { return "component class or type name"; }
};

}  // namespace Lua
