#pragma once

#include "engine/Math.h"

namespace Orvel {

// A half line; the direction is normalised at construction.
struct Ray {
    Vector3 origin;
    Vector3 direction;

    Ray() = default;
    Ray(Vector3 o, Vector3 d) : origin(o), direction(d.normalized()) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A plane as dot(normal, p) + distance = 0; the normal is normalised at
// construction and points to the plane's positive side.
struct Plane {
    Vector3 normal;
    float distance = 0;

    Plane() = default;
    Plane(Vector3 inNormal, Vector3 inPoint);
    Plane(Vector3 inNormal, float d);

    // Signed: positive on the side the normal points to.
    float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
    // True on the positive side.
    bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0; }
    Vector3 ClosestPointOnPlane(Vector3 p) const { return p - normal * GetDistanceToPoint(p); }
    // Where the ray meets the plane, as a distance along the ray. False with
    // enter = 0 when the ray runs parallel to the plane, false with a
    // negative enter when the plane lies behind the ray's origin.
    bool Raycast(const Ray& ray, float& enter) const;
};

// An axis-aligned box.
struct Bounds {
    Vector3 center;
    Vector3 extents;

    Bounds() = default;
    Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(Vector3 min, Vector3 max);
    // Grows to hold the point / the other box.
    void Encapsulate(Vector3 point);
    void Encapsulate(const Bounds& other);
    // Edges included.
    bool Contains(Vector3 point) const;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace Orvel
