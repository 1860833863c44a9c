/*
 * Checks the userdata handles that carry a 32-bit key through Lua: pushcsobj creates one with a
 * named metatable, and getcsobj reads the key back from a stack index. ReadKey offers getcsobj to
 * scripts, so a refused value shows up as a Lua error in Run.
 */
#include "native/NativeLuaFixture.h"

namespace {

using NativeCsObj = NativeTest::LuaState;

int ReadKey(lua_State* L) {
    lua_pushinteger(L, Native::getcsobj(L, 1));
    return 1;
}

TEST_F(NativeCsObj, CarriesTheKeyBack) {
    for (const int32_t key : {0, 1, -1, INT32_MAX, INT32_MIN}) {
        Native::pushcsobj(L, "luaconfig.nativetable", key);
        EXPECT_EQ(Native::getcsobj(L, -1), key);
        lua_pushnil(L);
        EXPECT_EQ(Native::getcsobj(L, -2), key) << "relative index";
        lua_settop(L, 0);
    }
}

TEST_F(NativeCsObj, WearsTheNamedRegistryMetatable) {
    // A metatable registered earlier must be reused as it is: handle() works only if its __call is
    // still there. Lua passes the handle itself as argument 1.
    luaL_newmetatable(L, "Made.Before");
    lua_pushcfunction(L, ReadKey);
    lua_setfield(L, -2, "__call");
    lua_pop(L, 1);
    Native::pushcsobj(L, "Made.Before", 7);
    lua_setglobal(L, "handle");
    EXPECT_EQ(Eval("return handle()"), "7");

    // This name has no metatable yet, so pushcsobj has to register one.
    Native::pushcsobj(L, "Made.Now", 8);
    ASSERT_TRUE(lua_getmetatable(L, -1));
    luaL_getmetatable(L, "Made.Now");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_getfield(L, -1, "__name");
    EXPECT_STREQ(lua_tostring(L, -1), "Made.Now");
    lua_settop(L, 0);
}

TEST_F(NativeCsObj, RefusesValuesItDidNotMake) {
    lua_pushcfunction(L, ReadKey);
    lua_setglobal(L, "readkey");
    Native::pushcsobj(L, "Some.Type", 3);
    lua_setglobal(L, "handle");
    // Same size as a handle, but another kind of value.
    lua_newuserdatauv(L, sizeof(int32_t), 0);
    luaL_newmetatable(L, "Foreign.Type");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "foreign");
    // A table wearing a handle's metatable must fail too, so the metatable alone does not make a
    // handle.
    const char* impostors[] = {
        "readkey(nil)",
        "readkey(3)",
        "readkey({})",
        "readkey(setmetatable({}, getmetatable(handle)))",
        "readkey(require('sharearray').new(1))",
        "readkey(io.stdout)",
        "readkey(foreign)",
    };
    for (const char* statement : impostors) {
        const std::string error = Run(statement);
        EXPECT_NE(error.find("csobj expected"), std::string::npos) << statement << " -> " << error;
    }
    EXPECT_EQ(Eval("return readkey(handle)"), "3");
}

}  // namespace
