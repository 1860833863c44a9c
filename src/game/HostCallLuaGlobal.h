#pragma once
// The scripts' per-frame functions, read once after the entry script ran:
// HostCallLuaUpdate(dt) each frame and HostCallLuaLateUpdate(dt) after each
// frame's updates, dt being the engine's scaled frame time. Main thread only.
#include <memory>
#include <optional>

#include "native/LuaRef.h"

namespace Lua {
class Env;
}

class HostCallLuaGlobal {
public:
    explicit HostCallLuaGlobal(std::shared_ptr<Lua::Env> env) : luaEnv(std::move(env)) {}

    // Reads the two globals; a global that is not a function throws.
    void Init();
    // Each calls its function, when the scripts define it, with the frame time.
    void Update() const;
    void LateUpdate() const;
    // Forgets the environment and both functions.
    void Purge();

    std::shared_ptr<Lua::Env> luaEnv;
    std::optional<Lua::Function> luaUpdate;
    std::optional<Lua::Function> luaLateUpdate;
};
