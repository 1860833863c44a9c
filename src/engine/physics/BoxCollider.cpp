/*
 * Answers bounds and ray casts for a box that may be turned and scaled. Both queries rebuild an
 * OrientedBox from the transform on each call, so nothing is cached and a moved object needs no
 * update step. Raycast then runs the slab test in Enter and applies the distance limit to its
 * result.
 */
#include "engine/physics/BoxCollider.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace Orvel {

namespace {

Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// The box in world space: a center, three unit axes and the half size along
// each.
struct OrientedBox {
    Vector3 center;
    Vector3 axes[3];
    Vector3 half;
};

// The absolute value keeps mirrored scales from giving negative half sizes, which the slab test
// relies on. Size (2, 4, 6) at scale (1, -1, 0.5) gives half (1, 2, 1.5).
OrientedBox WorldBox(const Transform& t, Vector3 center, Vector3 size) {
    const Quaternion rotation = t.rotation();
    return {t.TransformPoint(center),
            {rotation * Vector3::right(), rotation * Vector3::up(), rotation * Vector3::forward()},
            Abs(Vector3::Scale(size, t.lossyScale())) * 0.5f};
}

// The slab test: where the ray enters the box, with the axis and side it
// enters through. False when it misses or starts inside.
bool Enter(const OrientedBox& box, const Ray& ray, float& enter, Vector3& normal) {
    constexpr float kParallel = 1e-8f;
    float near = -std::numeric_limits<float>::infinity();
    float far = std::numeric_limits<float>::infinity();
    const Vector3 toCenter = box.center - ray.origin;
    for (int i = 0; i < 3; ++i) {
        const float p = Vector3::Dot(box.axes[i], toCenter);
        const float f = Vector3::Dot(box.axes[i], ray.direction);
        const float e = box.half[i];
        // A ray parallel to this pair of faces never crosses them, so it misses unless its origin
        // lies between them. This also avoids dividing by almost zero.
        if (std::fabs(f) < kParallel) {
            if (std::fabs(p) > e) return false;
            continue;
        }
        // With p = 5, e = 1 and f = 1 the slab spans 4 to 6. With p = -5 and f = -1 the values
        // come out as 6 and 4, hence the swap.
        float t1 = (p - e) / f, t2 = (p + e) / f;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > near) {
            near = t1;
            normal = f > 0 ? -box.axes[i] : box.axes[i];
        }
        far = std::min(far, t2);
        // The ray must be inside all three slabs at once, so the latest entry may not come after
        // the earliest exit.
        if (near > far) return false;
    }
    enter = near;
    // A negative entry means the box is behind the origin or around it. An infinite one means
    // every axis was parallel.
    return near >= 0 && std::isfinite(near);
}

}  // namespace

void BoxCollider::SetSize(Vector3 size) {
    size_ = Abs(size);
}

Bounds BoxCollider::bounds() const {
    const OrientedBox box = WorldBox(*transform(), center_, size_);
    Vector3 extents;
    // Each world extent sums what the three axes reach along it: a box with half sizes of 1 turned
    // 45 degrees about z reaches about 1.414 in x and y.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) extents[j] += std::fabs(box.axes[i][j]) * box.half[i];
    return Bounds(box.center, extents * 2.0f);
}

bool BoxCollider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    if (!enabled() || !gameObject()->activeInHierarchy()) return false;
    float enter = 0;
    Vector3 normal;
    if (!Enter(WorldBox(*transform(), center_, size_), ray, enter, normal)) return false;
    if (!(enter <= maxDistance)) return false;  // also refuses a NaN distance
    hit = {const_cast<BoxCollider*>(this), ray.GetPoint(enter), normal, enter};
    return true;
}

void BoxCollider::ApplyFields(const ComponentFields& fields) {
    SetCenter(fields.GetVector3("center", center_));
    SetSize(fields.GetVector3("size", size_));
    SetIsTrigger(fields.GetBool("isTrigger", isTrigger()));
    SetEnabled(fields.GetBool("enabled", enabled()));
}

void BoxCollider::WriteFields(ComponentFieldsWriter& fields) const {
    fields.SetVector3("center", center_);
    fields.SetVector3("size", size_);
    fields.SetBool("isTrigger", isTrigger());
    fields.SetBool("enabled", enabled());
}

}  // namespace Orvel
