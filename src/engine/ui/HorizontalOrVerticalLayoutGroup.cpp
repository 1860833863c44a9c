/*
 * Measures and places the children of a row or column, one axis per call. Measuring reduces the
 * children's sizes to a minimum, preferred and flexible total and stores them; placing along the
 * main axis reads those totals back and divides the rect's real size by them. An axis must
 * therefore be measured before it is placed. Both passes take a child's sizes from the same
 * helper, so the totals and the placed sizes agree.
 */
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

#include <algorithm>

#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"

namespace Orvel {

namespace {

// Clamps the low end first, as the layout always has: with min above max the
// value ends at max.
float ClampLowFirst(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

float Clamp01(float v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}

}  // namespace

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis,
                                                    bool controlSize, bool childForceExpand,
                                                    float& min, float& preferred,
                                                    float& flexible) const {
    // An uncontrolled child has equal minimum and preferred sizes, so it never shrinks. Forced
    // expansion can still give it a larger slot, in which it is then aligned.
    if (!controlSize) {
        min = child->sizeDelta()[axis];
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    if (childForceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const float combinedPadding =
        static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
    const bool controlSize = ControlSize(axis);
    const bool useScale = ScaleFlag(axis);
    const bool forceExpand = ForceExpand(axis);

    float totalMin = combinedPadding;
    float totalPreferred = combinedPadding;
    float totalFlexible = 0;
    // True when the axis crosses the line of children: axis 1 for a row, axis 0 for a column.
    // Across the line the largest child decides the total; along it the sizes add up.
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const auto& children = rectChildren();
    for (RectTransform* child : children) {
        float min, preferred, flexible;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        if (useScale) {
            const float scale = child->localScale()[axis];
            min *= scale;
            preferred *= scale;
            flexible *= scale;
        }
        if (alongOtherAxis) {
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            // Each child brings one spacing, and the surplus one is taken off after the loop:
            // three children of 100 with spacing 10 and no padding reach 330, then 320.
            totalMin += min + spacing_;
            totalPreferred += preferred + spacing_;
            totalFlexible += flexible;
        }
    }
    // Without the check for children, an empty group would report its padding less one spacing.
    if (!alongOtherAxis && !children.empty()) {
        totalMin -= spacing_;
        totalPreferred -= spacing_;
    }
    // A child may prefer less than its minimum, so the total is raised here; placing relies on the
    // preferred total not being below the minimum.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    const RectTransform* self = rectTransform();
    if (!self) return;
    const float size = self->rect().size()[axis];
    const bool controlSize = ControlSize(axis);
    const bool useScale = ScaleFlag(axis);
    const bool forceExpand = ForceExpand(axis);
    const float alignmentOnAxis = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const float combinedPadding =
        static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());

    // A copy: placing children raises their events, which may change the list.
    const std::vector<RectTransform*> children = rectChildren();
    const size_t count = children.size();
    // Reversal only changes the order of visiting: with three children, k = 0 gives index 2. The
    // totals are the same either way.
    auto childAt = [&](size_t k) { return children[reverseArrangement_ ? count - 1 - k : k]; };

    if (alongOtherAxis) {
        const float innerSize = size - combinedPadding;
        for (size_t k = 0; k < count; ++k) {
            RectTransform* child = childAt(k);
            if (IsNull(child)) continue;
            float min, preferred, flexible;
            GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
            const float scaleFactor = useScale ? child->localScale()[axis] : 1.0f;
            // The inner size is the target, and a flexible child may take all of it. In a rect of
            // 200 with padding 20, a child with minimum 50 and preferred 120 gets 120 if not
            // flexible, else 180. A minimum above the inner size wins and overflows.
            const float requiredSpace =
                ClampLowFirst(innerSize, min, flexible > 0 ? size : preferred);
            const float startOffset = GetStartOffset(axis, requiredSpace * scaleFactor);
            if (controlSize) {
                SetChildAlongAxisWithScale(child, axis, startOffset, requiredSpace, scaleFactor);
            } else {
                // The child keeps its own size and is shifted within its slot: a 100 wide child in
                // a slot of 180 with alignment 0.5 moves by 40.
                const float offsetInCell =
                    (requiredSpace - child->sizeDelta()[axis]) * alignmentOnAxis;
                SetChildAlongAxisWithScale(child, axis, startOffset + offsetInCell, scaleFactor);
            }
        }
        return;
    }

    float pos = static_cast<float>(axis == 0 ? padding().left : padding().top);
    float itemFlexibleMultiplier = 0;
    const float totalMin = GetTotalMinSize(axis);
    const float totalPreferred = GetTotalPreferredSize(axis);
    const float totalFlexible = GetTotalFlexibleSize(axis);
    const float surplusSpace = size - totalPreferred;
    if (surplusSpace > 0) {
        // With nothing flexible the children are aligned as one block. Otherwise each unit of
        // flexible size gets an equal share of the surplus: rect 400, preferred total 320 and
        // flexible total 2 give 40 per unit.
        if (totalFlexible == 0)
            pos = GetStartOffset(axis, totalPreferred - combinedPadding);
        else if (totalFlexible > 0)
            itemFlexibleMultiplier = surplusSpace / totalFlexible;
    }
    float minMaxLerp = 0;
    // Tells how far every child moves from minimum to preferred: size 250 between totals 200 and
    // 300 gives 0.5. Below the minimum total it stays 0 and the children overflow. The test avoids
    // dividing by zero.
    if (totalMin != totalPreferred)
        minMaxLerp = Clamp01((size - totalMin) / (totalPreferred - totalMin));

    for (size_t k = 0; k < count; ++k) {
        RectTransform* child = childAt(k);
        // Skipped before pos advances, so a null child leaves no gap.
        if (IsNull(child)) continue;
        float min, preferred, flexible;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        const float scaleFactor = useScale ? child->localScale()[axis] : 1.0f;
        float childSize = Lerp(min, preferred, minMaxLerp);
        childSize += flexible * itemFlexibleMultiplier;
        if (controlSize) {
            SetChildAlongAxisWithScale(child, axis, pos, childSize, scaleFactor);
        } else {
            const float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignmentOnAxis;
            SetChildAlongAxisWithScale(child, axis, pos + offsetInCell, scaleFactor);
        }
        // Sizes stay unscaled until here, whereas measuring scaled them first; both give the same
        // extent, so the line matches its total.
        pos += childSize * scaleFactor + spacing_;
    }
}

void HorizontalOrVerticalLayoutGroup::ApplyFields(const ComponentFields& fields) {
    // Settings go straight into the members, so the base already sees the new values when it
    // applies its own fields.
    ApplySettings(fields);
    LayoutGroup::ApplyFields(fields);
}

void HorizontalOrVerticalLayoutGroup::WriteFields(ComponentFieldsWriter& fields) const {
    LayoutGroup::WriteFields(fields);
    WriteSettings(fields);
}

}  // namespace Orvel
