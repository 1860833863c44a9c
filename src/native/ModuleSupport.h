#pragma once
// Small helpers shared by the built-in modules.
#include <cstddef>
#include <cstdlib>
#include <exception>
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

// Raises `message` as a script error, exactly as given (no position). The
// raise is a longjmp: a std::string made for the call would never be freed,
// so pass text that outlives it (a literal, a view of a script string).
[[noreturn]] inline void RaiseScriptError(lua_State* L, std::string_view message) {
    lua_pushlstring(L, message.data(), message.size());
    lua_error(L);
    std::abort();  // lua_error does not return
}

// A module function whose host code reports failures as C++ exceptions: such
// an exception must not cross Lua's frames (Lua is the C build, its errors are
// a longjmp that would pass over the handler and over every C++ destructor),
// so it becomes the script error `Prefix` followed by its what(), raised once
// the handler has let the exception go. Body itself must not raise a Lua error
// while an object with a destructor is alive: it checks its arguments first,
// or leaves a scope before it calls RaiseScriptError.
template <const char* Prefix, lua_CFunction Body>
int Guarded(lua_State* L) {
    try {
        return Body(L);
    } catch (const std::exception& e) {
        lua_pushfstring(L, "%s%s", Prefix, e.what());
    } catch (...) {
        lua_pushfstring(L, "%sunknown C++ exception", Prefix);
    }
    return lua_error(L);
}

}  // namespace Native
