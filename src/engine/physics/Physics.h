#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/Geometry.h"
#include "engine/physics/RaycastHit.h"

namespace Orvel {

class Collider;

// Ray casts against the colliders in the scene. A collider counts while
// it is enabled, its object is active in the hierarchy and the object's layer
// is in the mask; triggers are hit like any other collider. A ray starting
// inside a collider does not hit that one.
class Physics {
public:
    Physics() = delete;

    static constexpr int32_t kAllLayers = -1;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The nearest hit within maxDistance; false (hit left empty) when none.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        int32_t layerMask = kAllLayers);
    static bool Raycast(const Ray& ray, float maxDistance = kInfinity,
                        int32_t layerMask = kAllLayers);
    // Every hit within maxDistance, in the order the colliders were made (not
    // nearest first).
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                              int32_t layerMask = kAllLayers);

    // Whether the engine steps the simulation itself each frame (on by default).
    static bool autoSimulation();
    static void SetAutoSimulation(bool enabled);
    // Steps the simulation by hand while automatic simulation is off. The
    // colliders follow their transforms at once, so a step has nothing of its
    // own to move. A step that is not a positive finite number throws
    // std::invalid_argument; a call while automatic simulation is on is an
    // error (logged) and does nothing.
    static void Simulate(float step);

    // Automatic simulation back on (Engine::Reset).
    static void Reset();

private:
    friend class Collider;
    static void Add(Collider* collider);
    static void Remove(Collider* collider);
};

}  // namespace Orvel
