/*
 * Answers the geometry questions of rows, grids and flowing lines with free functions that keep no
 * state between calls. Rows walk their size records and add up lengths, grids divide by a uniform
 * step, and flows break items into lines and then walk those lines. The three families answer the
 * same questions: which index lies at a length, where an index begins, and how long the whole is.
 * For flows, BreakFlowLine must have filled the lines before the index functions are asked;
 * FlowPreCalcTotalSize runs it by itself and keeps no lines.
 */
#include "ui/layout/ListLayoutMath.h"

#include <algorithm>
#include <limits>

#include "engine/Math.h"

namespace ListLayoutMath {

using Orvel::Vector2;

namespace {

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

using Component = float Vector2::*;

// The axis becomes a member pointer once per query, so the walks below serve x and y with the same
// code. An axis other than 0 means y.
Component AxisComponent(int axis) {
    return axis == 0 ? &Vector2::x : &Vector2::y;
}

template <bool Scaled>
float Preferred(const CustomLayoutSize& record, Component c) {
    if constexpr (Scaled) return record.preferred.*c * record.localScale.*c;
    return record.preferred.*c;
}

template <bool Scaled>
float Min(const CustomLayoutSize& record, Component c) {
    if constexpr (Scaled) return record.min.*c * record.localScale.*c;
    return record.min.*c;
}

int32_t Count(const CustomLayoutSizeList& records) {
    return ClampToInt(static_cast<int64_t>(records.size()));
}

// Reaching picks the comparison: with items of 100, spacing 10, lead 0 and length 100, the strict
// form passes the first end (100) and returns 1, while the reaching form returns 0.
template <bool Scaled, bool Reaching>
int32_t FindIndex(const CustomLayoutSizeList& records, Component c, float lead, float spacing,
                  float length) {
    const int32_t n = Count(records);
    float acc = lead;
    for (int32_t i = 0; i < n; ++i) {
        // The end leaves out the spacing, so a length inside a gap belongs to the item after it:
        // with items of 100 and spacing 10, length 105 gives index 1 in both forms.
        const float end = acc + Preferred<Scaled>(*records[static_cast<size_t>(i)], c);
        if (Reaching ? end >= length : end > length) return i;
        acc = end + spacing;
    }
    // Reached when no end passes the length, which includes a NaN length, since its comparisons
    // are false. An empty list gives -1.
    return n - 1;
}

template <bool Reaching>
int32_t FindIndex(const CustomLayoutSizeList& records, RecordAxis along, float lead, float spacing,
                  float length) {
    const Component c = AxisComponent(along.axis);
    return along.scaled ? FindIndex<true, Reaching>(records, c, lead, spacing, length)
                        : FindIndex<false, Reaching>(records, c, lead, spacing, length);
}

// lead + the sum of (size + spacing) over the first `count` records, over
// min and over preferred sizes.
template <bool Scaled>
float LeadingLength(const CustomLayoutSizeList& records, Component c, float lead, float spacing,
                    size_t count) {
    float byMin = lead;
    float byPreferred = lead;
    for (size_t k = 0; k < count; ++k) {
        const CustomLayoutSize& record = *records[k];
        byMin += Min<Scaled>(record, c) + spacing;
        byPreferred += Preferred<Scaled>(record, c) + spacing;
    }
    // The larger of the two totals, not a sum of per-item maxima: mins 10 and 50 with preferred
    // sizes 30 and 20, without lead or spacing, give max(60, 50) = 60 rather than 80.
    return std::max(byMin, byPreferred);
}

float LeadingLength(const CustomLayoutSizeList& records, RecordAxis along, float lead,
                    float spacing, size_t count) {
    const Component c = AxisComponent(along.axis);
    return along.scaled ? LeadingLength<true>(records, c, lead, spacing, count)
                        : LeadingLength<false>(records, c, lead, spacing, count);
}

}  // namespace

int32_t ClampToInt(double value) {
    return Orvel::SaturatingToInt(value);
}

int32_t ClampToInt(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, kIntMin, kIntMax));
}

int32_t ClampBetween(int32_t value, int32_t lo, int32_t hi) {
    if (value < lo) return lo;
    if (value > hi) return hi;
    return value;
}

int32_t HeadIndexByLength(const CustomLayoutSizeList& records, RecordAxis along, float lead,
                          float spacing, float length) {
    return FindIndex<false>(records, along, lead, spacing, length);
}

int32_t TailIndexByLength(const CustomLayoutSizeList& records, RecordAxis along, float lead,
                          float spacing, float length) {
    return FindIndex<true>(records, along, lead, spacing, length);
}

float HiddenLengthByIndex(const CustomLayoutSizeList& records, RecordAxis along, float lead,
                          float spacing, int32_t index) {
    if (index < 1 || records.empty()) return lead;
    // An index past the end counts the records there are. The spacing after the last counted item
    // is included, because the asked item begins behind it: lead 5, items of 100, spacing 10,
    // index 2 gives 225.
    const size_t count = std::min(static_cast<size_t>(index), records.size());
    return LeadingLength(records, along, lead, spacing, count);
}

float PreCalcTotalSize(const CustomLayoutSizeList& records, RecordAxis along, float combinedPadding,
                       float spacing) {
    if (records.empty()) return combinedPadding;
    // LeadingLength adds a spacing after the last item too, so one is taken off: padding 20 and
    // three items of 100 with spacing 10 give 20 + 330 - 10 = 340.
    return LeadingLength(records, along, combinedPadding, spacing, records.size()) - spacing;
}

bool IsDivisibleStep(float step) {
    return step != 0 && !std::isnan(step);
}

int32_t FittingCellCount(float available, float cell, float spacing) {
    const float step = cell + spacing;
    // Written as a negation so that a NaN step takes this branch as well; step <= 0 would let it
    // through to the division.
    if (!(step > 0)) return kIntMax;
    // n cells need n * step - spacing, hence the added spacing: 320 available, cell 100 and
    // spacing 10 give 330.001 / 110, so 3 cells. The 0.001 keeps a rounding error from losing a
    // cell that fits exactly.
    return std::max(1, FloorToInt((available + spacing + 0.001f) / step));
}

int32_t PreferredCellCount(float available, float cell, float spacing) {
    const float step = cell + spacing;
    if (!IsDivisibleStep(step)) return kIntMax;
    return std::max(1, FloorToInt((available + spacing + 0.001f) / step));
}

int32_t RoundedUpQuotient(int32_t total, int32_t count) {
    // A count of zero or less is treated as 1, which also rules out a division by zero. With total
    // 7 and count 3 the result is 2 + 1 = 3.
    count = std::max(1, count);
    if (total <= count) return 1;
    return total / count + (total % count > 0 ? 1 : 0);
}

int32_t CeilQuotientLessEpsilon(int32_t total, int32_t count) {
    if (count == 0) return CeilQuotient(total, 0);
    // The 0.001 hides tiny excesses in the quotient: 7 / 3 gives 3 and 6 / 3 gives 2, but 2001 /
    // 2000 = 1.0005 gives 1.
    return CeilToInt(static_cast<double>(total) / count - 0.001);
}

int32_t CeilQuotient(int64_t numerator, int64_t denominator) {
    if (denominator == 0) {
        if (numerator == 0) return 0;
        return numerator > 0 ? kIntMax : kIntMin;
    }
    // The one quotient beyond int64 (its sign flipped) saturates like the rest.
    if (denominator == -1)
        return numerator == std::numeric_limits<int64_t>::min() ? kIntMax : ClampToInt(-numerator);
    int64_t quotient = numerator / denominator;
    // Integer division cuts toward zero, so only an inexact positive quotient needs the extra one:
    // 7 / 2 is cut to 3 and becomes 4, while -7 / 2 is cut to -3, already the ceiling.
    if (numerator % denominator != 0 && (numerator < 0) == (denominator < 0)) ++quotient;
    return ClampToInt(quotient);
}

GridCounts ActualCellCounts(int32_t cellCountX, int32_t cellCountY, bool verticalStart,
                            int32_t total) {
    GridCounts counts;
    if (!verticalStart) {
        counts.cellsPerMainAxis = cellCountX;
        counts.actualCellCountX = ClampBetween(cellCountX, 1, total);
        // Cells fill the start axis first, so the other axis needs only as many lines as the total
        // takes: 3 columns, an unlimited row count and 10 items give 3 by 4.
        counts.actualCellCountY =
            ClampBetween(cellCountY, 1, CeilQuotient(total, counts.cellsPerMainAxis));
    } else {
        counts.cellsPerMainAxis = cellCountY;
        counts.actualCellCountY = ClampBetween(cellCountY, 1, total);
        counts.actualCellCountX =
            ClampBetween(cellCountX, 1, CeilQuotient(total, counts.cellsPerMainAxis));
    }
    return counts;
}

int32_t GridHeadIndexByLength(float length, float lead, float step, int32_t cellsPerMainAxis) {
    if (lead > length) return 0;
    if (!IsDivisibleStep(step)) return 0;
    const int64_t lines = std::max(0, FloorToInt((length - lead) / step));
    // The product is formed in 64 bits, since a saturated line count times the cells would
    // overflow an int. Length 250, lead 20, step 110 and 3 cells per line skip 2 full lines and
    // give index 6.
    return ClampToInt(lines * cellsPerMainAxis);
}

int32_t GridTailIndexByLength(float length, float lead, float step, int32_t cellsPerMainAxis,
                              int32_t totalCount) {
    if (lead > length) return 0;
    const int64_t last = static_cast<int64_t>(totalCount) - 1;
    if (!IsDivisibleStep(step)) return ClampToInt(last);
    // Rounding up includes the partly covered line: length 250, lead 20, step 110 and 3 cells give
    // 3 lines, so index 8 unless the items end earlier. A length equal to lead covers no line and
    // gives -1.
    const int64_t lines = std::max(0, CeilToInt((length - lead) / step));
    return ClampToInt(std::min(lines * cellsPerMainAxis - 1, last));
}

float GridHiddenLengthByIndex(int32_t index, float lead, float step, int32_t lineCount,
                              int32_t cellsPerMainAxis) {
    const int32_t lines = CeilQuotient(static_cast<int64_t>(index) + 1, cellsPerMainAxis);
    const int32_t line = ClampBetween(lineCount, 1, lines);
    return lead + step * static_cast<float>(static_cast<int64_t>(line) - 1);
}

float GridPreCalcTotalSize(float combinedPadding, float step, float spacing, int32_t cellCount) {
    const float total = combinedPadding + step * static_cast<float>(cellCount);
    return cellCount > 0 ? total - spacing : total;
}

void BreakFlowLine(FlowBreakState& state, float contentWidth, float horizontalPadding,
                   Vector2 spacing, int32_t index, Vector2 size, std::vector<FlowLineInfo>* lines) {
    const float w = size.x;
    const float h = size.y;
    // takedWidth already ends in a spacing, so the item's width can be added directly. With
    // content width 320, padding 20, spacing 10 and items 95 wide, the third needs 95 + 210 + 20 =
    // 325 and opens a new line. An item wider than the content still gets a line.
    if (state.takedWidth == 0 || w + state.takedWidth + horizontalPadding > contentWidth) {
        state.takedWidth = w + spacing.x;
        state.thisHeight = h;
        state.total.y += h + spacing.y;
        if (state.lineIndex < kIntMax) state.lineIndex += 1;
        // A line is added only while the state and the vector are in step, so a fresh state should
        // be paired with an empty vector.
        if (lines && static_cast<size_t>(state.lineIndex) == lines->size())
            lines->push_back(FlowLineInfo{{index}, w, h});
        return;
    }
    state.takedWidth += w + spacing.x;
    if (h > state.thisHeight) {
        // The line's earlier height is already in the total, so a taller item adds just the
        // difference: 50 after 40 adds 10.
        state.total.y += h - state.thisHeight;
        state.thisHeight = h;
    }
    if (!lines || state.lineIndex < 0 || static_cast<size_t>(state.lineIndex) >= lines->size())
        return;
    FlowLineInfo& line = (*lines)[static_cast<size_t>(state.lineIndex)];
    line.items.push_back(index);
    line.requireSpace += w + spacing.x;
    line.maxHeight = state.thisHeight;
}

int32_t FlowHeadIndexByLength(std::span<const FlowLineInfo> lines, float paddingTop, float spacingY,
                              float length) {
    if (lines.empty()) return 0;
    float y = paddingTop;
    for (const FlowLineInfo& line : lines) {
        y += line.maxHeight;
        // Relies on each line holding at least one item, as the lines BreakFlowLine opens do;
        // front() on an empty one is undefined.
        if (y > length) return line.items.front();
        y += spacingY;
    }
    return lines.back().items.front();
}

int32_t FlowTailIndexByLength(std::span<const FlowLineInfo> lines, float paddingTop, float spacingY,
                              float length, int32_t recordCount) {
    if (lines.empty()) return ClampToInt(static_cast<int64_t>(recordCount) - 1);
    float y = paddingTop;
    for (const FlowLineInfo& line : lines) {
        y += line.maxHeight;
        // The comparison is strict here, unlike the tail search over rows: a line whose bottom
        // lies exactly at the length is passed, and the next line's last item is returned.
        if (y > length) return line.items.back();
        y += spacingY;
    }
    return lines.back().items.back();
}

float FlowHiddenLengthByIndex(std::span<const FlowLineInfo> lines, float paddingTop, float spacingY,
                              int32_t index) {
    float y = paddingTop;
    for (const FlowLineInfo& line : lines) {
        // A line's items ascend, so its last one tells whether any reaches index.
        if (line.items.back() >= index) return y;
        y += line.maxHeight + spacingY;
    }
    return y;
}

Vector2 FlowRecordSize(const CustomLayoutSize& record, bool scaleWidth, bool scaleHeight) {
    return {scaleWidth ? record.preferred.x * record.localScale.x : record.preferred.x,
            scaleHeight ? record.preferred.y * record.localScale.y : record.preferred.y};
}

float FlowPreCalcTotalSize(const CustomLayoutSizeList& records, const FlowShape& shape) {
    FlowBreakState state;
    state.total = {shape.contentWidth, shape.verticalPadding};
    int32_t index = 0;
    for (const auto& record : records) {
        BreakFlowLine(state, shape.contentWidth, shape.horizontalPadding, shape.spacing, index++,
                      FlowRecordSize(*record, shape.scaleWidth, shape.scaleHeight), nullptr);
    }
    // Each opened line added its spacing, so the last one is removed: padding 20, one line of 50
    // and spacing 10 give 20 + 60 - 10 = 70.
    return state.total.y - shape.spacing.y;
}

}  // namespace ListLayoutMath
