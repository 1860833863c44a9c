#pragma once
// The library's frame profiler: switches for the engine's frame marks and
// marker events, and a script monitor per Lua state that counts the samples
// scripts open and close. It records what is on and every call made to it,
// so the host's control sequences can be inspected.
//
// Rules: a start of a capture or a monitor takes effect only while the
// profiler runs; stops always take effect; shutdown turns everything off.
// All entries may be called from any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <lua.hpp>

namespace Native {

void startupFrameProfiler();
void shutdownFrameProfiler();
bool isFrameProfilerStarted();
void startOrvelFrameMarkCapture();
void stopOrvelFrameMarkCapture();
void startOrvelMarkerEventCapture();
void stopOrvelMarkerEventCapture();
void startScriptProfilerMonitor(lua_State* L);
void stopScriptProfilerMonitor(lua_State* L);

bool isScriptProfilerMonitorOn(lua_State* L);
// Drops what the profiler keeps about a state that is going away, without
// counting as a call.
void ForgetScriptProfilerState(lua_State* L);

struct FrameProfilerState {
    bool started = false;
    bool frameMarkCapture = false;
    bool markerEventCapture = false;
    std::size_t monitoredStates = 0;
    uint64_t samplesBegun = 0;  // begin_sample calls made under a monitor
    uint64_t samplesEnded = 0;  // end_sample calls that closed such a sample
    // Names of the entries called, oldest first, whether or not they took
    // effect; only the latest kCallLogLength are kept.
    std::vector<std::string> calls;
};
inline constexpr std::size_t kCallLogLength = 1024;

FrameProfilerState Snapshot();
void ResetFrameProfilerForTests();

// Installs the global table "NativeProfiler" on the state: begin_sample(name),
// end_sample() and is_started(). Samples count only while the monitor of the
// state (the main state of the calling thread) is on.
void RegisterProfilerFunctions(lua_State* L);

}  // namespace Native
