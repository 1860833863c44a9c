#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/MeshRenderer.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "mapui/BlendMode.h"
#include "mapui/FlipType.h"
#include "mapui/IMeshFactory.h"

namespace MapUI {

class NTexture;
class MaterialManager;

// The mesh holder of one map image: owns the mesh, talks to its object's
// mesh filter and renderer, keeps texture, material, colour and alpha, and
// rebuilds the mesh when marked by filling a pooled vertex buffer through a
// mesh factory (itself by default: one textured quad). Main thread only.
class NGraphics final : public IMeshFactory {
public:
    // Takes the transform's mesh filter and mesh renderer (the template
    // provides both; missing ones throw std::invalid_argument), turns
    // shadows and reflection probes off, puts the renderer on the "Map2D"
    // layer and gives the filter a new dynamic mesh.
    explicit NGraphics(Orvel::Transform* transform);
    ~NGraphics() override;
    NGraphics(const NGraphics&) = delete;
    NGraphics& operator=(const NGraphics&) = delete;

    Orvel::Transform* objTransform() const { return objTransform_.Get(); }
    Orvel::MeshFilter* meshFilter() const { return meshFilter_.Get(); }
    Orvel::MeshRenderer* meshRenderer() const { return meshRenderer_.Get(); }
    Orvel::Mesh* mesh() const { return mesh_.Get(); }
    FlipType flip() const { return _flip; }

    IMeshFactory* meshFactory() const { return _meshFactory; }
    // A different factory marks the mesh. Null builds nothing.
    void SetMeshFactory(IMeshFactory* factory);

    Orvel::Rect contentRect() const { return _contentRect; }
    // Always marks the mesh.
    void SetContentRect(Orvel::Rect rect);

    NTexture* texture() const { return _texture; }
    void SetTexture(NTexture* texture);

    const std::string& shader() const { return _shader; }
    void SetShader(const std::string& name);

    // From the texture root's manager on first use; null without one.
    Orvel::Material* material();
    // A custom material: the renderer draws with it, with the texture's
    // picture as its main texture.
    void SetMaterial(Orvel::Material* material);

    void SetSortingOrder(int32_t order);

    Orvel::Color color() const { return _color; }
    // Marks nothing: the image queues its own rebuild.
    void SetColor(Orvel::Color color) { _color = color; }

    float alpha() const { return _alpha; }
    // Stores the factor. Without a pending rebuild, rewrites the current
    // mesh's vertex alphas at once to factor x the colour's 8-bit alpha
    // (truncated), keeping red, green and blue.
    void ChangeAlpha(float alpha, bool rebuildPending);

    void SetMeshDirty() { _meshDirty = true; }
    bool meshDirty() const { return _meshDirty; }
    bool materialDirty() const { return _materialDirty; }

    // Rebuilds the mesh and looks the material up again when marked.
    void Update();

    // The default geometry: one quad over the content rectangle with the
    // texture's UV rectangle.
    void OnPopulateMesh(VertexBuffer& vb) override;

    BlendMode blendMode = BlendMode::Normal;

private:
    void UpdateMeshNow();
    void UpdateMaterial();
    void PickManager();
    void RefreshFlags();
    void Upload(const VertexBuffer& vb);

    Orvel::Ref<Orvel::Transform> objTransform_;
    Orvel::Ref<Orvel::MeshFilter> meshFilter_;
    Orvel::Ref<Orvel::MeshRenderer> meshRenderer_;
    Orvel::Ref<Orvel::Mesh> mesh_;
    NTexture* _texture = nullptr;
    std::string _shader;
    Orvel::Ref<Orvel::Material> _material;
    int32_t _customMatarial = 0;
    MaterialManager* _manager = nullptr;
    std::vector<std::string> _shaderKeywords;
    int32_t _materialFlags = 0;
    IMeshFactory* _meshFactory = this;
    float _alpha = 1;
    Orvel::Color _color = Orvel::Color::white();
    bool _meshDirty = false;
    bool _materialDirty = false;
    Orvel::Rect _contentRect;
    FlipType _flip = FlipType::None;
};

// 8-bit form of a colour: each channel clamped to 0..1 (NaN as 0), scaled to
// 255 and rounded.
Orvel::Color32 ToColor32(Orvel::Color color);
// An 8-bit alpha scaled by a factor clamped to 0..1 (NaN as 0), truncated.
uint8_t ScaleAlpha(uint8_t alpha, float factor);

}  // namespace MapUI
