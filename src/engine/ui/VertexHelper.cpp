/*
 * Gathers UI vertices and triangle indices, then writes them to a mesh or gives them out as a flat
 * stream. Entry i of each of the six channel vectors belongs to the same vertex, so the vectors
 * must grow and clear together; adding goes through one AddVert overload to keep that so. The
 * calls that take indices or streams check their input before changing anything, so a refused call
 * leaves the content as it was.
 */
#include "engine/ui/VertexHelper.h"

#include <stdexcept>
#include <string>

#include "engine/render/Mesh.h"

namespace Orvel {

namespace {

// A channel of the mesh, or defaults when the mesh has none.
template <class T>
T At(const std::vector<T>& channel, size_t i, T fallback) {
    return i < channel.size() ? channel[i] : fallback;
}

}  // namespace

VertexHelper::VertexHelper(const Mesh& mesh) {
    const UIVertex defaults;
    const size_t count = mesh.vertices().size();
    // The positions decide the count: a mesh with four vertices and no colors gives four white
    // ones, and surplus entries of another channel are ignored.
    for (size_t i = 0; i < count; ++i)
        AddVert(mesh.vertices()[i], At(mesh.colors(), i, defaults.color),
                At(mesh.uv(), i, defaults.uv0), At(mesh.uv2(), i, defaults.uv1),
                At(mesh.normals(), i, defaults.normal), At(mesh.tangents(), i, defaults.tangent));
    if (mesh.subMeshCount() > 0) indices_ = mesh.GetTriangles(0);
}

void VertexHelper::Clear() {
    positions_.clear();
    colors_.clear();
    uv0_.clear();
    uv1_.clear();
    normals_.clear();
    tangents_.clear();
    indices_.clear();
}

void VertexHelper::CheckVertex(int32_t i, const char* what) const {
    if (i < 0 || i >= currentVertCount())
        throw std::out_of_range(std::string("VertexHelper::") + what + ": vertex " +
                                std::to_string(i) + " is not one of the " +
                                std::to_string(currentVertCount()) + " vertices");
}

void VertexHelper::PopulateUIVertex(UIVertex& vertex, int32_t i) const {
    CheckVertex(i, "PopulateUIVertex");
    const auto k = static_cast<size_t>(i);
    // The order must follow the fields of UIVertex, with normal and tangent before color, not the
    // parameters of AddVert.
    vertex = {positions_[k], normals_[k], tangents_[k], colors_[k], uv0_[k], uv1_[k]};
}

void VertexHelper::SetUIVertex(const UIVertex& vertex, int32_t i) {
    CheckVertex(i, "SetUIVertex");
    const auto k = static_cast<size_t>(i);
    positions_[k] = vertex.position;
    normals_[k] = vertex.normal;
    tangents_[k] = vertex.tangent;
    colors_[k] = vertex.color;
    uv0_[k] = vertex.uv0;
    uv1_[k] = vertex.uv1;
}

void VertexHelper::AddVert(Vector3 position, Color color, Vector2 uv0) {
    const UIVertex defaults;
    AddVert(position, color, uv0, defaults.uv1, defaults.normal, defaults.tangent);
}

void VertexHelper::AddVert(Vector3 position, Color color, Vector2 uv0, Vector2 uv1, Vector3 normal,
                           Vector4 tangent) {
    positions_.push_back(position);
    colors_.push_back(color);
    uv0_.push_back(uv0);
    uv1_.push_back(uv1);
    normals_.push_back(normal);
    tangents_.push_back(tangent);
}

void VertexHelper::AddVert(const UIVertex& v) {
    AddVert(v.position, v.color, v.uv0, v.uv1, v.normal, v.tangent);
}

void VertexHelper::AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2) {
    // All three are checked before any is stored, so a throw leaves no partial triangle in the
    // list.
    CheckVertex(idx0, "AddTriangle");
    CheckVertex(idx1, "AddTriangle");
    CheckVertex(idx2, "AddTriangle");
    indices_.push_back(idx0);
    indices_.push_back(idx1);
    indices_.push_back(idx2);
}

void VertexHelper::AddUIVertexQuad(std::span<const UIVertex, 4> verts) {
    // With 4 vertices already present, the triangles become 4-5-6 and 6-7-4, sharing the diagonal
    // between 4 and 6.
    const int32_t start = currentVertCount();
    for (const UIVertex& v : verts) AddVert(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddUIVertexStream(std::span<const UIVertex> verts,
                                     std::span<const int32_t> indices) {
    if (indices.size() % 3 != 0)
        throw std::invalid_argument(
            "VertexHelper::AddUIVertexStream: " + std::to_string(indices.size()) +
            " indices do not make whole triangles");
    for (int32_t i : indices)
        if (i < 0 || static_cast<size_t>(i) >= verts.size())
            throw std::out_of_range("VertexHelper::AddUIVertexStream: index " + std::to_string(i) +
                                    " is not one of the " + std::to_string(verts.size()) +
                                    " vertices");
    const int32_t start = currentVertCount();
    for (const UIVertex& v : verts) AddVert(v);
    // Indices are shifted past the older vertices: with 10 already there, 0, 1, 2 become 10, 11,
    // 12.
    for (int32_t i : indices) indices_.push_back(start + i);
}

void VertexHelper::AddUIVertexTriangleStream(std::span<const UIVertex> verts) {
    if (verts.size() % 3 != 0)
        throw std::invalid_argument(
            "VertexHelper::AddUIVertexTriangleStream: " + std::to_string(verts.size()) +
            " vertices do not make whole triangles");
    // The old content goes only after the count has passed the check. No vertex is shared in the
    // new content, so the indices simply count up from 0.
    Clear();
    for (const UIVertex& v : verts) AddVert(v);
    for (int32_t i = 0; i < currentVertCount(); ++i) indices_.push_back(i);
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(indices_.size());
    UIVertex v;
    // A shared vertex is repeated for each index that names it: a quad's 4 vertices and 6 indices
    // give 6 entries. Vertices that no index names are left out.
    for (int32_t i : indices_) {
        PopulateUIVertex(v, i);
        stream.push_back(v);
    }
}

void VertexHelper::FillMesh(Mesh& mesh) const {
    mesh.Clear();
    // SetTriangles below writes to sub-mesh 0, so there has to be one.
    if (mesh.subMeshCount() < 1) mesh.SetSubMeshCount(1);
    mesh.SetVertices(positions_);
    mesh.SetColors(colors_);
    mesh.SetUV(uv0_);
    mesh.SetUV2(uv1_);
    mesh.SetNormals(normals_);
    mesh.SetTangents(tangents_);
    mesh.SetTriangles(indices_, 0);
}

}  // namespace Orvel
