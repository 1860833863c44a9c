#pragma once

#include <cstdint>

#include "engine/Material.h"
#include "engine/MeshRenderer.h"
#include "engine/Object.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/text/SdfFontAsset.h"
#include "mapui/DisplayObject.h"
#include "mapui/text/SdfTextInfo.h"

namespace MapUI {

class MapSdfText;

// A child object of a text that draws the characters of one further
// material (a fallback font's, or a further atlas page's): a renderer draws
// one material. Never queued; its text fills its mesh.
class MapText_SubMesh final : public DisplayObject {
public:
    static constexpr const char* TypeName = "MapUI.MapText_SubMesh";

    ~MapText_SubMesh() override;

    // A new child object "Sdf SubMesh [" + material name + "]" under the
    // text's object (local identity placement, the text's layer), drawing
    // the entry's material on the text renderer's sorting layer.
    static MapText_SubMesh* AddSubTextObject(MapSdfText* textComponent,
                                             const MaterialReference& materialReference);

    Orvel::Material* material() const override { return m_sharedMaterial.Get(); }
    // A different material marks the text changed and is applied.
    void SetMaterial(Orvel::Material* material) override;
    int32_t RenderingOrder() const override { return renderOrder; }
    void SetRenderingOrder(int32_t order) override;

    Orvel::Material* sharedMaterial() const { return m_sharedMaterial.Get(); }
    // Depth test off, stored, padding recomputed, applied.
    void SetSharedMaterial(Orvel::Material* material);
    Orvel::Material* fallbackMaterial() const { return m_fallbackMaterial.Get(); }
    // Holds one reference on the fallback material (the previous one's is
    // released) and draws with it.
    void SetFallbackMaterial(Orvel::Material* material);
    Orvel::Material* fallbackSourceMaterial() const { return m_fallbackSourceMaterial.Get(); }
    void SetFallbackSourceMaterial(Orvel::Material* material) {
        m_fallbackSourceMaterial = material;
    }
    bool isDefaultMaterial() const { return m_isDefaultMaterial; }
    void SetIsDefaultMaterial(bool value) { m_isDefaultMaterial = value; }
    float padding() const { return m_padding; }
    void SetPadding(float value) { m_padding = value; }
    Orvel::SdfFontAsset* fontAsset() const { return m_fontAsset.Get(); }
    void SetFontAsset(Orvel::SdfFontAsset* font) { m_fontAsset = font; }

    float GetPaddingForMaterial() const;
    void UpdateMeshPadding(bool isExtraPadding, bool isUsingBold);

    // Looked up (renderer), added (mesh filter) or made (mesh) on first use.
    Orvel::MeshRenderer* renderer();
    Orvel::MeshFilter* meshFilter();
    Orvel::Mesh* mesh();
    // The owning text, or the nearest text on this object or its parents.
    MapSdfText* textComponent();

    // The screen rectangle the sorting pass reads (a copy of the text's).
    void UpdateSize(float xMin, float yMin, float xMax, float yMax);
    void SetVerticesDirty();
    void SetMaterialDirty() { UpdateMaterial(); }
    void UpdateMaterial();
    void DestroySelf();

    void OnDestroy() override;

private:
    friend class MapSdfText;

    Orvel::Ref<Orvel::SdfFontAsset> m_fontAsset;
    int32_t renderOrder = 0;
    Orvel::Ref<Orvel::Material> m_sharedMaterial;
    Orvel::Ref<Orvel::Material> m_fallbackMaterial;
    Orvel::Ref<Orvel::Material> m_fallbackSourceMaterial;
    bool m_isDefaultMaterial = false;
    float m_padding = 0;
    Orvel::Ref<Orvel::MeshRenderer> m_renderer;
    Orvel::Ref<Orvel::MeshFilter> m_meshFilter;
    Orvel::Ref<Orvel::Mesh> m_mesh;
    Orvel::Ref<MapSdfText> m_TextComponent;
};

}  // namespace MapUI
