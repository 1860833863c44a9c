#pragma once

#include "engine/Math.h"

namespace Orvel {

// One vertex of a UI mesh, in the local space of its graphic's rect.
struct UIVertex {
    Vector3 position;
    Vector3 normal{0, 0, -1};
    Vector4 tangent{1, 0, 0, -1};
    Color color = Color::white();
    Vector2 uv0;
    Vector2 uv1;

    // A white vertex at the origin, facing the viewer.
    static UIVertex simpleVert() { return {}; }
    friend bool operator==(const UIVertex&, const UIVertex&) = default;
};

}  // namespace Orvel
