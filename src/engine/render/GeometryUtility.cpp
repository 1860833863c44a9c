#include "engine/render/GeometryUtility.h"

#include "engine/render/Camera.h"

namespace Orvel {

namespace {

// The plane a clip-space half space (row3 + sign * row) stands for, in
// world space; normalised so that distances are world units.
Plane FromRows(Vector4 w, Vector4 row, float sign) {
    const Vector4 p = w + row * sign;
    const Vector3 n{p.x, p.y, p.z};
    const float length = n.magnitude();
    if (length == 0) return {};
    Plane plane;
    plane.normal = n / length;
    plane.distance = p.w / length;
    return plane;
}

}  // namespace

void GeometryUtility::CalculateFrustumPlanes(const Matrix4x4& m, std::array<Plane, 6>& planes) {
    const Vector4 w = m.GetRow(3);
    planes[0] = FromRows(w, m.GetRow(0), 1);   // left:   x >= -w
    planes[1] = FromRows(w, m.GetRow(0), -1);  // right:  x <= w
    planes[2] = FromRows(w, m.GetRow(1), 1);   // bottom: y >= -w
    planes[3] = FromRows(w, m.GetRow(1), -1);  // top:    y <= w
    planes[4] = FromRows(w, m.GetRow(2), 1);   // near:   z >= -w
    planes[5] = FromRows(w, m.GetRow(2), -1);  // far:    z <= w
}

void GeometryUtility::CalculateFrustumPlanes(const Camera& camera, std::array<Plane, 6>& planes) {
    CalculateFrustumPlanes(camera.projectionMatrix() * camera.worldToCameraMatrix(), planes);
}

}  // namespace Orvel
