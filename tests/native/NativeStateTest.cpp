/*
 * Tests handles for native states and the log callback given by the host. The callback is a plain
 * function pointer, so received lines go into a function-local static list that the fixture clears
 * before each test. SetUp installs the callback and TearDown removes it, since it is shared by the
 * whole process.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "native/NativeLibrary.h"

namespace {

// The list is static because Collect has no context argument through which a test could pass its
// own.
std::vector<std::pair<int32_t, std::string>>& Lines() {
    static std::vector<std::pair<int32_t, std::string>> lines;
    return lines;
}

void Collect(int32_t level, const char* text) {
    // The pair stores the text as a std::string, so the line outlives the pointer the callback
    // received.
    Lines().emplace_back(level, text);
}

class NativeState : public ::testing::Test {
protected:
    void SetUp() override {
        Lines().clear();
        Native::InitHostDelegate(Collect);
    }
    void TearDown() override { Native::InitHostDelegate(nullptr); }
};

TEST_F(NativeState, HandlesAreDistinctAndResolveUntilQuit) {
    lua_State* L = luaL_newstate();
    // A null script state is allowed and still gets a non-zero handle; its lookup answers null, as
    // it does for a handle that has quit.
    const Native::StateHandle boot = Native::InitNativeState(nullptr);
    const Native::StateHandle env = Native::InitNativeState(L);
    EXPECT_NE(boot, 0);
    EXPECT_NE(env, 0);
    EXPECT_NE(boot, env);
    EXPECT_EQ(Native::ScriptStateOf(env), L);
    EXPECT_EQ(Native::ScriptStateOf(boot), nullptr);

    Native::OnApplicationQuit(env);
    EXPECT_EQ(Native::ScriptStateOf(env), nullptr);
    Native::OnApplicationQuit(boot);
    EXPECT_NE(Native::InitNativeState(L), env) << "a handle is never reused";
    // Quitting ends the handle but leaves the Lua state open, so the test closes it here.
    lua_close(L);
}

TEST_F(NativeState, UnknownOrRepeatedQuitIsReportedNotFatal) {
    const Native::StateHandle handle = Native::InitNativeState(nullptr);
    Native::OnApplicationQuit(handle);
    // Drops what was logged so far, so that just the two bad quits are counted.
    Lines().clear();
    Native::OnApplicationQuit(handle);
    Native::OnApplicationQuit(0);
    // The repeated quit and handle 0 each add one line.
    ASSERT_EQ(Lines().size(), 2u);
    EXPECT_EQ(Lines()[0].first, 1);
    EXPECT_NE(Lines()[0].second.find("unknown native state"), std::string::npos);
}

TEST_F(NativeState, LinesGoThroughTheInstalledCallbackOnly) {
    Native::LogFromNative(2, "first");
    // With no callback installed a line is dropped, not kept for later: reinstalling one does not
    // bring it back.
    Native::InitHostDelegate(nullptr);
    Native::LogFromNative(2, "dropped");
    Native::InitHostDelegate(Collect);
    Native::LogFromNative(0, "second");
    EXPECT_EQ(Lines(), (std::vector<std::pair<int32_t, std::string>>{{2, "first"}, {0, "second"}}));
}

}  // namespace
