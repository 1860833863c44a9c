/*
 * Stores a graphic's mesh, material, texture and alpha until the canvas rebuild reads them. The
 * mesh data is copied, so later edits to the source show only after another SetMesh.
 */
#include "engine/ui/CanvasRenderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/render/Mesh.h"
#include "engine/ui/CanvasGroup.h"

namespace Orvel {

void CanvasRenderer::SetAlpha(float alpha) {
    if (std::isnan(alpha)) throw std::invalid_argument("CanvasRenderer: an alpha of NaN");
    alpha_ = std::clamp(alpha, 0.0f, 1.0f);
}

float CanvasRenderer::GetInheritedAlpha() const {
    return CanvasGroup::GetGroupAlpha(transform());
}

void CanvasRenderer::SetMesh(const Mesh* mesh) {
    // A destroyed mesh counts as null and also empties the copy.
    if (!mesh || mesh->IsDestroyed()) {
        mesh_ = {};
        return;
    }
    mesh_.positions = mesh->vertices();
    mesh_.colors = mesh->colors();
    mesh_.uvs = mesh->uv();
    // Without a submesh there is no list 0 to read, and the previous mesh's indices must not
    // remain.
    if (mesh->subMeshCount() > 0)
        mesh_.indices = mesh->GetTriangles(0);
    else
        mesh_.indices.clear();
}

void CanvasRenderer::SetMaterial(Material* material, Texture2D* texture) {
    material_ = material;
    texture_ = texture;
}

void CanvasRenderer::Clear() {
    mesh_ = {};
    material_ = nullptr;
    texture_ = nullptr;
    absoluteDepth_ = -1;
}

}  // namespace Orvel
