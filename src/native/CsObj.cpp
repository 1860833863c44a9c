// Values that carry a 32-bit key for the host: a full userdata holding one
// int32, with the registry metatable of the type name it was pushed under.
#include <cstring>

#include "native/NativeLibrary.h"

namespace Native {
namespace {

// Registry set of the metatables pushcsobj has handed out. getcsobj accepts
// only userdata that wear one of them, so another kind of userdata (or one
// whose metatable a script made up) is refused rather than read as a key.
constexpr const char* kCsObjMetatables = "Native.csobj.metatables";

void PushMetatableSet(lua_State* L) {
    if (lua_getfield(L, LUA_REGISTRYINDEX, kCsObjMetatables) == LUA_TTABLE) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kCsObjMetatables);
}

// Marks the metatable on the top of the stack as one of ours.
void MarkCsObjMetatable(lua_State* L) {
    PushMetatableSet(L);
    lua_pushvalue(L, -2);
    if (lua_rawget(L, -2) == LUA_TNIL) {
        lua_pushvalue(L, -3);
        lua_pushboolean(L, 1);
        lua_rawset(L, -4);
    }
    lua_pop(L, 2);
}

bool HasCsObjMetatable(lua_State* L, int index) {
    if (!lua_getmetatable(L, index)) return false;
    PushMetatableSet(L);
    lua_pushvalue(L, -2);
    const bool marked = lua_rawget(L, -2) != LUA_TNIL;
    lua_pop(L, 3);
    return marked;
}

}  // namespace

void pushcsobj(lua_State* L, const char* typeName, int32_t key) {
    void* block = lua_newuserdatauv(L, sizeof key, 0);
    std::memcpy(block, &key, sizeof key);
    luaL_newmetatable(L, typeName);
    MarkCsObjMetatable(L);
    lua_setmetatable(L, -2);
}

int32_t getcsobj(lua_State* L, int index) {
    index = lua_absindex(L, index);
    const bool isCsObj = lua_type(L, index) == LUA_TUSERDATA &&
                         lua_rawlen(L, index) == sizeof(int32_t) && HasCsObjMetatable(L, index);
    if (!isCsObj) luaL_typeerror(L, index, "csobj");
    int32_t key = 0;
    std::memcpy(&key, lua_touserdata(L, index), sizeof key);
    return key;
}

}  // namespace Native
