#pragma once
// The engine's pointer event record in scripts. Records cross as shared
// objects (std::shared_ptr): hand one over through SharePointerEventData, so
// that the input module's own record of a pointer crosses as itself (a script
// may keep it; it follows the pointer from frame to frame) and any other
// record (one a component made for the moment) as a copy: a script never
// holds a record that goes away under it. Scripts pass records back by
// reference (PointerEventData&).
#include <memory>

#include <lua.hpp>

#include "core/EngineObjectBinding.h"
#include "core/EngineValueBinding.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"
#include "native/LuaStack.h"

namespace Lua {
class Env;

// The module's shared record when `data` is one, else a shared copy.
std::shared_ptr<Orvel::PointerEventData> SharePointerEventData(Orvel::PointerEventData& data);

// Host.Orvel.PointerEventData: position, delta, pressPosition, button,
// pointerId, pointerCurrentRaycast, pointerPress and pointerDrag, read-only.
// Binding it again in the same environment does nothing.
void BindPointerEventData(Env& env);

// A raycast hit reaches scripts as a table {gameObject, distance, depth,
// sortingLayer, sortingOrder, worldPosition, screenPosition}; scripts do not
// hand hits back.
template <>
struct Stack<Orvel::RaycastResult> {
    static void Push(lua_State* L, const Orvel::RaycastResult& hit);
    static Fail Get(lua_State*, int, Orvel::RaycastResult&) { return Fail::Type; }
    static int Match(lua_State*, int) { return 0; }
    static const char* Name(lua_State*) { return "raycast result"; }
};

}  // namespace Lua
