#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvel {
class GameObject;
}

namespace SceneObjectExtension {

// Puts the object and all its descendants on the layer. An object whose
// current layer's name is in ignoredLayerNames keeps its layer; its children
// are still visited. Throws std::invalid_argument for a null or destroyed
// object and std::out_of_range for a layer outside 0..31 (before any change).
void SetLayerRecursively(Orvel::GameObject* object, int32_t layer,
                         const std::vector<std::string>* ignoredLayerNames = nullptr);

}  // namespace SceneObjectExtension
