#pragma once

#include <cstdint>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Math.h"
#include "engine/ui/DrivenRectTransformTracker.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/RectOffset.h"
#include "engine/ui/TextAnchor.h"

namespace Orvel {

class RectTransform;

// Base of the components that place their children: padding, the alignment of
// the children within the rect, the children that take part (active, not
// ignoring layout), and the totals its layout input computed per axis, which
// it reports as a layout element. Setters mark the layout for rebuild when
// the value changes; so do enabling, disabling, destruction, a change of the
// children, and (for a group not inside another group) a change of its rect.
class LayoutGroup : public Behaviour, public ILayoutElement, public ILayoutGroup {
public:
    RectOffset& padding() { return padding_; }
    const RectOffset& padding() const { return padding_; }
    void SetPadding(RectOffset v) { SetProperty(padding_, v); }
    TextAnchor childAlignment() const { return childAlignment_; }
    void SetChildAlignment(TextAnchor v) { SetProperty(childAlignment_, v); }

    // Collects the children that take part and clears the tracker; groups
    // call this first in their horizontal input.
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override = 0;
    float minWidth() const override { return GetTotalMinSize(0); }
    float preferredWidth() const override { return GetTotalPreferredSize(0); }
    float flexibleWidth() const override { return GetTotalFlexibleSize(0); }
    float minHeight() const override { return GetTotalMinSize(1); }
    float preferredHeight() const override { return GetTotalPreferredSize(1); }
    float flexibleHeight() const override { return GetTotalFlexibleSize(1); }
    int32_t layoutPriority() const override { return 0; }

    // The children taking part, as the last horizontal input collected them.
    const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }
    std::vector<RectTransform*>& rectChildren() { return rectChildren_; }
    const DrivenRectTransformTracker& tracker() const { return m_Tracker; }

    void OnEnable() override;
    void OnDisable() override;
    // Overriders call the base first.
    void OnDestroy() override;
    void OnRectTransformDimensionsChange() override;
    void OnTransformChildrenChanged() override;

    // "paddingLeft", "paddingRight", "paddingTop", "paddingBottom" (integers)
    // and "childAlignment" (a TextAnchor as an integer 0..8).
    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

protected:
    LayoutGroup() = default;

    RectTransform* rectTransform() const;

    float GetTotalMinSize(int axis) const { return totalMinSize_[axis]; }
    float GetTotalPreferredSize(int axis) const { return totalPreferredSize_[axis]; }
    float GetTotalFlexibleSize(int axis) const { return totalFlexibleSize_[axis]; }

    // Where the children start along the axis, for children needing that much
    // room without the padding: the padding, plus the alignment's share of the
    // room left.
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    // 0, 0.5 or 1: left/centre/right for axis 0, upper/middle/lower for 1.
    float GetAlignmentOnAxis(int axis) const;
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);

    // Anchors the child to the parent's upper left and places it at pos from
    // that corner along the axis (keeping or setting its size; the scale
    // factor scales the size used for the placement, not the size itself).
    void SetChildAlongAxis(RectTransform* rect, int axis, float pos);
    void SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size);
    void SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos, float scaleFactor);
    void SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos, float size,
                                    float scaleFactor);

    template <class T>
    void SetProperty(T& field, T value) {
        if (field == value) return;
        field = value;
        SetDirty();
    }
    // Marks the layout for rebuild (in the next pass when a pass is running).
    void SetDirty();
    // True without a parent or when the parent has no layout group.
    bool isRootLayoutGroup() const;

    DrivenRectTransformTracker m_Tracker;

private:
    RectOffset padding_;
    TextAnchor childAlignment_ = TextAnchor::UpperLeft;
    Vector2 totalMinSize_;
    Vector2 totalPreferredSize_;
    Vector2 totalFlexibleSize_;
    std::vector<RectTransform*> rectChildren_;
};

}  // namespace Orvel
