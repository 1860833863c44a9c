/*
 * Stores vertex channels and per-sub-mesh triangle lists, checking each new list before it
 * replaces the old one, so a refused call leaves the mesh as it was. The copying and moving
 * overloads of each setter share one Store template. Channels and triangles are checked against
 * the current positions, so the positions must be set first. New positions also refresh the
 * bounds.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <stdexcept>

#include "engine/World.h"

namespace Orvel {

namespace {

// The limit is on the vertex count and is inclusive: 65535 vertices pass with UInt16 indices,
// 65536 do not.
constexpr size_t kMaxUInt16Vertices = 65535;

}  // namespace

Mesh* Mesh::Create(std::string name) {
    // The constructor is private, which std::make_unique could not reach, hence the plain new. The
    // world takes over ownership, and the caller gets a non-owning pointer.
    return static_cast<Mesh*>(World::Get().Adopt(std::unique_ptr<Mesh>(new Mesh(std::move(name)))));
}

Mesh::Mesh(std::string name) : Object(std::move(name)) {}

void Mesh::CheckIndex(size_t vertexCount, IndexFormat format) const {
    if (format == IndexFormat::UInt16 && vertexCount > kMaxUInt16Vertices)
        throw std::invalid_argument("Mesh '" + GetName() + "': " + std::to_string(vertexCount) +
                                    " vertices need the 32-bit index format");
}

void Mesh::CheckChannel(size_t size, const char* channel) const {
    // An empty list passes whatever the vertex count, which is how a channel is removed.
    if (size == 0 || size == vertices_.size()) return;
    throw std::invalid_argument("Mesh '" + GetName() + "': " + std::to_string(size) + " " +
                                channel + " for " + std::to_string(vertices_.size()) + " vertices");
}

template <class List>
void Mesh::StoreVertices(List&& vertices) {
    // Checked against the format in force now, so a mesh that is to grow past the 16-bit limit
    // needs SetIndexFormat(UInt32) before its vertices. As an example of the triangle check below,
    // a quad using indices 0..3 refuses a new list of 3 positions, because index 3 would have no
    // vertex.
    CheckIndex(vertices.size(), indexFormat_);
    // Triangles were checked against the old count: only fewer vertices can
    // leave one pointing past the end.
    if (vertices.size() < vertices_.size())
        for (const auto& triangles : subMeshes_)
            for (int32_t i : triangles)
                if (static_cast<size_t>(i) >= vertices.size())
                    throw std::invalid_argument("Mesh '" + GetName() +
                                                "': a triangle uses vertex " + std::to_string(i) +
                                                " of " + std::to_string(vertices.size()));
    vertices_ = std::forward<List>(vertices);
    RecalculateBounds();
}

template <class List, class T>
void Mesh::StoreChannel(std::vector<T>& channel, List&& values, const char* name) {
    CheckChannel(values.size(), name);
    // An lvalue list is copied into the channel's storage, an rvalue hands over its own.
    channel = std::forward<List>(values);
}

void Mesh::SetVertices(const std::vector<Vector3>& vertices) {
    StoreVertices(vertices);
}
void Mesh::SetVertices(std::vector<Vector3>&& vertices) {
    StoreVertices(std::move(vertices));
}
void Mesh::SetUV(const std::vector<Vector2>& uv) {
    StoreChannel(uv_, uv, "uv");
}
void Mesh::SetUV(std::vector<Vector2>&& uv) {
    StoreChannel(uv_, std::move(uv), "uv");
}
void Mesh::SetUV2(const std::vector<Vector2>& uv2) {
    StoreChannel(uv2_, uv2, "uv2");
}
void Mesh::SetUV2(std::vector<Vector2>&& uv2) {
    StoreChannel(uv2_, std::move(uv2), "uv2");
}
void Mesh::SetColors(const std::vector<Color>& colors) {
    StoreChannel(colors_, colors, "colors");
}
void Mesh::SetColors(std::vector<Color>&& colors) {
    StoreChannel(colors_, std::move(colors), "colors");
}
void Mesh::SetNormals(const std::vector<Vector3>& normals) {
    StoreChannel(normals_, normals, "normals");
}
void Mesh::SetNormals(std::vector<Vector3>&& normals) {
    StoreChannel(normals_, std::move(normals), "normals");
}
void Mesh::SetTangents(const std::vector<Vector4>& tangents) {
    StoreChannel(tangents_, tangents, "tangents");
}
void Mesh::SetTangents(std::vector<Vector4>&& tangents) {
    StoreChannel(tangents_, std::move(tangents), "tangents");
}

void Mesh::SetSubMeshCount(int32_t count) {
    if (count < 0)
        throw std::invalid_argument("Mesh '" + GetName() + "': a sub-mesh count of " +
                                    std::to_string(count));
    // A count of 0 is accepted and leaves no sub-mesh, so SetTriangles then throws for any index
    // until the count is raised.
    subMeshes_.resize(static_cast<size_t>(count));
}

template <class List>
void Mesh::StoreTriangles(List&& triangles, int32_t submesh) {
    if (submesh < 0 || submesh >= subMeshCount())
        throw std::out_of_range("Mesh '" + GetName() + "': no sub-mesh " + std::to_string(submesh) +
                                " of " + std::to_string(subMeshCount()));
    // An empty list passes this check and the next, and so empties the sub-mesh.
    if (triangles.size() % 3 != 0)
        throw std::invalid_argument("Mesh '" + GetName() +
                                    "': " + std::to_string(triangles.size()) +
                                    " indices are not whole triangles");
    // With 4 vertices, indices 0 to 3 pass and 4 throws. The whole list is checked before the
    // assignment, so one bad index leaves the old triangles in place.
    for (int32_t i : triangles)
        if (i < 0 || static_cast<size_t>(i) >= vertices_.size())
            throw std::invalid_argument("Mesh '" + GetName() + "': index " + std::to_string(i) +
                                        " is outside the " + std::to_string(vertices_.size()) +
                                        " vertices");
    subMeshes_[static_cast<size_t>(submesh)] = std::forward<List>(triangles);
}

void Mesh::SetTriangles(const std::vector<int32_t>& triangles, int32_t submesh) {
    StoreTriangles(triangles, submesh);
}
void Mesh::SetTriangles(std::vector<int32_t>&& triangles, int32_t submesh) {
    StoreTriangles(std::move(triangles), submesh);
}

const std::vector<int32_t>& Mesh::GetTriangles(int32_t submesh) const {
    if (submesh < 0 || submesh >= subMeshCount())
        throw std::out_of_range("Mesh '" + GetName() + "': no sub-mesh " + std::to_string(submesh) +
                                " of " + std::to_string(subMeshCount()));
    // The reference is into the mesh itself: setting this sub-mesh's triangles changes what it
    // shows, and changing the sub-mesh count may invalidate it.
    return subMeshes_[static_cast<size_t>(submesh)];
}

void Mesh::SetIndexFormat(IndexFormat format) {
    // Checked before the switch, so a mesh of 70000 vertices asked for UInt16 throws and stays
    // UInt32.
    CheckIndex(vertices_.size(), format);
    indexFormat_ = format;
}

void Mesh::RecalculateBounds() {
    // Without this exit, front() below would be called on an empty vector, which is undefined.
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // One pass over the corners, then one conversion to centre and extents:
    // growing the box vertex by vertex would convert at every step.
    Vector3 lo = vertices_.front(), hi = lo;
    // Each axis is tracked separately, so the corners need not be vertices: (1, 5, 0) and (3, 2,
    // 0) give lo (1, 2, 0) and hi (3, 5, 0).
    for (const Vector3& v : vertices_) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    bounds_.SetMinMax(lo, hi);
}

void Mesh::Clear() {
    vertices_.clear();
    uv_.clear();
    uv2_.clear();
    colors_.clear();
    normals_.clear();
    tangents_.clear();
    // Emptying each list, not the outer vector, is what preserves the sub-mesh count. The
    // triangles have to go with the positions, since their indices would otherwise point at
    // vertices that no longer exist.
    for (auto& triangles : subMeshes_) triangles.clear();
    bounds_ = {};
}

}  // namespace Orvel
