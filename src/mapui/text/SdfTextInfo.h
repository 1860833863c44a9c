#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture2D.h"
#include "engine/render/Mesh.h"
#include "engine/text/SdfFontAsset.h"

namespace MapUI {

// What happens to text that leaves its box. Only Overflow, Masking,
// ScrollRect and Truncate have a behaviour of their own; every other value
// lays out as Overflow.
enum class OverflowModes : int32_t {
    Overflow = 0,
    Ellipsis = 1,
    Masking = 2,
    Truncate = 3,
    ScrollRect = 4,
    Page = 5,
    Linked = 6,
};

enum class HorizontalAlignmentOptions : int32_t {
    Left = 1,
    Center = 2,
    Right = 4,
    Justified = 8,
    Flush = 16,
    Geometry = 32,
};

enum class VerticalAlignmentOptions : int32_t {
    Top = 256,
    Middle = 512,
    Bottom = 1024,
    Baseline = 2048,
    Geometry = 4096,
    Capline = 8192,
};

// An axis-aligned box in the text's local space.
struct Extents {
    Orvel::Vector2 min;
    Orvel::Vector2 max;
};

// One corner of a character's quad as the mesh receives it.
struct SdfVertex {
    Orvel::Vector3 position;
    Orvel::Vector2 uv;
    // x: the packed corner code, y: the SDF scale factor.
    Orvel::Vector2 uv2;
    Orvel::Color32 color;
};

// One character of a text's last lookup and layout.
struct SdfCharacterInfo {
    // The code point drawn (after substitution); above U+FFFF its low 16 bits.
    char16_t character = 0;
    // Position and length of the source code point in the text, in UTF-16 units.
    int32_t index = 0;
    int32_t stringLength = 0;
    // Always 0: plain characters only.
    int32_t elementType = 0;
    Orvel::SdfCharacter textElement{};
    Orvel::SdfFontAsset* fontAsset = nullptr;
    Orvel::Material* material = nullptr;
    int32_t materialReferenceIndex = 0;
    bool isUsingAlternateTypeface = false;

    float pointSize = 0;
    // Glyph units to local units.
    float scale = 0;
    int32_t lineNumber = 0;
    bool isVisible = false;
    Orvel::Color32 color{255, 255, 255, 255};

    Orvel::Vector3 topLeft;
    Orvel::Vector3 bottomLeft;
    Orvel::Vector3 topRight;
    Orvel::Vector3 bottomRight;
    float origin = 0;
    float xAdvance = 0;
    float ascender = 0;
    float baseLine = 0;
    float descender = 0;
    float adjustedAscender = 0;
    float adjustedDescender = 0;

    SdfVertex vertex_BL;
    SdfVertex vertex_TL;
    SdfVertex vertex_TR;
    SdfVertex vertex_BR;
    // First vertex of the quad in its material's buffer.
    int32_t vertexIndex = 0;
};

// One line of a text's last layout.
struct SdfLineInfo {
    int32_t characterCount = 0;
    int32_t visibleCharacterCount = 0;
    int32_t spaceCount = 0;
    int32_t firstCharacterIndex = 0;
    int32_t firstVisibleCharacterIndex = 0;
    int32_t lastCharacterIndex = 0;
    int32_t lastVisibleCharacterIndex = 0;
    float length = 0;
    float lineHeight = 0;
    float ascender = 0;
    float baseline = 0;
    float descender = 0;
    float maxAdvance = 0;
    float width = 0;
    float marginLeft = 0;
    float marginRight = 0;
    HorizontalAlignmentOptions alignment = HorizontalAlignmentOptions::Left;
    Extents lineExtents{};
};

// The vertex data of one material index of a text: the text's own mesh for
// index 0, a child mesh's otherwise. Capacity is counted in quads (four
// vertices, two triangles each); unused quads sit degenerate at position 0.
struct SdfMeshInfo {
    // At most this many quads, so that vertex indexes fit in 16 bits.
    static constexpr int32_t kMaxQuads = 16383;

    Orvel::Ref<Orvel::Mesh> mesh;
    int32_t vertexCount = 0;
    std::vector<Orvel::Vector3> vertices;
    std::vector<Orvel::Vector3> normals;
    std::vector<Orvel::Vector4> tangents;
    std::vector<Orvel::Vector2> uvs0;
    std::vector<Orvel::Vector2> uvs2;
    std::vector<Orvel::Color32> colors32;
    std::vector<int32_t> triangles;
    Orvel::Ref<Orvel::Material> material;

    bool HasArrays() const { return !vertices.empty(); }
    int32_t QuadCapacity() const { return static_cast<int32_t>(vertices.size() / 4); }

    // New arrays for the quads (clamped to 1..kMaxQuads) on the mesh, which
    // gets the positions, normals, tangents and triangles.
    void Create(Orvel::Mesh* target, int32_t quads);
    // Grows to the quads (clamped to kMaxQuads), keeping the content; the
    // mesh gets the enlarged arrays.
    void Resize(int32_t quads);
    // Drops the arrays (a child mesh that is made anew gets new ones).
    void Release();
    // Zeroes every position and the vertex count; upload gives the mesh the
    // zeroed positions.
    void Clear(bool upload);
    // Zeroes the positions from vertexCount to the end.
    void ClearUnusedVertices();
    // Gives the mesh positions, first and second UVs and colours, and
    // recomputes its bounds. Nothing without a mesh.
    void Upload() const;
};

// One entry of the material list a lookup builds: which material draws
// which characters.
struct MaterialReference {
    int32_t index = 0;
    Orvel::SdfFontAsset* fontAsset = nullptr;
    Orvel::Material* material = nullptr;
    bool isDefaultMaterial = false;
    bool isFallbackMaterial = false;
    // For a fallback or atlas-page material: the material it was derived from.
    Orvel::Material* fallbackMaterial = nullptr;
    // Visible characters drawn with it in this lookup.
    int32_t referenceCount = 0;

    // The material's index in the list: the known one when its instance id
    // is in the lookup, else a new entry at the lookup's size (the list
    // grows to a power of two).
    static int32_t AddMaterialReference(Orvel::Material* material, Orvel::SdfFontAsset* fontAsset,
                                        std::vector<MaterialReference>& list,
                                        std::unordered_map<int32_t, int32_t>& lookup);
};

// The layout result of one text.
struct SdfTextInfo {
    int32_t characterCount = 0;
    int32_t lineCount = 0;
    int32_t materialCount = 0;
    // Grown, never shrunk.
    std::vector<SdfCharacterInfo> characterInfo;
    std::vector<SdfLineInfo> lineInfo;
    std::vector<SdfMeshInfo> meshInfo;

    // 8 character records, 2 line records, 1 mesh buffer slot.
    SdfTextInfo();

    // Character and line counts to 0 and every buffer's vertex count to 0;
    // the material count stays.
    void Clear();
    // Every line record back to its empty state.
    void ClearLineInfo();
    // Every buffer cleared (see SdfMeshInfo::Clear).
    void ClearMeshInfo(bool upload);
};

}  // namespace MapUI
