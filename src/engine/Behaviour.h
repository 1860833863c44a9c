#pragma once

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"

namespace Orvel {

// A component with a life: the engine calls its events.
//   Awake       once, when added to an active object (or when the object first
//               becomes active)
//   OnEnable    whenever it becomes enabled on an active object
//   Start       once, before its first Update: in the frame start of the frame
//               it was added in, or of the next frame when added during or
//               after the updates
//   Update / LateUpdate   every frame while enabled on an active object
//   OnApplicationPause / OnApplicationQuit   from Engine::Pause / Engine::Quit
//   OnDisable   whenever it stops being enabled on an active object, also
//               before it is destroyed
//   OnDestroy   once, when destroyed (only if Awake ran)
// An exception (std::exception) leaving an event is logged on the error
// channel with the object as context, and the frame goes on.
//
// `enabled` is read with enabled() and written with SetEnabled(), so that the
// change can raise OnEnable / OnDisable.
class Behaviour : public Component {
public:
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Transform events, on every behaviour that woke, enabled or not, while
    // its object is active (and not being destroyed):
    //   OnRectTransformDimensionsChange   its RectTransform's rect changed
    //   OnBeforeTransformParentChanged    its parent is about to change
    //   OnTransformParentChanged          its parent changed
    //   OnTransformChildrenChanged        a child was added or removed
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnBeforeTransformParentChanged() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnTransformChildrenChanged() {}

    // Runs the routine at once up to its first wait; it goes on in later
    // phases and frames. Routines stop when the object is destroyed or
    // deactivated (disabling the behaviour does not stop them). Starting on an
    // inactive or destroyed object logs an error and returns an empty handle.
    RoutineHandle StartRoutine(Routine routine);
    // Stops a routine started on this behaviour; others are left alone.
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

protected:
    Behaviour() = default;

private:
    friend class World;
    friend class GameObject;
    friend class Transform;
    friend class detail::RoutineRun;

    void Disabling() override;
    void Dying() override;
    // The owning object became active / inactive in the hierarchy.
    void Activated();
    void Deactivated();
    void Forget(const detail::RoutineRun* run);

    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableRaised_ = false;  // OnEnable ran and OnDisable has not yet
    std::vector<std::shared_ptr<detail::RoutineRun>> routines_;
};

}  // namespace Orvel
