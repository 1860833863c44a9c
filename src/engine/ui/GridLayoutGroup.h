#pragma once

#include <cstdint>

#include "engine/ui/LayoutGroup.h"

namespace Orvel {

// Places the children in a grid of equal cells, filling lines along the start
// axis from the start corner. The constraint fixes the number of columns or
// rows; Flexible fits as many cells per line as the rect holds.
// Fields (besides the base's): "cellSize", "spacing" ([x, y]), "startCorner",
// "startAxis", "constraint" (integers of the enums), "constraintCount".
class GridLayoutGroup final : public LayoutGroup {
public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Corner startCorner() const { return startCorner_; }
    void SetStartCorner(Corner v) { SetProperty(startCorner_, v); }
    Axis startAxis() const { return startAxis_; }
    void SetStartAxis(Axis v) { SetProperty(startAxis_, v); }
    Vector2 cellSize() const { return cellSize_; }
    void SetCellSize(Vector2 v) { SetProperty(cellSize_, v); }
    Vector2 spacing() const { return spacing_; }
    void SetSpacing(Vector2 v) { SetProperty(spacing_, v); }
    Constraint constraint() const { return constraint_; }
    void SetConstraint(Constraint v) { SetProperty(constraint_, v); }
    int32_t constraintCount() const { return constraintCount_; }
    // At least 1.
    void SetConstraintCount(int32_t v);

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

private:
    void SetCellsAlongAxis(int axis);

    Corner startCorner_ = Corner::UpperLeft;
    Axis startAxis_ = Axis::Horizontal;
    Vector2 cellSize_{100, 100};
    Vector2 spacing_;
    Constraint constraint_ = Constraint::Flexible;
    int32_t constraintCount_ = 2;
};

}  // namespace Orvel
