#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/GameObject.h"

namespace Orvel {

// Makes components by type name, for scene files. Registrations are
// process-wide and survive Engine::Reset; registering a name again replaces
// the earlier maker.
class ComponentFactory {
public:
    ComponentFactory() = delete;

    using Maker = std::function<Component*(GameObject*)>;

    template <class T>
    static void Register(const std::string& typeName) {
        RegisterMaker(typeName,
                      [](GameObject* obj) -> Component* { return obj->AddComponent<T>(); });
    }
    static void RegisterMaker(const std::string& typeName, Maker maker);
    static bool IsRegistered(std::string_view typeName);

    // Adds a component of the named type. Throws std::invalid_argument for an
    // unknown name or a null / destroyed object.
    static Component* Create(GameObject* obj, std::string_view typeName);
};

}  // namespace Orvel
