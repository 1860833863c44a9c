#pragma once
// Script errors of the "luaconfig" module whose text is made of pieces: a
// message, a name from the table file, a number. The pieces are joined on the
// script stack rather than in a C++ string, so no C++ object is left to
// destroy when the error long-jumps out of the function.
//
//     LuaScriptError::Raise(L, "[", k, "] field ", field.Name, " read int error");
#include <concepts>
#include <string_view>

#include <lua.hpp>

#include "native/ModuleSupport.h"

namespace Framework {

class LuaScriptError {
public:
    LuaScriptError() = delete;

    template <class... Parts>
    [[noreturn]] static void Raise(lua_State* L, const Parts&... parts) {
        (Push(L, parts), ...);
        lua_concat(L, static_cast<int>(sizeof...(Parts)));
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        Native::RaiseScriptError(L, {text, length});
    }

private:
    template <std::integral Number>
    static void Push(lua_State* L, Number number) {
        lua_pushinteger(L, static_cast<lua_Integer>(number));
    }
    static void Push(lua_State* L, std::string_view text) {
        lua_pushlstring(L, text.data(), text.size());
    }
};

}  // namespace Framework
