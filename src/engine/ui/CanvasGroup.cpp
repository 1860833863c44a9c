/*
 * Combines the settings of nested groups by walking from a transform towards the root. The three
 * static queries share one walk, ForEachGroup, and differ in what they collect: alphas are
 * multiplied over the whole walk, while the two switches end it at the first false. Nothing is
 * cached, so a changed setting shows in the next query.
 */
#include "engine/ui/CanvasGroup.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace Orvel {

namespace {

// Visits the enabled groups from the transform up, stopping after the first
// that ignores its parents (or when visit answers false).
template <class F>
void ForEachGroup(const Transform* from, F&& visit) {
    for (const Transform* t = from; t; t = t->parent()) {
        bool stop = false;
        for (CanvasGroup* group : t->gameObject()->GetComponents<CanvasGroup>()) {
            if (!group->isActiveAndEnabled()) continue;
            if (!visit(*group)) return;
            // Only noted here, so that the remaining groups on the same object are still visited
            // before the walk ends.
            stop = stop || group->ignoreParentGroups();
        }
        if (stop) return;
    }
}

}  // namespace

void CanvasGroup::SetAlpha(float alpha) {
    // std::clamp would let NaN through, and it would then spoil every product below the group.
    if (std::isnan(alpha)) throw std::invalid_argument("CanvasGroup: an alpha of NaN");
    alpha_ = std::clamp(alpha, 0.0f, 1.0f);
}

float CanvasGroup::GetGroupAlpha(const Transform* from) {
    float alpha = 1;
    ForEachGroup(from, [&](const CanvasGroup& g) {
        // Two nested groups at 0.5 give 0.25.
        alpha *= g.alpha();
        return true;
    });
    return alpha;
}

bool CanvasGroup::GroupsBlockRaycasts(const Transform* from) {
    bool blocks = true;
    // The assignment is also the answer to the walk: the first false is kept and stops it, so no
    // later group can turn it back to true.
    ForEachGroup(from, [&](const CanvasGroup& g) { return blocks = g.blocksRaycasts(); });
    return blocks;
}

bool CanvasGroup::GroupsAllowInteraction(const Transform* from) {
    bool allows = true;
    ForEachGroup(from, [&](const CanvasGroup& g) { return allows = g.interactable(); });
    return allows;
}

void CanvasGroup::ApplyFields(const ComponentFields& fields) {
    // Alpha goes through its setter to be clamped; the switches need no check.
    SetAlpha(fields.GetFloat("alpha", alpha_));
    interactable_ = fields.GetBool("interactable", interactable_);
    blocksRaycasts_ = fields.GetBool("blocksRaycasts", blocksRaycasts_);
    ignoreParentGroups_ = fields.GetBool("ignoreParentGroups", ignoreParentGroups_);
}

void CanvasGroup::WriteFields(ComponentFieldsWriter& fields) const {
    fields.SetFloat("alpha", alpha_);
    fields.SetBool("interactable", interactable_);
    fields.SetBool("blocksRaycasts", blocksRaycasts_);
    fields.SetBool("ignoreParentGroups", ignoreParentGroups_);
}

}  // namespace Orvel
