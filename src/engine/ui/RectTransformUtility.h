#pragma once

#include "engine/Geometry.h"
#include "engine/Math.h"

namespace Orvel {

class Camera;
class RectTransform;

// Screen points (pixels from the bottom-left corner) against rect
// transforms. With a camera, the point is the camera's ray through it; with
// none (screen-space overlay), it is a ray along +z through (x, y), which
// meets an overlay canvas where its pixels are. A null rect contains nothing.
class RectTransformUtility {
public:
    RectTransformUtility() = delete;

    static Ray ScreenPointToRay(const Camera* cam, Vector2 screenPoint);
    // Where the ray meets the rect's plane, in world space; false (and zero)
    // when it runs parallel or the plane lies behind it.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   const Camera* cam, Vector3& worldPoint);
    // The same point in the rect's local space (x, y).
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   const Camera* cam, Vector2& localPoint);
    // The point lies in the rect (min edges inclusive, max edges exclusive).
    static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                             const Camera* cam = nullptr);
    // The same with the rect padded inwards by offset: x from the left, y from
    // the bottom, z from the right, w from the top (negative values grow it).
    static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                             const Camera* cam, Vector4 offset);
    // With no camera the world point's x and y.
    static Vector2 WorldToScreenPoint(const Camera* cam, Vector3 worldPoint);
};

}  // namespace Orvel
