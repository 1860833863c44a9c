/*
 * Picks the children a list layout works on and gives the derived layouts shared placing, padding
 * and size reporting. The horizontal input pass fills the child list that later passes read, so it
 * has to run before them. In child-list mode the map of instance ids filters that list; a change
 * to the map shows only at the next horizontal pass.
 */
#include "ui/layout/CustomLayoutGroup.h"

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

void CustomLayoutGroup::AddChild(int32_t instanceId) {
    layoutChilds_[instanceId] = true;
}

void CustomLayoutGroup::RemoveChild(int32_t instanceId) {
    // Writes false even for an id that was never added, so entries pile up until ClearChilds.
    layoutChilds_[instanceId] = false;
}

void CustomLayoutGroup::ClearChilds() {
    layoutChilds_.clear();
}

void CustomLayoutGroup::CalculateLayoutInputHorizontal() {
    if (!useLayoutChildMode_) {
        LayoutGroup::CalculateLayoutInputHorizontal();
        return;
    }
    CollectListedChildren();
    // The base pass is skipped in this mode, so the tracker has to be cleared here.
    m_Tracker.Clear();
}

// Listed children take part whether active or not: the list hands them over
// while it reveals them one by one.
void CustomLayoutGroup::CollectListedChildren() {
    auto& children = rectChildren();
    // Cleared before the null check, so a missing transform leaves an empty list rather than the
    // children of an earlier pass.
    children.clear();
    const Orvel::Transform* t = transform();
    if (!t) return;
    for (Orvel::Transform* child : t->children()) {
        auto* rect = dynamic_cast<Orvel::RectTransform*>(child);
        if (!rect) continue;
        // The key is the game object's id, not the rect's. Children come out in transform order,
        // whatever order they were added in, and find keeps unlisted ids out of the map.
        const auto listed = layoutChilds_.find(rect->gameObject()->GetInstanceID());
        if (listed != layoutChilds_.end() && listed->second) children.push_back(rect);
    }
}

void CustomLayoutGroup::OnDestroy() {
    LayoutGroup::OnDestroy();
    onItemSizeChanged.Clear();
}

void CustomLayoutGroup::SetChildAlongAxisEx(Orvel::RectTransform* rect, int axis, float offset,
                                            float size, float orinSize) {
    SetChildAlongAxis(rect, axis, offset, size);
    CheckOutSizeChange(rect, axis, size, orinSize);
}

void CustomLayoutGroup::CheckOutSizeChange(Orvel::RectTransform* rect, int axis, float size,
                                           float orinSize) {
    // The comparison is exact, with no tolerance: a size of 120 against a record of 100 raises the
    // event with 120, and so does the smallest rounding difference.
    if (size != orinSize && onItemSizeChanged.size() > 0) onItemSizeChanged.Raise(rect, axis, size);
}

void CustomLayoutGroup::SetChildAlongAxisEx2(Orvel::RectTransform* rect, int axis, float offset) {
    SetChildAlongAxisWithScale(rect, axis, offset, 1.0f);
}

void CustomLayoutGroup::SetChildAlongAxisExScale(Orvel::RectTransform* rect, int axis, float offset,
                                                 float scaleFactor) {
    SetChildAlongAxisWithScale(rect, axis, offset, scaleFactor);
}

float CustomLayoutGroup::CombinedPadding(int axis) const {
    // Widened before adding: 2147483647 + 1 gives 2147483648 here, where an int32_t sum would
    // overflow.
    return static_cast<float>(static_cast<int64_t>(LeadingPaddingInt(axis)) +
                              TrailingPaddingInt(axis));
}

float CustomLayoutGroup::LeadingPadding(int axis) const {
    return static_cast<float>(LeadingPaddingInt(axis));
}

float CustomLayoutGroup::TrailingPadding(int axis) const {
    return static_cast<float>(TrailingPaddingInt(axis));
}

int32_t CustomLayoutGroup::LeadingPaddingInt(int axis) const {
    return axis == 0 ? padding().left : padding().top;
}

int32_t CustomLayoutGroup::TrailingPaddingInt(int axis) const {
    return axis == 0 ? padding().right : padding().bottom;
}

void CustomLayoutGroup::ApplyFields(const Orvel::ComponentFields& fields) {
    LayoutGroup::ApplyFields(fields);
    isInCustomScroll_ = fields.GetBool("isInCustomScroll", isInCustomScroll_);
}

void CustomLayoutGroup::WriteFields(Orvel::ComponentFieldsWriter& fields) const {
    LayoutGroup::WriteFields(fields);
    fields.SetBool("isInCustomScroll", isInCustomScroll_);
}
