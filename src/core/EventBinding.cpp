/*
 * Binds the engine's event types, then the two controls that scripts use with them. Each control
 * is both registered as an engine class and bound, so that it can cross as its own class when the
 * host holds a base pointer.
 */
#include "core/EventBinding.h"

#include "core/EngineObjectBinding.h"
#include "core/EngineValueBinding.h"
#include "core/PointerEventDataBinding.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/Selectable.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace {

using Orvel::Button;
using Orvel::Selectable;

// Registration lets MostDerived and component lookup by name or class table find this type; the
// binding gives it its members. Both are needed, since a registered class not bound in the
// environment is skipped.
void BindSelectable(Lua::Env& env) {
    Lua::RegisterEngineClass<Selectable>();
    Lua::Enum(env, "Orvel.Selectable.Transition")
        .value("None", Selectable::Transition::None)
        .value("ColorTint", Selectable::Transition::ColorTint)
        .value("SpriteSwap", Selectable::Transition::SpriteSwap)
        .value("Animation", Selectable::Transition::Animation);
    Lua::Class<Selectable>(env, "Orvel.Selectable")
        .base<Orvel::Component>()
        .property("interactable", &Selectable::interactable, &Selectable::SetInteractable)
        .property("transition", &Selectable::transition, &Selectable::SetTransition)
        .method("IsInteractable", &Selectable::IsInteractable)
        .method("IsActive", &Selectable::IsActive);
}

// Its chain is Object, Component, Selectable, Button, a depth of 4 against Selectable's 3, so a
// button held by a base pointer crosses as Orvel.Button.
void BindButton(Lua::Env& env) {
    Lua::RegisterEngineClass<Button>();
    Lua::Class<Button>(env, "Orvel.Button")
        .base<Selectable>()
        .property("onClick", [](Button& button) { return &button.onClick(); });
}

}  // namespace

// Selectable goes before Button, which names it as its base.
void RegisterEventBindings(Lua::Env& env) {
    Lua::BindPointerEventData(env);
    Lua::BindEvent<>(env, "Orvel.Events.Event");
    Lua::BindEvent<Orvel::Vector2>(env, "Orvel.Events.Event_Vector2");
    Lua::BindEvent<float>(env, "Orvel.Events.Event_float");
    Lua::BindEvent<int32_t>(env, "Orvel.Events.Event_int");
    Lua::BindEvent<Orvel::PointerEventData&>(env, "Orvel.Events.Event_PointerEventData");
    BindSelectable(env);
    BindButton(env);
}
