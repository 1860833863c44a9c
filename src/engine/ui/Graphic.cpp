/*
 * Keeps a graphic's look in step with its canvas renderer. Setters and engine callbacks only raise
 * dirty flags and queue the graphic with CanvasUpdateRegistry; Rebuild later clears each flag and
 * pushes the mesh or the material. Geometry goes from OnPopulateMesh through the modifiers into
 * one worker mesh that all graphics share, so it must be handed over before the next graphic fills
 * it. An inactive graphic drops its marks, which is why OnEnable marks everything anew.
 */
#include "engine/ui/Graphic.h"

#include "engine/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/IMeshModifier.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace Orvel {

namespace {

// The mesh every graphic's vertices pass through on their way to its
// renderer, which copies them; made again after an engine reset.
Mesh& WorkerMesh() {
    static Ref<Mesh> mesh;
    if (mesh.IsNull()) {
        Mesh* made = Mesh::Create("UI worker mesh");
        // 32-bit indices let a mesh go past the 65,536 vertices that 16-bit ones can address.
        made->SetIndexFormat(Mesh::IndexFormat::UInt32);
        made->MarkDynamic();
        mesh = made;
    }
    return *mesh.Get();
}

}  // namespace

Graphic::~Graphic() = default;

void Graphic::SetColor(Color color) {
    if (color == color_) return;
    color_ = color;
    SetVerticesDirty();
}

Material* Graphic::material() const {
    Material* set = material_.Get();
    return set ? set : defaultGraphicMaterial();
}

void Graphic::SetMaterial(Material* material) {
    // Compared with the material set, not the one in effect: passing the shared default to a
    // graphic without a material still stores it and marks the graphic dirty.
    if (material_ == material) return;
    material_ = material;
    SetMaterialDirty();
}

Material* Graphic::materialForRendering() const {
    return material();
}

Texture2D* Graphic::mainTexture() const {
    return material()->mainTexture();
}

Material* Graphic::defaultGraphicMaterial() {
    static Ref<Material> material;
    if (material.IsNull()) material = Material::Create("UI/Default", "Default UI Material");
    return material.Get();
}

RectTransform* Graphic::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

CanvasRenderer* Graphic::canvasRenderer() const {
    return gameObject()->GetComponent<CanvasRenderer>();
}

Canvas* Graphic::canvas() const {
    // The walk starts at the graphic's own object, so a canvas there wins over one on a parent. A
    // disabled canvas is passed over and the search goes on upward.
    for (Transform* t = transform(); t; t = t->parent())
        for (Canvas* c : t->gameObject()->GetComponents<Canvas>())
            if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

int32_t Graphic::depth() const {
    CanvasRenderer* renderer = canvasRenderer();
    return renderer ? renderer->absoluteDepth() : -1;
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetLayoutDirty() {
    if (!IsActive()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void Graphic::SetVerticesDirty() {
    if (!IsActive()) return;
    verticesDirty_ = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void Graphic::SetMaterialDirty() {
    if (!IsActive()) return;
    materialDirty_ = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void Graphic::Rebuild() {
    // Leaves the flags up, so the pending work is kept for a later call.
    if (!IsActive() || !canvasRenderer()) return;
    if (verticesDirty_) {
        // Cleared before the update, so that a mark made while the mesh is being filled stays set
        // instead of being wiped.
        verticesDirty_ = false;
        UpdateGeometry();
    }
    if (materialDirty_) {
        materialDirty_ = false;
        UpdateMaterial();
    }
}

Rect Graphic::GetPixelAdjustedRect() const {
    RectTransform* rt = rectTransform();
    return rt ? rt->rect() : Rect{};
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    const Rect r = GetPixelAdjustedRect();
    vh.Clear();
    // Corners run bottom left, top left, top right, bottom right, and both triangles share the
    // diagonal from 0 to 2. A rect from (-50, -20) to (50, 20) puts vertex 0 at (-50, -20) and
    // vertex 2 at (50, 20).
    vh.AddVert({r.xMin(), r.yMin(), 0}, color_, {0, 0});
    vh.AddVert({r.xMin(), r.yMax(), 0}, color_, {0, 1});
    vh.AddVert({r.xMax(), r.yMax(), 0}, color_, {1, 1});
    vh.AddVert({r.xMax(), r.yMin(), 0}, color_, {1, 0});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

void Graphic::UpdateGeometry() {
    ++meshRebuildCount_;
    VertexHelper vh;
    OnPopulateMesh(vh);
    // Modifiers run in component order, each working on what the one before it left, so reordering
    // components can change the result.
    for (Component* c : gameObject()->components()) {
        auto* modifier = dynamic_cast<IMeshModifier*>(c);
        if (!modifier) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->isActiveAndEnabled()) continue;
        modifier->ModifyMesh(vh);
    }
    Mesh& mesh = WorkerMesh();
    vh.FillMesh(mesh);
    // Relies on Rebuild having found a renderer on the object.
    canvasRenderer()->SetMesh(&mesh);
}

void Graphic::UpdateMaterial() {
    canvasRenderer()->SetMaterial(materialForRendering(), mainTexture());
}

void Graphic::ApplyFields(const ComponentFields& fields) {
    SetColor(fields.GetColor("color", color_));
    // Set only when the key is present; otherwise a file without it would replace the present
    // material.
    if (fields.Has("material")) SetMaterial(fields.GetAsset<Material>("material"));
    raycastTarget_ = fields.GetBool("raycastTarget", raycastTarget_);
}

void Graphic::WriteFields(ComponentFieldsWriter& fields) const {
    fields.SetColor("color", color_);
    fields.SetReference("material", material_.Get());
    fields.SetBool("raycastTarget", raycastTarget_);
}

void Graphic::OnRectTransformDimensionsChange() {
    if (!gameObject()->activeInHierarchy()) return;
    SetVerticesDirty();
    // Inside a layout pass the layout is what moved the rect.
    if (!LayoutRebuilder::IsRebuildingLayout()) SetLayoutDirty();
}

void Graphic::OnTransformParentChanged() {
    SetAllDirty();
}

void Graphic::EnsureUIObject() {
    GameObject* obj = gameObject();
    if (!rectTransform()) obj->AddComponent<RectTransform>();
    if (!canvasRenderer()) obj->AddComponent<CanvasRenderer>();
}

void Graphic::Awake() {
    CanvasUpdateRegistry::InstallFramePass();
    EnsureUIObject();
}

void Graphic::OnEnable() {
    SetAllDirty();
}

void Graphic::OnDisable() {
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    // Rebuild does nothing for a disabled graphic, so the renderer has to be emptied here.
    if (CanvasRenderer* renderer = canvasRenderer()) renderer->Clear();
    // The layout loses an element; a disabled graphic no longer marks itself.
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void Graphic::OnDestroy() {
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
}

}  // namespace Orvel
