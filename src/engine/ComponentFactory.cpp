#include "engine/ComponentFactory.h"

#include <map>
#include <stdexcept>

#include "engine/MeshRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"

namespace Orvel {

namespace {

// A type is made either in one step (make: a FieldsMaker) or in two (add,
// then apply when the type takes fields).
struct Entry {
    ComponentFactory::FieldsMaker make;
    ComponentFactory::Maker add;
    ComponentFactory::FieldsApplier apply;

    bool takesFields() const { return make || apply; }
};

using Table = std::map<std::string, Entry, std::less<>>;

template <class T>
void Builtin(Table& table, const char* typeName) {
    table[typeName] = {
        {},
        [](GameObject* obj) -> Component* { return obj->AddComponent<T>(); },
        [](Component* c, const ComponentFields& f) { static_cast<T*>(c)->ApplyFields(f); }};
}

// The engine's own components are there from the start.
Table& Makers() {
    static Table makers = [] {
        Table table;
        Builtin<Camera>(table, "Camera");
        Builtin<MeshFilter>(table, "MeshFilter");
        Builtin<MeshRenderer>(table, "MeshRenderer");
        return table;
    }();
    return makers;
}

void ThrowNoMaker(const std::string& typeName) {
    throw std::invalid_argument("ComponentFactory: no maker given for " + typeName);
}

const Entry& Checked(GameObject* obj, std::string_view typeName, const ComponentFields& fields) {
    if (IsNull(obj))
        throw std::invalid_argument("ComponentFactory: cannot add '" + std::string(typeName) +
                                    "' to a null or destroyed object");
    auto it = Makers().find(typeName);
    if (it == Makers().end())
        throw std::invalid_argument("ComponentFactory: unknown component type '" +
                                    std::string(typeName) + "'");
    // Fields for a type that reads none would be dropped without a word.
    if (!it->second.takesFields() && !fields.empty())
        throw std::invalid_argument("ComponentFactory: the component type '" +
                                    std::string(typeName) + "' takes no fields");
    return it->second;
}

void Apply(const Entry& entry, Component* component, const ComponentFields& fields) {
    if (!entry.apply) return;
    try {
        entry.apply(component, fields);
    } catch (...) {
        // A component with broken fields is not left behind.
        Object::DestroyImmediate(component);
        throw;
    }
}

}  // namespace

void ComponentFactory::RegisterSteps(const std::string& typeName, Maker add, FieldsApplier apply) {
    if (!add) ThrowNoMaker(typeName);
    Makers()[typeName] = {{}, std::move(add), std::move(apply)};
}

void ComponentFactory::RegisterMaker(const std::string& typeName, Maker maker) {
    RegisterSteps(typeName, std::move(maker), {});
}

void ComponentFactory::RegisterMaker(const std::string& typeName, FieldsMaker maker) {
    if (!maker) ThrowNoMaker(typeName);
    Makers()[typeName] = {std::move(maker), {}, {}};
}

bool ComponentFactory::IsRegistered(std::string_view typeName) {
    return Makers().find(typeName) != Makers().end();
}

Component* ComponentFactory::Create(GameObject* obj, std::string_view typeName) {
    return Create(obj, typeName, ComponentFields());
}

Component* ComponentFactory::Create(GameObject* obj, std::string_view typeName,
                                    const ComponentFields& fields) {
    const Entry& entry = Checked(obj, typeName, fields);
    if (entry.make) return entry.make(obj, fields);
    Component* component = entry.add(obj);
    Apply(entry, component, fields);
    return component;
}

Component* ComponentFactory::Add(GameObject* obj, std::string_view typeName,
                                 const ComponentFields& fields) {
    const Entry& entry = Checked(obj, typeName, fields);
    return entry.make ? entry.make(obj, fields) : entry.add(obj);
}

void ComponentFactory::ApplyFields(Component* component, std::string_view typeName,
                                   const ComponentFields& fields) {
    auto it = Makers().find(typeName);
    if (it == Makers().end() || IsNull(component)) return;
    Apply(it->second, component, fields);
}

}  // namespace Orvel
