/*
 * Works out the cell counts of a grid, the sizes it reports and the places of its children.
 * CalculateActuleCellCount derives the counts from totalCount_, the constraint and the rect, and
 * the index and length questions as well as PlaceCells rely on the stored result.
 * CalculateLayoutInputHorizontal settles the total and resetSize_, which the vertical input and
 * SetCellsAlongAxis read, so it has to come before them in a pass.
 */
#include "ui/layout/CustomGridLayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/EnumField.h"
#include "engine/ui/RectTransform.h"
#include "ui/layout/ListLayoutMath.h"

using namespace ListLayoutMath;
using Orvel::RectTransform;

void CustomGridLayoutGroup::SetConstraintCount(int32_t v) {
    // The count is used as a divisor, so zero or less must not be stored.
    SetProperty(constraintCount_, std::max(1, v));
}

void CustomGridLayoutGroup::SetTotalCount(int32_t v) {
    // Outside a custom scroll the next CalculateLayoutInputHorizontal replaces this total with the
    // number of children.
    totalCount_ = v;
    CalculateActuleCellCount();
}

float CustomGridLayoutGroup::RectSize(int axis) const {
    const RectTransform* rect = rectTransform();
    return rect ? rect->rect().size()[axis] : 0;
}

int32_t CustomGridLayoutGroup::PreferredColumnsOfWidth() const {
    return PreferredCellCount(RectSize(0) - CombinedPadding(0), cellSize_.x, spacing_.x);
}

void CustomGridLayoutGroup::CalculateActuleCellCount() {
    const int32_t total = totalCount_;
    int32_t cellCountX = 1;
    int32_t cellCountY = 1;
    switch (constraint_) {
        case Constraint::FixedColumnCount:
            cellCountX = constraintCount_;
            cellCountY = RoundedUpQuotient(total, constraintCount_);
            break;
        case Constraint::FixedRowCount:
            cellCountY = constraintCount_;
            cellCountX = RoundedUpQuotient(total, constraintCount_);
            break;
        case Constraint::Flexible:
            cellCountX =
                FittingCellCount(RectSize(0) - CombinedPadding(0), cellSize_.x, spacing_.x);
            cellCountY =
                FittingCellCount(RectSize(1) - CombinedPadding(1), cellSize_.y, spacing_.y);
            break;
    }
    // The counts so far are only what the constraint or the rect asks for; the stored ones also
    // take in the fill direction and the total. cellsPerMainAxis_ is the length at which
    // PlaceCells wraps to the next line.
    const GridCounts counts =
        ActualCellCounts(cellCountX, cellCountY, startAxis_ == Axis::Vertical, total);
    actualCellCountX_ = counts.actualCellCountX;
    actualCellCountY_ = counts.actualCellCountY;
    cellsPerMainAxis_ = counts.cellsPerMainAxis;
}

int32_t CustomGridLayoutGroup::GetPreferredCounts(int32_t total) const {
    // The argument matters only for a fixed row count; a fixed column count is the answer itself,
    // and Flexible goes by the rect's width.
    switch (constraint_) {
        case Constraint::FixedColumnCount:
            return constraintCount_;
        case Constraint::FixedRowCount:
            return CeilQuotientLessEpsilon(total, constraintCount_);
        case Constraint::Flexible:
            break;
    }
    return PreferredColumnsOfWidth();
}

int32_t CustomGridLayoutGroup::GetPreferredColumns(float viewSize, int axis) const {
    // axis is the scroll axis, while the cells counted lie across it. For a vertical scroll (1)
    // viewSize is therefore a width and is paired with the horizontal padding, cell width and
    // spacing.
    if (constraint_ == Constraint::Flexible) {
        if (axis == 1)
            return PreferredCellCount(viewSize - CombinedPadding(0), cellSize_.x, spacing_.x);
        return PreferredCellCount(viewSize - CombinedPadding(1), cellSize_.y, spacing_.y);
    }
    const int32_t q = CeilQuotientLessEpsilon(totalCount_, constraintCount_);
    // Across a vertical scroll: the fixed count when it counts columns that
    // fill rows first, or rows that fill columns first.
    const bool fixedAcrossVertical =
        (constraint_ == Constraint::FixedColumnCount) == (startAxis_ == Axis::Horizontal);
    // With 3 fixed columns and a horizontal start axis, a vertical scroll gets 3 and a horizontal
    // one gets q. Changing only the start axis swaps the two.
    if (axis == 1) return fixedAcrossVertical ? constraintCount_ : q;
    return fixedAcrossVertical ? q : constraintCount_;
}

float CustomGridLayoutGroup::GetLenghOffset(int axis) const {
    const bool right = startCorner_ == Corner::UpperRight || startCorner_ == Corner::LowerRight;
    const bool lower = startCorner_ == Corner::LowerLeft || startCorner_ == Corner::LowerRight;
    if (axis == 0) return right ? TrailingPadding(0) : LeadingPadding(0);
    return lower ? TrailingPadding(1) : LeadingPadding(1);
}

int32_t CustomGridLayoutGroup::getHeadIndexByLength(float hiddenLength, int axis) const {
    // Padding, cell size and spacing are read live, but cellsPerMainAxis_ dates from the last
    // CalculateActuleCellCount, so a new constraint shows here only after that has run again.
    return GridHeadIndexByLength(hiddenLength, GetLenghOffset(axis), Step(axis), cellsPerMainAxis_);
}

int32_t CustomGridLayoutGroup::getTailIndexByLength(float hiddenLength, int axis) const {
    return GridTailIndexByLength(hiddenLength, GetLenghOffset(axis), Step(axis), cellsPerMainAxis_,
                                 totalCount_);
}

float CustomGridLayoutGroup::getHiddenLengthByIndex(int32_t index, int axis) const {
    // Lines stack across the start axis: they are rows when cells fill horizontally and columns
    // when they fill vertically.
    const int32_t lines = startAxis_ == Axis::Horizontal ? actualCellCountY_ : actualCellCountX_;
    return GridHiddenLengthByIndex(index, GetLenghOffset(axis), Step(axis), lines,
                                   cellsPerMainAxis_);
}

float CustomGridLayoutGroup::GetPreCalcTotalSize(int axis) const {
    const int32_t cells = axis == 0 ? actualCellCountX_ : actualCellCountY_;
    return GridPreCalcTotalSize(CombinedPadding(axis), Step(axis), spacing_[axis], cells);
}

void CustomGridLayoutGroup::CalculateLayoutInputHorizontal() {
    CustomLayoutGroup::CalculateLayoutInputHorizontal();
    // In a custom scroll the children are only a window on the items, so the total set from
    // outside is kept; elsewhere the children are the items.
    const int32_t total =
        isInCustomScroll() ? totalCount_ : ClampToInt(static_cast<int64_t>(rectChildren().size()));
    totalCount_ = total;
    CalculateActuleCellCount();
    // lastCount_ starts at -1, so the first pass resets for a total of zero too. Later a pass
    // resets only when the total changed or alwaysReset_ is set; otherwise the reported sizes and
    // startOffset_ stay as they were.
    resetSize_ = lastCount_ != total ? true : alwaysReset_;
    lastCount_ = total;
    if (!resetSize_) return;
    int32_t minColumns = 1;
    int32_t preferredColumns = 1;
    switch (constraint_) {
        case Constraint::FixedColumnCount:
            minColumns = preferredColumns = constraintCount_;
            break;
        case Constraint::FixedRowCount:
            minColumns = preferredColumns = CeilQuotientLessEpsilon(total, constraintCount_);
            break;
        case Constraint::Flexible:
            // The minimum stays at one column while the preferred width aims at a square: 10 items
            // have a root of about 3.16 and so prefer 4 columns.
            preferredColumns = CeilToInt(std::sqrt(static_cast<double>(total)));
            break;
    }
    const float padding = CombinedPadding(0);
    // Each step includes a spacing, so one is taken off for the last column: 3 columns of 100 with
    // spacing 10 give 330 - 10 = 320 plus padding.
    SetLayoutInputForAxis(padding + Step(0) * static_cast<float>(minColumns) - spacing_.x,
                          padding + Step(0) * static_cast<float>(preferredColumns) - spacing_.x, -1,
                          0);
}

void CustomGridLayoutGroup::CalculateLayoutInputVertical() {
    if (!resetSize_) return;
    int32_t minRows = 1;
    switch (constraint_) {
        case Constraint::FixedColumnCount:
            minRows = CeilQuotientLessEpsilon(totalCount_, constraintCount_);
            break;
        case Constraint::FixedRowCount:
            minRows = constraintCount_;
            break;
        case Constraint::Flexible:
            // The rows depend on the rect's width at this moment, so the horizontal layout has to
            // be applied first, or they are counted for an old width.
            minRows = CeilQuotient(totalCount_, PreferredColumnsOfWidth());
            break;
    }
    const float size = CombinedPadding(1) + Step(1) * static_cast<float>(minRows) - spacing_.y;
    SetLayoutInputForAxis(size, size, -1, 1);
}

void CustomGridLayoutGroup::SetCellsAlongAxis(int axis) {
    if (axis == 0) {
        // The horizontal pass sets only anchors and size. Positions on both axes wait for the
        // vertical pass, as the counts may depend on width and height together.
        for (RectTransform* child : rectChildren()) {
            m_Tracker.Add(this, child,
                          Orvel::DrivenTransformProperties::Anchors |
                              Orvel::DrivenTransformProperties::AnchoredPosition |
                              Orvel::DrivenTransformProperties::SizeDelta);
            child->SetAnchorMin({0, 1});
            child->SetAnchorMax({0, 1});
            child->SetSizeDelta(cellSize_);
        }
        return;
    }
    if (resetSize_) {
        // The rect may have changed since the input was calculated, and Flexible counts follow it,
        // so they are taken again before the block is aligned.
        CalculateActuleCellCount();
        // Size of the cells without padding: 3 cells of 100 with spacing 10 take 300 + 20 = 320.
        const auto block = [this](int a, int32_t cells) {
            return static_cast<float>(cells) * cellSize_[a] +
                   static_cast<float>(static_cast<int64_t>(cells) - 1) * spacing_[a];
        };
        startOffset_ = {GetStartOffset(0, block(0, actualCellCountX_)),
                        GetStartOffset(1, block(1, actualCellCountY_))};
    }
    // PlaceCells divides by cellsPerMainAxis_, so zero has to stop here.
    if (cellsPerMainAxis_ == 0 || rectChildren().empty()) return;
    PlaceCells();
}

// Cells are placed with SetChildAlongAxis directly: a grid never reports a
// size change, not even for a NaN cell size (which differs from itself).
void CustomGridLayoutGroup::PlaceCells() {
    const int64_t cells = cellsPerMainAxis_;
    const bool right = startCorner_ == Corner::UpperRight || startCorner_ == Corner::LowerRight;
    const bool lower = startCorner_ == Corner::LowerLeft || startCorner_ == Corner::LowerRight;
    const auto& children = rectChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        // The child's item number, in 64 bits so that the sum cannot overflow. With headIndex_ 7
        // and 3 cells per row, the first child is item 7 and lands at x = 1, y = 2.
        const int64_t idx = static_cast<int64_t>(i) + headIndex_;
        int64_t x = startAxis_ == Axis::Horizontal ? idx % cells : idx / cells;
        int64_t y = startAxis_ == Axis::Horizontal ? idx / cells : idx % cells;
        // A right or lower start corner mirrors the place within the counted cells: with 3
        // columns, x = 0 becomes 2.
        if (right) x = int64_t{actualCellCountX_} - 1 - x;
        if (lower) y = int64_t{actualCellCountY_} - 1 - y;
        SetChildAlongAxis(children[i], 0, startOffset_.x + Step(0) * static_cast<float>(x),
                          cellSize_.x);
        SetChildAlongAxis(children[i], 1, startOffset_.y + Step(1) * static_cast<float>(y),
                          cellSize_.y);
    }
}

void CustomGridLayoutGroup::ApplyFields(const Orvel::ComponentFields& fields) {
    CustomLayoutGroup::ApplyFields(fields);
    using Orvel::detail::EnumField;
    startCorner_ = EnumField(fields, "startCorner", startCorner_, Corner::LowerRight);
    startAxis_ = EnumField(fields, "startAxis", startAxis_, Axis::Vertical);
    cellSize_ = fields.GetVector2("cellSize", cellSize_);
    spacing_ = fields.GetVector2("spacing", spacing_);
    constraint_ = EnumField(fields, "constraint", constraint_, Constraint::FixedRowCount);
    // Loading does not go through SetConstraintCount, so the lower limit of 1 is applied here as
    // well.
    constraintCount_ = std::max(1, fields.GetInt("constraintCount", constraintCount_));
}

void CustomGridLayoutGroup::WriteFields(Orvel::ComponentFieldsWriter& fields) const {
    CustomLayoutGroup::WriteFields(fields);
    // Enums are stored as their numbers, so renumbering one changes the meaning of stored fields.
    fields.SetInt("startCorner", static_cast<int32_t>(startCorner_));
    fields.SetInt("startAxis", static_cast<int32_t>(startAxis_));
    fields.SetVector2("cellSize", cellSize_);
    fields.SetVector2("spacing", spacing_);
    fields.SetInt("constraint", static_cast<int32_t>(constraint_));
    fields.SetInt("constraintCount", constraintCount_);
}
