#pragma once
// A fresh Lua state with the standard libraries and the library's modules
// preloaded, and helpers to run a chunk and read back what it returned.
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "native/NativeLibrary.h"

namespace NativeTest {

class LuaState : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        Preload("crypt", Native::luaopen_crypt);
        Preload("xxtea", Native::luaopen_xxtea);
        Preload("sharearray", Native::luaopen_sharearray);
        Preload("tableaccess", Native::luaopen_tableaccess);
        Preload("cjson", Native::luaopen_cjson);
        Preload("lpeg", Native::luaopen_lpeg);
    }
    void TearDown() override { lua_close(L); }

    void Preload(const char* name, lua_CFunction opener) {
        luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
        lua_pushcfunction(L, opener);
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
    }

    // Runs the chunk; on success its results stay on the stack and the answer
    // is empty, otherwise the answer is the error message.
    std::string Run(const std::string& chunk) {
        lua_settop(L, 0);
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != LUA_OK ||
            lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
            std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
            lua_settop(L, 0);
            return message;
        }
        return {};
    }

    // Runs the chunk and answers its first result as a string (or "<error: …>").
    std::string Eval(const std::string& chunk) {
        const std::string error = Run(chunk);
        if (!error.empty()) return "<error: " + error + ">";
        if (lua_gettop(L) == 0) return "<none>";
        std::size_t n = 0;
        const char* s = luaL_tolstring(L, 1, &n);
        return std::string(s, n);
    }

    lua_State* L = nullptr;
};

}  // namespace NativeTest
