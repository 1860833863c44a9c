#pragma once
#include "engine/ComponentFields.h"
#include "engine/Renderer.h"

namespace Orvel {

// Draws the mesh of its object's mesh filter.
class MeshRenderer final : public Renderer {
public:
    // Scene and template files: {"material": <asset reference to a Material>,
    // "sortingLayerName": "Map2D", "sortingOrder": 3}.
    void ApplyFields(const ComponentFields& fields);
};

}  // namespace Orvel
