#include "core/PointerEventDataBinding.h"

#include <cstdint>

#include "engine/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/StandaloneInputModule.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace Lua {

std::shared_ptr<Orvel::PointerEventData> SharePointerEventData(Orvel::PointerEventData& data) {
    if (Orvel::EventSystem* system = data.eventSystem()) {
        if (Orvel::StandaloneInputModule* module = system->currentInputModule()) {
            std::shared_ptr<Orvel::PointerEventData> own = module->GetPointerData(data.pointerId());
            if (own.get() == &data) return own;
        }
    }
    return std::make_shared<Orvel::PointerEventData>(data);
}

void Stack<Orvel::RaycastResult>::Push(lua_State* L, const Orvel::RaycastResult& hit) {
    lua_createtable(L, 0, 7);
    Stack<Orvel::GameObject*>::Push(L, hit.gameObject);
    lua_setfield(L, -2, "gameObject");
    detail::SetNumberField(L, "distance", hit.distance);
    lua_pushinteger(L, hit.depth);
    lua_setfield(L, -2, "depth");
    lua_pushinteger(L, hit.sortingLayer);
    lua_setfield(L, -2, "sortingLayer");
    lua_pushinteger(L, hit.sortingOrder);
    lua_setfield(L, -2, "sortingOrder");
    Stack<Orvel::Vector3>::Push(L, hit.worldPosition);
    lua_setfield(L, -2, "worldPosition");
    Stack<Orvel::Vector2>::Push(L, hit.screenPosition);
    lua_setfield(L, -2, "screenPosition");
}

void BindPointerEventData(Env& env) {
    using D = Orvel::PointerEventData;
    if (env.Core().FindClass(detail::KeyOf<D>())) return;
    Class<D>(env, "Orvel.PointerEventData")
        .property("position", &D::position)
        .property("delta", &D::delta)
        .property("pressPosition", &D::pressPosition)
        .property("button", [](const D& d) { return static_cast<int32_t>(d.button()); })
        .property("pointerId", &D::pointerId)
        .property("pointerCurrentRaycast", &D::pointerCurrentRaycast)
        .property("pointerPress", [](const D& d) { return d.pointerPress(); })
        .property("pointerDrag", [](const D& d) { return d.pointerDrag(); });
}

}  // namespace Lua
