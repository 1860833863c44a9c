#pragma once
// A script value passed where the host writes text to a log: any value
// converts, the way the engine prints host values (booleans as True/False,
// nil as null), without running script code.
#include <cstddef>
#include <string>

#include "native/LuaStack.h"

struct LogArgument {
    std::string text;
};

template <>
struct Lua::Stack<LogArgument> {
    static void Push(lua_State* L, const LogArgument& v) {
        lua_pushlstring(L, v.text.data(), v.text.size());
    }
    static Fail Get(lua_State* L, int index, LogArgument& out) {
        out.text = Describe(L, index);
        return Fail::None;
    }
    static int Match(lua_State*, int) { return 1; }
    static const char* Name(lua_State*) { return "value"; }

private:
    static std::string Describe(lua_State* L, int index) {
        switch (lua_type(L, index)) {
            case LUA_TNONE:
            case LUA_TNIL:
                return "null";
            case LUA_TBOOLEAN:
                return lua_toboolean(L, index) ? "True" : "False";
            case LUA_TSTRING:
            case LUA_TNUMBER:
                return CopyText(L, index);
            default: {
                // No __tostring: reading an argument must not run script code.
                lua_pushfstring(L, "%s: %p", luaL_typename(L, index), lua_topointer(L, index));
                std::string text = lua_tostring(L, -1);
                lua_pop(L, 1);
                return text;
            }
        }
    }
    // A number converts on a copy so the caller's value stays a number.
    static std::string CopyText(lua_State* L, int index) {
        lua_pushvalue(L, index);
        std::size_t size = 0;
        const char* data = lua_tolstring(L, -1, &size);
        std::string text(data, size);
        lua_pop(L, 1);
        return text;
    }
};

