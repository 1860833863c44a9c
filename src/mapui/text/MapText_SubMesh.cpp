/*
 * Holds the part of a text that is drawn with a further material, on a child object with its own
 * renderer and mesh. AddSubTextObject builds the child, while renderer, mesh filter, mesh and
 * owning text are looked up or made when first needed and then cached. Material setters store the
 * material and pass it to the renderer through UpdateMaterial. Fallback materials are also
 * reference counted, taken in SetFallbackMaterial and given back there or in OnDestroy.
 */
#include "mapui/text/MapText_SubMesh.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/text/SdfMaterials.h"
#include "mapui/text/MapSdfText.h"

namespace MapUI {

MapText_SubMesh::~MapText_SubMesh() = default;

MapText_SubMesh* MapText_SubMesh::AddSubTextObject(MapSdfText* textComponent,
                                                   const MaterialReference& materialReference) {
    const std::string materialName =
        materialReference.material ? materialReference.material->GetName() : std::string();
    Orvel::GameObject* obj = Orvel::GameObject::Create("Sdf SubMesh [" + materialName + "]");
    Orvel::GameObject* owner = textComponent->gameObject();
    obj->transform()->SetParent(owner->transform(), false);
    // A neutral local transform makes the child's vertices share the coordinate space of the text.
    obj->transform()->SetLocalPosition({0, 0, 0});
    obj->transform()->SetLocalRotation(Orvel::Quaternion::identity());
    obj->transform()->SetLocalScale({1, 1, 1});
    obj->SetLayer(owner->layer());
    // The renderer the component needs comes first.
    obj->AddComponent<Orvel::MeshRenderer>();
    auto* child = obj->AddComponent<MapText_SubMesh>();
    child->m_TextComponent = textComponent;
    child->m_fontAsset = materialReference.fontAsset;
    child->m_isDefaultMaterial = materialReference.isDefaultMaterial;
    child->SetSharedMaterial(materialReference.material);
    if (Orvel::MeshRenderer* textRenderer = textComponent->GetRenderer())
        child->renderer()->SetSortingLayerID(textRenderer->sortingLayerID());
    child->meshFilter()->SetSharedMesh(child->mesh());
    return child;
}

// Unlike SetSharedMaterial, this marks the owning text as changed and leaves the padding as it
// was.
void MapText_SubMesh::SetMaterial(Orvel::Material* material) {
    if (m_sharedMaterial.Get() == material) return;
    m_sharedMaterial = material;
    SetVerticesDirty();
    UpdateMaterial();
}

void MapText_SubMesh::SetRenderingOrder(int32_t order) {
    renderOrder = order;
    if (Orvel::MeshRenderer* r = renderer()) r->SetSortingOrder(order);
}

void MapText_SubMesh::SetSharedMaterial(Orvel::Material* material) {
    // Written to the material itself, so everything else that uses this material gets the value
    // too.
    if (material) material->SetFloat(Orvel::SdfMaterials::kZTestModeProperty, 0);
    m_sharedMaterial = material;
    m_padding = GetPaddingForMaterial();
    UpdateMaterial();
}

void MapText_SubMesh::SetFallbackMaterial(Orvel::Material* material) {
    // Setting the same material again must not count a second reference, as only one is released
    // later.
    if (m_fallbackMaterial.Get() == material) return;
    if (Orvel::Material* previous = m_fallbackMaterial.Get())
        Orvel::SdfMaterials::ReleaseFallbackMaterial(previous);
    m_fallbackMaterial = material;
    if (material) Orvel::SdfMaterials::AddFallbackMaterialReference(material);
    SetSharedMaterial(material);
}

float MapText_SubMesh::GetPaddingForMaterial() const {
    Orvel::Material* material = m_sharedMaterial.Get();
    if (!material) return 0;
    return Orvel::SdfMaterials::GetPadding(material, false, false);
}

// The result lasts until the next SetSharedMaterial, which works the padding out again with both
// flags off.
void MapText_SubMesh::UpdateMeshPadding(bool isExtraPadding, bool isUsingBold) {
    Orvel::Material* material = m_sharedMaterial.Get();
    m_padding =
        material ? Orvel::SdfMaterials::GetPadding(material, isExtraPadding, isUsingBold) : 0;
}

Orvel::MeshRenderer* MapText_SubMesh::renderer() {
    if (m_renderer.IsNull()) m_renderer = gameObject()->GetComponent<Orvel::MeshRenderer>();
    return m_renderer.Get();
}

// Adds the component if the object lacks it, whereas renderer() only looks for it.
Orvel::MeshFilter* MapText_SubMesh::meshFilter() {
    if (m_meshFilter.IsNull()) {
        m_meshFilter = gameObject()->GetComponent<Orvel::MeshFilter>();
        if (m_meshFilter.IsNull()) m_meshFilter = gameObject()->AddComponent<Orvel::MeshFilter>();
    }
    return m_meshFilter.Get();
}

Orvel::Mesh* MapText_SubMesh::mesh() {
    if (m_mesh.IsNull()) {
        Orvel::Mesh* made = Orvel::Mesh::Create(GetName());
        made->MarkDynamic();
        m_mesh = made;
    }
    return m_mesh.Get();
}

// Walks from this object up through its parents to the nearest text. If none is found, null is
// returned and the next call searches again.
MapSdfText* MapText_SubMesh::textComponent() {
    if (m_TextComponent.IsNull()) {
        for (Orvel::Transform* t = transform(); t; t = t->parent()) {
            if (auto* text = t->gameObject()->GetComponent<MapSdfText>()) {
                m_TextComponent = text;
                break;
            }
        }
    }
    return m_TextComponent.Get();
}

void MapText_SubMesh::UpdateSize(float xMin, float yMin, float xMax, float yMax) {
    _batchingBounds = {xMin, yMin, xMax, yMax};
}

void MapText_SubMesh::SetVerticesDirty() {
    if (!enabled()) return;
    if (MapSdfText* text = textComponent()) text->SetHavePropertiesChanged(true);
}

// With no material set, the renderer keeps the one it had.
void MapText_SubMesh::UpdateMaterial() {
    Orvel::MeshRenderer* r = renderer();
    Orvel::Material* material = m_sharedMaterial.Get();
    if (r && material) r->SetSharedMaterial(material);
}

void MapText_SubMesh::DestroySelf() {
    Orvel::Object::Destroy(gameObject());
}

// The mesh made by mesh() belongs to this component and is destroyed with it, and the one fallback
// reference still held is given back.
void MapText_SubMesh::OnDestroy() {
    Orvel::Object::DestroyImmediate(m_mesh.Get());
    m_mesh = nullptr;
    if (Orvel::Material* fallback = m_fallbackMaterial.Get())
        Orvel::SdfMaterials::ReleaseFallbackMaterial(fallback);
    m_fallbackMaterial = nullptr;
}

}  // namespace MapUI
