/*
 * Exercises the cjson and lpeg modules from Lua chunks and, in one test, through the C API. Eval
 * gives the text a chunk returns, and Run gives its error message or "" when there was none.
 * Chunks within a test share one state, so a module stored in a global by the first Run is there
 * for the later ones. Several tests provoke errors and then do ordinary work in that state, which
 * shows that the failure left it usable. The count and depth tests check values on both sides of
 * the limits.
 */
#include <string>
#include <utility>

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
    // The first text that is not refused with a string message ends the loop and is returned, so a
    // failing test names it. The final decode shows that the parser still works after four errors.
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
    // The module goes into a global because the C API calls below fetch it by name.
    ASSERT_EQ(Run("cjson = require 'cjson'"), "");
    lua_getglobal(L, "cjson");
    lua_getfield(L, -1, "decode");
    lua_pushstring(L, "{not json");
    // The error raised inside the module has to arrive as a status code with its message on the
    // stack, where the result would have been.
    EXPECT_EQ(lua_pcall(L, 1, 1, 0), LUA_ERRRUN);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("Expected"), std::string::npos);
    // Drops the module table and the error message; the call itself already consumed the function
    // and its argument.
    lua_settop(L, 0);
}

TEST_F(NativeBundledModules, LpegMatches) {
    // The trailing -1 matches only at the end of the text. "12,3,456" gives three captures,
    // whereas "12,,3" stops after "12" with text left over, so the whole match is nil.
    EXPECT_EQ(Eval(R"(
        local lpeg = require "lpeg"
        local digits = lpeg.C(lpeg.R("09") ^ 1)
        local list = lpeg.Ct(digits * ("," * digits) ^ 0) * -1
        local t = list:match("12,3,456")
        return #t .. ":" .. t[3] .. ":" .. tostring(list:match("12,,3"))
    )"),
              "3:456:nil");
    // lpeg reads a table as a grammar, and an empty one has no initial rule.
    EXPECT_NE(Run("require('lpeg').P({})").find("rule"), std::string::npos);
}

// Counts the library would narrow to int and overrun with (or spend minutes
// on) are script errors; the state stays usable after each.
TEST_F(NativeBundledModules, LpegRefusesCountsBeyondWhatItCanBuild) {
    struct Case {
        const char* code;
        const char* error;
    };
    // Calls stand alone as statements, but operator expressions need `return` to form a valid
    // chunk. A number beside an lpeg pattern is itself converted to a pattern, so the operators
    // must apply the same bound. In P(2^20)^8 both counts are allowed, but their product, 2^23
    // characters, is refused. The last rows call __pow directly because Lua would not use lpeg's
    // operator when neither operand is a pattern.
    const Case cases[] = {
        {"lpeg.P(2^31)", "character count beyond 2^20"},
        {"lpeg.P(2^30)", "character count beyond 2^20"},
        {"lpeg.P(-2^31)", "character count beyond 2^20"},
        {"lpeg.P(2^20 + 1)", "character count beyond 2^20"},
        {"lpeg.B(2^31)", "character count beyond 2^20"},
        {"lpeg.C(math.maxinteger)", "character count beyond 2^20"},
        {"lpeg.match(2^31, 'x')", "character count beyond 2^20"},
        {"lpeg.P(2^31):match('x')", "character count beyond 2^20"},
        {"return lpeg.P'a' + 2^31", "character count beyond 2^20"},
        {"return 2^31 * lpeg.P'a'", "character count beyond 2^20"},
        {"return -lpeg.P(2^31)", "character count beyond 2^20"},
        {"return lpeg.P'a'^(2^31)", "repetition count beyond 2^20"},
        {"return lpeg.P'a'^(-2^31)", "repetition count beyond 2^20"},
        {"return lpeg.P'a'^'4294967296'", "repetition count beyond 2^20"},
        {"return lpeg.P(2^20)^(2^20)", "pattern repetition too large"},
        {"return lpeg.P(2^20)^8", "pattern repetition too large"},
        {"return getmetatable(lpeg.P(1)).__pow(string.rep('a', 64), 2^20)",
         "pattern repetition too large"},
        {"return getmetatable(lpeg.P(1)).__pow(2^31, 2)", "character count beyond 2^20"},
    };
    ASSERT_EQ(Run("lpeg = require 'lpeg'"), "");
    for (const Case& c : cases) {
        // A row that raises no error gives "", in which the expected fragment cannot be found, so
        // it fails as well.
        const std::string error = Run(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
    }
    EXPECT_EQ(Eval("return lpeg.match(lpeg.C(lpeg.R'09'^1), '42x')"), "42");
}

TEST_F(NativeBundledModules, LpegTakesEveryCountWithinTheBoundUnchanged) {
    ASSERT_EQ(Run("lpeg = require 'lpeg'"), "");
    // A match without captures returns the position after it, so 2^20 characters give 1048577. A
    // negative P(-n) succeeds when fewer than n characters remain and consumes nothing, hence 1. A
    // positive exponent is a minimum: 'ab'^2 takes all three pairs and ends at 7, while 'a'^(2^20)
    // fails on two letters. A negative exponent is a maximum: ^-3 stops at 4.
    const std::pair<const char*, const char*> cases[] = {
        {"return lpeg.P(2^20):match(string.rep('x', 2^20))", "1048577"},
        {"return lpeg.P(-2^20):match('xy')", "1"},
        {"return lpeg.P(1.5):match('')", "1"},  // a fraction reads as 0, as before
        {"return (lpeg.P'a'^(2^20)):match('aa')", "nil"},
        {"return (lpeg.P'a'^-3):match('aaaaa')", "4"},
        {"return (lpeg.P'ab'^2):match('ababab')", "7"},
        {"return (lpeg.B'a' * 1):match('ab', 2)", "3"},
        {"return lpeg.match(lpeg.P'a', 'aaa', 2^62)", "nil"},
        {"return (lpeg.P(3) + 2):match('xx')", "3"},
        {"return select('#', lpeg.match(lpeg.C(1) * lpeg.C(1), 'xy'))", "2"},
    };
    for (const auto& [code, result] : cases) EXPECT_EQ(Eval(code), result) << code;
    // Unlike P(1.5), a fractional exponent is an error and is not cut to an integer.
    EXPECT_NE(Run("return lpeg.P'a'^1.5").find("number has no integer representation"),
              std::string::npos);
}

TEST_F(NativeBundledModules, CjsonDepthLimitsStayWithinWhatItsRecursionSurvives) {
    ASSERT_EQ(Run("cjson = require 'cjson'"), "");
    // 0 and 1001 sit directly outside the range, and the larger values would not survive narrowing
    // to 32 bits. Instances from cjson.new() must apply the same check, even when made from
    // another instance.
    for (const char* code :
         {"cjson.decode_max_depth(2^30)", "cjson.decode_max_depth(-2147483649)",
          "cjson.decode_max_depth(0)", "cjson.decode_max_depth(1001)",
          "cjson.encode_max_depth(2^30)", "cjson.encode_max_depth(-1)",
          "cjson.new().decode_max_depth(2^30)", "cjson.new().new().encode_max_depth(2^31)"}) {
        const std::string error = Run(code);
        EXPECT_NE(error.find("expected integer between 1 and 1000"), std::string::npos)
            << code << ": " << error;
    }
    EXPECT_EQ(Eval("return cjson.decode_max_depth() .. ',' .. cjson.encode_max_depth()"),
              "1000,1000")
        << "a refused limit leaves the old one";
    // The depth limit has to stop the decoder long before 100000 nested arrays could use up the C
    // stack.
    EXPECT_NE(Run("cjson.decode(string.rep('[', 100000))").find("too many nested"),
              std::string::npos);

    // With a limit of 2 the three nested arrays fail, giving false. Limits belong to an instance:
    // {{1}} has two levels, so other refuses it at limit 1 while cjson still encodes it. A setter
    // returns the limit now in force, which supplies the 1000 at the start and the 7 at the end; a
    // numeric string is accepted.
    EXPECT_EQ(Eval(R"(
        cjson.decode_max_depth(2)
        local ok = pcall(cjson.decode, '[[[1]]]')
        local other = cjson.new()
        other.encode_max_depth(1)
        return cjson.decode_max_depth(1000) .. tostring(ok) .. cjson.encode({{1}}) ..
            tostring(pcall(other.encode, {{1}})) .. cjson.decode_max_depth('7')
    )"),
              "1000false[[1]]false7");
}

}  // namespace
