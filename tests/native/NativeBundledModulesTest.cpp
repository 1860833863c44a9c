#include "native/NativeLuaFixture.h"

namespace {

using NativeBundledModules = NativeTest::LuaState;

TEST_F(NativeBundledModules, CjsonRoundTrips) {
    EXPECT_EQ(Eval(R"(
        local cjson = require "cjson"
        local value = cjson.decode(cjson.encode({name = "x", list = {1, 2, 3}, flag = true}))
        return value.name .. #value.list .. tostring(value.flag) .. cjson.encode({1, "a"})
    )"),
              "x3true[1,\"a\"]");
}

TEST_F(NativeBundledModules, CjsonErrorIsCatchableAndStateSurvives) {
    EXPECT_EQ(Eval(R"(
        local cjson = require "cjson"
        for _, text in ipairs({"{bad", "[1, 2", "\"unterminated", "{\"a\": }"}) do
            local ok, err = pcall(cjson.decode, text)
            if ok or type(err) ~= "string" then return "not caught: " .. text end
        end
        return cjson.decode('{"after": "ok"}').after
    )"),
              "ok");
}

TEST_F(NativeBundledModules, CjsonErrorReachesHostAsFailedCall) {
    ASSERT_EQ(Run("cjson = require 'cjson'"), "");
    lua_getglobal(L, "cjson");
    lua_getfield(L, -1, "decode");
    lua_pushstring(L, "{not json");
    EXPECT_EQ(lua_pcall(L, 1, 1, 0), LUA_ERRRUN);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("Expected"), std::string::npos);
    lua_settop(L, 0);
}

TEST_F(NativeBundledModules, LpegMatches) {
    EXPECT_EQ(Eval(R"(
        local lpeg = require "lpeg"
        local digits = lpeg.C(lpeg.R("09") ^ 1)
        local list = lpeg.Ct(digits * ("," * digits) ^ 0) * -1
        local t = list:match("12,3,456")
        return #t .. ":" .. t[3] .. ":" .. tostring(list:match("12,,3"))
    )"),
              "3:456:nil");
    EXPECT_NE(Run("require('lpeg').P({})").find("rule"), std::string::npos);
}

}  // namespace
