/*
 * Fetches two optional Lua functions once in Init, so the per-frame calls need no global lookup.
 * luaEnv must be set before Init; a missing function means no call.
 */
#include "game/HostCallLuaGlobal.h"

#include "engine/Time.h"
#include "native/LuaEnv.h"

void HostCallLuaGlobal::Init() {
    if (!luaEnv) return;
    luaUpdate = luaEnv->GetGlobal<std::optional<Lua::Function>>("HostCallLuaUpdate");
    luaLateUpdate = luaEnv->GetGlobal<std::optional<Lua::Function>>("HostCallLuaLateUpdate");
}

void HostCallLuaGlobal::Update() const {
    if (luaUpdate) luaUpdate->Call(Orvel::Time::deltaTime());
}

void HostCallLuaGlobal::LateUpdate() const {
    if (luaLateUpdate) luaLateUpdate->Call(Orvel::Time::deltaTime());
}

// The function handles are released before the environment they belong to.
void HostCallLuaGlobal::Purge() {
    luaUpdate.reset();
    luaLateUpdate.reset();
    luaEnv.reset();
}
