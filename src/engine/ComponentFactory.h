#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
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

// A component that can be copied with its fields (GameObject::Instantiate)
// also declares
//     void WriteFields(ComponentFieldsWriter& fields) const;
// writing the fields its ApplyFields reads. A type without it is copied with
// the values it is made with.
template <class T>
concept WritesFields = requires(const T& component, ComponentFieldsWriter& fields) {
    component.WriteFields(fields);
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

    using FieldsWriter = std::function<void(const Component*, ComponentFieldsWriter&)>;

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
        Describe(typeName, typeid(T), WriterOf<T>());
    }
    template <class T>
    static FieldsWriter WriterOf() {
        if constexpr (WritesFields<T>)
            return [](const Component* c, ComponentFieldsWriter& w) {
                static_cast<const T*>(c)->WriteFields(w);
            };
        else
            return {};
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

    // The name the factory makes the component's type under: the name its
    // C++ type was registered with (Register), or the name a component of
    // that type was last made under. Empty when the factory cannot make it.
    static std::string TypeNameOf(const Component* component);
    // Writes the component's fields as its type reads them; false when the
    // type writes none.
    static bool WriteFields(const Component* component, std::string_view typeName,
                            ComponentFieldsWriter& fields);

private:
    // The C++ type and the field writer of a registered name.
    static void Describe(const std::string& typeName, std::type_index type, FieldsWriter write);
};

}  // namespace Orvel
