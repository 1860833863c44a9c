// The "tableaccess" module: raw table helpers that skip metamethods.
//   rawlen(t)            the border of t's sequence, as the # operator without __len
//   clear(t)             removes every key
//   count(t)             the number of key/value pairs
//   keys(t), values(t)   new sequences of t's keys or values, in traversal order
//   copy(t)              a new table with the same pairs (shallow; no metatable)
//   get(t, k1, k2, ...)  t[k1][k2]..., read raw; nil as soon as a level is not a table
// Every function takes a table as its first argument and raises otherwise.
#include "native/NativeLibrary.h"

namespace Native {
namespace {

lua_Integer CountPairs(lua_State* L, int table) {
    lua_Integer count = 0;
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        lua_pop(L, 1);
        ++count;
    }
    return count;
}

int ClampedHint(lua_Integer n) {
    return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

int RawLen(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushinteger(L, static_cast<lua_Integer>(lua_rawlen(L, 1)));
    return 1;
}

// Assigning nil to a field that exists is allowed while traversing, so the
// table is emptied in one pass.
int Clear(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, 1);
    }
    return 0;
}

int Count(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    lua_pushinteger(L, CountPairs(L, 1));
    return 1;
}

// A new sequence of t's keys (keepKey) or values, in traversal order.
int Collect(lua_State* L, bool keepKey) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    lua_createtable(L, ClampedHint(CountPairs(L, 1)), 0);
    lua_Integer n = 0;
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        if (keepKey) lua_copy(L, -2, -1);
        lua_rawseti(L, 2, ++n);
    }
    return 1;
}

int Keys(lua_State* L) {
    return Collect(L, true);
}
int Values(lua_State* L) {
    return Collect(L, false);
}

int Copy(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    const lua_Integer sequence = static_cast<lua_Integer>(lua_rawlen(L, 1));
    const lua_Integer pairs = CountPairs(L, 1);
    lua_createtable(L, ClampedHint(sequence), ClampedHint(pairs - sequence));
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, 2);
    }
    return 1;
}

int Get(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const int keys = lua_gettop(L);
    lua_pushvalue(L, 1);
    for (int k = 2; k <= keys; ++k) {
        if (!lua_istable(L, -1)) {
            lua_pushnil(L);
            return 1;
        }
        lua_pushvalue(L, k);
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
    return 1;
}

}  // namespace

int luaopen_tableaccess(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"rawlen", RawLen}, {"clear", Clear}, {"count", Count}, {"keys", Keys},
        {"values", Values}, {"copy", Copy},   {"get", Get},     {nullptr, nullptr},
    };
    luaL_newlib(L, functions);
    return 1;
}

}  // namespace Native
