// Host.Orvel.Object, GameObject, Component and Transform: what the scripts
// read of the scene graph they are handed (an instance, the parent they give
// an instantiation).
#include <cstdint>
#include <string>
#include <utility>

#include "core/EngineObjectBinding.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "native/LuaClass.h"

namespace {

void BindObject(Lua::Env& env) {
    Lua::Class<Orvel::Object>(env, "Orvel.Object")
        .property(
            "name", [](const Orvel::Object& object) { return object.GetName(); },
            [](Orvel::Object& object, std::string name) { object.SetName(std::move(name)); });
}

void BindGameObject(Lua::Env& env) {
    Lua::Class<Orvel::GameObject>(env, "Orvel.GameObject")
        .base<Orvel::Object>()
        .property("transform", [](const Orvel::GameObject& object) { return object.transform(); });
}

void BindTransform(Lua::Env& env) {
    Lua::Class<Orvel::Component>(env, "Orvel.Component").base<Orvel::Object>();
    Lua::Class<Orvel::Transform>(env, "Orvel.Transform")
        .base<Orvel::Component>()
        .property("parent", [](const Orvel::Transform& t) { return t.parent(); })
        .property("childCount", [](const Orvel::Transform& t) { return t.childCount(); })
        // A bad index is a script error naming it.
        .method("GetChild",
                [](const Orvel::Transform& t, int32_t index) { return t.GetChild(index); });
}

}  // namespace

void RegisterEngineObjectBindings(Lua::Env& env) {
    BindObject(env);
    BindGameObject(env);
    BindTransform(env);
}
