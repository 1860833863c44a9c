/*
 * Arranges the children in equal cells, filling line after line along the start axis. The
 * horizontal input step runs the base class's step before it reads the child list, and the later
 * steps use that list. The horizontal pass sizes the children; the vertical pass then derives rows
 * and columns from the group's rect or the constraint and places the children on both axes. The
 * order matters, because a flexible grid works out its height from the width it already has.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ui/EnumField.h"
#include "engine/ui/RectTransform.h"

namespace Orvel {

namespace {

constexpr int32_t kLargestInt = std::numeric_limits<int32_t>::max();

int32_t CeilToInt(float v) {
    // Casting a floating-point value outside the range of int32_t is undefined, hence the
    // saturating conversion.
    return SaturatingToInt(std::ceil(static_cast<double>(v)));
}

int32_t FloorToInt(float v) {
    return SaturatingToInt(std::floor(static_cast<double>(v)));
}

// Lines needed for count cells at perLine cells a line.
int32_t LinesFor(int32_t count, int32_t perLine) {
    // The 0.001 keeps rounding error from adding a line to an exact fit. 6 cells at 3 a line give
    // 1.999 and so 2 lines; 7 give about 2.332 and so 3; no cells give 0.
    return CeilToInt(static_cast<float>(count) / static_cast<float>(perLine) - 0.001f);
}

// Cells that fit a line of the given length (at least 1).
int32_t CellsFitting(float length, float cell, float spacing) {
    // n cells take n steps less one spacing, so adding a spacing to the length makes it whole
    // steps. Length 320 with cell 100 and spacing 10 gives 330.001 / 110, so 3 cells; the 0.001
    // guards that exact fit against rounding. Length 50 gives 0, raised to 1.
    return std::max(1, FloorToInt((length + spacing + 0.001f) / (cell + spacing)));
}

}  // namespace

void GridLayoutGroup::SetConstraintCount(int32_t v) {
    // Kept at 1 or more because the layout divides by it.
    SetProperty(constraintCount_, std::max(1, v));
}

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const auto count = static_cast<int32_t>(rectChildren().size());
    int32_t minColumns = 0;
    int32_t preferredColumns = 0;
    if (constraint_ == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = constraintCount_;
    } else if (constraint_ == Constraint::FixedRowCount) {
        minColumns = preferredColumns = LinesFor(count, constraintCount_);
    } else {
        // A flexible grid can shrink to one column but prefers to be about square: 10 children
        // have a root of about 3.16 and so ask for 4 columns.
        minColumns = 1;
        preferredColumns = CeilToInt(std::sqrt(static_cast<float>(count)));
    }
    const auto horizontal = static_cast<float>(padding().horizontal());
    const float step = cellSize_.x + spacing_.x;
    // Each step includes a spacing, so the one after the last column is taken off. Three columns
    // of 100 with spacing 10 and padding 20 need 20 + 330 - 10 = 340.
    SetLayoutInputForAxis(horizontal + step * static_cast<float>(minColumns) - spacing_.x,
                          horizontal + step * static_cast<float>(preferredColumns) - spacing_.x, -1,
                          0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    const auto count = static_cast<int32_t>(rectChildren().size());
    int32_t minRows = 0;
    if (constraint_ == Constraint::FixedColumnCount) {
        minRows = LinesFor(count, constraintCount_);
    } else if (constraint_ == Constraint::FixedRowCount) {
        minRows = constraintCount_;
    } else {
        const RectTransform* self = rectTransform();
        // The width must already be settled by the horizontal pass. At 340 with padding 20, cells
        // of 100 and spacing 10, 3 columns fit, so 10 children need 4 rows.
        const float width = self ? self->rect().width : 0;
        const int32_t cellCountX = CellsFitting(width - static_cast<float>(padding().horizontal()),
                                                cellSize_.x, spacing_.x);
        minRows = CeilToInt(static_cast<float>(count) / static_cast<float>(cellCountX));
    }
    const float minSpace = static_cast<float>(padding().vertical()) +
                           (cellSize_.y + spacing_.y) * static_cast<float>(minRows) - spacing_.y;
    // Minimum and preferred are the same, since the number of rows is already decided at this
    // point.
    SetLayoutInputForAxis(minSpace, minSpace, -1, 1);
}

void GridLayoutGroup::SetLayoutHorizontal() {
    SetCellsAlongAxis(0);
}

void GridLayoutGroup::SetLayoutVertical() {
    SetCellsAlongAxis(1);
}

// Sizes are set for the horizontal axis, both positions for the vertical one:
// positions do not change the children's layout, so horizontal still comes
// entirely before vertical.
void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    // A copy, so the loops run over a steady list even if setting a child changes the group's own.
    // The IsNull tests catch children destroyed meanwhile.
    const std::vector<RectTransform*> children = rectChildren();
    const auto count = static_cast<int32_t>(children.size());
    if (axis == 0) {
        for (RectTransform* rect : children) {
            if (IsNull(rect)) continue;
            m_Tracker.Add(this, rect,
                          DrivenTransformProperties::Anchors |
                              DrivenTransformProperties::AnchoredPosition |
                              DrivenTransformProperties::SizeDelta);
            // Both anchors sit on one point, the parent's top left, which makes the size delta the
            // size itself.
            rect->SetAnchorMin({0, 1});
            rect->SetAnchorMax({0, 1});
            rect->SetSizeDelta(cellSize_);
        }
        // Placement waits for the vertical call, because a flexible grid needs both the width and
        // the height of the group to split the cells.
        return;
    }
    const RectTransform* self = rectTransform();
    const Vector2 size = self ? self->rect().size() : Vector2{};
    int32_t cellCountX = 1;
    int32_t cellCountY = 1;
    if (constraint_ == Constraint::FixedColumnCount) {
        cellCountX = constraintCount_;
        // Division rounded up in integers: 10 children in 4 columns give 2 + 1 = 3 rows, and 8
        // give 2. With no more children than columns, the single row stays.
        if (count > cellCountX) cellCountY = count / cellCountX + (count % cellCountX > 0 ? 1 : 0);
    } else if (constraint_ == Constraint::FixedRowCount) {
        cellCountY = constraintCount_;
        if (count > cellCountY) cellCountX = count / cellCountY + (count % cellCountY > 0 ? 1 : 0);
    } else {
        // A step of 0 or less (or NaN) fits any number of cells in a line.
        cellCountX = cellSize_.x + spacing_.x > 0
                         ? CellsFitting(size.x - static_cast<float>(padding().horizontal()),
                                        cellSize_.x, spacing_.x)
                         : kLargestInt;
        cellCountY = cellSize_.y + spacing_.y > 0
                         ? CellsFitting(size.y - static_cast<float>(padding().vertical()),
                                        cellSize_.y, spacing_.y)
                         : kLargestInt;
    }

    // The remainder selects mirrored columns and the quotient mirrored rows, so a corner value of
    // 3 mirrors both.
    const int32_t cornerX = static_cast<int32_t>(startCorner_) % 2;
    const int32_t cornerY = static_cast<int32_t>(startCorner_) / 2;
    int32_t cellsPerMainAxis, actualCellCountX, actualCellCountY;
    // For an empty group the upper bound 0 lies below the lower bound 1, which std::clamp does not
    // allow. Here a count of 3 then becomes 0.
    auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; };
    if (startAxis_ == Axis::Horizontal) {
        cellsPerMainAxis = cellCountX;
        // Cut down to the cells in use, so that the block is aligned by its real extent: 3
        // children where 5 columns fit take 3 columns and 1 row.
        actualCellCountX = clamp(cellCountX, 1, count);
        actualCellCountY =
            clamp(cellCountY, 1,
                  CeilToInt(static_cast<float>(count) / static_cast<float>(cellsPerMainAxis)));
    } else {
        cellsPerMainAxis = cellCountY;
        actualCellCountY = clamp(cellCountY, 1, count);
        actualCellCountX =
            clamp(cellCountX, 1,
                  CeilToInt(static_cast<float>(count) / static_cast<float>(cellsPerMainAxis)));
    }

    // Spacing lies only between cells: 3 columns of 100 with spacing 10 take 300 + 20 = 320.
    const Vector2 requiredSpace{static_cast<float>(actualCellCountX) * cellSize_.x +
                                    static_cast<float>(actualCellCountX - 1) * spacing_.x,
                                static_cast<float>(actualCellCountY) * cellSize_.y +
                                    static_cast<float>(actualCellCountY - 1) * spacing_.y};
    const Vector2 startOffset{GetStartOffset(0, requiredSpace.x),
                              GetStartOffset(1, requiredSpace.y)};

    for (int32_t i = 0; i < count; ++i) {
        int32_t positionX, positionY;
        if (startAxis_ == Axis::Horizontal) {
            // With 4 cells a line, child 6 lands in column 2 of row 1. The vertical start axis
            // swaps the two results, filling columns first.
            positionX = i % cellsPerMainAxis;
            positionY = i / cellsPerMainAxis;
        } else {
            positionX = i / cellsPerMainAxis;
            positionY = i % cellsPerMainAxis;
        }
        // Mirrors by the columns in use, not by those that would fit: of 4 used columns, 0 becomes
        // 3 and 1 becomes 2.
        if (cornerX == 1) positionX = actualCellCountX - 1 - positionX;
        if (cornerY == 1) positionY = actualCellCountY - 1 - positionY;
        RectTransform* rect = children[static_cast<size_t>(i)];
        // A child that is gone leaves its cell empty; the others do not move up.
        if (IsNull(rect)) continue;
        SetChildAlongAxis(
            rect, 0, startOffset.x + (cellSize_.x + spacing_.x) * static_cast<float>(positionX),
            cellSize_.x);
        SetChildAlongAxis(
            rect, 1, startOffset.y + (cellSize_.y + spacing_.y) * static_cast<float>(positionY),
            cellSize_.y);
    }
}

void GridLayoutGroup::ApplyFields(const ComponentFields& fields) {
    startCorner_ = detail::EnumField(fields, "startCorner", startCorner_, Corner::LowerRight);
    startAxis_ = detail::EnumField(fields, "startAxis", startAxis_, Axis::Vertical);
    cellSize_ = fields.GetVector2("cellSize", cellSize_);
    spacing_ = fields.GetVector2("spacing", spacing_);
    constraint_ = detail::EnumField(fields, "constraint", constraint_, Constraint::FixedRowCount);
    // Held to the same lower bound as in SetConstraintCount, since a file may give 0 or less.
    constraintCount_ = std::max(1, fields.GetInt("constraintCount", constraintCount_));
    LayoutGroup::ApplyFields(fields);
}

void GridLayoutGroup::WriteFields(ComponentFieldsWriter& fields) const {
    LayoutGroup::WriteFields(fields);
    // The enums are stored as their numbers, so renumbering an enumerator would change what saved
    // files mean.
    fields.SetInt("startCorner", static_cast<int32_t>(startCorner_));
    fields.SetInt("startAxis", static_cast<int32_t>(startAxis_));
    fields.SetVector2("cellSize", cellSize_);
    fields.SetVector2("spacing", spacing_);
    fields.SetInt("constraint", static_cast<int32_t>(constraint_));
    fields.SetInt("constraintCount", constraintCount_);
}

}  // namespace Orvel
