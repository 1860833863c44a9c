/*
 * Wraps items into lines by width and places them line by line from the top. The vertical input
 * pass rebuilds the line table from the records in a scroll list, or from the real children
 * outside one. Placement and the index questions then read that table, so they give results for
 * the records and width of that pass until it runs again. Changing the head index needs only a new
 * placement, since line breaking does not use it.
 */
#include "ui/layout/CustomXFlowLayout.h"

#include <algorithm>
#include <stdexcept>

#include "engine/ui/RectTransform.h"

using Orvel::RectTransform;
using Orvel::Vector2;
using Orvel::Vector3;

void CustomXFlowLayout::SetTemplatesIndexSizes(const CustomLayoutSizeList& records) {
    if (std::any_of(records.begin(), records.end(), [](const auto& r) { return r == nullptr; }))
        throw std::invalid_argument("CustomXFlowLayout: a size record is null");
    // Assigning a vector from its own range is undefined, so a caller passing back templateSizes()
    // is left with the list as it is. The line table stays as it was until the next vertical input
    // pass.
    if (&records != &templateSizes_) templateSizes_.assign(records.begin(), records.end());
}

int32_t CustomXFlowLayout::getHeadIndexByLength(float hiddenLength) const {
    return ListLayoutMath::FlowHeadIndexByLength(lineIndexs_, LeadingPadding(1), spacing_.y,
                                                 hiddenLength);
}

int32_t CustomXFlowLayout::getTailIndexByLength(float hiddenLength) const {
    return ListLayoutMath::FlowTailIndexByLength(
        lineIndexs_, LeadingPadding(1), spacing_.y, hiddenLength,
        ListLayoutMath::ClampToInt(static_cast<int64_t>(templateSizes_.size())));
}

float CustomXFlowLayout::getHiddenLengthByIndex(int32_t index) const {
    return ListLayoutMath::FlowHiddenLengthByIndex(lineIndexs_, LeadingPadding(1), spacing_.y,
                                                   index);
}

ListLayoutMath::FlowShape CustomXFlowLayout::Shape(float contentWidth) const {
    // The values are matched by position, so their order has to follow the fields of FlowShape;
    // swapping the two paddings or the two flags would still compile.
    return {contentWidth, CombinedPadding(0), CombinedPadding(1),
            spacing_,     childScaleWidth_,   childScaleHeight_};
}

// Breaks the records afresh without touching the line table of the last pass.
float CustomXFlowLayout::GetPreCalcTotalSize(int /*axis*/) const {
    return ListLayoutMath::FlowPreCalcTotalSize(templateSizes_, Shape(RectWidth()));
}

void CustomXFlowLayout::CalculateContents(Vector2& total, float contentWidth, float& takedWidth,
                                          float& thisHeight, int32_t& lineIndex, int32_t index,
                                          Vector2 size) {
    // The state holds copies of the caller's running values, so they are written back after the
    // break. The line table is the member itself, which means a call from outside a pass changes
    // what placement and the index questions read.
    ListLayoutMath::FlowBreakState state{total, takedWidth, thisHeight, lineIndex};
    ListLayoutMath::BreakFlowLine(state, contentWidth, CombinedPadding(0), spacing_, index, size,
                                  &lineIndexs_);
    total = state.total;
    takedWidth = state.takedWidth;
    thisHeight = state.thisHeight;
    lineIndex = state.lineIndex;
}

float CustomXFlowLayout::RectWidth() const {
    const RectTransform* rect = rectTransform();
    // Without a rect the width counts as 0.
    return rect ? rect->rect().width : 0;
}

Vector2 CustomXFlowLayout::ChildSize(const RectTransform* child) const {
    const Vector2 size = child->sizeDelta();
    const Vector3 scale = child->localScale();
    return {childScaleWidth_ ? size.x * scale.x : size.x,
            childScaleHeight_ ? size.y * scale.y : size.y};
}

void CustomXFlowLayout::CalculateLayoutInputVertical() {
    // Breaking depends on the current width, so the rect's width has to be settled before this
    // pass.
    const float width = RectWidth();
    ListLayoutMath::FlowBreakState state;
    // The totals start from the full width and the top and bottom padding; the lines are added to
    // that.
    state.total = {width, CombinedPadding(1)};
    lineIndexs_.clear();
    const float padding = CombinedPadding(0);
    // The records cover every item of the list while the children are only the few that exist, so
    // the scroll case must not measure children.
    if (isInCustomScroll()) {
        int32_t index = 0;
        for (const auto& record : templateSizes_)
            ListLayoutMath::BreakFlowLine(
                state, width, padding, spacing_, index++,
                ListLayoutMath::FlowRecordSize(*record, childScaleWidth_, childScaleHeight_),
                &lineIndexs_);
    } else {
        int32_t index = 0;
        for (const RectTransform* child : rectChildren())
            ListLayoutMath::BreakFlowLine(state, width, padding, spacing_, index++,
                                          ChildSize(child), &lineIndexs_);
    }
    // Gaps lie only between lines, so one spacing comes off again.
    state.total.y -= spacing_.y;
    // Both axes are reported here because the breaking yields both totals at once. Minimum and
    // preferred are equal and flexible is 0, so the layout asks for no extra space.
    SetLayoutInputForAxis(state.total.x, state.total.x, 0, 0);
    SetLayoutInputForAxis(state.total.y, state.total.y, 0, 1);
}

void CustomXFlowLayout::PlaceChild(RectTransform* child, float x, float y) {
    const Vector3 scale = child->localScale();
    // With its scale flag off, an axis is placed with factor 1, whatever the child's own scale is.
    SetChildAlongAxisExScale(child, 0, x, childScaleWidth_ ? scale.x : 1);
    SetChildAlongAxisExScale(child, 1, y, childScaleHeight_ ? scale.y : 1);
}

// In a scroll list the children stand for the items from headIndex on and
// every recorded width advances the line; the lines are those of the last
// vertical input, so an item beyond the records (or children) is skipped.
void CustomXFlowLayout::SetLayoutVertical() {
    const float width = RectWidth();
    const float alignment = GetAlignmentOnAxis(0);
    const auto& children = rectChildren();
    const bool inScroll = isInCustomScroll();
    // Counts the children handed out across all lines, so it must not restart with each line.
    size_t cursor = 0;
    float y = LeadingPadding(1);
    for (const LineInfo& line : lineIndexs_) {
        float x = alignment * (width - CombinedPadding(0) - line.requireSpace) + LeadingPadding(0);
        for (const int32_t item : line.items) {
            const auto k = static_cast<size_t>(item);
            // Items before the head get no child but still advance x. With records 50 wide,
            // spacing 10 and head index 2, the first child lands 120 right of the line's start.
            if (inScroll) {
                if (cursor < children.size() && item >= headIndex_)
                    PlaceChild(children[cursor++], x, y);
                if (k < templateSizes_.size()) x += templateSizes_[k]->preferred.x + spacing_.x;
            } else if (k < children.size()) {
                PlaceChild(children[k], x, y);
                x += children[k]->sizeDelta().x + spacing_.x;
            }
        }
        y += line.maxHeight + spacing_.y;
    }
}

void CustomXFlowLayout::ApplyFields(const Orvel::ComponentFields& fields) {
    CustomLayoutGroup::ApplyFields(fields);
    // The members are set directly, without the SetProperty call that the setters make.
    spacing_ = fields.GetVector2("spacing", spacing_);
    childScaleWidth_ = fields.GetBool("childScaleWidth", childScaleWidth_);
    childScaleHeight_ = fields.GetBool("childScaleHeight", childScaleHeight_);
}

void CustomXFlowLayout::WriteFields(Orvel::ComponentFieldsWriter& fields) const {
    CustomLayoutGroup::WriteFields(fields);
    fields.SetVector2("spacing", spacing_);
    fields.SetBool("childScaleWidth", childScaleWidth_);
    fields.SetBool("childScaleHeight", childScaleHeight_);
}
