#pragma once
#include <atomic>

namespace Lua {
class Env;
}

// The scene component that owns the script environment is not built yet; this
// is the process-wide quit flag that the rest of the host already reads.
class gameFlowObject {
public:
    // Set once the application quits; read by teardown code on any thread.
    static inline std::atomic<bool> AppIsQuit{false};
    // The script environment, set when the component makes it; the message bus binds from it.
    static inline Lua::Env* luaEnv = nullptr;
};
