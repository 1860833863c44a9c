/*
 * Checks the switches of the frame profiler: the started flag, the two captures and the monitor of
 * a Lua state. Tests call the native functions directly or the NativeProfiler functions from a
 * script, then read Snapshot(), which holds the flags, the sample counters and a log of call
 * names. This record is shared across Lua states, so the fixture resets it before creating its
 * state and again after closing it, which keeps one test's calls out of the next.
 */
#include "native/FrameProfiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/NativeLibrary.h"

namespace {

using Calls = std::vector<std::string>;

class NativeFrameProfiler : public ::testing::Test {
protected:
    void SetUp() override {
        Native::ResetFrameProfilerForTests();
        L = NewState();
    }
    void TearDown() override {
        lua_close(L);
        Native::ResetFrameProfilerForTests();
    }

    // The caller owns the returned state and must close it. Each state needs its own registration,
    // or its scripts would have no NativeProfiler.
    static lua_State* NewState() {
        lua_State* state = luaL_newstate();
        luaL_openlibs(state);
        Native::RegisterProfilerFunctions(state);
        return state;
    }

    static std::string Run(lua_State* state, const char* chunk) {
        if (luaL_dostring(state, chunk) == LUA_OK) return {};
        // The message is copied before the pop, since afterwards Lua may collect the text the
        // pointer refers to.
        std::string message = lua_tostring(state, -1);
        lua_pop(state, 1);
        return message;
    }

    lua_State* L = nullptr;
};

TEST_F(NativeFrameProfiler, CapturesAreIgnoredWhileNotStarted) {
    // No startup comes first, so these requests must change nothing. They still appear in the log,
    // in call order.
    Native::startOrvelFrameMarkCapture();
    Native::startOrvelMarkerEventCapture();
    Native::startScriptProfilerMonitor(L);
    const Native::FrameProfilerState state = Native::Snapshot();
    EXPECT_FALSE(state.started);
    EXPECT_FALSE(state.frameMarkCapture);
    EXPECT_FALSE(state.markerEventCapture);
    EXPECT_FALSE(Native::isScriptProfilerMonitorOn(L));
    EXPECT_EQ(state.calls, (Calls{"startOrvelFrameMarkCapture", "startOrvelMarkerEventCapture",
                                  "startScriptProfilerMonitor"}));
}

TEST_F(NativeFrameProfiler, StoppingMarkerEventsLeavesFrameMarksOn) {
    Native::startupFrameProfiler();
    Native::startOrvelFrameMarkCapture();
    Native::startOrvelMarkerEventCapture();
    // The two captures have separate switches: stopping one must not touch the other.
    Native::stopOrvelMarkerEventCapture();
    Native::FrameProfilerState state = Native::Snapshot();
    EXPECT_TRUE(state.started);
    EXPECT_TRUE(state.frameMarkCapture);
    EXPECT_FALSE(state.markerEventCapture);

    Native::stopOrvelFrameMarkCapture();
    EXPECT_FALSE(Native::Snapshot().frameMarkCapture);
}

TEST_F(NativeFrameProfiler, ShutdownTurnsEverythingOff) {
    Native::startupFrameProfiler();
    Native::startOrvelFrameMarkCapture();
    Native::startOrvelMarkerEventCapture();
    Native::startScriptProfilerMonitor(L);
    // Shutdown comes without any stop calls before it, so it has to switch off both captures and
    // drop the monitored state by itself.
    Native::shutdownFrameProfiler();
    const Native::FrameProfilerState state = Native::Snapshot();
    EXPECT_FALSE(Native::isFrameProfilerStarted());
    EXPECT_FALSE(state.frameMarkCapture || state.markerEventCapture);
    EXPECT_EQ(state.monitoredStates, 0u);
    EXPECT_EQ(state.calls.back(), "shutdownFrameProfiler");
}

TEST_F(NativeFrameProfiler, SamplesCountOnlyUnderTheStatesMonitor) {
    // The second state runs the same chunk but has no monitor, so its samples must not reach the
    // counters.
    lua_State* other = NewState();
    Native::startupFrameProfiler();
    Native::startScriptProfilerMonitor(L);
    // Two samples are opened and closed, one in the main script and one in a coroutine. The
    // coroutine runs on its own lua_State pointer but must count under the monitor of the state
    // that created it. With the final unmatched end ignored, both counters stand at 2.
    const char* sample = R"(
        NativeProfiler.begin_sample("update")
        NativeProfiler.end_sample()
        coroutine.wrap(function()
            NativeProfiler.begin_sample("in coroutine")
            NativeProfiler.end_sample()
        end)()
        NativeProfiler.end_sample()  -- nothing open: not counted
    )";
    EXPECT_EQ(Run(L, sample), "");
    EXPECT_EQ(Run(other, sample), "");
    Native::FrameProfilerState state = Native::Snapshot();
    EXPECT_EQ(state.samplesBegun, 2u);
    EXPECT_EQ(state.samplesEnded, 2u);

    Native::stopScriptProfilerMonitor(L);
    // With the monitor stopped the chunk still runs without error, and the count stays at 2.
    EXPECT_EQ(Run(L, sample), "");
    EXPECT_EQ(Native::Snapshot().samplesBegun, 2u);
    lua_close(other);
}

TEST_F(NativeFrameProfiler, ScriptFunctions) {
    EXPECT_EQ(Run(L, "assert(NativeProfiler.is_started() == false)"), "");
    Native::startupFrameProfiler();
    EXPECT_EQ(Run(L, "assert(NativeProfiler.is_started() == true)"), "");
    // A sample name must be text; a table is refused with Lua's usual argument error.
    EXPECT_NE(Run(L, "NativeProfiler.begin_sample({})").find("bad argument #1 to 'begin_sample'"),
              std::string::npos);
}

TEST_F(NativeFrameProfiler, QuitForgetsTheStatesMonitor) {
    Native::startupFrameProfiler();
    const Native::StateHandle handle = Native::InitNativeState(L);
    Native::startScriptProfilerMonitor(L);
    ASSERT_TRUE(Native::isScriptProfilerMonitorOn(L));
    // The length of the log is noted so that the last check can show that quitting drops the
    // monitor without recording a call.
    const std::size_t callsBefore = Native::Snapshot().calls.size();
    Native::OnApplicationQuit(handle);
    EXPECT_FALSE(Native::isScriptProfilerMonitorOn(L));
    EXPECT_EQ(Native::Snapshot().calls.size(), callsBefore);
}

TEST_F(NativeFrameProfiler, CallLogKeepsOnlyTheLatestCalls) {
    // Stop calls are logged even when nothing is running, so the loop overfills the log by 5 and
    // the startup adds one more. The oldest entries must give way: the length stays at the limit
    // and the newest call is last.
    for (std::size_t i = 0; i < Native::kCallLogLength + 5; ++i)
        Native::stopOrvelFrameMarkCapture();
    Native::startupFrameProfiler();
    const Calls calls = Native::Snapshot().calls;
    EXPECT_EQ(calls.size(), Native::kCallLogLength);
    EXPECT_EQ(calls.back(), "startupFrameProfiler");
}

}  // namespace
