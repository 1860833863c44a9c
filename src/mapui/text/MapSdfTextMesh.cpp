/*
 * Builds the vertex data of the text and hands it to the meshes. PrepareMeshes readies one buffer
 * slot per material; SaveGlyphVertexInfo and PackSdfScale fill the corners of a character record,
 * FillCharacterVertexBuffers appends them to the slot of its material, and UploadMeshes sends the
 * slots out. A slot, a material reference and a sub mesh child share one index, with slot 0 drawn
 * by the text's own mesh. UpdateSDFScale and UpdateMeshColorAlpha change finished meshes in place.
 */
#include <bit>
#include <cmath>

#include "engine/Transform.h"
#include "mapui/text/MapSdfText.h"
#include "mapui/text/SdfPackage.h"

namespace MapUI {

namespace {

// The corners of the unit square, packed as PackUV does.
constexpr float kCornerBL = 0;
constexpr float kCornerTL = 511;
// 511 * 4096 + 511, with x in the high part and y in the low part. The value stays below 2^24, so
// a float holds it exactly.
constexpr float kCornerTR = 2093567;
constexpr float kCornerBR = 2093056;

uint8_t AlphaByte(float alpha, uint8_t colorAlpha) {
    return static_cast<uint8_t>(alpha * static_cast<float>(colorAlpha));
}

Orvel::Color32 ToColor32(const Orvel::Color& c) {
    auto byte = [](float v) {
        return static_cast<uint8_t>(
            std::lround(std::isnan(v) ? 0 : std::clamp(v, 0.0f, 1.0f) * 255));
    };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

Orvel::Color ToColor(Orvel::Color32 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// Buffers grow to powers of two up to 1024 quads, then in steps of 256.
int32_t GrownQuads(int32_t q) {
    // Adding 1 before rounding leaves spare room even at a power of two: 100 gives 128, 128 gives
    // 256, and 1025 gives 1281.
    return q <= 1024 ? static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(q) + 1)) : q + 256;
}

}  // namespace

// Expects both values in 0 to 1 and keeps 512 steps of each: (0.5, 1) gives 255 * 4096 + 511 =
// 1044991.
float MapSdfText::PackUV(float x, float y) {
    return std::trunc(x * 511) * 4096 + std::trunc(y * 511);
}

// The second component carries the character scale times the world scale without its sign, the
// same value UpdateSDFScale later multiplies.
void MapSdfText::PackSdfScale(SdfCharacterInfo& info, float worldScaleY) {
    const float f = info.scale * std::fabs(worldScaleY);
    info.vertex_BL.uv2 = {kCornerBL, f};
    info.vertex_TL.uv2 = {kCornerTL, f};
    info.vertex_TR.uv2 = {kCornerTR, f};
    info.vertex_BR.uv2 = {kCornerBR, f};
}

Orvel::Mesh* MapSdfText::MeshOfSlot(size_t slot) {
    if (slot == 0) return m_mesh.Get();
    MapText_SubMesh* child =
        slot < m_subTextObjects.size() ? m_subTextObjects[slot].Get() : nullptr;
    return child ? child->mesh() : nullptr;
}

// Needs the final reference counts from SetArraySizes. Buffers are enlarged when a count asks for
// it but are not shrunk here.
void MapSdfText::PrepareMeshes() {
    const size_t n = static_cast<size_t>(std::max(m_textInfo.materialCount, 0));
    std::vector<SdfMeshInfo>& slots = m_textInfo.meshInfo;
    if (slots.size() < n) slots.resize(n);
    if (m_subTextObjects.size() < n) m_subTextObjects.resize(std::bit_ceil(n + 1));
    for (size_t i = 0; i < n; ++i) {
        const MaterialReference& entry = m_materialReferences[i];
        SdfMeshInfo& slot = slots[i];
        if (i >= 1) {
            MapText_SubMesh* child = m_subTextObjects[i].Get();
            if (!child) {
                child = MapText_SubMesh::AddSubTextObject(this, entry);
                m_subTextObjects[i] = child;
                // The slot may still refer to the mesh of an earlier child, so it lets go of that
                // before the new child's mesh comes in.
                slot.Release();
            }
            Orvel::Material* current = child->sharedMaterial();
            if (!current || !entry.material ||
                current->GetInstanceID() != entry.material->GetInstanceID()) {
                child->SetSharedMaterial(entry.material);
                child->SetFontAsset(entry.fontAsset);
            }
            if (entry.isFallbackMaterial) {
                child->SetFallbackMaterial(entry.material);
                child->SetFallbackSourceMaterial(entry.fallbackMaterial);
            }
        }
        const int32_t q = entry.referenceCount;
        if (!slot.HasArrays() || slot.mesh.IsNull())
            slot.Create(MeshOfSlot(i), q + 1);
        else if (static_cast<int32_t>(slot.vertices.size()) < 4 * q)
            slot.Resize(GrownQuads(q));
        slot.material = entry.material;
    }
    // Children left over from earlier layouts are hidden and kept for reuse. Index 0 has no child,
    // so starting there with n = 0 would break at once and hide nothing.
    for (size_t i = std::max<size_t>(n, 1); i < m_subTextObjects.size(); ++i) {
        MapText_SubMesh* child = m_subTextObjects[i].Get();
        if (!child) break;
        child->SetVisible(false);
    }
}

// Fills the record of the cursor's current character. Positions are taken as they are; the padding
// only widens the atlas rectangle.
void MapSdfText::SaveGlyphVertexInfo(float padding, float stylePadding,
                                     Orvel::Color32 vertexColor) {
    const auto i = static_cast<size_t>(m_cursor.m_characterCount);
    if (i >= m_textInfo.characterInfo.size()) return;
    SdfCharacterInfo& record = m_textInfo.characterInfo[i];
    record.vertex_BL.position = record.bottomLeft;
    record.vertex_TL.position = record.topLeft;
    record.vertex_TR.position = record.topRight;
    record.vertex_BR.position = record.bottomRight;
    record.vertex_BL.color = vertexColor;
    record.vertex_TL.color = vertexColor;
    record.vertex_TR.color = vertexColor;
    record.vertex_BR.color = vertexColor;

    const Orvel::SdfGlyph* glyph = record.textElement.glyph;
    const float aw = SdfPackage::AtlasWidth(m_currentFontAsset);
    const float ah = SdfPackage::AtlasHeight(m_currentFontAsset);
    // Without a glyph or an atlas size the texture coordinates are zero, which also avoids a
    // division by zero.
    if (!glyph || aw <= 0 || ah <= 0) {
        record.vertex_BL.uv = record.vertex_TL.uv = record.vertex_TR.uv = record.vertex_BR.uv = {};
        return;
    }
    const float x = static_cast<float>(glyph->glyphRect.x);
    const float y = static_cast<float>(glyph->glyphRect.y);
    const float w = static_cast<float>(glyph->glyphRect.width);
    const float h = static_cast<float>(glyph->glyphRect.height);
    const float p = padding + stylePadding;
    // With x = 10, width 20, padding 2 and an atlas 128 wide, left is 8 / 128 = 0.0625 and right
    // is 32 / 128 = 0.25.
    const float left = (x - p) / aw;
    const float right = (x + p + w) / aw;
    const float bottom = (y - p) / ah;
    const float top = (y + p + h) / ah;
    record.vertex_BL.uv = {left, bottom};
    record.vertex_TL.uv = {left, top};
    record.vertex_TR.uv = {right, top};
    record.vertex_BR.uv = {right, bottom};
}

// Appends the four corners at the slot's vertexCount, so calling it twice for a record adds two
// quads.
void MapSdfText::FillCharacterVertexBuffers(int32_t i, int32_t /*indexX4*/) {
    if (i < 0 || static_cast<size_t>(i) >= m_textInfo.characterInfo.size()) return;
    SdfCharacterInfo& record = m_textInfo.characterInfo[static_cast<size_t>(i)];
    const int32_t m = record.materialReferenceIndex;
    if (m < 0 || static_cast<size_t>(m) >= m_textInfo.meshInfo.size()) return;
    SdfMeshInfo& buffer = m_textInfo.meshInfo[static_cast<size_t>(m)];
    if (!buffer.HasArrays()) return;
    const int32_t k = buffer.vertexCount;
    // Resize counts in quads: a full buffer of 16 vertices asks for bit_ceil(5) = 8 of them.
    if (k >= static_cast<int32_t>(buffer.vertices.size()))
        buffer.Resize(static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>((k + 4) / 4))));
    // A buffer at its 16-bit limit takes no further quad.
    if (k + 4 > static_cast<int32_t>(buffer.vertices.size())) return;
    record.vertexIndex = k;
    const SdfVertex* corners[4] = {&record.vertex_BL, &record.vertex_TL, &record.vertex_TR,
                                   &record.vertex_BR};
    // Used when m_alpha is not 1. The bottom left colour then stands for the whole quad, with
    // m_alpha times the font colour's alpha.
    Orvel::Color32 shared = record.vertex_BL.color;
    shared.a = AlphaByte(m_alpha, m_fontColor32.a);
    for (size_t c = 0; c < 4; ++c) {
        const auto v = static_cast<size_t>(k) + c;
        buffer.vertices[v] = corners[c]->position;
        buffer.uvs0[v] = corners[c]->uv;
        buffer.uvs2[v] = corners[c]->uv2;
        buffer.colors32[v] = m_alpha == 1 ? corners[c]->color : shared;
    }
    buffer.vertexCount = k + 4;
}

void MapSdfText::ClearMesh(bool updateMesh) {
    std::vector<SdfMeshInfo>& slots = m_textInfo.meshInfo;
    if (!slots.empty() && slots[0].mesh.IsNull()) slots[0].mesh = m_mesh;
    for (SdfMeshInfo& slot : slots) slot.Clear(updateMesh);
}

void MapSdfText::UploadMeshes() {
    std::vector<SdfMeshInfo>& slots = m_textInfo.meshInfo;
    if (slots.empty()) return;
    slots[0].Upload();
    const size_t count =
        std::min(static_cast<size_t>(std::max(m_textInfo.materialCount, 0)), slots.size());
    for (size_t i = 1; i < count; ++i) {
        SdfMeshInfo& slot = slots[i];
        slot.ClearUnusedVertices();
        MapText_SubMesh* child = i < m_subTextObjects.size() ? m_subTextObjects[i].Get() : nullptr;
        if (!child) continue;
        child->SetVisible(true);
        slot.Upload();
        if (groupId > 0) child->SetRenderingOrder(groupId);
    }
}

// Rescales the stored values instead of laying the text out again; going from scale 1 to 2 doubles
// them.
void MapSdfText::UpdateSDFScale() {
    if (m_havePropertiesChanged || !m_hasLaidOut) return;
    const float s = transform()->lossyScale().y;
    if (std::fabs(s - m_previousLossyScaleY) <= 0.0001f) return;
    if (m_TextProcessingArray.empty() || m_TextProcessingArray[0].unicode == 0) return;
    const float r = s / m_previousLossyScaleY;
    // A factor of 0 would wipe the values for good, and a previous scale of 0 gives infinity.
    // Returning here keeps the old reference: going from 2 to 0 and then to 3, the factor is 1.5.
    if (r == 0 || std::isinf(r) || std::isnan(r)) return;
    const float factor = std::fabs(r);
    std::vector<SdfMeshInfo>& slots = m_textInfo.meshInfo;
    const size_t count =
        std::min(static_cast<size_t>(std::max(m_textInfo.materialCount, 0)), slots.size());
    for (size_t i = 0; i < count; ++i)
        for (Orvel::Vector2& uv2 : slots[i].uvs2) uv2.y *= factor;
    for (size_t i = 0; i < slots.size(); ++i) {
        Orvel::Mesh* mesh = MeshOfSlot(i);
        // A mesh whose vertex count differs from the buffer is skipped, since the coordinates must
        // pair up with its vertices.
        if (!mesh || mesh->vertexCount() != static_cast<int32_t>(slots[i].uvs2.size())) continue;
        mesh->SetUV2(slots[i].uvs2);
    }
    m_previousLossyScaleY = s;
}

// Gives the vertices one common alpha and keeps their other channels, working on the colours read
// back from the meshes rather than on the slots.
void MapSdfText::UpdateMeshColorAlpha() {
    const uint8_t alpha = AlphaByte(m_alpha, m_fontColor32.a);
    auto rewrite = [&](Orvel::Mesh* mesh) {
        if (!mesh) return;
        m_colorList.clear();
        for (const Orvel::Color& c : mesh->colors()) m_colorList.push_back(ToColor32(c));
        std::vector<Orvel::Color> colors(m_colorList.size());
        for (size_t v = 0; v < m_colorList.size(); ++v) {
            m_colorList[v].a = alpha;
            colors[v] = ToColor(m_colorList[v]);
        }
        mesh->SetColors(std::move(colors));
    };
    rewrite(m_mesh.Get());
    const size_t count = std::min(static_cast<size_t>(std::max(m_textInfo.materialCount, 0)),
                                  m_subTextObjects.size());
    for (size_t i = 1; i < count; ++i)
        if (MapText_SubMesh* child = m_subTextObjects[i].Get()) rewrite(child->mesh());
}

}  // namespace MapUI
