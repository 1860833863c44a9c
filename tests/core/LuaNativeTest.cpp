/*
 * Exercises the LuaNative wrappers on a real Lua state and reads the outcome back through the
 * plain Lua C API or a short chunk. The fixture gives every test its own state. Tests leave a
 * table on the stack, let a wrapper fill it, then store it as a global so that Eval can reach it
 * by name. Wrapper and test share one stack, so its height is checked as part of the result. The
 * key tests build plain values and need no state.
 */
#include "core/LuaNative.h"

#include <array>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

struct LuaStateDeleter {
    void operator()(lua_State* L) const { lua_close(L); }
};

class LuaNativeTest : public ::testing::Test {
protected:
    // The standard libraries must be open before chunks run: a call such as t.slice:byte(2)
    // resolves through the string library.
    LuaNativeTest() : state_(luaL_newstate()) { luaL_openlibs(L()); }
    lua_State* L() { return state_.get(); }

    // Runs a chunk that leaves one value and answers it as text.
    std::string Eval(const char* code) {
        // lua_pcall runs only if loading succeeded. Either failure leaves one error message on the
        // stack, so a single pop restores its height.
        if (luaL_loadstring(L(), code) != LUA_OK || lua_pcall(L(), 0, 1, 0) != LUA_OK) {
            std::string error = lua_tostring(L(), -1);
            lua_pop(L(), 1);
            return "error: " + error;
        }
        // luaL_tolstring pushes its text above the original value, hence two pops. The text is
        // copied first because Lua owns the buffer and may free it once popped.
        std::string result = luaL_tolstring(L(), -1, nullptr);
        lua_pop(L(), 2);
        return result;
    }

private:
    std::unique_ptr<lua_State, LuaStateDeleter> state_;
};

int Answer(lua_State* L) {
    lua_pushinteger(L, 42);
    return 1;
}

// Sums its two upvalues with its argument.
int SumWithUpvalues(lua_State* L) {
    lua_pushinteger(L, lua_tointeger(L, lua_upvalueindex(1)) +
                           lua_tointeger(L, lua_upvalueindex(2)) + luaL_optinteger(L, 1, 0));
    return 1;
}

int CountUpvalues(lua_State* L) {
    int count = 0;
    // Past the last upvalue lua_getupvalue returns null and pushes nothing, so only successful
    // reads need a pop. Upvalues are numbered from 1.
    while (lua_getupvalue(L, 1, count + 1) != nullptr) {
        lua_pop(L, 1);
        ++count;
    }
    lua_pushinteger(L, count);
    return 1;
}

TEST_F(LuaNativeTest, SetFuncsWithoutUpvaluesFillsTheTopTable) {
    const std::array<LuaNative::lua_Reg, 2> functions{
        {{"answer", Answer}, {"count", CountUpvalues}}};
    lua_newtable(L());
    LuaNative::luaL_setfuncs(L(), functions, 0);
    ASSERT_EQ(lua_gettop(L()), 1);
    lua_setglobal(L(), "m");

    EXPECT_EQ(Eval("return m.answer()"), "42");
    EXPECT_EQ(Eval("return m.count(m.answer)"), "0");
}

TEST_F(LuaNativeTest, SetFuncsSharesUpvaluesAndPopsThem) {
    const std::array<LuaNative::lua_Reg, 2> functions{
        {{"sum", SumWithUpvalues}, {"other", SumWithUpvalues}}};
    // The table must lie below the shared values. Push order sets the numbering: 10 becomes
    // upvalue 1 and 200 upvalue 2, so sum(3) gives 10 + 200 + 3 = 213.
    lua_newtable(L());
    lua_pushinteger(L(), 10);
    lua_pushinteger(L(), 200);
    LuaNative::luaL_setfuncs(L(), functions, 2);
    ASSERT_EQ(lua_gettop(L()), 1) << "the shared values are popped, the table stays";
    ASSERT_TRUE(lua_istable(L(), -1));
    lua_setglobal(L(), "m");

    EXPECT_EQ(Eval("return m.sum(3)"), "213");
    EXPECT_EQ(Eval("return m.other(0)"), "210");
    EXPECT_EQ(Eval("return m.sum == m.other"), "false") << "each record gets its own closure";
}

TEST_F(LuaNativeTest, SetFuncsRefusesBadInputWithoutTouchingTheStack) {
    const std::array<LuaNative::lua_Reg, 1> noFunction{{{"x", nullptr}}};
    const std::array<LuaNative::lua_Reg, 1> good{{{"x", Answer}}};
    // The table makes the height 1 before the three refused calls, and it must still be 1
    // afterwards.
    lua_newtable(L());
    EXPECT_THROW(LuaNative::luaL_setfuncs(L(), noFunction, 0), std::invalid_argument);
    EXPECT_THROW(LuaNative::luaL_setfuncs(L(), good, -1), std::invalid_argument);
    EXPECT_THROW(LuaNative::luaL_setfuncs(L(), good, 1), std::invalid_argument)
        << "one upvalue asked for, but only the table is on the stack";
    EXPECT_EQ(lua_gettop(L()), 1);
}

TEST(LuaNativeKeys, MakersSetTypeAndOneKey) {
    // This is -(2^53 + 1), which a double cannot hold, so a key passing through floating point
    // would come back changed.
    const LuaNative::KeyStruct fromInt(int64_t{-9007199254740993});
    EXPECT_EQ(fromInt.fieldType, 1);
    EXPECT_EQ(fromInt.keyInt, -9007199254740993);
    EXPECT_FALSE(fromInt.keyString.has_value());

    const LuaNative::KeyStruct fromText(std::string("hero_01"));
    EXPECT_EQ(fromText.fieldType, 3);
    EXPECT_EQ(fromText.keyInt, 0);
    EXPECT_EQ(fromText.keyString, "hero_01");

    // A missing string still gets the string type 3; only the empty optional tells it from a real
    // key.
    const LuaNative::IndexKeyValue fromNull(std::nullopt);
    EXPECT_EQ(fromNull.fieldType, 3);
    EXPECT_EQ(fromNull.keyInt, 0);
    EXPECT_FALSE(fromNull.keyString.has_value());

    const LuaNative::IndexKeyValue indexFromInt(int64_t{7});
    EXPECT_EQ(indexFromInt.fieldType, 1);
    EXPECT_EQ(indexFromInt.keyInt, 7);
}

TEST_F(LuaNativeTest, CsObjCarriesItsKeyAndMetatable) {
    // The metatable is left on the stack whether it was created or already registered, so both
    // calls are followed by a pop.
    const int created = LuaNative::luaL_newmetatable(L(), "HostThing");
    EXPECT_NE(created, 0);
    lua_pushcfunction(L(), Answer);
    LuaNative::lua_setfield(L(), -2, "probe");
    lua_pop(L(), 1);
    EXPECT_EQ(LuaNative::luaL_newmetatable(L(), "HostThing"), 0) << "already made";
    lua_pop(L(), 1);

    for (const int32_t key : {0, -1, 123456, INT32_MIN, INT32_MAX}) {
        LuaNative::pushcsobj(L(), "HostThing", key);
        EXPECT_EQ(LuaNative::getcsobj(L(), -1), key);
        luaL_getmetatable(L(), "HostThing");
        // The stack now holds the object, the registered metatable and the object's own one. The
        // raw comparison tests identity, and all three are popped before the next key.
        ASSERT_TRUE(lua_getmetatable(L(), -2));
        EXPECT_TRUE(lua_rawequal(L(), -1, -2));
        lua_pop(L(), 3);
    }
}

TEST_F(LuaNativeTest, CreateTableAndPushSlice) {
    LuaNative::lua_createtable(L(), 4, 2);
    const uint8_t bytes[] = {'a', 'b', 0, 'c', 'd'};
    // Start 1 and length 3 select 'b', 0, 'c'. The zero byte counts as content, so the script sees
    // length 3 and a second byte of 0.
    LuaNative::pushlstring_ex(L(), bytes, 1, 3);
    LuaNative::lua_setfield(L(), -2, "slice");
    lua_setglobal(L(), "t");
    EXPECT_EQ(Eval("return #t.slice .. ':' .. t.slice:byte(2)"), "3:0");

    // A null buffer is accepted for length 0 and gives an empty string; with length 2 it is
    // refused below.
    LuaNative::pushlstring_ex(L(), nullptr, 0, 0);
    EXPECT_EQ(lua_rawlen(L(), -1), 0u);
    lua_pop(L(), 1);
    EXPECT_THROW(LuaNative::pushlstring_ex(L(), bytes, -1, 2), std::out_of_range);
    EXPECT_THROW(LuaNative::pushlstring_ex(L(), bytes, 0, -2), std::out_of_range);
    EXPECT_THROW(LuaNative::pushlstring_ex(L(), nullptr, 0, 2), std::invalid_argument);
    EXPECT_EQ(lua_gettop(L()), 0);
}

}  // namespace
