/*
 * Tests a fixed-length array of floating-point numbers that Lua scripts and C++ code share. Script
 * tests run a chunk in the fixture's fresh state and compare the returned text or the error. Host
 * tests take a view of the elements from the Lua stack with ToShareArray and check that writes on
 * either side are seen by the other.
 */
#include "native/NativeLuaFixture.h"
#include "native/ShareArray.h"

namespace {

using NativeShareArray = NativeTest::LuaState;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(NativeShareArray, StartsZeroedAndStoresNumbers) {
    // Elements are stored as floats, so the integer -2 reads back as -2.0 and the untouched slot
    // as 0.0.
    EXPECT_EQ(Eval(R"(
        local a = require("sharearray").new(3)
        a[1] = 1.5; a[3] = -2
        return #a .. " " .. a[1] .. " " .. a[2] .. " " .. a[3]
    )"),
              "3 1.5 0.0 -2.0");
    EXPECT_EQ(Eval(R"(return #require("sharearray").new(0))"), "0");
    // A float index with an integral value, 2.0, names the same slot as 2.
    EXPECT_EQ(Eval(R"(local a = require("sharearray").new(2); a[2.0] = 7; return a[2])"), "7.0");
}

TEST_F(NativeShareArray, RejectsBadLengths) {
    // The limit is 16777216 elements: one more is rejected here, and the limit itself is accepted
    // below. The strings are spliced in as Lua source, hence the inner quotes around many.
    for (const char* n : {"-1", "16777217", "1.5", "'many'", "nil", "math.huge"}) {
        const std::string error = Run(std::string("require('sharearray').new(") + n + ")");
        EXPECT_TRUE(Contains(error, "bad argument #1 to 'new'")) << n << " -> " << error;
    }
    EXPECT_EQ(Eval(R"(return #require("sharearray").new(16777216))"), "16777216");
}

TEST_F(NativeShareArray, RejectsIndexesOutsideTheArray) {
    const std::pair<const char*, const char*> cases[] = {
        {"return a[0]", "index 0 out of range 1..3"},
        {"return a[4]", "index 4 out of range 1..3"},
        {"a[-1] = 1", "index -1 out of range 1..3"},
        {"a[math.mininteger] = 1", "out of range 1..3"},
        {"return a[1.5]", "integer index expected"},
        {"return a.x", "integer index expected"},
        {"a[1] = 'text'", "number expected"},
        {"a[1] = nil", "number expected"},
    };
    // Indexes run from 1 to the length, and an assignment takes numbers, not nil. The smallest
    // integer is among the cases because subtracting 1 from it would wrap around to a large
    // positive number.
    for (const auto& [statement, reason] : cases) {
        const std::string error =
            Run(std::string("local a = require('sharearray').new(3)\n") + statement);
        EXPECT_TRUE(Contains(error, reason)) << statement << " -> " << error;
    }
}

TEST_F(NativeShareArray, HostFillsWhatScriptsRead) {
    ASSERT_EQ(Run(R"(shared = require("sharearray").new(4))"), "");
    lua_getglobal(L, "shared");
    const auto elements = Native::ToShareArray(L, -1);
    ASSERT_TRUE(elements.has_value());
    ASSERT_EQ(elements->size(), 4u);
    for (std::size_t i = 0; i < elements->size(); ++i) (*elements)[i] = 10.0 * (i + 1);
    // The view stays usable after the pop because the global still refers to the array and keeps
    // it from being collected.
    lua_pop(L, 1);
    // The host wrote 10, 20, 30 and 40; the script raises the second to 21, and 10 + 21 + 40 gives
    // 71.
    EXPECT_EQ(Eval("shared[2] = shared[2] + 1; return shared[1] + shared[2] + shared[4]"), "71.0");
    // The view taken before the script ran shows the new value, so both sides use the same memory.
    EXPECT_EQ((*elements)[1], 21.0);
}

TEST_F(NativeShareArray, HostAccessorIgnoresOtherValues) {
    // Loads the module first, so the accessor is tested with the array type already known to the
    // state.
    ASSERT_EQ(Run("require('sharearray')"), "");
    lua_newtable(L);
    EXPECT_FALSE(Native::ToShareArray(L, -1).has_value());
    // A userdata of another type must be told apart from a share array, just like a table or nil.
    Native::pushcsobj(L, "Other.Type", 12);
    EXPECT_FALSE(Native::ToShareArray(L, -1).has_value());
    lua_pushnil(L);
    EXPECT_FALSE(Native::ToShareArray(L, -1).has_value());
}

}  // namespace
