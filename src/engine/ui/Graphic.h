#pragma once

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture2D.h"
#include "engine/ui/VertexHelper.h"

namespace Orvel {

class Canvas;
class CanvasRenderer;
class RectTransform;

// Base of everything a canvas draws. A graphic owns no pixels: it fills a
// mesh for its rect (OnPopulateMesh), lets the mesh effects on its object
// change it, and hands it with its material and texture to the canvas
// renderer on its object; the canvas rebuild then records it in the canvas's
// draw list.
//
// Changes do not rebuild at once: they mark the graphic dirty, and the
// canvas rebuild (once per frame, after the layout rebuild) repopulates each
// dirty graphic once, however often it was marked.
//
// The object is made a UI object (a RectTransform and a CanvasRenderer are
// added when missing) when the graphic wakes.
class Graphic : public Behaviour {
public:
    ~Graphic() override;

    Color color() const { return color_; }
    // A change repopulates the mesh.
    void SetColor(Color color);

    // The material set, or the shared default UI material when none is (or
    // the one set was destroyed).
    Material* material() const;
    void SetMaterial(Material* material);
    // The material the canvas draws with: material() here.
    virtual Material* materialForRendering() const;
    // What the canvas binds as texture: the material's main texture here
    // (null when it has none).
    virtual Texture2D* mainTexture() const;
    // The material every graphic without one of its own draws with, shader
    // "UI/Default"; owned by the engine and made again after a reset.
    static Material* defaultGraphicMaterial();

    // Whether pointer raycasts may hit this graphic (default true).
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool target) { raycastTarget_ = target; }

    // Null until the graphic woke (or once the component was removed).
    RectTransform* rectTransform() const;
    CanvasRenderer* canvasRenderer() const;
    // The nearest enabled canvas above (or on) the object; null outside one.
    Canvas* canvas() const;
    // The position of this graphic in its canvas's draw order, as of the
    // last canvas rebuild; -1 while not drawn.
    int32_t depth() const;

    void SetAllDirty();
    // Layout dirty: the nearest layout root above is marked for rebuild.
    void SetLayoutDirty();
    void SetVerticesDirty();
    void SetMaterialDirty();
    bool verticesDirty() const { return verticesDirty_; }
    bool materialDirty() const { return materialDirty_; }

    // Brings the canvas renderer up to date now: mesh when the vertices are
    // dirty, material and texture when the material is. The canvas rebuild
    // calls it.
    void Rebuild();
    // How often the mesh was repopulated; tests of the dirty handling read it.
    int32_t meshRebuildCount() const { return meshRebuildCount_; }

    // The rect of the RectTransform in local space (zero without one).
    Rect GetPixelAdjustedRect() const;

    // Scene and template files: "color" [r, g, b, a], "material" (asset
    // reference), "raycastTarget".
    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

    // The rect changed size: the mesh follows (and the layout, outside a
    // layout pass).
    void OnRectTransformDimensionsChange() override;
    void OnTransformParentChanged() override;

protected:
    Graphic() = default;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Fills the mesh of the graphic: by default the rect as one quad in the
    // graphic's colour, uvs from 0 to 1.
    virtual void OnPopulateMesh(VertexHelper& vh);
    // Repopulates, runs the mesh effects and hands the mesh to the renderer.
    virtual void UpdateGeometry();
    virtual void UpdateMaterial();

    // Whether the graphic takes part in drawing now.
    bool IsActive() const { return isActiveAndEnabled(); }

private:
    friend class CanvasUpdateRegistry;

    void EnsureUIObject();

    Color color_ = Color::white();
    Ref<Material> material_;
    bool raycastTarget_ = true;
    bool verticesDirty_ = false;
    bool materialDirty_ = false;
    int32_t meshRebuildCount_ = 0;
    bool queued_ = false;  // waiting in the canvas rebuild's queue
};

}  // namespace Orvel
