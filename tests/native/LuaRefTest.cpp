// Script functions and tables held by C++.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"

namespace {

// Every test starts with its own Lua environment, runs a chunk in it and then works on the
// script's functions and tables through C++ reference objects. The template arguments of Call, Get
// and As choose the C++ types, so a value that does not fit surfaces as Lua::TypeError, while an
// error raised by script code arrives as Lua::Error. Top() reads the height of the Lua stack,
// which several tests compare before and after a series of calls: a difference means a call left
// values behind or popped too many.
class LuaRefTest : public ::testing::Test {
protected:
    int Top() const { return lua_gettop(env.L()); }
    Lua::Env env;
};

TEST_F(LuaRefTest, CallAnswersNothingOneOrSeveralResults) {
    env.DoString(R"(
        function none(x) seen = x end
        function one(a, b) return a + b end
        function many(s) return s, #s, s == 'abc' end
    )");
    // The baseline is read after the chunk has run, so the closing comparison measures just the
    // lookups and calls in between.
    const int top = Top();
    env.GetGlobal<Lua::Function>("none").Call(7);
    EXPECT_EQ(env.GetGlobal<int32_t>("seen"), 7);
    EXPECT_EQ(env.GetGlobal<Lua::Function>("one").Call<int32_t>(2, 3), 5);
    // Several result types come back as one tuple-like value in the order the script returned
    // them. For "abc" that is the text itself, its length 3 and true.
    auto [s, n, same] =
        env.GetGlobal<Lua::Function>("many").Call<std::string, int64_t, bool>("abc");
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(same);
    EXPECT_EQ(Top(), top);
}

TEST_F(LuaRefTest, CallFailuresComeBackAsExceptions) {
    env.DoString("function fails() error('bad call') end function answers() return 'x' end");
    const int top = Top();
    try {
        env.GetGlobal<Lua::Function>("fails").Call();
        FAIL() << "no error";
    } catch (const Lua::Error& e) {
        EXPECT_EQ(e.message(), "[string \"chunk\"]:1: bad call");
        EXPECT_NE(e.traceback().find("in function 'fails'"), std::string::npos) << e.traceback();
    }
    try {
        env.GetGlobal<Lua::Function>("answers").Call<int32_t>();
        FAIL() << "no error";
    } catch (const Lua::TypeError& e) {
        EXPECT_STREQ(e.what(), "result #1: integer expected, got string");
    }
    auto answers = env.GetGlobal<Lua::Function>("answers");
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments. The function returns one value, so there is nothing to turn into the
    // int32_t.
    EXPECT_THROW((answers.Call<std::string, int32_t>()), Lua::TypeError);
    // The same absent second result is acceptable as an optional and comes back empty.
    auto [text, missing] =
        env.GetGlobal<Lua::Function>("answers").Call<std::string, std::optional<int32_t>>();
    EXPECT_EQ(text, "x");
    EXPECT_FALSE(missing.has_value());
    EXPECT_EQ(Top(), top);
    // A default-constructed Function refers to nothing, and calling it is reported as a C++ logic
    // error.
    EXPECT_THROW(Lua::Function().Call(), std::logic_error);
}

TEST_F(LuaRefTest, TableAccessWithAndWithoutMetamethods) {
    env.DoString(R"(
        t = setmetatable({1, 2, 3, name = 'n'}, {__index = function(_, k) return 'meta ' .. k end})
        strict = setmetatable({}, {__newindex = function() error('read-only table') end})
    )");
    auto t = env.GetGlobal<Lua::Table>("t");
    EXPECT_EQ(t.Get<std::string>("name"), "n");
    EXPECT_EQ(t.Get<std::string>("other"), "meta other");
    // The raw read bypasses __index, so the key that just answered "meta other" is absent here.
    EXPECT_FALSE(t.RawGet<std::optional<std::string>>("other").has_value());
    EXPECT_EQ(t.RawGet<int32_t>(2), 2);
    EXPECT_EQ(t.Length(), 3u);
    // Index 4 directly follows 1 to 3, so the length grows to 4. The text key "flag" does not
    // count towards it.
    t.Set(4, std::string("four"));
    t.Set("flag", true);
    EXPECT_EQ(t.Length(), 4u);
    EXPECT_TRUE(t.Get<bool>("flag"));
    // __newindex runs because "x" is absent from the table; its script error has to cross the C++
    // Set call.
    EXPECT_THROW(env.GetGlobal<Lua::Table>("strict").Set("x", 1), Lua::Error);
    EXPECT_THROW(t.Get<int32_t>("name"), Lua::TypeError);
}

TEST_F(LuaRefTest, ForEachConvertsPairsToTheCallbackTypes) {
    env.DoString("t = {a = 1, b = 2, [10] = 3}");
    auto t = env.GetGlobal<Lua::Table>("t");
    std::map<std::string, std::string> seen;
    t.ForEach([&seen](const Lua::Value& k, int32_t v) {
        seen[k.Type() == LUA_TSTRING ? k.As<std::string>() : std::to_string(k.As<int32_t>())] =
            std::to_string(v);
    });
    EXPECT_EQ(seen, (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}, {"10", "3"}}));

    // Keys converted to text must not disturb the traversal.
    std::map<std::string, int32_t> texts;
    // lua_next needs the original key to find the following one, and lua_tolstring changes a
    // number in place. If the key 10 became "10" on the stack, the traversal would look for a key
    // the table does not have.
    t.ForEach([&texts](std::string_view k, int32_t v) { texts[std::string(k)] = v; });
    EXPECT_EQ(texts.size(), 3u);

    EXPECT_THROW(t.ForEach([](const std::string&, bool) {}), Lua::TypeError);
    const int top = Top();
    // A C++ exception from the callback must leave ForEach with its own type, and the stack must
    // return to its old height although the traversal stopped midway.
    EXPECT_THROW(
        t.ForEach([](const Lua::Value&, const Lua::Value&) { throw std::out_of_range("stop"); }),
        std::out_of_range);
    EXPECT_EQ(Top(), top);
}

TEST_F(LuaRefTest, CopiesAreIndependentReferences) {
    auto t = env.NewTable();
    t.Set("k", 1);
    Lua::Table copy = t;
    // Emptying t gives up its own reference alone; the table stays reachable through copy.
    t = Lua::Table();
    EXPECT_TRUE(t.IsNil());
    EXPECT_EQ(copy.Get<int32_t>("k"), 1);
    Lua::Table moved = std::move(copy);
    EXPECT_TRUE(copy.IsNil());
    EXPECT_EQ(moved.Get<int32_t>("k"), 1);
    EXPECT_EQ(moved.Type(), LUA_TTABLE);
    EXPECT_STREQ(moved.TypeName(), "table");
}

TEST_F(LuaRefTest, FunctionsTakenFromScriptsOutliveTheCall) {
    Lua::Function kept;
    env.Bind("Host.Keep", [&kept](Lua::Function f) { kept = std::move(f); });
    // After Host.Keep returns, the script holds no reference to the closure, so the collection
    // would free it unless the C++ reference keeps it alive. Its upvalue n survives with it: 40 +
    // 2 = 42.
    env.DoString("local n = 40 Host.Keep(function(x) return n + x end) collectgarbage()");
    EXPECT_EQ(kept.Call<int32_t>(2), 42);
    EXPECT_EQ(kept.Describe(), "[string \"chunk\"]:1");
}

}  // namespace
