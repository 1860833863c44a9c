/*
 * Keeps each collider registered with Physics from construction to destruction.
 */
#include "engine/physics/Collider.h"

#include "engine/physics/Physics.h"

namespace Orvel {

Collider::Collider() {
    Physics::Add(this);
}

Collider::~Collider() {
    Physics::Remove(this);
}

}  // namespace Orvel
