/*
 * Keeps one process-wide record of profiler switches, monitored Lua states and sample counts, with
 * a log of recent control calls. Host functions change the switches through Call, which logs and
 * applies each change under one lock; scripts reach the sample counters through the global
 * NativeProfiler table. Samples count only while the calling script's main state has a monitor,
 * and monitors and captures can be turned on only after startup. Snapshot copies the whole record
 * for a reader.
 */
#include "native/FrameProfiler.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace Native {
namespace {

struct Profiler {
    std::mutex mutex;
    bool started = false;
    bool frameMarkCapture = false;
    bool markerEventCapture = false;
    // States whose monitor is on, with the count of samples they have open.
    std::unordered_map<lua_State*, uint64_t> monitors;
    uint64_t samplesBegun = 0;
    uint64_t samplesEnded = 0;
    std::deque<std::string> calls;

    void Record(const char* call) {
        // Dropping the oldest entry first keeps the log at no more than kCallLogLength entries.
        if (calls.size() == kCallLogLength) calls.pop_front();
        calls.emplace_back(call);
    }
};

Profiler& TheProfiler() {
    static Profiler profiler;
    return profiler;
}

// Runs `change` on the profiler under its lock after logging the call.
template <class Change>
void Call(const char* name, Change change) {
    Profiler& profiler = TheProfiler();
    // The mutex is not recursive: `change` must work on the profiler it is handed and not call a
    // function that locks again, such as isFrameProfilerStarted.
    std::lock_guard lock(profiler.mutex);
    // Logged before `change` decides anything, so a start request made while the profiler is
    // stopped still appears in the log.
    profiler.Record(name);
    change(profiler);
}

// The state whose monitor governs a script call: coroutines share the
// monitor of the main state they run in.
lua_State* MainStateOf(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    return main;
}

int BeginSample(lua_State* L) {
    // The Lua calls come before the lock is taken: an error raised by longjmp would skip the
    // guard's destructor and leave the mutex held.
    luaL_checkstring(L, 1);
    lua_State* main = MainStateOf(L);
    Profiler& profiler = TheProfiler();
    std::lock_guard lock(profiler.mutex);
    const auto it = profiler.monitors.find(main);
    if (it == profiler.monitors.end()) return 0;
    ++it->second;
    ++profiler.samplesBegun;
    return 0;
}

int EndSample(lua_State* L) {
    lua_State* main = MainStateOf(L);
    Profiler& profiler = TheProfiler();
    std::lock_guard lock(profiler.mutex);
    const auto it = profiler.monitors.find(main);
    // An end without an open sample is ignored, so begin, end, end counts one begun and one ended.
    if (it == profiler.monitors.end() || it->second == 0) return 0;
    --it->second;
    ++profiler.samplesEnded;
    return 0;
}

int IsStarted(lua_State* L) {
    lua_pushboolean(L, isFrameProfilerStarted());
    return 1;
}

}  // namespace

void startupFrameProfiler() {
    Call("startupFrameProfiler", [](Profiler& p) { p.started = true; });
}

void shutdownFrameProfiler() {
    Call("shutdownFrameProfiler", [](Profiler& p) {
        p.started = false;
        p.frameMarkCapture = false;
        p.markerEventCapture = false;
        // Samples still open are forgotten with their monitors, while the totals stay: one begin
        // followed by shutdown leaves 1 begun and 0 ended.
        p.monitors.clear();
    });
}

bool isFrameProfilerStarted() {
    Profiler& profiler = TheProfiler();
    std::lock_guard lock(profiler.mutex);
    return profiler.started;
}

void startOrvelFrameMarkCapture() {
    Call("startOrvelFrameMarkCapture", [](Profiler& p) {
        if (p.started) p.frameMarkCapture = true;
    });
}

void stopOrvelFrameMarkCapture() {
    Call("stopOrvelFrameMarkCapture", [](Profiler& p) { p.frameMarkCapture = false; });
}

void startOrvelMarkerEventCapture() {
    Call("startOrvelMarkerEventCapture", [](Profiler& p) {
        if (p.started) p.markerEventCapture = true;
    });
}

void stopOrvelMarkerEventCapture() {
    Call("stopOrvelMarkerEventCapture", [](Profiler& p) { p.markerEventCapture = false; });
}

void startScriptProfilerMonitor(lua_State* L) {
    Call("startScriptProfilerMonitor", [L](Profiler& p) {
        // try_emplace leaves an existing monitor's open count alone when it is started twice. L
        // should be a main state, because samples look up the main state and would not find a
        // coroutine's entry.
        if (p.started && L != nullptr) p.monitors.try_emplace(L, 0);
    });
}

void stopScriptProfilerMonitor(lua_State* L) {
    Call("stopScriptProfilerMonitor", [L](Profiler& p) { p.monitors.erase(L); });
}

bool isScriptProfilerMonitorOn(lua_State* L) {
    Profiler& profiler = TheProfiler();
    std::lock_guard lock(profiler.mutex);
    return profiler.monitors.contains(L);
}

void ForgetScriptProfilerState(lua_State* L) {
    Profiler& profiler = TheProfiler();
    std::lock_guard lock(profiler.mutex);
    // Entries are keyed by address, so removing a dead state's entry keeps a later state at the
    // same address from inheriting its monitor. Unlike stopScriptProfilerMonitor, this is not
    // logged.
    profiler.monitors.erase(L);
}

FrameProfilerState Snapshot() {
    Profiler& profiler = TheProfiler();
    std::lock_guard lock(profiler.mutex);
    // Everything is copied under a single lock, so the counts, switches and log belong to the same
    // moment; calls run from oldest to newest.
    return FrameProfilerState{
        .started = profiler.started,
        .frameMarkCapture = profiler.frameMarkCapture,
        .markerEventCapture = profiler.markerEventCapture,
        .monitoredStates = profiler.monitors.size(),
        .samplesBegun = profiler.samplesBegun,
        .samplesEnded = profiler.samplesEnded,
        .calls = {profiler.calls.begin(), profiler.calls.end()},
    };
}

void ResetFrameProfilerForTests() {
    Profiler& profiler = TheProfiler();
    std::lock_guard lock(profiler.mutex);
    profiler.started = false;
    profiler.frameMarkCapture = false;
    profiler.markerEventCapture = false;
    profiler.monitors.clear();
    // Shutdown leaves the totals and the log in place; they are cleared only here.
    profiler.samplesBegun = 0;
    profiler.samplesEnded = 0;
    profiler.calls.clear();
}

void RegisterProfilerFunctions(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"begin_sample", BeginSample},
        {"end_sample", EndSample},
        {"is_started", IsStarted},
        {nullptr, nullptr},
    };
    luaL_newlib(L, functions);
    lua_setglobal(L, "NativeProfiler");
}

}  // namespace Native
