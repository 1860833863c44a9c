#pragma once
// The main job's script host until the full script-environment component
// arrives: one Lua environment with the built-in modules and the host's
// script-facing classes, the entry module "main" run at start, the scripts'
// per-frame globals called each frame, and "quit" run at quit.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Behaviour.h"
#include "native/LuaEnv.h"
#include "native/LuaRef.h"

class MinimalScriptHost : public Orvel::Behaviour {
public:
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    bool Started() const { return started_; }

private:
    Lua::LoaderResult LoadScript(std::string& moduleName);

    std::unique_ptr<Lua::Env> env_;
    std::vector<uint8_t> scriptBuffer_;
    std::optional<Lua::Function> update_;
    std::optional<Lua::Function> lateUpdate_;
    bool started_ = false;
};
