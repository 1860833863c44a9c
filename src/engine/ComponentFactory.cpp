#include "engine/ComponentFactory.h"

#include <map>
#include <stdexcept>

namespace Orvel {

namespace {

std::map<std::string, ComponentFactory::Maker, std::less<>>& Makers() {
    static std::map<std::string, ComponentFactory::Maker, std::less<>> makers;
    return makers;
}

}  // namespace

void ComponentFactory::RegisterMaker(const std::string& typeName, Maker maker) {
    if (!maker) throw std::invalid_argument("ComponentFactory: no maker given for " + typeName);
    Makers()[typeName] = std::move(maker);
}

bool ComponentFactory::IsRegistered(std::string_view typeName) {
    return Makers().find(typeName) != Makers().end();
}

Component* ComponentFactory::Create(GameObject* obj, std::string_view typeName) {
    if (IsNull(obj))
        throw std::invalid_argument("ComponentFactory: cannot add '" + std::string(typeName) +
                                    "' to a null or destroyed object");
    auto it = Makers().find(typeName);
    if (it == Makers().end())
        throw std::invalid_argument("ComponentFactory: unknown component type '" +
                                    std::string(typeName) + "'");
    return it->second(obj);
}

}  // namespace Orvel
