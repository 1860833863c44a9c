/*
 * Keeps the registry of live colliders and answers ray casts by asking each eligible one in turn.
 * Colliders enter and leave through Add and Remove; each cast filters them by state and layer into
 * a separate list first, then either keeps the nearest hit or collects them all. The automatic
 * simulation flag is separate state that the casts never read.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"

namespace Orvel {

namespace {

// Every collider alive, in the order made (main thread only, like the objects).
std::vector<Collider*>& Colliders() {
    static std::vector<Collider*> colliders;
    return colliders;
}

bool autoSimulation_ = true;

bool Takes(const Collider* c, int32_t layerMask) {
    if (IsNull(c) || !c->enabled()) return false;
    const GameObject* obj = c->gameObject();
    if (IsNull(obj) || !obj->activeInHierarchy()) return false;
    // The shift is done unsigned so that a negative mask brings in zeros. Mask 40 takes layers 3
    // and 5; -1 takes all 32.
    return (static_cast<uint32_t>(layerMask) >> obj->layer()) & 1u;
}

// A copy: a caller may add or destroy colliders while walking the hits.
std::vector<Collider*> Candidates(int32_t layerMask) {
    std::vector<Collider*> found;
    for (Collider* c : Colliders())
        if (Takes(c, layerMask)) found.push_back(c);
    return found;
}

}  // namespace

void Physics::Add(Collider* collider) {
    Colliders().push_back(collider);
}

void Physics::Remove(Collider* collider) {
    // Erasing keeps the order of the rest, which RaycastAll's results follow.
    std::erase(Colliders(), collider);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int32_t layerMask) {
    hit = {};
    bool found = false;
    RaycastHit candidate;
    for (Collider* c : Candidates(layerMask)) {
        if (!c->Raycast(ray, candidate, maxDistance)) continue;
        // On equal distances the collider made first wins. The separate candidate keeps a farther
        // hit from overwriting the best one.
        if (found && candidate.distance >= hit.distance) continue;
        hit = candidate;
        found = true;
    }
    return found;
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int32_t layerMask) {
    RaycastHit hit;
    return Raycast(ray, hit, maxDistance, layerMask);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int32_t layerMask) {
    std::vector<RaycastHit> hits;
    RaycastHit hit;
    for (Collider* c : Candidates(layerMask))
        if (c->Raycast(ray, hit, maxDistance)) hits.push_back(hit);
    return hits;
}

bool Physics::autoSimulation() {
    return autoSimulation_;
}

void Physics::SetAutoSimulation(bool enabled) {
    autoSimulation_ = enabled;
}

void Physics::Simulate(float step) {
    // NaN needs the finite check, since it would pass the comparison with 0. A bad step throws
    // whether or not automatic simulation is on.
    if (!std::isfinite(step) || step <= 0)
        throw std::invalid_argument("Physics::Simulate: the step must be a positive number, got " +
                                    std::to_string(step));
    if (autoSimulation_)
        Debug::LogError(
            "Physics::Simulate was called while automatic simulation is on; it does nothing");
}

void Physics::Reset() {
    // Only the flag is reset; colliders stay registered until they are destroyed.
    autoSimulation_ = true;
}

}  // namespace Orvel
