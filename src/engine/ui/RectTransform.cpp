/*
 * Turns anchors, pivot, anchored position and size delta into a local rect and a local position.
 * The setters store a value and call Refresh, which recomputes both from the parent's cached rect,
 * raises the dimension callback if the rect changed and goes on to the child RectTransforms.
 * rect() only returns lastRect_, so it is as current as the last Refresh. SetLocalPosition and
 * TakeOver work the other way and solve the anchored position from a local one.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace Orvel {

namespace {

// NaN equals NaN here, so a broken value does not count as a change forever.
bool Same(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool SameRect(const Rect& a, const Rect& b) {
    return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.width, b.width) && Same(a.height, b.height);
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// The point of the parent's rect the anchored position starts from.
Vector2 AnchorReference(const Rect& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot) {
    // Between differing anchors the pivot picks the point: a parent at x -100 and 200 wide,
    // anchors 0 and 1 and pivot 0.25 give -100 + 200 * 0.25 = -50.
    return {parent.x + parent.width * Lerp(anchorMin.x, anchorMax.x, pivot.x),
            parent.y + parent.height * Lerp(anchorMin.y, anchorMax.y, pivot.y)};
}

}  // namespace

void RectTransform::SetAnchorMin(Vector2 v) {
    anchorMin_ = v;
    Refresh();
}

void RectTransform::SetAnchorMax(Vector2 v) {
    anchorMax_ = v;
    Refresh();
}

void RectTransform::SetPivot(Vector2 v) {
    pivot_ = v;
    Refresh();
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    anchoredPosition_ = v;
    Refresh();
}

void RectTransform::SetAnchoredPosition3D(Vector3 v) {
    anchoredPosition_ = {v.x, v.y};
    const Vector3 p = localPosition();
    // The z must be stored before Refresh, which reads the old local position and keeps its z.
    StoreLocalPosition({p.x, p.y, v.z});
    Refresh();
}

void RectTransform::SetSizeDelta(Vector2 v) {
    sizeDelta_ = v;
    Refresh();
}

Vector2 RectTransform::offsetMin() const {
    return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_);
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2{1 - pivot_.x, 1 - pivot_.y});
}

void RectTransform::SetOffsetMin(Vector2 v) {
    const Vector2 shift = v - offsetMin();
    // The opposite corner stays put: with pivot 0.5, size 100 and position 0, moving the offset
    // from -50 to -30 gives size 80 and position 10, and offsetMax is still 10 + 40 = 50.
    sizeDelta_ = sizeDelta_ - shift;
    anchoredPosition_ = anchoredPosition_ + Vector2::Scale(shift, {1 - pivot_.x, 1 - pivot_.y});
    Refresh();
}

void RectTransform::SetOffsetMax(Vector2 v) {
    const Vector2 shift = v - offsetMax();
    sizeDelta_ = sizeDelta_ + shift;
    anchoredPosition_ = anchoredPosition_ + Vector2::Scale(shift, pivot_);
    Refresh();
}

Rect RectTransform::rect() const {
    return lastRect_;
}

void RectTransform::GetLocalCorners(Vector3 out[4]) const {
    const Rect r = rect();
    out[0] = {r.xMin(), r.yMin(), 0};
    out[1] = {r.xMin(), r.yMax(), 0};
    out[2] = {r.xMax(), r.yMax(), 0};
    out[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    GetLocalCorners(out);
    for (int i = 0; i < 4; ++i) out[i] = TransformPoint(out[i]);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int a = static_cast<int>(axis);
    // With a parent 400 wide and anchors 0.25 and 0.75 the span gives 200, so a size of 300 stores
    // a delta of 100.
    sizeDelta_[a] = size - ParentRect().size()[a] * (anchorMax_[a] - anchorMin_[a]);
    Refresh();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const int axis = edge == Edge::Top || edge == Edge::Bottom ? 1 : 0;
    const bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    const float anchor = fromEnd ? 1.0f : 0.0f;
    anchorMin_[axis] = anchor;
    anchorMax_[axis] = anchor;
    sizeDelta_[axis] = size;
    // The pivot is placed so that the near edge lands on the inset: from the right with inset 10,
    // size 100 and pivot 0.5 it is -10 - 50 = -60, which puts the right edge at -10.
    anchoredPosition_[axis] =
        fromEnd ? -inset - size * (1 - pivot_[axis]) : inset + size * pivot_[axis];
    Refresh();
}

void RectTransform::ForceUpdateRectTransforms() {
    Refresh(true);
}

void RectTransform::SetLocalPosition(Vector3 p) {
    const Vector2 reference = AnchorReference(ParentRect(), anchorMin_, anchorMax_, pivot_);
    // No Refresh is needed, because neither this rect nor the children's depend on the position.
    anchoredPosition_ = {p.x - reference.x, p.y - reference.y};
    StoreLocalPosition(p);
}

void RectTransform::TakeOver(Transform& old) {
    Transform::TakeOver(old);
    const Vector3 p = localPosition();
    const Vector2 reference = AnchorReference(ParentRect(), anchorMin_, anchorMax_, pivot_);
    // Solved before Refresh, which would otherwise move the object to where the default anchored
    // position puts it.
    anchoredPosition_ = {p.x - reference.x, p.y - reference.y};
    Refresh(true);
}

void RectTransform::ParentChanged() {
    Refresh(true);
}

Rect RectTransform::ParentRect() const {
    const auto* parentRect = dynamic_cast<const RectTransform*>(parent());
    return parentRect ? parentRect->rect() : Rect{};
}

void RectTransform::Refresh(bool force) {
    const Rect parent = ParentRect();
    const Vector2 span = {parent.width * (anchorMax_.x - anchorMin_.x),
                          parent.height * (anchorMax_.y - anchorMin_.y)};
    const Vector2 size = span + sizeDelta_;
    const Rect next{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};

    const Vector2 reference = AnchorReference(parent, anchorMin_, anchorMax_, pivot_);
    const Vector3 old = localPosition();
    const Vector3 placed{reference.x + anchoredPosition_.x, reference.y + anchoredPosition_.y,
                         old.z};
    if (!Same(placed.x, old.x) || !Same(placed.y, old.y)) StoreLocalPosition(placed);

    const bool changed = !SameRect(next, lastRect_);
    // Stored before the callback and the children run, since both may read it through rect() or
    // ParentRect().
    lastRect_ = next;
    if (!changed && !force) return;
    if (changed) RaiseDimensionsChanged();
    const auto children = this->children();
    for (Transform* child : children) {
        auto* rectChild = dynamic_cast<RectTransform*>(child);
        // The callbacks may have destroyed or moved a child, so its state and parent are checked
        // again before it is refreshed.
        if (rectChild && !rectChild->IsDying() && rectChild->parent() == this)
            rectChild->Refresh(force);
    }
}

void RectTransform::RaiseDimensionsChanged() {
    RaiseOnBehaviours(false, &Behaviour::OnRectTransformDimensionsChange);
}

void RectTransform::ApplyFields(const ComponentFields& fields) {
    // The members are assigned directly so that one Refresh at the end sees the complete set and
    // no callback runs on a half-loaded one.
    anchorMin_ = fields.GetVector2("anchorMin", anchorMin_);
    anchorMax_ = fields.GetVector2("anchorMax", anchorMax_);
    pivot_ = fields.GetVector2("pivot", pivot_);
    anchoredPosition_ = fields.GetVector2("anchoredPosition", anchoredPosition_);
    sizeDelta_ = fields.GetVector2("sizeDelta", sizeDelta_);
    Refresh();
}

void RectTransform::WriteFields(ComponentFieldsWriter& fields) const {
    fields.SetVector2("anchorMin", anchorMin_);
    fields.SetVector2("anchorMax", anchorMax_);
    fields.SetVector2("pivot", pivot_);
    fields.SetVector2("anchoredPosition", anchoredPosition_);
    fields.SetVector2("sizeDelta", sizeDelta_);
}

}  // namespace Orvel
