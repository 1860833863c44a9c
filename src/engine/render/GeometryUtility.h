#pragma once

#include <array>

#include "engine/Geometry.h"
#include "engine/Matrix4x4.h"

namespace Orvel {

class Camera;

class GeometryUtility {
public:
    GeometryUtility() = delete;

    // The camera's view frustum as six planes in the order left, right,
    // bottom, top, near, far, their normals pointing into the frustum: a
    // point is inside when GetDistanceToPoint is >= 0 for all six.
    static void CalculateFrustumPlanes(const Camera& camera, std::array<Plane, 6>& planes);
    // The same for a world-to-clip matrix (projection * world-to-camera).
    static void CalculateFrustumPlanes(const Matrix4x4& worldToProjection,
                                       std::array<Plane, 6>& planes);
};

}  // namespace Orvel
