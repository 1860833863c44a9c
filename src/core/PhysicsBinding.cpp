#include "core/PhysicsBinding.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/EngineObjectBinding.h"
#include "core/EngineValueBinding.h"
#include "engine/Component.h"
#include "engine/Geometry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace Lua {

void Stack<Orvel::RaycastHit>::Push(lua_State* L, const Orvel::RaycastHit& hit) {
    lua_createtable(L, 0, 4);
    Stack<EngineObject>::Push(L, EngineObject{hit.collider});
    lua_setfield(L, -2, "collider");
    Stack<Orvel::Vector3>::Push(L, hit.point);
    lua_setfield(L, -2, "point");
    Stack<Orvel::Vector3>::Push(L, hit.normal);
    lua_setfield(L, -2, "normal");
    detail::SetNumberField(L, "distance", hit.distance);
}

}  // namespace Lua

namespace {

using Orvel::Physics;
using Orvel::RaycastHit;
using Distance = std::optional<float>;
using Mask = std::optional<int32_t>;

void BindPhysics(Lua::Env& env) {
    Lua::Class<Physics>(env, "Orvel.Physics")
        .staticFunction(
            "Raycast",
            [](const Orvel::Ray& ray, Distance maxDistance, Mask layerMask, RaycastHit& hit) {
                return Physics::Raycast(ray, hit, maxDistance.value_or(Physics::kInfinity),
                                        layerMask.value_or(Physics::kAllLayers));
            })
        .staticFunction("RaycastAll",
                        [](const Orvel::Ray& ray, Distance maxDistance, Mask layerMask) {
                            return Physics::RaycastAll(ray,
                                                       maxDistance.value_or(Physics::kInfinity),
                                                       layerMask.value_or(Physics::kAllLayers));
                        })
        .staticProperty("autoSimulation", &Physics::autoSimulation, &Physics::SetAutoSimulation)
        .staticFunction("Simulate", &Physics::Simulate);
}

void BindColliders(Lua::Env& env) {
    using C = Orvel::Collider;
    Lua::RegisterEngineClass<C>();
    Lua::RegisterEngineClass<Orvel::BoxCollider>();
    Lua::Class<C>(env, "Orvel.Collider")
        .base<Orvel::Component>()
        .property("enabled", &C::enabled, &C::SetEnabled)
        .property("isTrigger", &C::isTrigger, &C::SetIsTrigger)
        .property("bounds", [](const C& collider) { return collider.bounds(); });
    Lua::Class<Orvel::BoxCollider>(env, "Orvel.BoxCollider").base<C>();
}

// GetMask takes the names one by one (up to this many) or as one table.
constexpr size_t kMaxMaskNames = 8;
using Name = std::optional<std::string>;

int32_t MaskOf(std::string first, Name n1, Name n2, Name n3, Name n4, Name n5, Name n6, Name n7) {
    std::vector<std::string> names{std::move(first)};
    const std::array<Name*, kMaxMaskNames - 1> rest{&n1, &n2, &n3, &n4, &n5, &n6, &n7};
    for (Name* name : rest)
        if (*name) names.push_back(std::move(**name));
    return Orvel::LayerMask::GetMask(names);
}

void BindLayerMask(Lua::Env& env) {
    using L = Orvel::LayerMask;
    Lua::Class<L>(env, "Orvel.LayerMask")
        .staticFunction("NameToLayer", [](const std::string& name) { return L::NameToLayer(name); })
        .staticFunction("LayerToName", &L::LayerToName)
        .staticFunction("GetMask", &MaskOf)
        .staticFunction("GetMask",
                        [](const std::vector<std::string>& names) { return L::GetMask(names); });
}

}  // namespace

void RegisterPhysicsBindings(Lua::Env& env) {
    BindPhysics(env);
    BindColliders(env);
    BindLayerMask(env);
}
