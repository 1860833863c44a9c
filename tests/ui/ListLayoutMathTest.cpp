/*
 * Pins the arithmetic that list layouts use to turn lengths into item indices and back, for rows,
 * grids and flow lines, with plain numbers and no scene objects. Records and Break build the
 * inputs; the expected values follow from spans that can be added up by hand. A head index and a
 * tail index are checked against the same table of lengths, since together they bound the items in
 * view. The rest covers the edges: empty lists, crossed bounds, zero, negative and NaN steps, and
 * results too large for 32 bits. No test leaves state behind for another.
 */
#include "ui/layout/ListLayoutMath.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace ListLayoutMath;

// The ends at which conversions saturate. kMax is also the answer for a count without bound, such
// as how many cells of size 0 fit.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Makes square records, the same value on both axes, so that a test gets the same numbers
// whichever axis it asks for. A min list shorter than the preferred one is filled up with 0.
CustomLayoutSizeList Records(std::vector<float> preferred, std::vector<float> min = {},
                             float scale = 1) {
    CustomLayoutSizeList records;
    for (size_t i = 0; i < preferred.size(); ++i) {
        auto r = std::make_shared<CustomLayoutSize>();
        r->preferred = {preferred[i], preferred[i]};
        const float m = i < min.size() ? min[i] : 0;
        r->min = {m, m};
        r->localScale = {scale, scale};
        records.push_back(r);
    }
    return records;
}

// Casting an out-of-range or NaN floating value to an integer is undefined in C++, so these
// answers must be settled before the cast.
TEST(ListLayoutMathTest, ConversionsSaturateAndMapNaNToZero) {
    EXPECT_EQ(ClampToInt(double(kNaN)), 0);
    EXPECT_EQ(ClampToInt(double(kInf)), kMax);
    EXPECT_EQ(ClampToInt(-double(kInf)), kMin);
    EXPECT_EQ(ClampToInt(3e10), kMax);
    EXPECT_EQ(ClampToInt(-3e10), kMin);
    // A cast would cut towards zero and give 0 here; the floor of -0.5 is -1.
    EXPECT_EQ(FloorToInt(-0.5), -1);
    EXPECT_EQ(CeilToInt(0.25), 1);
    // Plain narrowing would keep only the low 32 bits of 2^40, which are all 0.
    EXPECT_EQ(ClampToInt(int64_t{1} << 40), kMax);
}

// std::clamp is undefined when its bounds cross, so the crossed case needs an answer of its own.
TEST(ListLayoutMathTest, ClampLetsLowWinOnlyBelowIt) {
    EXPECT_EQ(ClampBetween(5, 1, 3), 3);
    EXPECT_EQ(ClampBetween(0, 1, 3), 1);
    EXPECT_EQ(ClampBetween(2, 1, 0), 0);  // hi below lo: hi wins for a value above it
    EXPECT_EQ(ClampBetween(2, 1, 5), 2);
}

// Records 10, 20, 30 from lead 5 with spacing 2: items span [5,15], [17,37], [39,69].
TEST(ListLayoutMathTest, RowIndexAtLength) {
    const auto records = Records({10, 20, 30});
    struct Case {
        float length;
        int32_t head, tail;
    };
    // Both answers are the first item that ends at or after the length, but the head wants the end
    // strictly beyond it. At 37, where item 1 ends, the head is 2 and the tail 1. A length in a
    // gap, such as 16, belongs to the item after it, and one past the last end stays on the last
    // item.
    for (const Case c :
         std::vector<Case>{{0, 0, 0},
                           {14.9f, 0, 0},
                           {15, 1, 0},  // at an item's end: head moves on, tail stays
                           {16, 1, 1},
                           {37, 2, 1},
                           {69, 2, 2},
                           {1000, 2, 2}}) {
        EXPECT_EQ(HeadIndexByLength(records, {0, false}, 5, 2, c.length), c.head) << c.length;
        EXPECT_EQ(TailIndexByLength(records, {0, false}, 5, 2, c.length), c.tail) << c.length;
    }
    // Without records there is no index to give, so both answer -1 and a caller must not index
    // with the result unchecked.
    EXPECT_EQ(HeadIndexByLength({}, {0, false}, 5, 2, 0), -1);
    EXPECT_EQ(TailIndexByLength({}, {1, false}, 5, 2, 0), -1);
    // Scaled by 2: [5,25], [27,67].
    const auto scaled = Records({10, 20}, {}, 2);
    // The flag in the pair decides whether localScale counts. With it off the spans are [5,15] and
    // [17,37], so 16 already gives item 1; with it on, 24 still lies in item 0.
    EXPECT_EQ(HeadIndexByLength(scaled, {1, true}, 5, 2, 25), 1);
    EXPECT_EQ(HeadIndexByLength(scaled, {1, false}, 5, 2, 25), 1);
    EXPECT_EQ(HeadIndexByLength(scaled, {1, true}, 5, 2, 24), 0);
    EXPECT_EQ(HeadIndexByLength(scaled, {1, false}, 5, 2, 16), 1);
}

TEST(ListLayoutMathTest, RowHiddenLengthAndTotalTakeTheLargerOfMinAndPreferred) {
    // Item 1's min (50) is above its preferred (20).
    const auto records = Records({10, 20, 30}, {0, 50, 0});
    // Two sums run side by side, one of the min sizes and one of the preferred, and the larger
    // whole sum wins. Taking the larger size item by item would give 5 + 12 + 52 = 69 for index 2,
    // not 59.
    EXPECT_FLOAT_EQ(HiddenLengthByIndex(records, {0, false}, 5, 2, 0), 5);
    EXPECT_FLOAT_EQ(HiddenLengthByIndex(records, {0, false}, 5, 2, -3), 5);
    // Min gives 5 + 2 = 7, preferred 5 + 12 = 17.
    EXPECT_FLOAT_EQ(HiddenLengthByIndex(records, {0, false}, 5, 2, 1), 17);
    // min: 5 + 2 + 52 = 59; preferred: 5 + 12 + 22 = 39.
    EXPECT_FLOAT_EQ(HiddenLengthByIndex(records, {0, false}, 5, 2, 2), 59);
    // Here preferred wins again: 5 + 12 + 22 + 32 = 71 against 5 + 2 + 52 + 2 = 61. The spacing
    // after the last record is counted.
    EXPECT_FLOAT_EQ(HiddenLengthByIndex(records, {0, false}, 5, 2, 99), 71);  // every record
    EXPECT_FLOAT_EQ(HiddenLengthByIndex({}, {0, false}, 5, 2, 3), 5);
    // padding 8: min 8 + 2 + 52 + 2 - 2 = 62; preferred 8 + 12 + 22 + 32 - 2 = 72.
    EXPECT_FLOAT_EQ(PreCalcTotalSize(records, {0, false}, 8, 2), 72);
    // The trailing spacing is taken off only when there are records, so the padding stays whole.
    EXPECT_FLOAT_EQ(PreCalcTotalSize({}, {0, false}, 8, 2), 8);
}

TEST(ListLayoutMathTest, CellCounts) {
    // Between n cells lie n - 1 gaps, so one spacing is added to the length before it is divided
    // by cell plus spacing. The fraction is dropped, and the count is at least 1 even when no cell
    // fits.
    EXPECT_EQ(FittingCellCount(300, 100, 0), 3);
    EXPECT_EQ(FittingCellCount(299, 100, 0), 2);
    EXPECT_EQ(FittingCellCount(320, 100, 10), 3);  // (320 + 10) / 110
    EXPECT_EQ(FittingCellCount(50, 100, 0), 1);
    // A step of zero, below zero or NaN would never use up the length, so the count is unbounded.
    EXPECT_EQ(FittingCellCount(300, 0, 0), kMax);
    EXPECT_EQ(FittingCellCount(300, 10, -20), kMax);
    EXPECT_EQ(FittingCellCount(300, kNaN, 0), kMax);
    // The preferred counts keep a negative step's finite answer.
    EXPECT_EQ(PreferredCellCount(300, 0, 0), kMax);
    EXPECT_EQ(PreferredCellCount(300, kNaN, 0), kMax);
    // 280 / -10 is negative, and the floor of 1 cell applies.
    EXPECT_EQ(PreferredCellCount(300, 10, -20), 1);
    // The quotient is 31.9999, which drops to 31; without the 0.001 it would be 32.
    EXPECT_EQ(PreferredCellCount(-300, 10, -20), 31);  // (-320 + 0.001) / -10
    EXPECT_EQ(PreferredCellCount(kInf, 10, 0), kMax);
    EXPECT_EQ(RoundedUpQuotient(7, 3), 3);
    EXPECT_EQ(RoundedUpQuotient(6, 3), 2);
    EXPECT_EQ(RoundedUpQuotient(2, 3), 1);
    // A numerator of 0 still gives 1 here, whereas CeilQuotientLessEpsilon gives 0.
    EXPECT_EQ(RoundedUpQuotient(0, 3), 1);
    EXPECT_EQ(CeilQuotientLessEpsilon(7, 3), 3);
    EXPECT_EQ(CeilQuotientLessEpsilon(6, 3), 2);
    EXPECT_EQ(CeilQuotientLessEpsilon(0, 3), 0);
    EXPECT_EQ(CeilQuotient(7, 2), 4);
    EXPECT_EQ(CeilQuotient(-7, 2), -3);
    // Division by zero follows the conversions above: infinity saturates and 0 / 0, a NaN, becomes
    // 0.
    EXPECT_EQ(CeilQuotient(5, 0), kMax);
    EXPECT_EQ(CeilQuotient(0, 0), 0);
    // The sum is made in 64 bits, because kMax + 1 would overflow an int32_t.
    EXPECT_EQ(CeilQuotient(int64_t{kMax} + 1, 1), kMax);
}

TEST(ListLayoutMathTest, ActualCountsAreZeroWithoutItems) {
    const GridCounts none = ActualCellCounts(3, 5, false, 0);
    EXPECT_EQ(none.actualCellCountX, 0);
    EXPECT_EQ(none.actualCellCountY, 0);
    // The cells per line survive an empty grid; only the actual counts drop to zero.
    EXPECT_EQ(none.cellsPerMainAxis, 3);
    const GridCounts row = ActualCellCounts(3, 5, false, 7);
    EXPECT_EQ(row.actualCellCountX, 3);
    // Seven items in lines of 3 need 3 lines, so the 5 allowed are cut to 3.
    EXPECT_EQ(row.actualCellCountY, 3);
    const GridCounts column = ActualCellCounts(kMax, 2, true, 7);
    EXPECT_EQ(column.cellsPerMainAxis, 2);
    EXPECT_EQ(column.actualCellCountY, 2);
    // With the column flag set, lines run down: 2 cells each, so 7 items need 4 of them.
    EXPECT_EQ(column.actualCellCountX, 4);
    const GridCounts huge = ActualCellCounts(kMax, kMax, false, 7);
    EXPECT_EQ(huge.actualCellCountX, 7);
    EXPECT_EQ(huge.actualCellCountY, 1);
}

// Lead 10, step 50 (cells 40 + spacing 10), 3 cells per row, 10 items.
TEST(ListLayoutMathTest, GridIndexMaths) {
    struct Case {
        float length;
        int32_t head, tail;
    };
    // The head rounds (length - 10) / 50 down and the tail rounds it up, each times 3, less 1 for
    // the tail. At 61 that is 51 / 50: head 1 * 3 = 3, tail 2 * 3 - 1 = 5. The tail stops at the
    // last item, 9, but the head takes no item count and reaches 27 at length 500.
    for (const Case c : std::vector<Case>{{5, 0, 0},  // lead beyond the length
                                          {10, 0, -1},
                                          {59, 0, 2},
                                          {60, 3, 2},
                                          {61, 3, 5},
                                          {500, 27, 9}}) {
        EXPECT_EQ(GridHeadIndexByLength(c.length, 10, 50, 3), c.head) << c.length;
        EXPECT_EQ(GridTailIndexByLength(c.length, 10, 50, 3, 10), c.tail) << c.length;
    }
    EXPECT_FLOAT_EQ(GridHiddenLengthByIndex(0, 10, 50, 4, 3), 10);
    EXPECT_FLOAT_EQ(GridHiddenLengthByIndex(3, 10, 50, 4, 3), 60);
    EXPECT_FLOAT_EQ(GridHiddenLengthByIndex(9, 10, 50, 4, 3), 160);
    EXPECT_FLOAT_EQ(GridHiddenLengthByIndex(99, 10, 50, 4, 3), 160);  // at most the last line
    EXPECT_FLOAT_EQ(GridPreCalcTotalSize(20, 50, 10, 4), 210);
    // With no lines there is no trailing spacing to remove.
    EXPECT_FLOAT_EQ(GridPreCalcTotalSize(20, 50, 10, 0), 20);
    // An empty grid: at most -1 for the tail.
    EXPECT_EQ(GridTailIndexByLength(500, 10, 50, 3, 0), -1);
}

TEST(ListLayoutMathTest, GridStepOfZeroOrNaNNeverDivides) {
    for (const float step : {0.0f, -0.0f, kNaN}) {
        // Without a usable step the whole grid counts as in view, from 0 to the last item.
        // Negative zero compares equal to zero and takes the same path.
        EXPECT_EQ(GridHeadIndexByLength(100, 10, step, 3), 0);
        EXPECT_EQ(GridTailIndexByLength(100, 10, step, 3, 10), 9);
        // One less than kMin would overflow, so the count comes back as it is.
        EXPECT_EQ(GridTailIndexByLength(100, 10, step, 3, kMin), kMin);
    }
    // A negative step keeps its finite answers.
    EXPECT_EQ(GridHeadIndexByLength(100, 10, -50, 3), 0);
    // 90 / -50 is negative, so the head stops at 0 and the tail at -1.
    EXPECT_EQ(GridTailIndexByLength(100, 10, -50, 3, 10), -1);
    // Huge lengths and counts saturate.
    EXPECT_EQ(GridHeadIndexByLength(3e38f, 0, 1e-3f, kMax), kMax);
    EXPECT_EQ(GridTailIndexByLength(kInf, 0, 1, kMax, kMax), kMax - 1);
    EXPECT_EQ(GridHeadIndexByLength(kNaN, 0, 1, 3), 0);
    // Zero cells per line must not divide either. Near 2^31 a float cannot hold a difference of 1,
    // so the expected value rounds to 2^31.
    EXPECT_FLOAT_EQ(GridHiddenLengthByIndex(kMax, 0, 1, kMax, 0), float(kMax) - 1);
}

// Feeds the sizes to BreakFlowLine in index order. One state and one line list carry over from
// call to call, as each item is placed by what its line already holds.
std::vector<FlowLineInfo> Break(float width, float padding, Orvel::Vector2 spacing,
                                std::vector<Orvel::Vector2> sizes, FlowBreakState* out = nullptr) {
    std::vector<FlowLineInfo> lines;
    FlowBreakState state;
    for (size_t i = 0; i < sizes.size(); ++i)
        BreakFlowLine(state, width, padding, spacing, int32_t(i), sizes[i], &lines);
    if (out) *out = state;
    return lines;
}

TEST(ListLayoutMathTest, FlowLineBreaking) {
    FlowBreakState state;
    // Width 100, padding 10, spacing (5, 3): 40 + 45 fit (40 + 5 + 45 + 10 <= 100).
    const auto lines =
        Break(100, 10, {5, 3}, {{40, 10}, {45, 20}, {200, 5}, {0, 1}, {10, 2}}, &state);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].items, (std::vector<int32_t>{0, 1}));
    // 40 + 5 + 45: the spacing between the items counts, the padding does not.
    EXPECT_FLOAT_EQ(lines[0].requireSpace, 90);
    EXPECT_FLOAT_EQ(lines[0].maxHeight, 20);
    EXPECT_EQ(lines[1].items, (std::vector<int32_t>{2}));  // wider than the content: alone
    EXPECT_EQ(lines[2].items, (std::vector<int32_t>{3, 4}));
    EXPECT_FLOAT_EQ(lines[2].maxHeight, 2);
    // Each line adds its tallest item plus spacing.y, the last line too, so the total ends with
    // one spacing too many for a content height.
    EXPECT_FLOAT_EQ(state.total.y, (20 + 3) + (5 + 3) + (2 + 3));
    EXPECT_EQ(state.lineIndex, 2);
    // A zero-width item with zero spacing leaves no width taken: the next opens a line.
    const auto zero = Break(100, 0, {0, 0}, {{0, 5}, {10, 5}, {10, 5}});
    // Above, the item of width 0 was joined by its neighbour because the spacing of 5 had already
    // taken some width.
    ASSERT_EQ(zero.size(), 2u);
    EXPECT_EQ(zero[0].items, (std::vector<int32_t>{0}));
    EXPECT_EQ(zero[1].items, (std::vector<int32_t>{1, 2}));
    // NaN sizes never open lines after the first, and the walk ends.
    const auto nan = Break(100, 0, {kNaN, 0}, {{kNaN, kNaN}, {10, 5}, {10, 5}});
    // Comparisons with NaN are false, so the test for a line that is too wide cannot succeed.
    EXPECT_EQ(nan.size(), 1u);
}

TEST(ListLayoutMathTest, FlowIndexMaths) {
    // Lines of height 20, 5 and 2 from padding top 4, spacing.y 3:
    // [4,24], [27,32], [35,37].
    const auto lines = Break(100, 10, {5, 3}, {{40, 10}, {45, 20}, {200, 5}, {0, 1}, {10, 2}});
    struct Case {
        float length;
        int32_t head, tail;
    };
    for (const Case c : std::vector<Case>{
             {0, 0, 1}, {23.9f, 0, 1}, {24, 2, 2}, {31, 2, 2}, {32, 3, 4}, {999, 3, 4}}) {
        EXPECT_EQ(FlowHeadIndexByLength(lines, 4, 3, c.length), c.head) << c.length;
        EXPECT_EQ(FlowTailIndexByLength(lines, 4, 3, c.length, 5), c.tail) << c.length;
    }
    // Without lines the answer spans all items: 0 to count - 1.
    EXPECT_EQ(FlowHeadIndexByLength({}, 4, 3, 10), 0);
    EXPECT_EQ(FlowTailIndexByLength({}, 4, 3, 10, 7), 6);
    EXPECT_FLOAT_EQ(FlowHiddenLengthByIndex(lines, 4, 3, 0), 4);
    EXPECT_FLOAT_EQ(FlowHiddenLengthByIndex(lines, 4, 3, 1), 4);
    // Items of one line share its start: 4 + 20 + 3 = 27 for item 2, then 27 + 5 + 3 = 35 for
    // items 3 and 4.
    EXPECT_FLOAT_EQ(FlowHiddenLengthByIndex(lines, 4, 3, 2), 27);
    EXPECT_FLOAT_EQ(FlowHiddenLengthByIndex(lines, 4, 3, 4), 35);
    EXPECT_FLOAT_EQ(FlowHiddenLengthByIndex(lines, 4, 3, 5), 40);  // past every line
}

TEST(ListLayoutMathTest, FlowTotalOfRecords) {
    auto records = Records({40, 45, 200});
    // Only the height is scaled, and it has no effect until scaleHeight is set.
    records[1]->localScale = {1, 2};
    FlowShape shape{100, 10, 6, {5, 3}, false, false};
    // Squares: line 0 holds 40 and 45 (height 45), line 1 holds 200.
    EXPECT_FLOAT_EQ(FlowPreCalcTotalSize(records, shape), 6 + 45 + 3 + 200);
    shape.scaleHeight = true;  // item 1 is 90 high
    EXPECT_FLOAT_EQ(FlowPreCalcTotalSize(records, shape), 6 + 90 + 3 + 200);
    // The last spacing is taken off even when no line added one, unlike in PreCalcTotalSize.
    EXPECT_FLOAT_EQ(FlowPreCalcTotalSize({}, shape), 6 - 3);
}

}  // namespace
