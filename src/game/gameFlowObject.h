#pragma once
// The persistent scene component that owns the process's one script
// environment: it starts the environment and the entry script, drives the
// scripts every frame, forwards pause, low memory, the back key and quit to
// them, restarts the game on their request and, when destroyed, purges every
// singleton and disposes the environment. Main thread only.
//
// Core code never sees the component: what it needs (the current
// environment, whether the application quits) the component keeps in
// HostState.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/HostState.h"
#include "engine/Behaviour.h"
#include "engine/Routine.h"

namespace Lua {
class Env;
}
class HostCallLuaGlobal;
class LuaLoader;

class gameFlowObject : public Orvel::Behaviour {
public:
    gameFlowObject();
    ~gameFlowObject() override;

    // The running component; null before the launch scene made one and after
    // its teardown.
    static inline gameFlowObject* Instance = nullptr;
    // Set once the application quits; read by teardown code on any thread.
    static inline std::atomic<bool>& AppIsQuit = HostState::AppIsQuit;
    // The loader reads compiled (encoded) script files.
    static inline bool m_UseLuac = true;

    // The running component's environment, or null: what other subsystems use
    // to make script tables and read script globals.
    static Lua::Env* CurrentEnv() { return HostState::CurrentEnv; }

    std::shared_ptr<Lua::Env> luaEnv;
    std::shared_ptr<HostCallLuaGlobal> LuaGlobal;
    std::shared_ptr<LuaLoader> m_LuaLoader;
    std::intptr_t nativeState = 0;
    bool _IsPurged = false;
    float lastGCTime = 0;
    // Free for the scripts; the host never reads it.
    std::string testMode;

    // The environment's script loader: the chunk's bytes (the buffer may be
    // longer than `length`) or nothing; `filepath` becomes the chunk name.
    std::optional<std::span<const uint8_t>> CustomLoader(std::string& filepath, int32_t& length);
    // Makes env the component's environment, and the current one while this
    // is the running component.
    void UseEnv(std::shared_ptr<Lua::Env> env);
    void QuitWhenCompile();
    // Restarts the game from the boot scene; returns at once. Asked again
    // while a restart is pending, it is the same restart: nothing happens.
    void GotoUpdateScene();
    void OnEscKeyDown(const std::string& ignored);

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    void OnLowMemory();
    void RunQuitScript();
    Orvel::Routine Restart(std::shared_ptr<Lua::Env> env);

    int32_t lowMemoryListener_ = 0;
    bool restartPending_ = false;
    bool repeatedRestartLogged_ = false;
};
