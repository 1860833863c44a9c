/*
 * Tests table helpers that work on raw contents and bypass metamethods. The Lua chunks give their
 * tables metatables that would produce a different answer if they were consulted, and return a
 * short text that the C++ side compares. Argument errors are read from the failed chunk's message.
 */
#include "native/NativeLuaFixture.h"

namespace {

class NativeTableAccess : public NativeTest::LuaState {
protected:
    // Puts the module in the local `ta` ahead of the body; an error comes back as "<error: ...>"
    // and so fails the comparison.
    std::string Access(const std::string& body) {
        return Eval("local ta = require 'tableaccess'\n" + body);
    }
};

TEST_F(NativeTableAccess, RawLenIgnoresLenMetamethod) {
    // The length operator obeys __len and gives 99, while the raw length is 3.
    EXPECT_EQ(Access(R"(
        local t = setmetatable({1, 2, 3}, {__len = function() return 99 end})
        return #t .. " " .. ta.rawlen(t) .. " " .. ta.rawlen({})
    )"),
              "99 3 0");
}

TEST_F(NativeTableAccess, ClearRemovesEveryKeyRaw) {
    // The counter stays 0 if clearing does not go through __newindex. The hundred extra keys make
    // the table grow well past its constructor, and the metatable must survive the clearing.
    EXPECT_EQ(Access(R"(
        local seen = 0
        local t = setmetatable({1, 2, 3, x = 1, [true] = 2, [{}] = 3},
                               {__newindex = function() seen = seen + 1 end})
        for i = 1, 100 do rawset(t, "k" .. i, i) end
        ta.clear(t)
        return tostring(next(t)) .. " " .. seen .. " " .. tostring(getmetatable(t) ~= nil)
    )"),
              "nil 0 true");
}

TEST_F(NativeTableAccess, CountCountsEveryPair) {
    // Pairs exist at 1, 2, 4, a and b, which makes 5: the nil at 3 is no entry, but the false
    // under b is. Honouring __pairs would break the traversal.
    EXPECT_EQ(Access(R"(
        local t = setmetatable({1, 2, nil, 4, a = 1, b = false}, {__pairs = function() end})
        return ta.count(t) .. " " .. ta.count({})
    )"),
              "5 0");
}

TEST_F(NativeTableAccess, KeysAndValuesMatchTraversal) {
    // Traversal order is unspecified, so the test looks up each key and compares it with the value
    // at the same position. This holds when both functions walk the unchanged table in the same
    // order.
    EXPECT_EQ(Access(R"(
        local t = {10, 20, x = "a", y = "b"}
        local keys, values = ta.keys(t), ta.values(t)
        if #keys ~= 4 or #values ~= 4 then return "sizes " .. #keys .. " " .. #values end
        for i = 1, 4 do
            if t[keys[i]] ~= values[i] then return "mismatch at " .. i end
        end
        return #ta.keys({}) .. #ta.values({})
    )"),
              "00");
}

TEST_F(NativeTableAccess, CopyIsShallowAndPlain) {
    // The inner table must be the same object, not a copy. The four entries are 1, 2, inner and
    // 3.5; a missing key giving nil, not 0, shows that the metatable was left behind.
    EXPECT_EQ(Access(R"(
        local inner = {}
        local t = setmetatable({1, 2, inner = inner, [3.5] = "f"}, {__index = function() return 0 end})
        local c = ta.copy(t)
        return tostring(c ~= t and c.inner == inner and c[1] == 1 and c[2] == 2
            and c[3.5] == "f" and ta.count(c) == 4 and getmetatable(c) == nil and c.missing == nil)
    )"),
              "true");
}

TEST_F(NativeTableAccess, GetWalksNestedLevelsRaw) {
    // The "missing" step would find a table with "meta" if __index were used. Going on through a
    // string or a number gives nil instead of an error, no keys at all gives the table itself, and
    // nil or NaN as a key gives nil.
    EXPECT_EQ(Access(R"(
        local t = {a = {b = {c = 42}}, s = "text", [1] = {[2] = "deep"}}
        setmetatable(t.a, {__index = function() return {c = "meta"} end})
        return table.concat({
            tostring(ta.get(t, "a", "b", "c")), tostring(ta.get(t, 1, 2)),
            tostring(ta.get(t, "a", "missing", "c")), tostring(ta.get(t, "s", "len")),
            tostring(ta.get(t, "a", "b", "c", "d")), tostring(ta.get(t) == t),
            tostring(ta.get(t, nil)), tostring(ta.get(t, 0/0))}, " ")
    )"),
              "42 deep nil nil nil true nil nil");
}

TEST_F(NativeTableAccess, NonTableArgumentsRaise) {
    // Each function checks its first argument before anything else, so `get` raises even when no
    // keys follow.
    for (const char* function : {"rawlen", "clear", "count", "keys", "values", "copy", "get"}) {
        for (const char* argument : {"nil", "'text'", "42"}) {
            const std::string error =
                Run(std::string("require('tableaccess').") + function + "(" + argument + ")");
            EXPECT_NE(error.find("bad argument #1"), std::string::npos) << function << error;
            EXPECT_NE(error.find("table expected"), std::string::npos) << function << error;
        }
    }
}

}  // namespace
