#include "engine/render/Mesh.h"

#include <stdexcept>

#include "engine/World.h"

namespace Orvel {

namespace {

constexpr size_t kMaxUInt16Vertices = 65535;

}  // namespace

Mesh* Mesh::Create(std::string name) {
    return static_cast<Mesh*>(World::Get().Adopt(std::unique_ptr<Mesh>(new Mesh(std::move(name)))));
}

Mesh::Mesh(std::string name) : Object(std::move(name)) {}

void Mesh::CheckIndex(size_t vertexCount, IndexFormat format) const {
    if (format == IndexFormat::UInt16 && vertexCount > kMaxUInt16Vertices)
        throw std::invalid_argument("Mesh '" + GetName() + "': " + std::to_string(vertexCount) +
                                    " vertices need the 32-bit index format");
}

void Mesh::CheckChannel(size_t size, const char* channel) const {
    if (size == 0 || size == vertices_.size()) return;
    throw std::invalid_argument("Mesh '" + GetName() + "': " + std::to_string(size) + " " +
                                channel + " for " + std::to_string(vertices_.size()) + " vertices");
}

void Mesh::SetVertices(std::vector<Vector3> vertices) {
    CheckIndex(vertices.size(), indexFormat_);
    for (const auto& triangles : subMeshes_)
        for (int32_t i : triangles)
            if (static_cast<size_t>(i) >= vertices.size())
                throw std::invalid_argument("Mesh '" + GetName() + "': a triangle uses vertex " +
                                            std::to_string(i) + " of " +
                                            std::to_string(vertices.size()));
    vertices_ = std::move(vertices);
    RecalculateBounds();
}

void Mesh::SetUV(std::vector<Vector2> uv) {
    CheckChannel(uv.size(), "uv");
    uv_ = std::move(uv);
}

void Mesh::SetUV2(std::vector<Vector2> uv2) {
    CheckChannel(uv2.size(), "uv2");
    uv2_ = std::move(uv2);
}

void Mesh::SetColors(std::vector<Color> colors) {
    CheckChannel(colors.size(), "colors");
    colors_ = std::move(colors);
}

void Mesh::SetNormals(std::vector<Vector3> normals) {
    CheckChannel(normals.size(), "normals");
    normals_ = std::move(normals);
}

void Mesh::SetTangents(std::vector<Vector4> tangents) {
    CheckChannel(tangents.size(), "tangents");
    tangents_ = std::move(tangents);
}

void Mesh::SetSubMeshCount(int32_t count) {
    if (count < 0)
        throw std::invalid_argument("Mesh '" + GetName() + "': a sub-mesh count of " +
                                    std::to_string(count));
    subMeshes_.resize(static_cast<size_t>(count));
}

void Mesh::SetTriangles(std::vector<int32_t> triangles, int32_t submesh) {
    if (submesh < 0 || submesh >= subMeshCount())
        throw std::out_of_range("Mesh '" + GetName() + "': no sub-mesh " + std::to_string(submesh) +
                                " of " + std::to_string(subMeshCount()));
    if (triangles.size() % 3 != 0)
        throw std::invalid_argument("Mesh '" + GetName() +
                                    "': " + std::to_string(triangles.size()) +
                                    " indices are not whole triangles");
    for (int32_t i : triangles)
        if (i < 0 || static_cast<size_t>(i) >= vertices_.size())
            throw std::invalid_argument("Mesh '" + GetName() + "': index " + std::to_string(i) +
                                        " is outside the " + std::to_string(vertices_.size()) +
                                        " vertices");
    subMeshes_[static_cast<size_t>(submesh)] = std::move(triangles);
}

const std::vector<int32_t>& Mesh::GetTriangles(int32_t submesh) const {
    if (submesh < 0 || submesh >= subMeshCount())
        throw std::out_of_range("Mesh '" + GetName() + "': no sub-mesh " + std::to_string(submesh) +
                                " of " + std::to_string(subMeshCount()));
    return subMeshes_[static_cast<size_t>(submesh)];
}

void Mesh::SetIndexFormat(IndexFormat format) {
    CheckIndex(vertices_.size(), format);
    indexFormat_ = format;
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    Bounds b(vertices_.front(), {});
    for (const Vector3& v : vertices_) b.Encapsulate(v);
    bounds_ = b;
}

void Mesh::Clear() {
    vertices_.clear();
    uv_.clear();
    uv2_.clear();
    colors_.clear();
    normals_.clear();
    tangents_.clear();
    for (auto& triangles : subMeshes_) triangles.clear();
    bounds_ = {};
}

}  // namespace Orvel
