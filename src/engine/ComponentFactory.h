#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <string_view>

#include "engine/ComponentFields.h"
#include "engine/GameObject.h"

namespace Orvel {

// A component that takes its "fields" from a scene file declares
//     void ApplyFields(const ComponentFields& fields);
// which runs right after the component is added. Objects of a scene file
// become active only once built, so their Awake sees the fields; on an object
// that is active already, Awake has run by then.
template <class T>
concept TakesFields = requires(T& component, const ComponentFields& fields) {
    component.ApplyFields(fields);
};

// Makes components by type name, for scene files. Registrations are
// process-wide and survive Engine::Reset; registering a name again replaces
// the earlier maker.
class ComponentFactory {
public:
    ComponentFactory() = delete;

    using Maker = std::function<Component*(GameObject*)>;
    using FieldsMaker = std::function<Component*(GameObject*, const ComponentFields&)>;

    template <class T>
    static void Register(const std::string& typeName) {
        if constexpr (TakesFields<T>) {
            RegisterMaker(typeName,
                          [](GameObject* obj, const ComponentFields& fields) -> Component* {
                              T* component = obj->AddComponent<T>();
                              try {
                                  component->ApplyFields(fields);
                              } catch (...) {
                                  // A component with broken fields is not left behind.
                                  Object::DestroyImmediate(component);
                                  throw;
                              }
                              return component;
                          });
        } else {
            RegisterMaker(typeName,
                          [](GameObject* obj) -> Component* { return obj->AddComponent<T>(); });
        }
    }
    // A maker without fields: the type refuses non-empty fields.
    static void RegisterMaker(const std::string& typeName, Maker maker);
    static void RegisterMaker(const std::string& typeName, FieldsMaker maker);
    static bool IsRegistered(std::string_view typeName);

    // Adds a component of the named type. Throws std::invalid_argument for an
    // unknown name, a null / destroyed object, fields given to a type that
    // takes none, or fields of the wrong type.
    static Component* Create(GameObject* obj, std::string_view typeName);
    static Component* Create(GameObject* obj, std::string_view typeName,
                             const ComponentFields& fields);
};

}  // namespace Orvel
