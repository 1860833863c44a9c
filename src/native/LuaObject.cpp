#include "native/LuaObject.h"

#include <stdexcept>

namespace Lua::detail {

namespace {

// The class a metatable at `index` belongs to, or nullptr for any other table.
const ClassInfo* ClassOfMetatable(lua_State* L, int index) {
    if (!lua_istable(L, index)) return nullptr;
    lua_rawgetp(L, index, &Keys::classInfo);
    const auto* info = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return info;
}

// The pointer to the `want` part of an object of class `have`, or why not.
Fail Upcast(const ClassInfo* have, const ClassInfo* want, void*& pointer) {
    const ClassInfo* step = have;
    while (step && step != want) step = step->base;
    if (!step) return Fail::Type;
    // Step by step: each base may sit at another offset.
    for (step = have; step != want && pointer; step = step->base) pointer = step->toBase(pointer);
    return Fail::None;
}

}  // namespace

Fail ToObject(lua_State* L, int index, ClassKey key, void** object, Holder** holder) {
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_absindex(L, index);
    auto* found = static_cast<Holder*>(lua_touserdata(L, index));
    if (!found || !lua_getmetatable(L, index)) return Fail::Type;
    const ClassInfo* want = EnvCore::From(L).Class(key);
    void* pointer = nullptr;
    if (want && lua_topointer(L, -1) == want->metatable) {
        // The common case: an object of exactly the class asked for (only
        // userdata made here carry a class metatable).
        lua_pop(L, 1);
        pointer = found->Get();
    } else {
        const ClassInfo* have =
            lua_type(L, index) == LUA_TUSERDATA ? ClassOfMetatable(L, lua_gettop(L)) : nullptr;
        lua_pop(L, 1);
        if (!want || !have) return Fail::Type;
        pointer = found->Get();
        if (Fail f = Upcast(have, want, pointer); f != Fail::None) return f;
    }
    if (!pointer) return Fail::Destroyed;
    *object = pointer;
    if (holder) *holder = found;
    return Fail::None;
}

int MatchObject(lua_State* L, int index, ClassKey key) {
    void* object = nullptr;
    const Fail f = ToObject(L, index, key, &object, nullptr);
    // A destroyed object still picks its overload; the call then reports it.
    return f == Fail::None || f == Fail::Destroyed ? 2 : 0;
}

const char* ClassName(lua_State* L, ClassKey key) {
    const ClassInfo* info = EnvCore::From(L).Class(key);
    return info ? info->name.c_str() : "host object";
}

bool PushCachedObject(lua_State* L, ClassKey key, const void* object) {
    const ClassInfo* info = EnvCore::From(L).Class(key);
    if (!info)
        throw std::logic_error("host object of a class that is not bound in this lua environment");
    lua_rawgeti(L, LUA_REGISTRYINDEX, info->cacheRef);
    if (lua_rawgetp(L, -1, object) == LUA_TUSERDATA) {
        // A weakly held object may have died and its address been reused: the
        // cached userdata counts only while it still refers to this object.
        const auto* holder = static_cast<const Holder*>(lua_touserdata(L, -1));
        if (holder->Get() == object) {
            lua_replace(L, -2);
            return true;
        }
    }
    lua_pop(L, 2);
    return false;
}

void AdoptObject(lua_State* L, ClassKey key, const void* object) {
    const ClassInfo* info = EnvCore::From(L).Class(key);
    lua_rawgeti(L, LUA_REGISTRYINDEX, info->metatableRef);
    lua_setmetatable(L, -2);
    lua_rawgeti(L, LUA_REGISTRYINDEX, info->cacheRef);
    lua_pushvalue(L, -2);
    lua_rawsetp(L, -2, object);
    lua_pop(L, 1);
}

}  // namespace Lua::detail
