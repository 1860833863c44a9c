#pragma once

#include <cstdint>
#include <vector>

#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture2D.h"

namespace Orvel {

class Graphic;

// The mesh a canvas renderer holds: positions in the graphic's local space,
// one colour and one uv per vertex (none when the mesh handed over had
// none), and triangle indices into them.
struct CanvasMesh {
    std::vector<Vector3> positions;
    std::vector<Color> colors;
    std::vector<Vector2> uvs;
    std::vector<int32_t> indices;

    bool empty() const { return positions.empty(); }
};

// What a canvas would draw for one graphic, as of its last rebuild.
struct CanvasDrawItem {
    Ref<Graphic> graphic;
    CanvasMesh mesh;
    Ref<Material> material;
    Ref<Texture2D> texture;
    // Hierarchy order within the root canvas: parents before children,
    // earlier siblings before later ones; later items draw on top.
    int32_t depth = 0;
    // The renderer's alpha times the alpha inherited from canvas groups.
    float alpha = 1;
};

}  // namespace Orvel
