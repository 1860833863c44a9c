/*
 * Validates sprite input and builds the mesh from it. Create checks its arguments before
 * constructing, and the constructor gives the sprite a quad of its rect; OverrideGeometry can
 * later swap in a checked polygon. Both paths end in SetGeometry, which turns pixel points into
 * local positions, UVs and bounds together. As checks come before any change, a refused polygon
 * leaves the old mesh intact.
 */
#include "engine/Sprite.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/World.h"

namespace Orvel {

namespace {

std::string Describe(Rect r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) +
           ", " + std::to_string(r.height) + ")";
}

void CheckArguments(const Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit) {
    // Comes first because the later checks read the texture's size and name.
    if (IsNull(texture))
        throw std::invalid_argument("Sprite::Create: the texture is null or destroyed");
    const bool finite = std::isfinite(rect.x) && std::isfinite(rect.y) &&
                        std::isfinite(rect.width) && std::isfinite(rect.height);
    // Written so that NaN fails every comparison and lands in the error.
    const bool inside = finite && rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
                        rect.xMax() <= static_cast<float>(texture->width()) &&
                        rect.yMax() <= static_cast<float>(texture->height());
    // A rect may end exactly on the texture's edge: x 32 with width 32 fits a texture 64 wide.
    if (!inside)
        throw std::invalid_argument("Sprite::Create: the rect " + Describe(rect) +
                                    " is not a non-empty part of the texture '" +
                                    texture->GetName() + "' (" + std::to_string(texture->width()) +
                                    " x " + std::to_string(texture->height()) + ")");
    // Only finiteness is required; a pivot outside 0 to 1 is accepted and lies outside the rect.
    if (!std::isfinite(pivot.x) || !std::isfinite(pivot.y))
        throw std::invalid_argument("Sprite::Create: the pivot is not a finite point");
    // The negated comparison catches NaN too. Infinity is refused because dividing by it would
    // collapse the positions to 0.
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit))
        throw std::invalid_argument("Sprite::Create: pixelsPerUnit must be above 0, got " +
                                    std::to_string(pixelsPerUnit));
}

[[noreturn]] void BadPolygon(const std::string& what) {
    throw std::invalid_argument("Sprite::OverrideGeometry: " + what);
}

void CheckPolygon(Vector2 rect, std::span<const Vector2> points,
                  std::span<const uint16_t> triangles) {
    // The count is checked first, since points[0] is read below.
    if (points.size() < 3 || points.size() > Sprite::kMaxVertices)
        BadPolygon("a polygon needs 3 to " + std::to_string(Sprite::kMaxVertices) +
                   " points, got " + std::to_string(points.size()));
    if (triangles.empty() || triangles.size() % 3 != 0)
        BadPolygon("the triangle list needs a positive multiple of 3 indices, got " +
                   std::to_string(triangles.size()));
    Vector2 lo = points[0], hi = points[0];
    for (Vector2 p : points) {
        // Written so that NaN fails.
        if (!(p.x >= 0 && p.x <= rect.x && p.y >= 0 && p.y <= rect.y))
            BadPolygon("the point (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                       ") lies outside the sprite's rect");
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    // Compares the sides of the bounding box: points that all share one x or one y are refused.
    if (!(hi.x > lo.x && hi.y > lo.y)) BadPolygon("the points span no area");
    // With 4 points the valid indices are 0 to 3.
    for (uint16_t index : triangles)
        if (index >= points.size())
            BadPolygon("the triangle index " + std::to_string(index) + " names no point");
}

}  // namespace

Sprite* Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit) {
    CheckArguments(texture, rect, pivot, pixelsPerUnit);
    // The constructor is private, so std::make_unique cannot be used; Adopt then takes over
    // ownership.
    auto sprite = std::unique_ptr<Sprite>(new Sprite(texture, rect, pivot, pixelsPerUnit));
    return static_cast<Sprite*>(World::Get().Adopt(std::move(sprite)));
}

Sprite::Sprite(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
    : texture_(texture), rect_(rect), pivot_(pivot), pixelsPerUnit_(pixelsPerUnit) {
    // Corners run clockwise from the lower left with y up, and both triangles keep that winding.
    // They share the diagonal from corner 0 to corner 2.
    const Vector2 quad[] = {{0, 0}, {0, rect.height}, {rect.width, rect.height}, {rect.width, 0}};
    const uint16_t quadTriangles[] = {0, 1, 2, 2, 3, 0};
    SetGeometry(quad, quadTriangles);
}

void Sprite::OverrideGeometry(std::span<const Vector2> points,
                              std::span<const uint16_t> triangles) {
    CheckPolygon(rect_.size(), points, triangles);
    SetGeometry(points, triangles);
}

void Sprite::CheckGeometry(Vector2 rectSize, std::span<const Vector2> points,
                           std::span<const uint16_t> triangles) {
    CheckPolygon(rectSize, points, triangles);
}

// Expects geometry that already passed the checks. The spans must not view this sprite's own
// vectors, which are cleared before the points are read.
void Sprite::SetGeometry(std::span<const Vector2> points, std::span<const uint16_t> triangles) {
    const Texture2D* texture = texture_.Get();
    // Without a texture the rect's far edges serve as divisors; they are above 0, so the UVs stay
    // finite.
    const float w = texture ? static_cast<float>(texture->width()) : rect_.xMax();
    const float h = texture ? static_cast<float>(texture->height()) : rect_.yMax();
    const Vector2 origin = pivot();
    vertices_.clear();
    uv_.clear();
    Vector2 lo{}, hi{};
    for (size_t i = 0; i < points.size(); ++i) {
        const Vector2 p = points[i];
        // For a 200 x 100 rect with a centred pivot and 100 pixels per unit, the origin is (100,
        // 50), so the corner (200, 100) becomes (1, 0.5).
        const Vector2 local{(p.x - origin.x) / pixelsPerUnit_, (p.y - origin.y) / pixelsPerUnit_};
        vertices_.push_back(local);
        // Points are relative to the rect, UVs to the whole texture: rect x 32 plus point x 16 in
        // a texture 64 wide gives 0.75.
        uv_.push_back({(rect_.x + p.x) / w, (rect_.y + p.y) / h});
        // The first point seeds the box; starting from zero would wrongly include the pivot when
        // the points all lie to one side of it.
        lo = i == 0 ? local : Vector2{std::min(lo.x, local.x), std::min(lo.y, local.y)};
        hi = i == 0 ? local : Vector2{std::max(hi.x, local.x), std::max(hi.y, local.y)};
    }
    triangles_.assign(triangles.begin(), triangles.end());
    // Given as centre and size: corners (-1, -0.5) and (1, 0.5) give centre (0, 0) and size (2,
    // 1).
    bounds_ = Bounds(Vector3{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0},
                     Vector3{hi.x - lo.x, hi.y - lo.y, 0});
}

Vector4 Sprite::GetInnerUV() const {
    const Texture2D* texture = texture_.Get();
    if (!texture) return {0, 0, 1, 1};
    const auto w = static_cast<float>(texture->width());
    const auto h = static_cast<float>(texture->height());
    // Worked out from the texture at each call, unlike the stored uv(). A rect with x 32 and width
    // 32 in a texture 64 wide spans 0.5 to 1.
    return {rect_.xMin() / w, rect_.yMin() / h, rect_.xMax() / w, rect_.yMax() / h};
}

}  // namespace Orvel
