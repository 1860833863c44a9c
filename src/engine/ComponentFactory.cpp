#include "engine/ComponentFactory.h"

#include <map>
#include <stdexcept>

namespace Orvel {

namespace {

struct Entry {
    ComponentFactory::FieldsMaker make;
    bool takesFields;
};

std::map<std::string, Entry, std::less<>>& Makers() {
    static std::map<std::string, Entry, std::less<>> makers;
    return makers;
}

void ThrowNoMaker(const std::string& typeName) {
    throw std::invalid_argument("ComponentFactory: no maker given for " + typeName);
}

}  // namespace

void ComponentFactory::RegisterMaker(const std::string& typeName, Maker maker) {
    if (!maker) ThrowNoMaker(typeName);
    auto make = [maker = std::move(maker)](GameObject* obj, const ComponentFields&) {
        return maker(obj);
    };
    Makers()[typeName] = {std::move(make), false};
}

void ComponentFactory::RegisterMaker(const std::string& typeName, FieldsMaker maker) {
    if (!maker) ThrowNoMaker(typeName);
    Makers()[typeName] = {std::move(maker), true};
}

bool ComponentFactory::IsRegistered(std::string_view typeName) {
    return Makers().find(typeName) != Makers().end();
}

Component* ComponentFactory::Create(GameObject* obj, std::string_view typeName) {
    return Create(obj, typeName, ComponentFields());
}

Component* ComponentFactory::Create(GameObject* obj, std::string_view typeName,
                                    const ComponentFields& fields) {
    if (IsNull(obj))
        throw std::invalid_argument("ComponentFactory: cannot add '" + std::string(typeName) +
                                    "' to a null or destroyed object");
    auto it = Makers().find(typeName);
    if (it == Makers().end())
        throw std::invalid_argument("ComponentFactory: unknown component type '" +
                                    std::string(typeName) + "'");
    // Fields for a type that reads none would be dropped without a word.
    if (!it->second.takesFields && !fields.empty())
        throw std::invalid_argument("ComponentFactory: the component type '" +
                                    std::string(typeName) + "' takes no fields");
    return it->second.make(obj, fields);
}

}  // namespace Orvel
