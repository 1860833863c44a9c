#pragma once
// Small helpers shared by the built-in modules.
#include <cstddef>
#include <string_view>

#include <lua.hpp>

namespace Native {

// Argument `arg` as bytes; raises the usual argument error when it is not a
// string (or a number, which Lua converts).
inline std::string_view CheckBytes(lua_State* L, int arg) {
    std::size_t length = 0;
    const char* data = luaL_checklstring(L, arg, &length);
    return {data, length};
}

inline void PushBytes(lua_State* L, std::string_view bytes) {
    lua_pushlstring(L, bytes.data(), bytes.size());
}

}  // namespace Native
