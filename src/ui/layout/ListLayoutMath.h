#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/Math.h"
#include "ui/layout/CustomLayoutSize.h"

// The arithmetic of the list layouts, apart from the components so that the
// scroll list's questions (which item lies at a length, how long the list is)
// are answered without any layout pass or child. Every float-to-int step
// saturates: NaN becomes 0 and values beyond the int range become its ends,
// so no input makes a conversion undefined.
namespace ListLayoutMath {

int32_t ClampToInt(double value);
int32_t ClampToInt(int64_t value);
inline int32_t FloorToInt(double value) {
    return ClampToInt(std::floor(value));
}
inline int32_t CeilToInt(double value) {
    return ClampToInt(std::ceil(value));
}
// The clamp the layouts use: lo when value < lo, else hi when value > hi,
// else value (so lo wins over a hi below it only when value < lo).
int32_t ClampBetween(int32_t value, int32_t lo, int32_t hi);

// --- Rows and columns: walks over the recorded sizes ------------------------

// A record's size on the axis: its preferred (or min) size, times its scale
// on the axis when scaled.
struct RecordAxis {
    int axis = 0;
    bool scaled = false;
};

// The first item whose end lies beyond the length; the last item when none
// does (-1 without records). Items start at lead and are spacing apart.
int32_t HeadIndexByLength(const CustomLayoutSizeList& records, RecordAxis along, float lead,
                          float spacing, float length);
// The same with the end reaching the length (>=).
int32_t TailIndexByLength(const CustomLayoutSizeList& records, RecordAxis along, float lead,
                          float spacing, float length);
// The leading edge of item index: lead plus the items before it with their
// spacing, summed over min and over preferred sizes, the larger.
float HiddenLengthByIndex(const CustomLayoutSizeList& records, RecordAxis along, float lead,
                          float spacing, int32_t index);
// Padding plus every item and the spacing between them, over min and over
// preferred sizes, the larger; the padding alone without records.
float PreCalcTotalSize(const CustomLayoutSizeList& records, RecordAxis along, float combinedPadding,
                       float spacing);

// --- Grids: closed forms --------------------------------------------------

// A cell step (cell size plus spacing) that can be divided by: not 0, not NaN.
bool IsDivisibleStep(float step);
// Cells of `cell` with `spacing` between them in `available` units: the
// largest int when the step is not positive (or NaN), else at least 1.
int32_t FittingCellCount(float available, float cell, float spacing);
// The same for the preferred counts: the largest int only for a step of 0 or
// NaN; a negative step keeps the plain formula.
int32_t PreferredCellCount(float available, float cell, float spacing);
// total / count rounded up, and 1 when total <= count.
int32_t RoundedUpQuotient(int32_t total, int32_t count);
// ceil(total / count - 0.001).
int32_t CeilQuotientLessEpsilon(int32_t total, int32_t count);
// ceil(numerator / denominator) of the exact quotient (a zero denominator
// saturates).
int32_t CeilQuotient(int64_t numerator, int64_t denominator);

struct GridCounts {
    int32_t actualCellCountX = 0;
    int32_t actualCellCountY = 0;
    int32_t cellsPerMainAxis = 0;
};
// The cells in use from the fitting counts: with total 0 the actual counts
// are 0.
GridCounts ActualCellCounts(int32_t cellCountX, int32_t cellCountY, bool verticalStart,
                            int32_t total);

int32_t GridHeadIndexByLength(float length, float lead, float step, int32_t cellsPerMainAxis);
int32_t GridTailIndexByLength(float length, float lead, float step, int32_t cellsPerMainAxis,
                              int32_t totalCount);
// lineCount: the actual cell count across the start axis.
float GridHiddenLengthByIndex(int32_t index, float lead, float step, int32_t lineCount,
                              int32_t cellsPerMainAxis);
float GridPreCalcTotalSize(float combinedPadding, float step, float spacing, int32_t cellCount);

// --- Flow: lines of items ---------------------------------------------------

struct FlowLineInfo {
    std::vector<int32_t> items;  // item indexes, ascending
    float requireSpace = 0;      // widths plus the spacing between them
    float maxHeight = 0;         // the tallest item's height
};

// The running state of line breaking.
struct FlowBreakState {
    Orvel::Vector2 total;
    float takedWidth = 0;
    float thisHeight = 0;
    int32_t lineIndex = -1;
};

// Puts item `index` of `size` on the current line or opens a new one; the
// lines are recorded when `lines` is given.
void BreakFlowLine(FlowBreakState& state, float contentWidth, float horizontalPadding,
                   Orvel::Vector2 spacing, int32_t index, Orvel::Vector2 size,
                   std::vector<FlowLineInfo>* lines);

int32_t FlowHeadIndexByLength(std::span<const FlowLineInfo> lines, float paddingTop, float spacingY,
                              float length);
int32_t FlowTailIndexByLength(std::span<const FlowLineInfo> lines, float paddingTop, float spacingY,
                              float length, int32_t recordCount);
float FlowHiddenLengthByIndex(std::span<const FlowLineInfo> lines, float paddingTop, float spacingY,
                              int32_t index);

struct FlowShape {
    float contentWidth = 0;
    float horizontalPadding = 0;
    float verticalPadding = 0;
    Orvel::Vector2 spacing;
    bool scaleWidth = false;
    bool scaleHeight = false;
};
// A record's size as the flow layout breaks it.
Orvel::Vector2 FlowRecordSize(const CustomLayoutSize& record, bool scaleWidth, bool scaleHeight);
// The height of all records broken into lines: vertical padding plus the
// lines and the spacing between them (padding - spacing.y with no record).
float FlowPreCalcTotalSize(const CustomLayoutSizeList& records, const FlowShape& shape);

}  // namespace ListLayoutMath
