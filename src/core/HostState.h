#pragma once
// What core code needs to know of the running game, without knowing the
// game: the component that owns the script environment keeps these in step,
// and core reads them (the message bus builds its tables in the current
// environment; a singleton made after quit is worth a warning).
#include <atomic>

namespace Lua {
class Env;
}

struct HostState {
    HostState() = delete;

    // Set once the application quits; read by teardown code on any thread.
    static inline std::atomic<bool> AppIsQuit{false};
    // The environment the scripts run in now, or null. Main thread only.
    static inline Lua::Env* CurrentEnv = nullptr;
};
