#include "engine/MeshRenderer.h"

namespace Orvel {

void MeshRenderer::SetSharedMaterial(Material* material) {
    if (shared_ == material) return;
    shared_ = material;
    Object::Destroy(instance_.Get());
    instance_ = nullptr;
}

Material* MeshRenderer::material() {
    if (Material* own = instance_.Get()) return own;
    Material* shared = shared_.Get();
    if (!shared) return nullptr;
    Material* own = Material::Create(*shared);
    own->SetName(shared->GetName() + " (Instance)");
    instance_ = own;
    return own;
}

// The instance belongs to this renderer alone: nothing else can still draw
// with it.
void MeshRenderer::OnDestroy() {
    Object::Destroy(instance_.Get());
}

void MeshRenderer::ApplyFields(const ComponentFields& fields) {
    if (fields.Has("material")) SetSharedMaterial(fields.GetAsset<Material>("material"));
}

}  // namespace Orvel
