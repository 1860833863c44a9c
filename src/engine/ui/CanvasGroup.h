#pragma once

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"

namespace Orvel {

class Transform;

// Settings for a whole subtree of UI objects: an alpha that multiplies into
// every graphic below, and whether the subtree takes raycasts and input.
// Groups nest: a group's values combine with those of the groups above it
// unless it ignores its parent groups. Only enabled groups on active
// objects count.
class CanvasGroup final : public Behaviour {
public:
    // 1 unless set; kept within 0..1. NaN throws std::invalid_argument.
    float alpha() const { return alpha_; }
    void SetAlpha(float alpha);
    bool interactable() const { return interactable_; }
    void SetInteractable(bool value) { interactable_ = value; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool value) { blocksRaycasts_ = value; }
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool value) { ignoreParentGroups_ = value; }

    // Raycasts hit this group's subtree while it blocks them.
    bool IsRaycastLocationValid() const { return blocksRaycasts_; }

    // What the groups on and above the transform combine to: the product of
    // their alphas, and whether every one of them blocks raycasts / is
    // interactable, up to and including the first that ignores its parents.
    // No group: 1 and true.
    static float GetGroupAlpha(const Transform* from);
    static bool GroupsBlockRaycasts(const Transform* from);
    static bool GroupsAllowInteraction(const Transform* from);

    // Scene and template files: "alpha", "interactable", "blocksRaycasts",
    // "ignoreParentGroups".
    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace Orvel
