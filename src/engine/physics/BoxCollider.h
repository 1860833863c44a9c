#pragma once

#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/physics/Collider.h"

namespace Orvel {

// A box in its object's local space: center and size, turned and scaled
// with the transform (the world scale; a skewing parent is not followed).
class BoxCollider : public Collider {
public:
    BoxCollider() = default;

    Vector3 center() const { return center_; }
    void SetCenter(Vector3 center) { center_ = center; }
    Vector3 size() const { return size_; }
    // Negative sizes are taken as their absolute values.
    void SetSize(Vector3 size);

    Bounds bounds() const override;
    bool Raycast(const Ray& ray, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity()) const override;

    // Scene and template files: "center" [x, y, z], "size" [x, y, z],
    // "isTrigger" and "enabled" (booleans).
    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

private:
    Vector3 center_ = Vector3::zero();
    Vector3 size_ = Vector3::one();
};

}  // namespace Orvel
