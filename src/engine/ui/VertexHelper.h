#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/Math.h"
#include "engine/ui/UIVertex.h"

namespace Orvel {

class Mesh;

// Builds the mesh of a UI graphic: vertex channels kept side by side and a
// list of triangle indices. A graphic fills one in OnPopulateMesh, mesh
// effects change it, and the result is handed to the canvas renderer.
// Indices always name vertices already added; anything else is refused with
// std::out_of_range, so a broken mesh never reaches the draw list.
class VertexHelper {
public:
    VertexHelper() = default;
    // Starts from the vertices and first triangle list of a mesh.
    explicit VertexHelper(const Mesh& mesh);

    // Drops every vertex and index; keeps the memory for the next fill.
    void Clear();

    int32_t currentVertCount() const { return static_cast<int32_t>(positions_.size()); }
    int32_t currentIndexCount() const { return static_cast<int32_t>(indices_.size()); }

    // Reads / overwrites the vertex at i (std::out_of_range outside).
    void PopulateUIVertex(UIVertex& vertex, int32_t i) const;
    void SetUIVertex(const UIVertex& vertex, int32_t i);

    void AddVert(Vector3 position, Color color, Vector2 uv0);
    void AddVert(Vector3 position, Color color, Vector2 uv0, Vector2 uv1, Vector3 normal,
                 Vector4 tangent);
    void AddVert(const UIVertex& vertex);
    void AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2);
    // Four vertices in order around the quad; two triangles 0-1-2 and 2-3-0.
    void AddUIVertexQuad(std::span<const UIVertex, 4> verts);
    // Vertices plus triangle indices into them (counted from 0 for the
    // first of these vertices). Throws std::invalid_argument unless the index
    // count is a multiple of 3, std::out_of_range for an index past them.
    void AddUIVertexStream(std::span<const UIVertex> verts, std::span<const int32_t> indices);
    // Every three vertices form a triangle; replaces what was there. Throws
    // std::invalid_argument unless the count is a multiple of 3.
    void AddUIVertexTriangleStream(std::span<const UIVertex> verts);
    // The triangles as a stream: one vertex per index, in index order.
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;

    // Replaces the mesh's vertex channels and its first triangle list with
    // this content.
    void FillMesh(Mesh& mesh) const;

    const std::vector<Vector3>& positions() const { return positions_; }
    const std::vector<Color>& colors() const { return colors_; }
    const std::vector<Vector2>& uv0() const { return uv0_; }
    const std::vector<Vector2>& uv1() const { return uv1_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Vector4>& tangents() const { return tangents_; }
    const std::vector<int32_t>& indices() const { return indices_; }

private:
    void CheckVertex(int32_t i, const char* what) const;

    std::vector<Vector3> positions_;
    std::vector<Color> colors_;
    std::vector<Vector2> uv0_;
    std::vector<Vector2> uv1_;
    std::vector<Vector3> normals_;
    std::vector<Vector4> tangents_;
    std::vector<int32_t> indices_;
};

}  // namespace Orvel
