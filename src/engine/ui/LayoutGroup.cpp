/*
 * Supplies what layout groups share: collecting the children to arrange, holding per-axis totals,
 * turning alignment into offsets, and writing child rects. The horizontal input refills the child
 * list and empties the tracker, so it has to run before code that reads that list or places
 * children. Each placement call registers the properties it drives with the tracker, then writes
 * anchors and position, and in the sized form the size too. Changes to fields or children go
 * through SetDirty, which hands the group's rect to LayoutRebuilder.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/GameObject.h"
#include "engine/ui/EnumField.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace Orvel {

namespace {

// Active, and not left out by a component saying ignoreLayout (one that
// does not ignore is enough to take part).
bool TakesPart(RectTransform* rect) {
    // The caller passes the result of a dynamic_cast, so a child without a RectTransform arrives
    // here as null and is left out.
    if (IsNull(rect) || !rect->gameObject()->activeInHierarchy()) return false;
    const auto ignorers = rect->gameObject()->GetComponents<ILayoutIgnorer>();
    if (ignorers.empty()) return true;
    for (const ILayoutIgnorer* ignorer : ignorers)
        if (!ignorer->ignoreLayout()) return true;
    return false;
}

}  // namespace

RectTransform* LayoutGroup::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

void LayoutGroup::CalculateLayoutInputHorizontal() {
    // The list holds raw pointers and is only refreshed here, so it reflects the children as they
    // were at the last horizontal input.
    rectChildren_.clear();
    if (Transform* t = transform())
        for (Transform* child : t->children()) {
            auto* rect = dynamic_cast<RectTransform*>(child);
            if (TakesPart(rect)) rectChildren_.push_back(rect);
        }
    m_Tracker.Clear();
}

// With a width of 200, padding 10 left and 20 right, and children needing 100, the surplus is 70;
// centred alignment gives 10 + 70 * 0.5 = 45. The surplus may be negative: children needing 220
// leave -50, and centring starts them at -15, so they overflow on both sides.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    const float requiredSpace =
        requiredSpaceWithoutPadding +
        static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
    const RectTransform* rect = rectTransform();
    const float availableSpace = rect ? rect->rect().size()[axis] : 0;
    const float surplusSpace = availableSpace - requiredSpace;
    return static_cast<float>(axis == 0 ? padding_.left : padding_.top) +
           surplusSpace * GetAlignmentOnAxis(axis);
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    // The value runs row by row, three to a row. For 5, 5 % 3 = 2 gives 1.0 (right) and 5 / 3 = 1
    // gives 0.5 (middle). The division must stay an integer one, so the cast to float comes after
    // it.
    const int anchor = static_cast<int>(childAlignment_);
    return static_cast<float>(axis == 0 ? anchor % 3 : anchor / 3) * 0.5f;
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible,
                                        int axis) {
    totalMinSize_[axis] = totalMin;
    totalPreferredSize_[axis] = totalPreferred;
    totalFlexibleSize_[axis] = totalFlexible;
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos) {
    SetChildAlongAxisWithScale(rect, axis, pos, 1.0f);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size) {
    SetChildAlongAxisWithScale(rect, axis, pos, size, 1.0f);
}

void LayoutGroup::SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos,
                                             float scaleFactor) {
    if (IsNull(rect)) return;
    m_Tracker.Add(this, rect,
                  DrivenTransformProperties::Anchors |
                      (axis == 0 ? DrivenTransformProperties::AnchoredPositionX
                                 : DrivenTransformProperties::AnchoredPositionY));
    // Both anchors sit on one point, which makes sizeDelta the child's own size, as the placement
    // below assumes.
    rect->SetAnchorMin({0, 1});
    rect->SetAnchorMax({0, 1});
    Vector2 anchored = rect->anchoredPosition();
    const Vector2 sizeDelta = rect->sizeDelta();
    const Vector2 pivot = rect->pivot();
    // y grows upwards while pos counts down from the top, hence the negated branch. With pos 10,
    // size 40 and scale 1, a pivot x of 0.25 gives 10 + 10 = 20, and a pivot y of 0.25 gives -10 -
    // 30 = -40.
    anchored[axis] = axis == 0 ? pos + sizeDelta[axis] * pivot[axis] * scaleFactor
                               : -pos - sizeDelta[axis] * (1 - pivot[axis]) * scaleFactor;
    rect->SetAnchoredPosition(anchored);
}

void LayoutGroup::SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos, float size,
                                             float scaleFactor) {
    if (IsNull(rect)) return;
    m_Tracker.Add(this, rect,
                  DrivenTransformProperties::Anchors |
                      (axis == 0 ? DrivenTransformProperties::AnchoredPositionX |
                                       DrivenTransformProperties::SizeDeltaX
                                 : DrivenTransformProperties::AnchoredPositionY |
                                       DrivenTransformProperties::SizeDeltaY));
    rect->SetAnchorMin({0, 1});
    rect->SetAnchorMax({0, 1});
    Vector2 sizeDelta = rect->sizeDelta();
    // Only this axis changes; the other keeps the value just read, so the two axes can be placed
    // in separate passes.
    sizeDelta[axis] = size;
    rect->SetSizeDelta(sizeDelta);
    Vector2 anchored = rect->anchoredPosition();
    const Vector2 pivot = rect->pivot();
    anchored[axis] = axis == 0 ? pos + size * pivot[axis] * scaleFactor
                               : -pos - size * (1 - pivot[axis]) * scaleFactor;
    rect->SetAnchoredPosition(anchored);
}

void LayoutGroup::SetDirty() {
    if (!isActiveAndEnabled()) return;
    // RunMarkedRebuilds drops its root list when it ends, so a mark for a root it has already
    // rebuilt would be lost. The separate list for the next pass survives.
    if (LayoutRebuilder::IsRebuildingLayout())
        LayoutRebuilder::MarkLayoutForNextRebuild(rectTransform());
    else
        LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

bool LayoutGroup::isRootLayoutGroup() const {
    const Transform* parent = transform() ? transform()->parent() : nullptr;
    // This asks for any group on the parent, enabled or not, whereas MarkLayoutForRebuild climbs
    // only through enabled ones.
    return !parent || parent->gameObject()->GetComponent<ILayoutGroup>() == nullptr;
}

void LayoutGroup::OnEnable() {
    SetDirty();
}

void LayoutGroup::OnDisable() {
    m_Tracker.Clear();
    // Marks directly because SetDirty returns early for a component that is not active and
    // enabled.
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void LayoutGroup::OnDestroy() {
    m_Tracker.Clear();
    rectChildren_.clear();
}

void LayoutGroup::OnRectTransformDimensionsChange() {
    // A nested group's rect may be sized by its parent's own placement, so only the outermost
    // group reacts to a change of size.
    if (isRootLayoutGroup()) SetDirty();
}

void LayoutGroup::OnTransformChildrenChanged() {
    SetDirty();
}

void LayoutGroup::ApplyFields(const ComponentFields& fields) {
    // The current value serves as the default, so a field that is absent leaves its setting as it
    // was.
    padding_.left = fields.GetInt("paddingLeft", padding_.left);
    padding_.right = fields.GetInt("paddingRight", padding_.right);
    padding_.top = fields.GetInt("paddingTop", padding_.top);
    padding_.bottom = fields.GetInt("paddingBottom", padding_.bottom);
    childAlignment_ =
        detail::EnumField(fields, "childAlignment", childAlignment_, TextAnchor::LowerRight);
    SetDirty();
}

void LayoutGroup::WriteFields(ComponentFieldsWriter& fields) const {
    fields.SetInt("paddingLeft", padding_.left);
    fields.SetInt("paddingRight", padding_.right);
    fields.SetInt("paddingTop", padding_.top);
    fields.SetInt("paddingBottom", padding_.bottom);
    fields.SetInt("childAlignment", static_cast<int32_t>(childAlignment_));
}

}  // namespace Orvel
