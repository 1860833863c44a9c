#pragma once

#include <cstdint>

#include "engine/Math.h"
#include "ui/layout/CustomLayoutGroup.h"

// Equal cells in a grid over a virtual item count. In a scroll list the
// children stand for the items from headIndex on; the index questions are
// closed forms over the counts of the last computation.
class CustomGridLayoutGroup : public CustomLayoutGroup {
public:
    static constexpr const char* TypeName = "CustomGridLayoutGroup";

    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Corner startCorner() const { return startCorner_; }
    void SetStartCorner(Corner v) { SetProperty(startCorner_, v); }
    Axis startAxis() const { return startAxis_; }
    void SetStartAxis(Axis v) { SetProperty(startAxis_, v); }
    Orvel::Vector2 cellSize() const { return cellSize_; }
    void SetCellSize(Orvel::Vector2 v) { SetProperty(cellSize_, v); }
    Orvel::Vector2 spacing() const { return spacing_; }
    void SetSpacing(Orvel::Vector2 v) { SetProperty(spacing_, v); }
    Constraint constraint() const { return constraint_; }
    void SetConstraint(Constraint v) { SetProperty(constraint_, v); }
    int32_t constraintCount() const { return constraintCount_; }
    // Stores at least 1.
    void SetConstraintCount(int32_t v);

    int32_t totalCount() const { return totalCount_; }
    // Works out the cell counts at once.
    void SetTotalCount(int32_t v);
    int32_t headIndex() const { return headIndex_; }
    void SetHeadIndex(int32_t v) { headIndex_ = v; }
    bool alwaysReset() const { return alwaysReset_; }
    void SetAlwaysReset(bool v) { alwaysReset_ = v; }

    int32_t lastCount() const { return lastCount_; }
    Orvel::Vector2 startOffset() const { return startOffset_; }
    int32_t actualCellCountX() const { return actualCellCountX_; }
    int32_t actualCellCountY() const { return actualCellCountY_; }
    int32_t cellsPerMainAxis() const { return cellsPerMainAxis_; }
    bool resetSize() const { return resetSize_; }

    // Items per row for the given count.
    int32_t GetPreferredCounts(int32_t total) const;
    // Cells across the scroll axis for a view of that size.
    int32_t GetPreferredColumns(float viewSize, int axis) const;
    void CalculateActuleCellCount();
    // The leading padding of the axis as the start corner sees it.
    float GetLenghOffset(int axis) const;
    int32_t getHeadIndexByLength(float hiddenLength, int axis) const;
    int32_t getTailIndexByLength(float hiddenLength, int axis) const;
    float getHiddenLengthByIndex(int32_t index, int axis) const;
    float GetPreCalcTotalSize(int axis) const;

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
    void SetLayoutVertical() override { SetCellsAlongAxis(1); }

    // Fields (besides the base's): "startCorner" (0..3), "startAxis" (0, 1),
    // "cellSize" and "spacing" ([x, y]), "constraint" (0..2),
    // "constraintCount".
    void ApplyFields(const Orvel::ComponentFields& fields);
    void WriteFields(Orvel::ComponentFieldsWriter& fields) const;

protected:
    void SetCellsAlongAxis(int axis);

private:
    float Step(int axis) const { return cellSize_[axis] + spacing_[axis]; }
    float RectSize(int axis) const;
    // Columns of the rect's width (the preferred-count form).
    int32_t PreferredColumnsOfWidth() const;
    void PlaceCells();

    Corner startCorner_ = Corner::UpperLeft;
    Axis startAxis_ = Axis::Horizontal;
    Orvel::Vector2 cellSize_{100, 100};
    Orvel::Vector2 spacing_{0, 0};
    Constraint constraint_ = Constraint::Flexible;
    int32_t constraintCount_ = 2;
    int32_t totalCount_ = 0;
    int32_t headIndex_ = 0;
    bool alwaysReset_ = false;
    int32_t lastCount_ = -1;
    Orvel::Vector2 startOffset_;
    int32_t actualCellCountX_ = 0;
    int32_t actualCellCountY_ = 0;
    int32_t cellsPerMainAxis_ = 0;
    bool resetSize_ = false;
};
