#pragma once

namespace MapUI {

class VertexBuffer;

// Fills a vertex buffer with the geometry of one mesh.
class IMeshFactory {
public:
    virtual ~IMeshFactory() = default;
    virtual void OnPopulateMesh(VertexBuffer& vb) = 0;
};

}  // namespace MapUI
