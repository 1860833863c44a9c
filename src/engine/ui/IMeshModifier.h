#pragma once

namespace Orvel {

class VertexHelper;

// A component that changes the mesh of the graphic on its object, after the
// graphic has filled it and before the canvas renderer takes it. Modifiers
// run in the order of the object's components.
class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vh) = 0;
};

}  // namespace Orvel
