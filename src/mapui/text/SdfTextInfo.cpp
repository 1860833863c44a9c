/*
 * Keeps the CPU copies of a text's quad vertices, sends them to engine meshes, and numbers the
 * materials a text draws with. Create or Resize sets the capacity and writes the triangle list;
 * positions, UVs and colours are then filled into the arrays and Upload passes them on. The array
 * sizes, not vertexCount, decide how much the mesh receives, so leftover quads have to be zeroed
 * to collapse to a point.
 */
#include "mapui/text/SdfTextInfo.h"

#include <algorithm>
#include <bit>

namespace MapUI {

namespace {

constexpr Orvel::Vector3 kNormal{0, 0, -1};
constexpr Orvel::Vector4 kTangent{-1, 0, 0, 1};
constexpr Orvel::Color32 kWhite{255, 255, 255, 255};

// At least one quad keeps the arrays from being empty. At the top end 16383 quads make 65532
// vertices, so the highest index is 65531.
int32_t ClampQuads(int32_t quads) {
    return std::clamp(quads, 1, SdfMeshInfo::kMaxQuads);
}

// Quad k: 4k, 4k+1, 4k+2, 4k+2, 4k+3, 4k.
void FillTriangles(std::vector<int32_t>& triangles, size_t fromQuad, size_t quads) {
    // Indexes below fromQuad are kept, since they depend on the quad number alone; quad 2 gets 8,
    // 9, 10, 10, 11, 8.
    triangles.resize(quads * 6);
    for (size_t k = fromQuad; k < quads; ++k) {
        const int32_t v = static_cast<int32_t>(k * 4);
        int32_t* t = &triangles[k * 6];
        t[0] = v;
        t[1] = v + 1;
        t[2] = v + 2;
        t[3] = v + 2;
        t[4] = v + 3;
        t[5] = v;
    }
}

Orvel::Color ToColor(Orvel::Color32 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

}  // namespace

void SdfMeshInfo::Create(Orvel::Mesh* target, int32_t quads) {
    mesh = target;
    const size_t q = static_cast<size_t>(ClampQuads(quads));
    vertexCount = 0;
    vertices.assign(q * 4, {});
    normals.assign(q * 4, kNormal);
    tangents.assign(q * 4, kTangent);
    uvs0.assign(q * 4, {});
    uvs2.assign(q * 4, {});
    colors32.assign(q * 4, kWhite);
    triangles.clear();
    FillTriangles(triangles, 0, q);
    Orvel::Mesh* m = mesh.Get();
    if (!m) return;
    m->Clear();
    m->SetVertices(vertices);
    m->SetNormals(normals);
    m->SetTangents(tangents);
    m->SetTriangles(triangles, 0);
}

void SdfMeshInfo::Resize(int32_t quads) {
    const size_t q = static_cast<size_t>(ClampQuads(quads));
    const size_t old = vertices.size() / 4;
    // A smaller request keeps the larger buffers. After Release the old capacity is 0, so every
    // array is built again from the first quad.
    if (q <= old) return;
    vertices.resize(q * 4);
    normals.resize(q * 4, kNormal);
    tangents.resize(q * 4, kTangent);
    uvs0.resize(q * 4);
    uvs2.resize(q * 4);
    colors32.resize(q * 4, kWhite);
    FillTriangles(triangles, old, q);
    Orvel::Mesh* m = mesh.Get();
    if (!m) return;
    m->SetVertices(vertices);
    m->SetNormals(normals);
    m->SetTangents(tangents);
    // The channels set before the growth no longer match the positions.
    m->SetUV({});
    m->SetUV2({});
    m->SetColors({});
    m->SetTriangles(triangles, 0);
}

// The mesh and material references stay; without arrays HasArrays turns false and Upload does
// nothing.
void SdfMeshInfo::Release() {
    vertexCount = 0;
    vertices = {};
    normals = {};
    tangents = {};
    uvs0 = {};
    uvs2 = {};
    colors32 = {};
    triangles = {};
}

void SdfMeshInfo::Clear(bool upload) {
    std::fill(vertices.begin(), vertices.end(), Orvel::Vector3{});
    vertexCount = 0;
    if (!upload) return;
    if (Orvel::Mesh* m = mesh.Get(); m && !vertices.empty()) m->SetVertices(vertices);
}

void SdfMeshInfo::ClearUnusedVertices() {
    // A negative count zeroes everything and a count past the end nothing, so the start iterator
    // stays inside the array.
    const size_t from = std::min(static_cast<size_t>(std::max(vertexCount, 0)), vertices.size());
    std::fill(vertices.begin() + static_cast<std::ptrdiff_t>(from), vertices.end(),
              Orvel::Vector3{});
}

void SdfMeshInfo::Upload() const {
    Orvel::Mesh* m = mesh.Get();
    if (!m || vertices.empty()) return;
    if (m->vertexCount() != static_cast<int32_t>(vertices.size())) {
        // A mesh whose arrays were replaced from outside gets ours again.
        m->Clear();
        m->SetVertices(vertices);
        m->SetNormals(normals);
        m->SetTangents(tangents);
        m->SetTriangles(triangles, 0);
    } else {
        m->SetVertices(vertices);
    }
    m->SetUV(uvs0);
    m->SetUV2(uvs2);
    // Main thread only, as every text; kept so steady relabelling allocates
    // nothing. SetVertices has recalculated the bounds.
    static std::vector<Orvel::Color> colors;
    colors.resize(colors32.size());
    std::transform(colors32.begin(), colors32.end(), colors.begin(), ToColor);
    m->SetColors(colors);
}

int32_t MaterialReference::AddMaterialReference(Orvel::Material* material,
                                                Orvel::SdfFontAsset* fontAsset,
                                                std::vector<MaterialReference>& list,
                                                std::unordered_map<int32_t, int32_t>& lookup) {
    // Null materials share id 0 and so one entry. A known material keeps the font it was first
    // added with.
    const int32_t id = material ? material->GetInstanceID() : 0;
    if (auto it = lookup.find(id); it != lookup.end()) return it->second;
    // The index counts the lookup's entries, not the list's, because the list has spare slots that
    // may hold old entries; with an emptied lookup numbering restarts at 0 and overwrites them.
    // With four known materials the fifth gets index 4, and a list of 4 grows to bit_ceil(5) = 8,
    // which invalidates references into it.
    const int32_t index = static_cast<int32_t>(lookup.size());
    if (static_cast<size_t>(index) >= list.size())
        list.resize(std::bit_ceil(static_cast<size_t>(index) + 1));
    lookup.emplace(id, index);
    MaterialReference& entry = list[static_cast<size_t>(index)];
    entry = {};
    entry.index = index;
    entry.fontAsset = fontAsset;
    entry.material = material;
    entry.isDefaultMaterial = material && fontAsset && fontAsset->material == material;
    entry.referenceCount = 0;
    return index;
}

SdfTextInfo::SdfTextInfo() : characterInfo(8), lineInfo(2), meshInfo(1) {}

void SdfTextInfo::Clear() {
    characterCount = 0;
    lineCount = 0;
    for (SdfMeshInfo& mesh : meshInfo) mesh.vertexCount = 0;
}

void SdfTextInfo::ClearLineInfo() {
    std::fill(lineInfo.begin(), lineInfo.end(), SdfLineInfo{});
}

void SdfTextInfo::ClearMeshInfo(bool upload) {
    for (SdfMeshInfo& mesh : meshInfo) mesh.Clear(upload);
}

}  // namespace MapUI
