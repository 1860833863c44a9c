#pragma once

#include <limits>

#include "engine/Component.h"
#include "engine/Geometry.h"
#include "engine/physics/RaycastHit.h"

namespace Orvel {

// Something the physics ray casts can hit. A collider counts while it is
// enabled and its object is active in the hierarchy; its layer is its
// object's layer. Colliders are kept in the order they were made.
class Collider : public Component {
public:
    ~Collider() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    // A trigger is still hit by ray casts; it only marks overlap volumes.
    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger) { isTrigger_ = trigger; }

    // The axis-aligned world box around the collider, from its transform.
    virtual Bounds bounds() const = 0;
    // This collider alone, within maxDistance along the ray; false while it
    // does not count. A ray starting inside the collider does not hit it.
    virtual bool Raycast(const Ray& ray, RaycastHit& hit,
                         float maxDistance = std::numeric_limits<float>::infinity()) const = 0;

protected:
    Collider();

private:
    bool enabled_ = true;
    bool isTrigger_ = false;
};

}  // namespace Orvel
