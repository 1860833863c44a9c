/*
 * Runs one Lua environment for the life of the component. Start registers the loader, the built-in
 * modules and the bindings before it runs main, since main may need them all. Each require that
 * reaches the loader goes through LoadScript, which reads and decodes the script into one reused
 * buffer. The per-frame methods then call the functions that main left as globals, and OnDestroy
 * tears everything down.
 */
#include "app/MinimalScriptHost.h"

#include <algorithm>
#include <exception>
#include <string>

#include "core/Log.h"
#include "core/LuaNative.h"
#include "config/NativeConfigLuaReg.h"
#include "core/ScriptBindings.h"
#include "engine/Time.h"
#include "native/NativeLibrary.h"

namespace {

struct Preload {
    const char* name;
    lua_CFunction opener;
};

// The built-in modules, in the order the environment registers them.
constexpr Preload kBuiltinModules[] = {
    {"crypt", &Native::luaopen_crypt},
    {"cjson", &Native::luaopen_cjson},
    {"sproto.core", &Native::luaopen_sproto_core},
    {"lpeg", &Native::luaopen_lpeg},
    {"xxtea", &Native::luaopen_xxtea},
    {"luaconfig", &NativeConfigLuaReg::LuaOpen_Config},
    {"sharearray", &LuaNative::LoadLuaShareArray},
    {"tableaccess", &LuaNative::LoadLuaTableAccess},
};

}  // namespace

void MinimalScriptHost::Start() {
    env_ = std::make_unique<Lua::Env>();
    env_->AddLoader([this](std::string& name) { return LoadScript(name); });
    for (const auto& module : kBuiltinModules) env_->AddPreload(module.name, module.opener);
    env_->Register(RegisterCoreBindings);
    env_->DoString("require 'main'", "chunk");
    // Looked up after main has run, as main is what can define them; an absent one is skipped each
    // frame.
    update_ = env_->GetGlobal<std::optional<Lua::Function>>("HostCallLuaUpdate");
    lateUpdate_ = env_->GetGlobal<std::optional<Lua::Function>>("HostCallLuaLateUpdate");
    started_ = true;
}

// Turns "ui.panel" into "LuaScripts/Lua/ui/panel.lua.bytes" and renames the module to
// "Lua/ui/panel.lua".
Lua::LoaderResult MinimalScriptHost::LoadScript(std::string& moduleName) {
    std::string path = moduleName;
    std::replace(path.begin(), path.end(), '.', '/');
    const std::string file = "LuaScripts/Lua/" + path + ".lua.bytes";
    // The call without a buffer asks for the length; a negative one means no script, without a log
    // line.
    const int32_t length = LuaNative::NativeJNIReadAllBytes(file.c_str(), nullptr, 0, 0);
    if (length < 0) return std::nullopt;
    scriptBuffer_.resize(static_cast<size_t>(length));
    const int32_t read = LuaNative::NativeJNIReadAllBytes(file.c_str(), scriptBuffer_.data(), 0, length);
    if (read != length) {
        Common::Log::Error("failed to read lua file. " + file);
        return std::nullopt;
    }
    if (LuaNative::DecodeBytes(file.c_str(), scriptBuffer_.data(), length) < 0) {
        Common::Log::Error("failed to decode lua file. " + file);
        return std::nullopt;
    }
    moduleName = "Lua/" + path + ".lua";
    // The span points into scriptBuffer_, so the next load overwrites it.
    return std::span<const uint8_t>(scriptBuffer_.data(), scriptBuffer_.size());
}

void MinimalScriptHost::Update() {
    if (update_) update_->Call(Orvel::Time::deltaTime());
    if (env_) env_->Tick();
}

void MinimalScriptHost::LateUpdate() {
    if (lateUpdate_) lateUpdate_->Call(Orvel::Time::deltaTime());
}

void MinimalScriptHost::OnApplicationQuit() {
    if (env_ && started_) env_->DoString("require 'quit'", "chunk");
}

void MinimalScriptHost::OnDestroy() {
    // The function references go first, while the environment they belong to still exists.
    update_.reset();
    lateUpdate_.reset();
    if (env_) env_->Dispose();
    env_.reset();
}
