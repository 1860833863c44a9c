#include "native/LuaProtected.h"

#include <string>
#include <utility>

namespace Lua::detail {

namespace {

// Message handler of every protected call: keeps the message and adds the
// traceback of where the error was raised, as {message, traceback}.
int MessageHandler(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (!message) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING)
            message = lua_tostring(L, -1);
        else
            message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    lua_createtable(L, 2, 0);
    lua_pushstring(L, message);
    lua_rawseti(L, -2, 1);
    luaL_traceback(L, L, nullptr, 1);
    lua_rawseti(L, -2, 2);
    return 1;
}

std::string TextAt(lua_State* L, int index) {
    size_t size = 0;
    const char* text = lua_tolstring(L, index, &size);
    return text ? std::string(text, size) : std::string();
}

// Reads the error object a failed call left: the handler's table, or a bare
// value when the handler itself could not run.
Error ErrorAt(lua_State* L, int index) {
    index = lua_absindex(L, index);
    if (lua_istable(L, index)) {
        lua_rawgeti(L, index, 1);
        lua_rawgeti(L, index, 2);
        Error error(TextAt(L, -2), TextAt(L, -1));
        lua_pop(L, 2);
        return error;
    }
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER)
        return Error(TextAt(L, index), "");
    return Error(std::string("(error object is a ") + luaL_typename(L, index) + " value)", "");
}

}  // namespace

void PCall(lua_State* L, int nargs, int nresults) {
    EnvCore& core = EnvCore::From(L);
    const int function = lua_gettop(L) - nargs;
    lua_pushcfunction(L, &MessageHandler);
    lua_insert(L, function);
    ++core.running;
    const int status = lua_pcall(L, nargs, nresults, function);
    --core.running;
    lua_remove(L, function);
    if (status == LUA_OK) return;
    Error error = ErrorAt(L, -1);
    lua_pop(L, 1);
    throw error;
}

}  // namespace Lua::detail
