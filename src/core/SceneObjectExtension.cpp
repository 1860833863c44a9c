#include "core/SceneObjectExtension.h"

#include <algorithm>
#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/LayerMask.h"

namespace SceneObjectExtension {

namespace {

bool IsIgnored(const Orvel::GameObject& object, const std::vector<std::string>* ignoredLayerNames) {
    if (ignoredLayerNames == nullptr) return false;
    const std::string name = Orvel::LayerMask::LayerToName(object.layer());
    return std::find(ignoredLayerNames->begin(), ignoredLayerNames->end(), name) !=
           ignoredLayerNames->end();
}

void Apply(Orvel::GameObject& object, int32_t layer,
           const std::vector<std::string>* ignoredLayerNames) {
    if (!IsIgnored(object, ignoredLayerNames)) object.SetLayer(layer);
    for (Orvel::Transform* child : object.transform()->children())
        Apply(*child->gameObject(), layer, ignoredLayerNames);
}

}  // namespace

void SetLayerRecursively(Orvel::GameObject* object, int32_t layer,
                         const std::vector<std::string>* ignoredLayerNames) {
    if (Orvel::IsNull(object))
        throw std::invalid_argument("SetLayerRecursively: the scene object is missing");
    if (layer < 0 || layer >= Orvel::LayerMask::kLayerCount)
        throw std::out_of_range("SetLayerRecursively: layer " + std::to_string(layer) +
                                " is outside 0..31");
    Apply(*object, layer, ignoredLayerNames);
}

}  // namespace SceneObjectExtension
