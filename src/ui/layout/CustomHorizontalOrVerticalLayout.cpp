/*
 * Measures and places items in a row or column, from the real children or, in a custom scroll,
 * with the help of size records. CalcAlongAxis reports the totals of an axis; SetChildrenAlongAxis
 * reads them back and turns the rect's room into t, a blend between minimum and preferred size,
 * and a multiplier for flexible sizes, so the calculation has to come first. Sums over the records
 * are kept in recordTotals_ and recordAdvance_, which RecordsChanged drops.
 */
#include "ui/layout/CustomHorizontalOrVerticalLayout.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "engine/ui/EnumField.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"
#include "ui/layout/ListLayoutMath.h"

using Orvel::RectTransform;

namespace {

float Clamp01(float value) {
    // NaN fails both tests and is returned unchanged.
    if (value < 0) return 0;
    if (value > 1) return 1;
    return value;
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}

// lo when value < lo, else hi when value > hi, else value.
float ClampBetween(float value, float lo, float hi) {
    // The order of the tests matters when lo is above hi: with 10 and 8, a value of 5 gives 10 and
    // a value of 12 gives 8. std::clamp has no defined result for such bounds.
    if (value < lo) return lo;
    if (value > hi) return hi;
    return value;
}

size_t WrappedIndex(int64_t index, size_t count) {
    const auto n = static_cast<int64_t>(count);
    // The C++ remainder keeps the sign of the index, so n is added before the second one: -1 with
    // 5 entries gives -1, then 4. The count must not be zero.
    return static_cast<size_t>(((index % n) + n) % n);
}

float RectSize(const RectTransform* rect, int axis) {
    return rect ? rect->rect().size()[axis] : 0;
}

uint32_t Bits(float value) {
    // Comparing bits lets a NaN match itself, so it does not defeat the cache, and keeps 0 and -0
    // apart.
    return std::bit_cast<uint32_t>(value);
}

}  // namespace

void CustomHorizontalOrVerticalLayout::SetTemplatesIndexSizes(const CustomLayoutSizeList& records) {
    // Checked before anything changes, so a throw leaves the layout as it was. The loops over the
    // records dereference them without a test and rely on this.
    if (std::any_of(records.begin(), records.end(), [](const auto& r) { return r == nullptr; }))
        throw std::invalid_argument("CustomHorizontalOrVerticalLayout: a size record is null");
    sizeCtrlMode_ = SizeCtrlMode::sizeMode;
    // The caller may pass the very list kept here, and a vector must not be assigned from its own
    // range; then only the caches need dropping.
    if (&records != &templateSizes_) templateSizes_.assign(records.begin(), records.end());
    isSetReady_ = true;
    RecordsChanged();
}

void CustomHorizontalOrVerticalLayout::RecordsChanged() {
    // The cache keys hold settings, not the contents of the records, so changed sizes go unnoticed
    // until this runs.
    recordTotals_[0].valid = false;
    recordTotals_[1].valid = false;
    recordAdvance_.valid = false;
    recordAdvance_.positions.clear();
}

float CustomHorizontalOrVerticalLayout::GetLenghOffset(int axis) const {
    // A reversed list begins at the far end, so the trailing padding is the one before its first
    // item.
    return reverseArrangement_ ? TrailingPadding(axis) : LeadingPadding(axis);
}

int32_t CustomHorizontalOrVerticalLayout::getHeadIndexByLength(float hiddenLength, int axis) const {
    return ListLayoutMath::HeadIndexByLength(templateSizes_, {axis, ScaleFlag(axis)},
                                             GetLenghOffset(axis), spacing_, hiddenLength);
}

int32_t CustomHorizontalOrVerticalLayout::getTailIndexByLength(float hiddenLength, int axis) const {
    return ListLayoutMath::TailIndexByLength(templateSizes_, {axis, ScaleFlag(axis)},
                                             GetLenghOffset(axis), spacing_, hiddenLength);
}

float CustomHorizontalOrVerticalLayout::getHiddenLengthByIndex(int32_t index, int axis) const {
    return ListLayoutMath::HiddenLengthByIndex(templateSizes_, {axis, ScaleFlag(axis)},
                                               GetLenghOffset(axis), spacing_, index);
}

float CustomHorizontalOrVerticalLayout::GetPreCalcTotalSize(int axis) const {
    return ListLayoutMath::PreCalcTotalSize(templateSizes_, {axis, ScaleFlag(axis)},
                                            CombinedPadding(axis), spacing_);
}

void CustomHorizontalOrVerticalLayout::GetChildSizes(RectTransform* child, int axis,
                                                     bool controlSize, bool childForceExpand,
                                                     float& min, float& preferred,
                                                     float& flexible) const {
    if (controlSize) {
        min = Orvel::LayoutUtility::GetMinSize(child, axis);
        preferred = Orvel::LayoutUtility::GetPreferredSize(child, axis);
        flexible = Orvel::LayoutUtility::GetFlexibleSize(child, axis);
    } else {
        // A child whose size is not controlled has one fixed size. Force expand can still give it
        // a flexible share, which widens its cell; the placing methods then align the child in
        // that cell without resizing it.
        min = child->sizeDelta()[axis];
        preferred = min;
        flexible = 0;
    }
    if (childForceExpand) flexible = std::max(flexible, 1.0f);
}

// The running totals of one axis: across the row or column the largest item
// counts, along it every item and its spacing.
struct CustomHorizontalOrVerticalLayout::AxisTotals {
    bool across;
    float combinedPadding;
    float spacing;
    float min;
    float preferred;
    float flexible = 0;

    void Add(float itemMin, float itemPreferred, float itemFlexible) {
        // With padding 20, spacing 10 and items of 50 and 80, across gives 80 + 20 = 100. Along
        // starts at the padding and gives 20 + 60 + 90 = 170, which still holds a spacing after
        // the last item.
        if (across) {
            min = std::max(min, itemMin + combinedPadding);
            preferred = std::max(preferred, itemPreferred + combinedPadding);
            flexible = std::max(flexible, itemFlexible);
        } else {
            min += itemMin + spacing;
            preferred += itemPreferred + spacing;
            flexible += itemFlexible;
        }
    }
};

// A kept total is reused only for the same records and the same inputs, so
// it equals a fresh walk bit for bit.
void CustomHorizontalOrVerticalLayout::SumRecords(int axis, AxisTotals& totals) {
    const bool scaled = ScaleFlag(axis);
    const SumKey key{Bits(totals.combinedPadding), Bits(totals.spacing), 0, 0,
                     static_cast<uint8_t>((totals.across ? 1 : 0) | (scaled ? 2 : 0))};
    RecordTotals& cache = recordTotals_[axis == 0 ? 0 : 1];
    if (cache.valid && cache.key == key) {
        // The totals are overwritten, not added to. That works because they start out as the
        // padding, which is part of the key.
        totals.min = cache.min;
        totals.preferred = cache.preferred;
        totals.flexible = cache.flexible;
        return;
    }
    for (const auto& record : templateSizes_) {
        const float scale = scaled ? record->localScale[axis] : 1;
        totals.Add(record->min[axis] * scale, record->preferred[axis] * scale,
                   record->flexible[axis] * scale);
    }
    cache = {true, key, totals.min, totals.preferred, totals.flexible};
}

void CustomHorizontalOrVerticalLayout::CalcAlongAxis(int axis, bool isVertical) {
    // Readiness is taken over here and not in SetChildrenAlongAxis, so records handed over between
    // the two steps do not start a placement before any totals were calculated.
    isReady_ = isSetReady_;
    if (!isReady_) return;
    // For a row (isVertical false) axis 1 is across and axis 0 along; for a column it is the other
    // way round.
    const bool across = (axis == 1) != isVertical;
    const float combinedPadding = CombinedPadding(axis);
    AxisTotals totals{across, combinedPadding, spacing_, combinedPadding, combinedPadding};
    const bool scaled = ScaleFlag(axis);
    if (isInCustomScroll()) {
        // The children in a custom scroll cover only part of the list, so the totals come from the
        // records and the children are not measured.
        if (InSizeMode()) SumRecords(axis, totals);
    } else {
        for (RectTransform* child : rectChildren()) {
            float min, preferred, flexible;
            GetChildSizes(child, axis, ControlSize(axis), ForceExpand(axis), min, preferred,
                          flexible);
            const float scale = scaled ? child->localScale()[axis] : 1;
            totals.Add(min * scale, preferred * scale, flexible * scale);
        }
    }
    // Only handed-over records take the last spacing off, so real children
    // outside a scroll list keep it.
    if (!across && !templateSizes_.empty()) {
        totals.min -= spacing_;
        totals.preferred -= spacing_;
    }
    // A preferred total below the minimum is raised to it, so the reported range runs upward.
    SetLayoutInputForAxis(totals.min, std::max(totals.min, totals.preferred), totals.flexible,
                          axis);
}

void CustomHorizontalOrVerticalLayout::SetChildrenAlongAxis(int axis, bool isVertical) {
    if (!isReady_) return;
    if ((axis == 1) != isVertical) {
        PlaceAcross(axis);
        return;
    }
    const float size = RectSize(rectTransform(), axis);
    const float totalMin = GetTotalMinSize(axis);
    const float totalPreferred = GetTotalPreferredSize(axis);
    const float totalFlexible = GetTotalFlexibleSize(axis);
    float p = LeadingPadding(axis);
    // With a rect of 500, a preferred total of 400 and a flexible total of 2, the surplus of 100
    // gives a multiplier of 50, and an item of flexible 1 grows by 50. When nothing is flexible,
    // the whole block is moved by the alignment instead.
    const float surplus = size - totalPreferred;
    float multiplier = 0;
    if (surplus > 0) {
        if (totalFlexible == 0)
            p = GetStartOffset(axis, totalPreferred - CombinedPadding(axis));
        else if (totalFlexible > 0)
            multiplier = surplus / totalFlexible;
    }
    float t = 0;
    // A size of 250 between totals of 200 and 300 gives t = 0.5, so each item sits halfway between
    // its own minimum and preferred size. Equal totals would divide by zero, so t then stays 0.
    if (totalMin != totalPreferred) t = Clamp01((size - totalMin) / (totalPreferred - totalMin));
    // The aligned start p goes only to the real children; PlaceAlongRecords works out its own
    // start.
    if (isInCustomScroll())
        PlaceAlongRecords(axis, multiplier, t);
    else
        PlaceAlongChildren(axis, p, multiplier, t);
}

RectTransform* CustomHorizontalOrVerticalLayout::VisitedChild(size_t i, size_t& listIndex) const {
    const auto& children = rectChildren();
    // Reversing changes the visiting order only: with 5 children, i = 0 visits the one at 4.
    // listIndex keeps the place in the list, which PlaceAlongChildren needs to find the matching
    // record. i must be below the number of children.
    listIndex = reverseArrangement_ ? children.size() - 1 - i : i;
    return children[listIndex];
}

void CustomHorizontalOrVerticalLayout::PlaceAcross(int axis) {
    const float size = RectSize(rectTransform(), axis);
    const float innerSize = size - CombinedPadding(axis);
    const float alignment = GetAlignmentOnAxis(axis);
    const bool control = ControlSize(axis);
    for (size_t i = 0; i < rectChildren().size(); ++i) {
        size_t listIndex;
        RectTransform* child = VisitedChild(i, listIndex);
        float min, preferred, flexible;
        GetChildSizes(child, axis, control, ForceExpand(axis), min, preferred, flexible);
        // The upper limit for a flexible child is the full size, so with normal padding it fills
        // the inner room. With 180 inside 200 and a preferred size of 120, a flexible child gets
        // 180 and a rigid one 120; a minimum of 190 would override both.
        const float required = ClampBetween(innerSize, min, flexible > 0 ? size : preferred);
        const float start = GetStartOffset(axis, required);
        if (control) {
            SetChildAlongAxisEx(child, axis, start, required, required);
        } else {
            // Spare room in the cell is split by the alignment: a child of 80 in a cell of 120
            // with alignment 0.5 moves by 20.
            const float offsetInCell = (required - child->sizeDelta()[axis]) * alignment;
            SetChildAlongAxisEx2(child, axis, start + offsetInCell);
        }
    }
}

float CustomHorizontalOrVerticalLayout::PositionBefore(size_t count, int axis, float start,
                                                       float multiplier, float t) {
    // positions[n] is the position before record n. From start 10 with sizes of 50 and spacing 5
    // it holds 10, 65, 120; reversed from 300 it holds 300, 245, 190. Scrolling forward extends
    // the list from its end and scrolling back reads an older entry, so neither sums from the
    // start again. The key covers each setting that enters the sum, and a change to one restarts
    // the list. count must not exceed the number of records.
    const uint8_t flags = static_cast<uint8_t>((axis == 0 ? 0 : 1) | (reverseArrangement_ ? 2 : 0) |
                                               (InSizeMode() ? 4 : 0));
    const SumKey key{Bits(t), Bits(multiplier), Bits(spacing_), Bits(start), flags};
    RecordAdvance& cache = recordAdvance_;
    if (!cache.valid || !(cache.key == key)) {
        cache.valid = true;
        cache.key = key;
        cache.positions.assign(1, start);
    }
    std::vector<float>& positions = cache.positions;
    float p = positions.back();
    for (size_t k = positions.size() - 1; k < count; ++k) {
        const CustomLayoutSize& record = *templateSizes_[k];
        float childSize = 0;
        // Outside size mode a record adds no size, so only the spacing moves the position.
        if (InSizeMode())
            childSize = Lerp(record.min[axis], record.preferred[axis], t) +
                        record.flexible[axis] * multiplier;
        if (reverseArrangement_)
            p -= childSize + spacing_;
        else
            p += childSize + spacing_;
        positions.push_back(p);
    }
    return positions[count];
}

// Every record advances the position; the children stand for the records
// from headIndex on, in list order also when reversed. The records before
// the first child advance it by their recorded sizes, a sum kept between
// passes; the children advance it by their own sizes. A listener of the
// size event may touch the records, so the loop over the children reads its
// bounds and records afresh. Nothing after the last child uses the position.
void CustomHorizontalOrVerticalLayout::PlaceAlongRecords(int axis, float multiplier, float t) {
    const auto& children = rectChildren();
    if (children.empty()) return;
    // A head of zero or less starts at record 0, but the slots below still count from the head:
    // with -2, record 0 belongs to child 2. A head at or past the end of the records places
    // nothing.
    const size_t first =
        headIndex_ <= 0 ? 0 : std::min(static_cast<size_t>(headIndex_), templateSizes_.size());
    if (first >= templateSizes_.size()) return;
    const float start = reverseArrangement_ ? GetTotalPreferredSize(axis) - TrailingPadding(axis)
                                            : LeadingPadding(axis);
    float p = PositionBefore(first, axis, start, multiplier, t);
    const float alignment = GetAlignmentOnAxis(axis);
    const bool control = ControlSize(axis);
    // Fixed for the whole loop, so records and children stay paired even if a listener moves
    // headIndex_.
    const int64_t head = headIndex_;
    for (size_t k = first; k < templateSizes_.size(); ++k) {
        const int64_t slot = static_cast<int64_t>(k) - head;
        if (slot >= static_cast<int64_t>(children.size())) break;
        // Copied, as a listener called during the placement may replace the list that holds it.
        const CustomLayoutSize record = *templateSizes_[k];
        RectTransform* child = children[static_cast<size_t>(slot)];
        float min, preferred, flexible;
        GetChildSizes(child, axis, control, ForceExpand(axis), min, preferred, flexible);
        const float childSize = Lerp(min, preferred, t) + flexible * multiplier;
        // When reversed, p is the far edge of the item, so its size comes off to get the near one:
        // at p = 390, a child of 50 is placed at 340.
        const float edge = reverseArrangement_ ? childSize : 0;
        if (control) {
            SetChildAlongAxisEx(child, axis, p - edge, childSize, record.preferred[axis]);
        } else {
            const float own = child->sizeDelta()[axis];
            // The child keeps its own size and is aligned within the room that childSize gives it.
            SetChildAlongAxisEx(child, axis, p - edge + (childSize - own) * alignment, own,
                                record.preferred[axis]);
        }
        if (reverseArrangement_)
            p -= childSize + spacing_;
        else
            p += childSize + spacing_;
    }
}

void CustomHorizontalOrVerticalLayout::PlaceAlongChildren(int axis, float p, float multiplier,
                                                          float t) {
    const float alignment = GetAlignmentOnAxis(axis);
    const bool control = ControlSize(axis);
    const bool scaled = ScaleFlag(axis);
    for (size_t i = 0; i < rectChildren().size(); ++i) {
        size_t listIndex;
        RectTransform* child = VisitedChild(i, listIndex);
        float min, preferred, flexible;
        GetChildSizes(child, axis, control, ForceExpand(axis), min, preferred, flexible);
        const float scale = scaled ? child->localScale()[axis] : 1;
        const float childSize = Lerp(min, preferred, t) + flexible * multiplier;
        if (control) {
            float orinSize = childSize;
            if (!templateSizes_.empty()) {
                // With head 8 and 10 records, the child at 3 gives 11 and wraps to record 1; a
                // negative head wraps as well. The test for an empty list above keeps the divisor
                // from being zero.
                const size_t k = WrappedIndex(static_cast<int64_t>(listIndex) + headIndex_,
                                              templateSizes_.size());
                orinSize = templateSizes_[k]->preferred[axis];
            }
            SetChildAlongAxisEx(child, axis, p, childSize, orinSize);
        } else {
            const float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignment;
            SetChildAlongAxisEx2(child, axis, p + offsetInCell);
        }
        // The scale enters the advance just as CalcAlongAxis put it into the totals; without it
        // the items would drift away from the length reported. The size given to the child itself
        // stays unscaled.
        p += childSize * scale + spacing_;
    }
}

void CustomHorizontalOrVerticalLayout::ApplyFields(const Orvel::ComponentFields& fields) {
    CustomLayoutGroup::ApplyFields(fields);
    sizeCtrlMode_ =
        Orvel::detail::EnumField(fields, "sizeCtrlMode", sizeCtrlMode_, SizeCtrlMode::normal);
    ApplySettings(fields);
    // Loading this as true lets the layout run without a call to SetTemplatesIndexSizes, because
    // CalcAlongAxis asks only for the flag.
    isSetReady_ = fields.GetBool("isSetReady", isSetReady_);
}

void CustomHorizontalOrVerticalLayout::WriteFields(Orvel::ComponentFieldsWriter& fields) const {
    CustomLayoutGroup::WriteFields(fields);
    // The mode is stored as its number, so the order of the enum is part of the stored form.
    fields.SetInt("sizeCtrlMode", static_cast<int32_t>(sizeCtrlMode_));
    WriteSettings(fields);
    fields.SetBool("isSetReady", isSetReady_);
}
