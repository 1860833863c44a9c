/*
 * Passes the settings present in a component's fields to the renderer's setters; an absent key
 * leaves its setting as it was.
 */
#include "engine/MeshRenderer.h"

namespace Orvel {

void MeshRenderer::ApplyFields(const ComponentFields& fields) {
    if (fields.Has("material")) SetSharedMaterial(fields.GetAsset<Material>("material"));
    if (fields.Has("sortingLayerName")) SetSortingLayerName(fields.GetString("sortingLayerName"));
    if (fields.Has("sortingOrder")) SetSortingOrder(fields.GetInt("sortingOrder"));
}

}  // namespace Orvel
