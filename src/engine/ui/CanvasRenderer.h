#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Texture2D.h"
#include "engine/ui/CanvasDrawItem.h"

namespace Orvel {

class Mesh;

// Holds what a graphic hands over to be drawn: a copy of its mesh, its
// material and texture, and an alpha of its own. The canvas rebuild reads
// it into the canvas's draw list, with the alpha multiplied by the alpha
// inherited from canvas groups. A culled renderer is left out of the list.
class CanvasRenderer final : public Component {
public:
    // 1 unless set; kept within 0..1. NaN throws std::invalid_argument.
    float GetAlpha() const { return alpha_; }
    void SetAlpha(float alpha);
    // The product of the alphas of the enabled canvas groups above (and on)
    // the object, up to and including the first that ignores its parents.
    float GetInheritedAlpha() const;

    bool cull() const { return cull_; }
    void SetCull(bool cull) { cull_ = cull; }

    // Copies the mesh's vertices, colours, first uvs and first triangle list;
    // null empties the mesh.
    void SetMesh(const Mesh* mesh);
    const CanvasMesh& mesh() const { return mesh_; }
    // Material and texture may be null.
    void SetMaterial(Material* material, Texture2D* texture);
    void SetMaterial(Material* material) { material_ = material; }
    Material* GetMaterial() const { return material_.Get(); }
    void SetTexture(Texture2D* texture) { texture_ = texture; }
    Texture2D* GetTexture() const { return texture_.Get(); }
    // Drops mesh, material and texture; the renderer is not drawn until the
    // next rebuild records it.
    void Clear();

    // Draw order within the root canvas as of the last canvas rebuild; -1
    // while not drawn.
    int32_t absoluteDepth() const { return absoluteDepth_; }

private:
    friend class CanvasUpdateRegistry;

    float alpha_ = 1;
    bool cull_ = false;
    CanvasMesh mesh_;
    Ref<Material> material_;
    Ref<Texture2D> texture_;
    int32_t absoluteDepth_ = -1;
};

}  // namespace Orvel
