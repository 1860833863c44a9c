#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace Orvel {

// Vertex data and triangle lists (one per sub-mesh) of something to draw.
// Per-vertex channels other than the positions are either empty or have
// one entry per vertex. Owned by the engine: made by Create, released by
// Destroy.
class Mesh final : public Object {
public:
    enum class IndexFormat { UInt16, UInt32 };

    static Mesh* Create(std::string name = {});

    const std::vector<Vector3>& vertices() const { return vertices_; }
    int32_t vertexCount() const { return static_cast<int32_t>(vertices_.size()); }
    // New positions; throws std::invalid_argument when the 16-bit index
    // format cannot address them all or a triangle would point past them.
    // Lists given as lvalues are copied into the mesh's own storage, which
    // keeps its capacity: a mesh rewritten every frame allocates nothing.
    void SetVertices(const std::vector<Vector3>& vertices);
    void SetVertices(std::vector<Vector3>&& vertices);
    const std::vector<Vector2>& uv() const { return uv_; }
    const std::vector<Vector2>& uv2() const { return uv2_; }
    const std::vector<Color>& colors() const { return colors_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Vector4>& tangents() const { return tangents_; }
    // Each throws std::invalid_argument unless empty or one per vertex.
    void SetUV(const std::vector<Vector2>& uv);
    void SetUV(std::vector<Vector2>&& uv);
    void SetUV2(const std::vector<Vector2>& uv2);
    void SetUV2(std::vector<Vector2>&& uv2);
    void SetColors(const std::vector<Color>& colors);
    void SetColors(std::vector<Color>&& colors);
    void SetNormals(const std::vector<Vector3>& normals);
    void SetNormals(std::vector<Vector3>&& normals);
    void SetTangents(const std::vector<Vector4>& tangents);
    void SetTangents(std::vector<Vector4>&& tangents);

    int32_t subMeshCount() const { return static_cast<int32_t>(subMeshes_.size()); }
    // Dropped sub-meshes lose their triangles, new ones start empty; a
    // negative count throws std::invalid_argument.
    void SetSubMeshCount(int32_t count);
    // Throws std::invalid_argument when the count is not a multiple of 3 or
    // an index lies outside the vertices, std::out_of_range for a bad
    // sub-mesh.
    void SetTriangles(const std::vector<int32_t>& triangles, int32_t submesh);
    void SetTriangles(std::vector<int32_t>&& triangles, int32_t submesh);
    const std::vector<int32_t>& GetTriangles(int32_t submesh) const;

    IndexFormat indexFormat() const { return indexFormat_; }
    // UInt16 refuses (std::invalid_argument) a mesh of more than 65535 vertices.
    void SetIndexFormat(IndexFormat format);

    // A hint that the mesh changes often.
    void MarkDynamic() { dynamic_ = true; }
    bool isDynamic() const { return dynamic_; }

    // The box around the vertices, as of the last RecalculateBounds (or
    // SetVertices, which recalculates).
    const Bounds& bounds() const { return bounds_; }
    void SetBounds(const Bounds& bounds) { bounds_ = bounds; }
    void RecalculateBounds();

    // Drops every vertex channel and triangle; keeps the sub-mesh count,
    // index format and dynamic flag.
    void Clear();

private:
    explicit Mesh(std::string name);
    void CheckChannel(size_t size, const char* channel) const;
    void CheckIndex(size_t vertexCount, IndexFormat format) const;
    template <class List>
    void StoreVertices(List&& vertices);
    template <class List, class T>
    void StoreChannel(std::vector<T>& channel, List&& values, const char* name);
    template <class List>
    void StoreTriangles(List&& triangles, int32_t submesh);

    std::vector<Vector3> vertices_;
    std::vector<Vector2> uv_;
    std::vector<Vector2> uv2_;
    std::vector<Color> colors_;
    std::vector<Vector3> normals_;
    std::vector<Vector4> tangents_;
    std::vector<std::vector<int32_t>> subMeshes_ = std::vector<std::vector<int32_t>>(1);
    IndexFormat indexFormat_ = IndexFormat::UInt16;
    bool dynamic_ = false;
    Bounds bounds_;
};

}  // namespace Orvel
