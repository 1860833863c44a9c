/*
 * Gives a renderer a private copy of its shared material on demand and ends that copy when the
 * shared material changes or the renderer is destroyed. Sorting layers that cannot be resolved
 * fall back to the default.
 */
#include "engine/Renderer.h"

namespace Orvel {

void Renderer::SetSharedMaterial(Material* material) {
    // Setting the same material again keeps the instance and the changes made to it.
    if (shared_ == material) return;
    shared_ = material;
    Object::Destroy(instance_.Get());
    instance_ = nullptr;
}

Material* Renderer::material() {
    if (Material* own = instance_.Get()) return own;
    Material* shared = shared_.Get();
    if (!shared) return nullptr;
    Material* own = Material::Create(*shared);
    own->SetName(shared->GetName() + " (Instance)");
    instance_ = own;
    return own;
}

void Renderer::SetSortingLayerID(int32_t id) {
    sortingLayerID_ = SortingLayer::GetLayerValueFromID(id) < 0 ? SortingLayer::kDefaultId : id;
}

void Renderer::SetSortingLayerName(std::string_view name) {
    sortingLayerID_ = SortingLayer::NameToID(name).value_or(SortingLayer::kDefaultId);
}

// The instance belongs to this renderer alone: nothing else can still draw
// with it.
void Renderer::OnDestroy() {
    Object::Destroy(instance_.Get());
}

}  // namespace Orvel
