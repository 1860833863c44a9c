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
// which runs right after the component is added (in a scene or template
// file: once every component of the file is added, so that fields can refer
// to the others; see ComponentFields). Objects of a scene file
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
    // Gives a component made by its type's Maker its fields.
    using FieldsApplier = std::function<void(Component*, const ComponentFields&)>;

    template <class T>
    static void Register(const std::string& typeName) {
        Maker add = [](GameObject* obj) -> Component* { return obj->AddComponent<T>(); };
        if constexpr (TakesFields<T>) {
            RegisterSteps(typeName, std::move(add), [](Component* c, const ComponentFields& f) {
                static_cast<T*>(c)->ApplyFields(f);
            });
        } else {
            RegisterSteps(typeName, std::move(add), {});
        }
    }
    // A type made in two steps: add, then apply its fields (an empty applier:
    // the type takes no fields).
    static void RegisterSteps(const std::string& typeName, Maker add, FieldsApplier apply);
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

    // Create in two steps, for builders whose fields refer to components
    // made after them: Add adds the component (a FieldsMaker's type takes
    // its fields here already), ApplyFields gives it its fields later. The
    // same errors as Create; a component whose fields fail is destroyed.
    static Component* Add(GameObject* obj, std::string_view typeName,
                          const ComponentFields& fields);
    static void ApplyFields(Component* component, std::string_view typeName,
                            const ComponentFields& fields);
};

}  // namespace Orvel
