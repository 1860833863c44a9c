#pragma once
// The engine's physics in scripts, under Host.Orvel:
//   Physics.Raycast(ray [, maxDistance [, layerMask]]) -> hit?, RaycastHit
//   Physics.RaycastAll(ray [, maxDistance [, layerMask]]) -> {RaycastHit, ...}
//   Physics.autoSimulation (read and write), Physics.Simulate(step)
//   Collider: enabled, isTrigger (read and write), bounds {center, size};
//   BoxCollider (a Collider)
//   LayerMask.NameToLayer(name), LayerMask.LayerToName(layer),
//   LayerMask.GetMask(name, ...) or LayerMask.GetMask({name, ...})
// A ray is a table {origin, direction}; a missed Raycast answers false and a
// hit of zeros without a collider.
#include <lua.hpp>

#include "engine/physics/RaycastHit.h"
#include "native/LuaStack.h"

namespace Lua {
class Env;

// A hit reaches scripts as a table {collider, point, normal, distance}
// (collider nil when there is none); scripts do not hand hits back.
template <>
struct Stack<Orvel::RaycastHit> {
    static void Push(lua_State* L, const Orvel::RaycastHit& hit);
    static Fail Get(lua_State*, int, Orvel::RaycastHit&) { return Fail::Type; }
    static int Match(lua_State*, int) { return 0; }
    static const char* Name(lua_State*) { return "RaycastHit"; }
};

}  // namespace Lua

void RegisterPhysicsBindings(Lua::Env& env);
