/*
 * Answers whether a control may be used, from its own flag and the canvas groups found through its
 * transform, and keeps its transition. Only the own flag is written to the fields, not the groups'
 * verdict.
 */
#include "engine/ui/Selectable.h"

#include <stdexcept>
#include <string>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EnumField.h"

namespace Orvel {

void Selectable::SetTransition(Transition value) {
    // A cast can give the enum a value outside its names; 4 throws here and leaves transition_
    // unchanged.
    if (value < Transition::None || value > Transition::Animation)
        throw std::invalid_argument("Selectable: transition must be in 0..3, not " +
                                    std::to_string(static_cast<int32_t>(value)));
    transition_ = value;
}

bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::GroupsAllowInteraction(transform());
}

bool Selectable::IsActive() const {
    return isActiveAndEnabled();
}

void Selectable::ApplyFields(const ComponentFields& fields) {
    interactable_ = fields.GetBool("interactable", interactable_);
    transition_ = detail::EnumField(fields, "transition", transition_, Transition::Animation);
}

void Selectable::WriteFields(ComponentFieldsWriter& fields) const {
    fields.SetBool("interactable", interactable_);
    fields.SetInt("transition", static_cast<int32_t>(transition_));
}

}  // namespace Orvel
