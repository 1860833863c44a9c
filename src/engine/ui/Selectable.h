#pragma once

#include <cstdint>

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"

namespace Orvel {

// The base of every control a pointer can operate (buttons, and the family
// that grows on it). It carries whether the control takes input at all and
// how it would show its state; this headless engine draws nothing, so the
// transition is a setting only.
//
// Fields (scene and template files): "interactable" (bool, true),
// "transition" (0 None, 1 ColorTint, 2 SpriteSwap, 3 Animation; default
// ColorTint).
class Selectable : public Behaviour {
public:
    Selectable() = default;

    enum class Transition : int32_t { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };

    bool interactable() const { return interactable_; }
    void SetInteractable(bool value) { interactable_ = value; }
    Transition transition() const { return transition_; }
    void SetTransition(Transition value);

    // Takes input now: its own flag is on and every canvas group above it
    // (up to one that ignores its parents) allows interaction.
    bool IsInteractable() const;
    // Enabled on an active object (and not destroyed).
    bool IsActive() const;

    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

private:
    bool interactable_ = true;
    Transition transition_ = Transition::ColorTint;
};

}  // namespace Orvel
