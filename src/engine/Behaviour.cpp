/*
 * Turns changes of activity, enabling and destruction into the behaviour's events, and owns its
 * running routines. The flag enableRaised_ pairs OnEnable with OnDisable across SetEnabled,
 * Activated, Deactivated and Disabling. Events run through World::Guarded, with the flags set
 * beforehand so that a nested call sees the new state.
 */
#include "engine/Behaviour.h"

#include <algorithm>
#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/RoutineRun.h"
#include "engine/World.h"

namespace Orvel {

Behaviour::~Behaviour() = default;

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && !IsDestroyed() && gameObject() && gameObject()->activeInHierarchy();
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before Awake or on an inactive object only the flag changes; Activated reads it later and
    // raises OnEnable then.
    if (IsDying() || !awoken_ || !gameObject()->activeInHierarchy()) return;
    if (enabled && !enableRaised_) {
        enableRaised_ = true;
        World::Guarded(this, "OnEnable", [this] { OnEnable(); });
    } else if (!enabled && enableRaised_) {
        enableRaised_ = false;
        World::Guarded(this, "OnDisable", [this] { OnDisable(); });
    }
}

void Behaviour::Activated() {
    if (!awoken_) {
        awoken_ = true;
        World::Guarded(this, "Awake", [this] { Awake(); });
    }
    // Awake may have disabled us, deactivated the object or destroyed it.
    if (!enabled_ || enableRaised_ || IsDying() || !gameObject()->activeInHierarchy()) return;
    enableRaised_ = true;
    World::Guarded(this, "OnEnable", [this] { OnEnable(); });
}

void Behaviour::Deactivated() {
    if (enableRaised_) {
        enableRaised_ = false;
        World::Guarded(this, "OnDisable", [this] { OnDisable(); });
    }
    // Outside the test above, since a disabled behaviour can still have routines running.
    StopAllRoutines();
}

void Behaviour::Disabling() {
    if (!enableRaised_) return;
    enableRaised_ = false;
    World::Guarded(this, "OnDisable", [this] { OnDisable(); });
}

void Behaviour::Dying() {
    if (awoken_) World::Guarded(this, "OnDestroy", [this] { OnDestroy(); });
    StopAllRoutines();
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    if (!routine) throw std::invalid_argument("StartRoutine: no routine given");
    if (IsDying() || !gameObject()->activeInHierarchy()) {
        Debug::LogError(
            "A routine cannot be started on the inactive or destroyed object '" + GetName() + "'",
            this);
        return {};
    }
    auto run = std::make_shared<detail::RoutineRun>(std::move(routine), this);
    // Listed before it starts, so that Forget can find a run that ends within Start. The local
    // pointer keeps it alive meanwhile.
    routines_.push_back(run);
    run->Start();
    return RoutineHandle(run);
}

void Behaviour::StopRoutine(const RoutineHandle& handle) {
    // The handle holds a weak reference, so stopping a routine that is already gone does nothing.
    auto run = handle.run_.lock();
    if (run && run->owner() == this) run->Stop();
}

void Behaviour::StopAllRoutines() {
    // The list is moved out first, so a Forget or StartRoutine during Stop changes routines_ and
    // not the vector being looped over.
    auto runs = std::move(routines_);
    routines_.clear();
    for (auto& run : runs) run->Stop();
}

void Behaviour::Forget(const detail::RoutineRun* run) {
    std::erase_if(routines_, [run](const auto& r) { return r.get() == run; });
}

}  // namespace Orvel
