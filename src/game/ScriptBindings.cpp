#include "game/ScriptBindings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

#include "core/EngineObjectBinding.h"
#include "game/DebugConsoleUtils.h"
#include "game/HostCallLuaGlobal.h"
#include "game/gameFlowObject.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace {

// The loader as the scripts call it: the chunk's text (or nil), the chunk
// name and the length.
std::tuple<std::optional<std::string>, std::string, int32_t> CustomLoader(gameFlowObject& self,
                                                                          std::string filepath) {
    int32_t length = 0;
    const auto bytes = self.CustomLoader(filepath, length);
    std::optional<std::string> text;
    if (bytes) text.emplace(reinterpret_cast<const char*>(bytes->data()), length);
    return {std::move(text), std::move(filepath), length};
}

// What a script sees of the component's environment: its global table and
// new tables, what other subsystems use the environment for. The views hold
// their subject weakly: a script value holding a share of the environment
// that owns it would keep both alive if the environment is never disposed.
struct ScriptEnvView {
    std::weak_ptr<Lua::Env> env;

    const Lua::Env& Get() const {
        const std::shared_ptr<Lua::Env> live = env.lock();
        if (!live || live->IsDisposed()) throw std::runtime_error("the environment is disposed");
        return *live;
    }
};

// The per-frame functions stay the host's: a script sees only whether they
// have been bound.
struct ScriptLuaGlobalView {
    std::weak_ptr<HostCallLuaGlobal> global;
};

std::shared_ptr<ScriptEnvView> EnvOf(const gameFlowObject& self) {
    if (!self.luaEnv) return nullptr;
    return std::make_shared<ScriptEnvView>(ScriptEnvView{self.luaEnv});
}

std::shared_ptr<ScriptLuaGlobalView> LuaGlobalOf(const gameFlowObject& self) {
    if (!self.LuaGlobal) return nullptr;
    return std::make_shared<ScriptLuaGlobalView>(ScriptLuaGlobalView{self.LuaGlobal});
}

void BindViews(Lua::Env& env) {
    Lua::Class<ScriptEnvView>(env, "Lua.Env")
        .property("Globals", [](const ScriptEnvView& view) { return view.Get().Globals(); })
        .method("NewTable", [](const ScriptEnvView& view) { return view.Get().NewTable(); });
    Lua::Class<ScriptLuaGlobalView>(env, "HostCallLuaGlobal");
}

}  // namespace

void RegisterGameBindings(Lua::Env& env) {
    BindViews(env);
    Lua::RegisterEngineClass<gameFlowObject>();
    Lua::Class<gameFlowObject>(env, "gameFlowObject")
        .base<Orvel::Component>()
        .staticProperty("Instance", [] { return gameFlowObject::Instance; })
        .staticProperty("AppIsQuit", [] { return gameFlowObject::AppIsQuit.load(); })
        .property("luaEnv", &EnvOf)
        .property("LuaGlobal", &LuaGlobalOf)
        // The native library checks the handle it is given, so a script's
        // value cannot reach a state that is not registered.
        .property(
            "nativeState",
            [](const gameFlowObject& self) { return static_cast<int64_t>(self.nativeState); },
            [](gameFlowObject& self, int64_t state) {
                self.nativeState = static_cast<std::intptr_t>(state);
            })
        .property("_IsPurged", &gameFlowObject::_IsPurged)
        .property("testMode", &gameFlowObject::testMode)
        .method("CustomLoader", &CustomLoader)
        .method("QuitWhenCompile", &gameFlowObject::QuitWhenCompile)
        .method("GotoUpdateScene", &gameFlowObject::GotoUpdateScene)
        .method("OnEscKeyDown", &gameFlowObject::OnEscKeyDown);
    env.Bind("Host.Utils.EnableDebugConsole", &Utils::EnableDebugConsole);
}
