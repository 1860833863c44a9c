#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/Math.h"
#include "engine/Texture2D.h"

namespace MapUI {

// The vertex lists one mesh rebuild fills: positions, 8-bit colours, UVs and
// triangle indices, plus the rectangle to fill and the texture region's UV
// rectangle. Buffers come from a pool (Begin) and go back to it (End), so a
// rebuild allocates nothing once the pool holds one. Main thread only.
class VertexBuffer {
public:
    Orvel::Rect contentRect;
    Orvel::Rect uvRect;
    Orvel::Color32 vertexColor{255, 255, 255, 255};
    Orvel::Vector2 textureSize;
    std::vector<Orvel::Vector3> vertices;
    std::vector<Orvel::Color32> colors;
    std::vector<Orvel::Vector2> uvs;
    std::vector<int32_t> triangles;

    // A buffer from the pool with its four lists emptied (rectangles, colour
    // and texture size keep what they held), or a new one.
    static std::unique_ptr<VertexBuffer> Begin();
    // Gives the buffer back to the pool.
    static void End(std::unique_ptr<VertexBuffer> buffer);
    // Buffers waiting in the pool.
    static size_t pooledCount();

    int32_t currentVertCount() const { return static_cast<int32_t>(vertices.size()); }

    void AddVert(Orvel::Vector3 position, Orvel::Color32 color, Orvel::Vector2 uv);
    // The colour is vertexColor; the UV maps the position's place in
    // contentRect onto uvRect (clamped to the rectangle's edges).
    void AddVert(Orvel::Vector3 position);
    // Corners (xMin, yMax), (xMin, yMin), (xMax, yMin), (xMax, yMax), UVs
    // from the positions. Edges are taken as stored, so a negative size
    // mirrors.
    void AddQuad(Orvel::Rect rect);
    // The same corners with the UV rectangle's corners and one colour.
    void AddQuad(Orvel::Rect rect, Orvel::Color32 color, Orvel::Rect uvRect);

    void AddTriangle(int32_t a, int32_t b, int32_t c);
    // Appends the table, each entry + start; a negative start counts back
    // from the vertex count.
    void AddTriangles(std::span<const int32_t> table, int32_t start);
    // Two triangles for every four vertices from start on (i, i+1, i+2 and
    // i+2, i+3, i); a negative start counts back from the vertex count.
    void AddTriangles(int32_t start = 0);

    // (x, -y, z) of a vertex; a negative index counts back from the end.
    // Throws std::out_of_range outside the list.
    Orvel::Vector3 GetPosition(int32_t index) const;

    // colors[start + i] = value[i mod value.size()] for count entries,
    // clipped to the colour list; nothing for an empty value.
    void RepeatColors(std::span<const Orvel::Color32> value, int32_t start, int32_t count);
    // Appends another buffer's vertices and its triangles shifted past ours.
    void Append(const VertexBuffer& other);
    // Puts another buffer's vertices and triangles in front of ours (our
    // triangles shift past its vertices).
    void Insert(const VertexBuffer& other);

private:
    VertexBuffer() = default;
    void Clear();
    int32_t FromEnd(int32_t start) const;

    static std::vector<std::unique_ptr<VertexBuffer>> _pool;
};

}  // namespace MapUI
