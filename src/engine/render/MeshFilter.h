#pragma once

#include "engine/Component.h"
#include "engine/ComponentFields.h"
#include "engine/Object.h"
#include "engine/render/Mesh.h"

namespace Orvel {

// Gives its object's renderer the mesh to draw.
class MeshFilter final : public Component {
public:
    // Null when unset or destroyed.
    Mesh* sharedMesh() const { return mesh_.Get(); }
    void SetSharedMesh(Mesh* mesh) { mesh_ = mesh; }

    // Scene and template files: {"mesh": <asset reference to a Mesh>}.
    void ApplyFields(const ComponentFields& fields);

private:
    Ref<Mesh> mesh_;
};

}  // namespace Orvel
