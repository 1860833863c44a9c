/*
 * Fits a rect to its own layout size, one axis at a time. Changes to the settings only mark the
 * layout for rebuild; the size is set when the layout pass calls SetLayoutHorizontal and then
 * SetLayoutVertical. Both record what they drive in one tracker.
 */
#include "engine/ui/ContentSizeFitter.h"

#include "engine/ui/EnumField.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"

namespace Orvel {

RectTransform* ContentSizeFitter::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

void ContentSizeFitter::SetHorizontalFit(FitMode v) {
    if (horizontalFit_ == v) return;
    horizontalFit_ = v;
    SetDirty();
}

void ContentSizeFitter::SetVerticalFit(FitMode v) {
    if (verticalFit_ == v) return;
    verticalFit_ = v;
    SetDirty();
}

void ContentSizeFitter::OnDisable() {
    tracker_.Clear();
    // Marks the layout directly, since SetDirty does nothing for a component that is not active
    // and enabled.
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void ContentSizeFitter::SetDirty() {
    if (!isActiveAndEnabled()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void ContentSizeFitter::HandleSelfFittingAlongAxis(int axis) {
    RectTransform* rect = rectTransform();
    if (!rect) return;
    const FitMode fitting = axis == 0 ? horizontalFit_ : verticalFit_;
    if (fitting == FitMode::Unconstrained) {
        // Leaves an entry that drives nothing, so the tracker is not empty even with both axes
        // unconstrained.
        tracker_.Add(this, rect, DrivenTransformProperties::None);
        return;
    }
    tracker_.Add(
        this, rect,
        axis == 0 ? DrivenTransformProperties::SizeDeltaX : DrivenTransformProperties::SizeDeltaY);
    const float size = fitting == FitMode::MinSize ? LayoutUtility::GetMinSize(rect, axis)
                                                   : LayoutUtility::GetPreferredSize(rect, axis);
    rect->SetSizeWithCurrentAnchors(static_cast<RectTransform::Axis>(axis), size);
}

void ContentSizeFitter::SetLayoutHorizontal() {
    // Cleared only in the horizontal step, which therefore has to run first: clearing in the
    // vertical step would lose the width's entry.
    tracker_.Clear();
    HandleSelfFittingAlongAxis(0);
}

void ContentSizeFitter::SetLayoutVertical() {
    HandleSelfFittingAlongAxis(1);
}

void ContentSizeFitter::ApplyFields(const ComponentFields& fields) {
    horizontalFit_ =
        detail::EnumField(fields, "horizontalFit", horizontalFit_, FitMode::PreferredSize);
    verticalFit_ = detail::EnumField(fields, "verticalFit", verticalFit_, FitMode::PreferredSize);
    // Has no effect while disabled; OnEnable marks the layout later.
    SetDirty();
}

void ContentSizeFitter::WriteFields(ComponentFieldsWriter& fields) const {
    fields.SetInt("horizontalFit", static_cast<int32_t>(horizontalFit_));
    fields.SetInt("verticalFit", static_cast<int32_t>(verticalFit_));
}

}  // namespace Orvel
