#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/Geometry.h"

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture2D.h"

namespace Orvel {

// A rectangle of a texture drawn as a 2D image. Owned by the engine.
class Sprite final : public Object {
public:
    static constexpr float kDefaultPixelsPerUnit = 100;

    // rect: pixels of the texture (x, y from its bottom-left corner), inside
    // the texture and not empty. pivot: normalised within the rect ((0.5, 0.5)
    // is its centre). pixelsPerUnit above 0. Anything else throws
    // std::invalid_argument, as does a null or destroyed texture.
    static Sprite* Create(Texture2D* texture, Rect rect, Vector2 pivot,
                          float pixelsPerUnit = kDefaultPixelsPerUnit);

    // Reads as null once the texture is destroyed.
    const Ref<Texture2D>& texture() const { return texture_; }
    Rect rect() const { return rect_; }
    // The pivot in pixels from the rect's bottom-left corner.
    Vector2 pivot() const { return {pivot_.x * rect_.width, pivot_.y * rect_.height}; }
    Vector2 normalizedPivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }

    // True for a sprite packed into an atlas, whose texture is then the
    // atlas page; the atlas packer marks it.
    bool packed() const { return packed_; }
    void SetPacked(bool packed) { packed_ = packed; }
    // The rect in the texture's UV space as (xMin, yMin, xMax, yMax). A sprite
    // here has no border, so its inner rect is the whole rect. (0, 0, 1, 1)
    // once the texture is destroyed.
    Vector4 GetInnerUV() const;

    // The sprite's mesh: positions in local units (pixels / pixelsPerUnit,
    // measured from the pivot), triangles three indices each, and one
    // texture UV per position. A quad of the rect (corners lower-left,
    // upper-left, upper-right, lower-right; triangles 0 1 2, 2 3 0) unless a
    // polygon was given.
    const std::vector<Vector2>& vertices() const { return vertices_; }
    const std::vector<uint16_t>& triangles() const { return triangles_; }
    const std::vector<Vector2>& uv() const { return uv_; }
    // The box around the positions (z 0).
    const Bounds& bounds() const { return bounds_; }

    // Largest polygon a sprite takes: its indices are 16-bit.
    static constexpr size_t kMaxVertices = 65535;
    // Replaces the mesh by a polygon: points in pixels from the rect's
    // lower-left corner, inside the rect, spanning some width and height;
    // triangles three indices each, below the point count. Anything else
    // throws std::invalid_argument and keeps the mesh.
    void OverrideGeometry(std::span<const Vector2> points, std::span<const uint16_t> triangles);
    // The checks of OverrideGeometry for a rect of the given size.
    static void CheckGeometry(Vector2 rectSize, std::span<const Vector2> points,
                              std::span<const uint16_t> triangles);

private:
    void SetGeometry(std::span<const Vector2> points, std::span<const uint16_t> triangles);

    Sprite(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit);

    Ref<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_;
    bool packed_ = false;
    std::vector<Vector2> vertices_;
    std::vector<uint16_t> triangles_;
    std::vector<Vector2> uv_;
    Bounds bounds_;
};

}  // namespace Orvel
