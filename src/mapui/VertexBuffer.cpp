/*
 * Collects mesh geometry in parallel lists: one index names the same vertex in vertices, colors
 * and uvs, and triangles refer to that index. AddVert grows the three together, and the quad
 * helpers build on it. Append and Insert merge buffers by shifting triangle indices, while Begin
 * and End recycle buffers through a shared pool.
 */
#include "mapui/VertexBuffer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace MapUI {

using Orvel::Color32;
using Orvel::Rect;
using Orvel::Vector2;
using Orvel::Vector3;

std::vector<std::unique_ptr<VertexBuffer>> VertexBuffer::_pool;

namespace {

// NaN (a zero-size rectangle's 0 / 0) lands on the lower edge.
float Clamp01(float t) {
    if (!(t > 0)) return 0;
    return t < 1 ? t : 1;
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace

std::unique_ptr<VertexBuffer> VertexBuffer::Begin() {
    if (_pool.empty()) return std::unique_ptr<VertexBuffer>(new VertexBuffer());
    std::unique_ptr<VertexBuffer> buffer = std::move(_pool.back());
    _pool.pop_back();
    // Emptying happens on the way out of the pool, not in End; clearing a vector keeps its
    // capacity, which is what makes reuse cheap.
    buffer->Clear();
    return buffer;
}

void VertexBuffer::End(std::unique_ptr<VertexBuffer> buffer) {
    if (buffer) _pool.push_back(std::move(buffer));
}

size_t VertexBuffer::pooledCount() {
    return _pool.size();
}

void VertexBuffer::Clear() {
    vertices.clear();
    colors.clear();
    uvs.clear();
    triangles.clear();
}

void VertexBuffer::AddVert(Vector3 position, Color32 color, Vector2 uv) {
    vertices.push_back(position);
    colors.push_back(color);
    uvs.push_back(uv);
}

void VertexBuffer::AddVert(Vector3 position) {
    // With contentRect x from 10 and width 100, position 35 lies at 0.25; over a uvRect from 0.5
    // to 0.7 that gives u = 0.55.
    const float u = Lerp(uvRect.xMin(), uvRect.xMax(),
                         Clamp01((position.x - contentRect.xMin()) / contentRect.width));
    const float v = Lerp(uvRect.yMin(), uvRect.yMax(),
                         Clamp01((position.y - contentRect.yMin()) / contentRect.height));
    AddVert(position, vertexColor, {u, v});
}

void VertexBuffer::AddQuad(Rect rect) {
    // This corner order runs around the rectangle, which AddTriangles(start) relies on when it
    // splits each four vertices along the first-to-third diagonal.
    AddVert({rect.xMin(), rect.yMax(), 0});
    AddVert({rect.xMin(), rect.yMin(), 0});
    AddVert({rect.xMax(), rect.yMin(), 0});
    AddVert({rect.xMax(), rect.yMax(), 0});
}

void VertexBuffer::AddQuad(Rect rect, Color32 color, Rect uv) {
    AddVert({rect.xMin(), rect.yMax(), 0}, color, {uv.xMin(), uv.yMax()});
    AddVert({rect.xMin(), rect.yMin(), 0}, color, {uv.xMin(), uv.yMin()});
    AddVert({rect.xMax(), rect.yMin(), 0}, color, {uv.xMax(), uv.yMin()});
    AddVert({rect.xMax(), rect.yMax(), 0}, color, {uv.xMax(), uv.yMax()});
}

void VertexBuffer::AddTriangle(int32_t a, int32_t b, int32_t c) {
    triangles.push_back(a);
    triangles.push_back(b);
    triangles.push_back(c);
}

// With 12 vertices, -4 becomes 8, the first vertex of the last quad. The result can still be
// negative, so callers that need a valid index check it.
int32_t VertexBuffer::FromEnd(int32_t start) const {
    return start < 0 ? start + currentVertCount() : start;
}

void VertexBuffer::AddTriangles(std::span<const int32_t> table, int32_t start) {
    start = FromEnd(start);
    triangles.reserve(triangles.size() + table.size());
    for (int32_t index : table) triangles.push_back(index + start);
}

void VertexBuffer::AddTriangles(int32_t start) {
    const int32_t count = currentVertCount();
    // A start too far below zero begins at 0, and a tail of fewer than four vertices is left out:
    // 6 vertices from 0 give one quad, 0 to 3.
    for (int32_t i = std::max(FromEnd(start), 0); i + 3 < count; i += 4) {
        AddTriangle(i, i + 1, i + 2);
        AddTriangle(i + 2, i + 3, i);
    }
}

Vector3 VertexBuffer::GetPosition(int32_t index) const {
    const int32_t i = FromEnd(index);
    if (i < 0 || i >= currentVertCount())
        throw std::out_of_range("VertexBuffer::GetPosition: no vertex " + std::to_string(index) +
                                " among " + std::to_string(currentVertCount()));
    const Vector3 p = vertices[static_cast<size_t>(i)];
    return {p.x, -p.y, p.z};
}

void VertexBuffer::RepeatColors(std::span<const Color32> value, int32_t start, int32_t count) {
    if (value.empty() || start < 0) return;
    // 64-bit arithmetic keeps start + count from overflowing, and a negative count writes nothing.
    // Two colours A and B with start 4 and count 4 set entries 4 to 7 to A, B, A, B.
    const int64_t end =
        std::min<int64_t>(int64_t{start} + std::max(count, 0), static_cast<int64_t>(colors.size()));
    for (int64_t i = start; i < end; ++i)
        colors[static_cast<size_t>(i)] = value[static_cast<size_t>(i - start) % value.size()];
}

void VertexBuffer::Append(const VertexBuffer& other) {
    // Inserting a vector's own range into itself is undefined, so a self-append works from a copy.
    if (&other == this) return Append(VertexBuffer(other));
    // Taken before the vertices are added: with 4 vertices here, the other buffer's index 0
    // becomes 4.
    const int32_t shift = currentVertCount();
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    colors.insert(colors.end(), other.colors.begin(), other.colors.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    triangles.reserve(triangles.size() + other.triangles.size());
    for (int32_t index : other.triangles) triangles.push_back(index + shift);
}

void VertexBuffer::Insert(const VertexBuffer& other) {
    if (&other == this) return Insert(VertexBuffer(other));
    const int32_t shift = other.currentVertCount();
    vertices.insert(vertices.begin(), other.vertices.begin(), other.vertices.end());
    colors.insert(colors.begin(), other.colors.begin(), other.colors.end());
    uvs.insert(uvs.begin(), other.uvs.begin(), other.uvs.end());
    // Our indices must shift before the other's are put in front, or those would be shifted as
    // well.
    for (int32_t& index : triangles) index += shift;
    triangles.insert(triangles.begin(), other.triangles.begin(), other.triangles.end());
}

}  // namespace MapUI
