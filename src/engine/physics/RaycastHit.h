#pragma once

#include "engine/Math.h"

namespace Orvel {

class Collider;

// Where a ray met a collider.
struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point;
    // Of the face hit, pointing out of the collider.
    Vector3 normal;
    // Along the ray, from its origin.
    float distance = 0;
};

}  // namespace Orvel
