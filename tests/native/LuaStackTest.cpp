// Conversions of parameters and results: types, ranges and their messages.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"

namespace {

using LuaTest::ErrorOf;
using LuaTest::Eval;

// Binds small C++ functions under the Lua table T and checks how Lua arguments become C++
// parameters and how C++ results come back. The larger tests are lists of a Lua expression and its
// expected text: the expression runs under pcall, and either its result or its error message is
// turned into text and compared. A failure message names the function, the argument's position and
// the reason. The remaining tests bind further functions for single rules, such as NaN, unsigned
// values beyond Lua's integers and several results.
enum class Mode : uint8_t { Off = 0, On = 1 };

class LuaStackTest : public ::testing::Test {
protected:
    // Nearly every function hands its parameter straight back, so one call exercises the
    // conversion in both directions.
    void SetUp() override {
        env.Bind("T.i32", [](int32_t v) { return v; });
        env.Bind("T.u8", [](uint8_t v) { return v; });
        env.Bind("T.u32", [](uint32_t v) { return v; });
        env.Bind("T.i64", [](int64_t v) { return v; });
        env.Bind("T.u64", [](uint64_t v) { return v; });
        env.Bind("T.f", [](float v) { return v; });
        env.Bind("T.d", [](double v) { return v; });
        env.Bind("T.b", [](bool v) { return v; });
        env.Bind("T.s", [](const std::string& v) { return v; });
        // The view is copied into a string before returning, so the result does not depend on text
        // that belongs to Lua. The const char* version below does the same.
        env.Bind("T.sv", [](std::string_view v) { return std::string(v); });
        env.Bind("T.cs", [](const char* v) { return std::string(v); });
        // Both nil and a missing argument give an empty optional, which returns to the script as
        // nil. A present value of the wrong type is still an error.
        env.Bind("T.opt", [](std::optional<int32_t> v) { return v; });
        env.Bind("T.vec", [](const std::vector<int32_t>& v) { return v; });
        // An enum is converted through its underlying type, so 300 is refused with the message for
        // uint8.
        env.Bind("T.mode", [](Mode m) { return m; });
    }
    Lua::Env env;
};

// One row of a test list. The call is pasted after `return`, so it must be an expression and
// cannot be a statement.
struct Case {
    const char* call;
    const char* answer;  // tostring of the result, or the error message
};

TEST_F(LuaStackTest, ParametersConvertOrFailWithAClearMessage) {
    // In Lua 2^31 is a float, so its message shows 2147483648.0, while the literal 2147483648 is
    // an integer and prints without a fraction. Floats with an exact integer value are accepted:
    // 7.0 gives 7, and -2^31 is just inside int32. 2^63 is one beyond the largest int64 but fits
    // uint64; as it is too large for a Lua integer, it comes back as the float
    // 9.2233720368548e+18.
    const Case cases[] = {
        {"T.i32(7)", "7"},
        {"T.i32(7.0)", "7"},
        {"T.i32(-2^31)", "-2147483648"},
        {"T.i32(2^31)", "T.i32: bad argument #1 (value 2147483648.0 out of range for int32)"},
        {"T.i32(2147483648)", "T.i32: bad argument #1 (value 2147483648 out of range for int32)"},
        {"T.i32(1.5)", "T.i32: bad argument #1 (number has no integer representation)"},
        {"T.i32(0/0)", "T.i32: bad argument #1 (integer expected, got NaN)"},
        {"T.i32(math.huge)", "T.i32: bad argument #1 (integer expected, got inf)"},
        {"T.i32(-math.huge)", "T.i32: bad argument #1 (integer expected, got -inf)"},
        {"T.i32('5')", "5"},  // numeric strings convert, as in Lua's own library
        {"T.i32('1.5')", "T.i32: bad argument #1 (number has no integer representation)"},
        {"T.i32('five')", "T.i32: bad argument #1 (integer expected, got string)"},
        {"T.i32({})", "T.i32: bad argument #1 (integer expected, got table)"},
        {"T.i32()", "T.i32: bad argument #1 (integer expected, got no value)"},
        {"T.u8(255)", "255"},
        {"T.u8(256)", "T.u8: bad argument #1 (value 256 out of range for uint8)"},
        {"T.u8(-1)", "T.u8: bad argument #1 (value -1 out of range for uint8)"},
        {"T.u32(4294967295)", "4294967295"},
        {"T.u32(-1)", "T.u32: bad argument #1 (value -1 out of range for uint32)"},
        {"T.i64(math.mininteger)", "-9223372036854775808"},
        {"T.i64(2^53)", "9007199254740992"},
        {"T.i64(2^63)",
         "T.i64: bad argument #1 (value 9.2233720368548e+18 out of range for int64)"},
        {"T.u64(2^63)", "9.2233720368548e+18"},
        {"T.u64(-1)", "T.u64: bad argument #1 (value -1 out of range for uint64)"},
        {"T.f(0.5)", "0.5"},
        {"T.d(3)", "3.0"},
        {"T.d('3')", "3.0"},
        {"T.d('three')", "T.d: bad argument #1 (number expected, got string)"},
        {"T.b(false)", "false"},
        {"T.b(nil)", "T.b: bad argument #1 (boolean expected, got nil)"},
        {"T.b(0)", "T.b: bad argument #1 (boolean expected, got number)"},
        {"T.s('x')", "x"},
        {"T.s(12)", "12"},
        {"T.s(true)", "T.s: bad argument #1 (string expected, got boolean)"},
        {"T.sv('view')", "view"},
        {"T.cs('chars')", "chars"},
        {"T.opt(nil)", "nil"},
        {"T.opt()", "nil"},
        {"T.opt(4)", "4"},
        {"T.opt('a')", "T.opt: bad argument #1 (integer expected, got string)"},
        {"table.concat(T.vec({1, 2, 3}), ',')", "1,2,3"},
        {"T.vec({1, 'a'})",
         "T.vec: bad argument #1 (table expected, got a table whose elements do not convert)"},
        {"T.vec(1)", "T.vec: bad argument #1 (table expected, got number)"},
        {"T.mode(1)", "1"},
        {"T.mode(300)", "T.mode: bad argument #1 (value 300 out of range for uint8)"},
    };
    for (const Case& c : cases) {
        // pcall returns true and the value, or false and the message. Only r is kept and turned
        // into text, so success and failure share one comparison.
        auto results = env.DoString(std::string("local ok, r = pcall(function() return ") + c.call +
                                    " end) return tostring(r)");
        // at() throws when the chunk returned nothing, where operator[] would read past the end.
        EXPECT_EQ(results.at(0).As<std::string>(), c.answer) << c.call;
    }
}

// Lua raises with a longjmp: the arguments converted before the bad one (a
// long text, an array, a function reference) must be freed, not skipped. The
// leak checker of the sanitizer build sees any that is not.
TEST_F(LuaStackTest, ArgumentsBeforeABadOneAreFreed) {
    // The int32_t comes last, so a bad value there is met after a string, a vector and a function
    // reference have been built.
    env.Bind("T.many", [](const std::string&, const std::vector<std::string>&, const Lua::Function&,
                          int32_t) { return 0; });
    // The rows move the point of failure, so a different number of finished arguments has to be
    // released: three when #4 is bad, two for #3 and one for #2.
    const Case cases[] = {
        {"T.many(long, {long, long}, print, 'x')",
         "T.many: bad argument #4 (integer expected, got string)"},
        {"T.many(long, {long}, print)", "T.many: bad argument #4 (integer expected, got no value)"},
        {"T.many(long, {long}, 7, 1)", "T.many: bad argument #3 (function expected, got number)"},
        {"T.many(long, long, 7, 'x')",
         "T.many: bad argument #2 (table expected, got string)"},  // the first bad one counts
    };
    for (const Case& c : cases) {
        // A text of 100 characters exceeds the inline buffer of the usual std::string
        // implementations, so a copy owns heap memory and the leak checker can notice if it is
        // lost.
        auto results = env.DoString(std::string("local long = string.rep('a', 100) "
                                                "local ok, r = pcall(function() return ") +
                                    c.call + " end) return tostring(r)");
        EXPECT_EQ(results.at(0).As<std::string>(), c.answer) << c.call;
    }
}

TEST_F(LuaStackTest, FloatingParametersTakeNaN) {
    // NaN is the one number that differs from itself, so r ~= r proves it passed through. Integer
    // parameters refuse the same 0/0.
    EXPECT_TRUE(Eval<bool>(env, "local r = T.d(0/0) return r ~= r"));
    EXPECT_TRUE(Eval<bool>(env, "local r = T.f(0/0) return r ~= r"));
    EXPECT_EQ(Eval<double>(env, "return T.d(math.huge)"), std::numeric_limits<double>::infinity());
}

TEST_F(LuaStackTest, ResultsKeepTheirMagnitude) {
    // 2^64 - 1 does not fit Lua's signed 64-bit integer and would wrap to -1. It has to arrive as
    // a float, which keeps its size at the cost of exact digits.
    env.Bind("T.big", [] { return std::numeric_limits<uint64_t>::max(); });
    // A tuple becomes separate results, which the table constructor in the check below collects as
    // three elements.
    env.Bind("T.three", [] { return std::make_tuple(1, std::string("b"), 2.5); });
    // An empty optional still counts as one result, a nil. select('#') therefore gives 1, and the
    // joined text is "1nil".
    env.Bind("T.none", [] { return std::optional<int32_t>(); });
    EXPECT_EQ(Eval<std::string>(env, "return math.type(T.big())"), "float");
    EXPECT_EQ(Eval<std::string>(env, "return table.concat({T.three()}, ' ')"), "1 b 2.5");
    EXPECT_EQ(Eval<std::string>(env, "return select('#', T.none()) .. tostring(T.none())"), "1nil");
}

TEST_F(LuaStackTest, TextsAreReadWithoutDisturbingTheScriptsValues) {
    // A number passed as a text stays a number for the script.
    env.Bind("T.keep", [](const std::string& s, int32_t n) { return s + std::to_string(n); });
    // x is passed both as text and as integer: "5" followed by 5 gives "55". math.type then shows
    // that the script's own x is still an integer.
    EXPECT_EQ(Eval<std::string>(env, "local x = 5 local r = T.keep(x, x) return r .. math.type(x)"),
              "55integer");
}

}  // namespace
