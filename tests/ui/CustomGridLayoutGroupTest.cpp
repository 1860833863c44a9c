/*
 * Checks the grid layout's cell counts, placements and totals, and the questions a scroll list
 * asks about indexes and lengths. MakeGrid builds a fresh content of 250 x 400 with known padding,
 * cell size and spacing; a test then changes settings, calls Rebuild where placement matters, and
 * compares with values worked out by hand. The children and the item count are set separately,
 * because in a scroll list the children stand for only part of the items. Axis 0 is horizontal and
 * axis 1 vertical.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ui/LayoutFixture.h"
#include "ui/layout/CustomGridLayoutGroup.h"

namespace {

using Orvel::RectOffset;
using Orvel::TextAnchor;
using Orvel::Vector2;
using Grid = CustomGridLayoutGroup;
using Corner = Grid::Corner;
using Axis = Grid::Axis;
using Constraint = Grid::Constraint;

// The grid answers with this count when the cell step can't be divided by, meaning that a line has
// no limit.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Five items of cells 50 x 40 with spacing (10, 5) in a 250 x 400 content,
// padding (left 5, right 15, top 10, bottom 20), constraint count 2. Cells
// start at (5, 10) and step (60, 45). The fitting counts are 4 x 8.
struct GridCase {
    Corner corner;
    Axis axis;
    Constraint constraint;
    // With padding taken off and one spacing added back, (250 - 20 + 10) / 60 gives 4 columns and
    // (400 - 30 + 5) / 45 gives 8 rows. perMainAxis is the capacity of a line, so it stays 8 in a
    // flexible column that holds only five items.
    int32_t countX, countY, perMainAxis;
    int32_t cell0[2], cell4[2];  // cells of items 0 and 4
    // Upper corners lead with 10 and lower ones with 20. With two columns, floor(90 / 45) * 2
    // gives head 4 from the top and floor(80 / 45) * 2 gives 2 from the bottom. The tail is 3, as
    // the third line starts no earlier than 100; when the lines before that can hold all five
    // items it is the last index, 4.
    int32_t head100, tail100;    // index questions at length 100 on axis 1
    float hidden4;               // the leading edge of item 4's line on axis 1
    // Padding plus the steps minus the last spacing: four columns give 20 + 4 * 60 - 10 = 250 and
    // two rows give 30 + 2 * 45 - 5 = 115.
    float total0, total1;        // GetPreCalcTotalSize
};

// clang-format off
const std::vector<GridCase> kGridCases = {
    // Flexible, rows first: 4 x 2.
    {Corner::UpperLeft,  Axis::Horizontal, Constraint::Flexible, 4, 2, 4, {0, 0}, {0, 1}, 8, 4, 55, 250, 115},
    {Corner::UpperRight, Axis::Horizontal, Constraint::Flexible, 4, 2, 4, {3, 0}, {3, 1}, 8, 4, 55, 250, 115},
    {Corner::LowerLeft,  Axis::Horizontal, Constraint::Flexible, 4, 2, 4, {0, 1}, {0, 0}, 4, 4, 65, 250, 115},
    {Corner::LowerRight, Axis::Horizontal, Constraint::Flexible, 4, 2, 4, {3, 1}, {3, 0}, 4, 4, 65, 250, 115},
    // Flexible, columns first: 1 x 5.
    {Corner::UpperLeft,  Axis::Vertical, Constraint::Flexible, 1, 5, 8, {0, 0}, {0, 4}, 16, 4, 10, 70, 250},
    {Corner::UpperRight, Axis::Vertical, Constraint::Flexible, 1, 5, 8, {0, 0}, {0, 4}, 16, 4, 10, 70, 250},
    {Corner::LowerLeft,  Axis::Vertical, Constraint::Flexible, 1, 5, 8, {0, 4}, {0, 0}, 8, 4, 20, 70, 250},
    {Corner::LowerRight, Axis::Vertical, Constraint::Flexible, 1, 5, 8, {0, 4}, {0, 0}, 8, 4, 20, 70, 250},
    // Two columns, rows first: 2 x 3.
    {Corner::UpperLeft,  Axis::Horizontal, Constraint::FixedColumnCount, 2, 3, 2, {0, 0}, {0, 2}, 4, 3, 100, 130, 160},
    {Corner::UpperRight, Axis::Horizontal, Constraint::FixedColumnCount, 2, 3, 2, {1, 0}, {1, 2}, 4, 3, 100, 130, 160},
    {Corner::LowerLeft,  Axis::Horizontal, Constraint::FixedColumnCount, 2, 3, 2, {0, 2}, {0, 0}, 2, 3, 110, 130, 160},
    {Corner::LowerRight, Axis::Horizontal, Constraint::FixedColumnCount, 2, 3, 2, {1, 2}, {1, 0}, 2, 3, 110, 130, 160},
    // Two columns, columns first (three to a column): 2 x 3.
    {Corner::UpperLeft,  Axis::Vertical, Constraint::FixedColumnCount, 2, 3, 3, {0, 0}, {1, 1}, 6, 4, 55, 130, 160},
    {Corner::UpperRight, Axis::Vertical, Constraint::FixedColumnCount, 2, 3, 3, {1, 0}, {0, 1}, 6, 4, 55, 130, 160},
    {Corner::LowerLeft,  Axis::Vertical, Constraint::FixedColumnCount, 2, 3, 3, {0, 2}, {1, 1}, 3, 4, 65, 130, 160},
    {Corner::LowerRight, Axis::Vertical, Constraint::FixedColumnCount, 2, 3, 3, {1, 2}, {0, 1}, 3, 4, 65, 130, 160},
    // Two rows, rows first (three to a row): 3 x 2.
    {Corner::UpperLeft,  Axis::Horizontal, Constraint::FixedRowCount, 3, 2, 3, {0, 0}, {1, 1}, 6, 4, 55, 190, 115},
    {Corner::UpperRight, Axis::Horizontal, Constraint::FixedRowCount, 3, 2, 3, {2, 0}, {1, 1}, 6, 4, 55, 190, 115},
    {Corner::LowerLeft,  Axis::Horizontal, Constraint::FixedRowCount, 3, 2, 3, {0, 1}, {1, 0}, 3, 4, 65, 190, 115},
    {Corner::LowerRight, Axis::Horizontal, Constraint::FixedRowCount, 3, 2, 3, {2, 1}, {1, 0}, 3, 4, 65, 190, 115},
    // Two rows, columns first: 3 x 2.
    {Corner::UpperLeft,  Axis::Vertical, Constraint::FixedRowCount, 3, 2, 2, {0, 0}, {2, 0}, 4, 3, 100, 190, 115},
    {Corner::UpperRight, Axis::Vertical, Constraint::FixedRowCount, 3, 2, 2, {2, 0}, {0, 0}, 4, 3, 100, 190, 115},
    {Corner::LowerLeft,  Axis::Vertical, Constraint::FixedRowCount, 3, 2, 2, {0, 1}, {2, 1}, 2, 3, 110, 190, 115},
    {Corner::LowerRight, Axis::Vertical, Constraint::FixedRowCount, 3, 2, 2, {2, 1}, {0, 1}, 2, 3, 110, 190, 115},
};
// clang-format on

// The totals depend on the constraint only.
Totals GridTotals(Constraint constraint) {
    // The first three values are for the width, the other three for the height. Two columns and
    // three rows give 20 + 2 * 60 - 10 = 130 and 30 + 3 * 45 - 5 = 160.
    switch (constraint) {
        case Constraint::FixedColumnCount:
            return {130, 130, -1, 160, 160, -1};
        case Constraint::FixedRowCount:
            return {190, 190, -1, 115, 115, -1};
        case Constraint::Flexible:
            break;
    }
    // In a flexible grid the width ranges from one column, 70, to three, 20 + 3 * 60 - 10 = 190,
    // although four fit. The height is that of the two rows needed at four to a row.
    return {70, 190, -1, 115, 115, -1};
}

int32_t PreferredCounts(Constraint constraint) {
    switch (constraint) {
        case Constraint::FixedColumnCount:
            return 2;
        case Constraint::FixedRowCount:
            // Five items over two rows need ceil(5 / 2) = 3 to a row.
            return 3;
        case Constraint::Flexible:
            break;
    }
    return 4;
}

class GridLayoutTest : public LayoutTest {
protected:
    Grid* MakeGrid(int32_t childCount, int32_t totalCount) {
        // Tests call this repeatedly, so the engine is reset each time and the list of children
        // emptied, since it would otherwise keep pointers to objects of the previous round.
        Orvel::Engine::Reset();
        children.clear();
        MakeContent({250, 400});
        // Children start at 1 x 1, so a placed size of 50 x 40 can only come from the grid.
        for (int32_t i = 0; i < childCount; ++i) AddChild({1, 1});
        Grid* grid = AddLayout<Grid>();
        grid->SetPadding(RectOffset{5, 15, 10, 20});
        grid->SetCellSize({50, 40});
        grid->SetSpacing({10, 5});
        grid->SetTotalCount(totalCount);
        return grid;
    }
};

TEST_F(GridLayoutTest, CornersAxesAndConstraints) {
    for (const GridCase& c : kGridCases) {
        SCOPED_TRACE(testing::Message() << "corner " << int(c.corner) << " axis " << int(c.axis)
                                        << " constraint " << int(c.constraint));
        Grid* grid = MakeGrid(5, 5);
        grid->SetStartCorner(c.corner);
        grid->SetStartAxis(c.axis);
        grid->SetConstraint(c.constraint);
        Rebuild();
        EXPECT_EQ(grid->actualCellCountX(), c.countX);
        EXPECT_EQ(grid->actualCellCountY(), c.countY);
        EXPECT_EQ(grid->cellsPerMainAxis(), c.perMainAxis);
        ExpectTotals(*grid, GridTotals(c.constraint));
        ExpectPlaced(children[0], 5 + 60.f * c.cell0[0], 10 + 45.f * c.cell0[1], 50, 40);
        ExpectPlaced(children[4], 5 + 60.f * c.cell4[0], 10 + 45.f * c.cell4[1], 50, 40);
        EXPECT_EQ(grid->getHeadIndexByLength(100, 1), c.head100);
        EXPECT_EQ(grid->getTailIndexByLength(100, 1), c.tail100);
        EXPECT_FLOAT_EQ(grid->getHiddenLengthByIndex(4, 1), c.hidden4);
        EXPECT_FLOAT_EQ(grid->GetPreCalcTotalSize(0), c.total0);
        EXPECT_FLOAT_EQ(grid->GetPreCalcTotalSize(1), c.total1);
        EXPECT_EQ(grid->GetPreferredCounts(5), PreferredCounts(c.constraint));
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(GridLayoutTest, LeadFollowsTheStartCorner) {
    // No children and no Rebuild are needed, because the lead is just the padding on the side
    // where the start corner lies.
    Grid* grid = MakeGrid(0, 5);
    const struct {
        Corner corner;
        float lead0, lead1;
    } cases[] = {{Corner::UpperLeft, 5, 10},
                 {Corner::UpperRight, 15, 10},
                 {Corner::LowerLeft, 5, 20},
                 {Corner::LowerRight, 15, 20}};
    for (const auto& c : cases) {
        grid->SetStartCorner(c.corner);
        EXPECT_FLOAT_EQ(grid->GetLenghOffset(0), c.lead0);
        EXPECT_FLOAT_EQ(grid->GetLenghOffset(1), c.lead1);
    }
}

// The children stand for the items from headIndex on in a scroll list.
TEST_F(GridLayoutTest, ChildrenStandForItemsFromTheHead) {
    Grid* grid = MakeGrid(2, 20);
    grid->SetConstraint(Constraint::FixedColumnCount);
    grid->SetHeadIndex(5);
    grid->SetChildAlignment(TextAnchor::UpperCenter);
    Rebuild();
    // Two columns 110 wide centred in 230: start x 5 + 60.
    EXPECT_FLOAT_EQ(grid->startOffset().x, 65);
    ExpectPlaced(children[0], 65 + 60, 10 + 2 * 45, 50, 40);  // item 5: (1, 2)
    ExpectPlaced(children[1], 65, 10 + 3 * 45, 50, 40);       // item 6: (0, 3)
    // The height covers all 20 items in ten rows, not only the two children present.
    EXPECT_FLOAT_EQ(grid->preferredHeight(), 30 + 45 * 10 - 5);
}

TEST_F(GridLayoutTest, EmptyGrid) {
    Grid* grid = MakeGrid(0, 0);
    Rebuild();
    EXPECT_EQ(grid->actualCellCountX(), 0);
    EXPECT_EQ(grid->actualCellCountY(), 0);
    // Without cells only the padding is left, 5 + 15 and 10 + 20, and no spacing is subtracted.
    EXPECT_FLOAT_EQ(grid->GetPreCalcTotalSize(0), 20);
    EXPECT_FLOAT_EQ(grid->GetPreCalcTotalSize(1), 30);
    EXPECT_LE(grid->getTailIndexByLength(1000, 1), -1);
    // Unlike the tail, the head isn't limited by the item count, so callers get a large index even
    // from an empty grid.
    EXPECT_EQ(grid->getHeadIndexByLength(1000, 1), 22 * 4);  // floor(990 / 45) lines of 4
}

TEST_F(GridLayoutTest, OutsideAScrollListTheChildrenAreTheItems) {
    Grid* grid = MakeGrid(3, 99);
    grid->SetIsInCustomScroll(false);
    Rebuild();
    // The count of 99 set above gives way to the number of children once the grid is outside a
    // scroll list.
    EXPECT_EQ(grid->totalCount(), 3);
    EXPECT_EQ(grid->actualCellCountX(), 3);
    ExpectPlaced(children[2], 5 + 120, 10, 50, 40);
}

TEST_F(GridLayoutTest, UnchangedCountKeepsTotalsAndStartOffset) {
    Grid* grid = MakeGrid(1, 5);
    grid->SetChildAlignment(TextAnchor::UpperRight);
    Rebuild();
    EXPECT_TRUE(grid->resetSize());
    const float width = grid->preferredWidth();
    const Vector2 start = grid->startOffset();
    // Four columns now take 4 * 45 + 3 * 10 = 210 of the 230 inside the padding, and right
    // alignment would move the start from 5 to 25. The item count is still 5, so the next Rebuild
    // must keep the old numbers.
    grid->SetCellSize({45, 40});  // four columns 210 wide: start x 25
    Rebuild();
    EXPECT_FALSE(grid->resetSize());
    EXPECT_FLOAT_EQ(grid->preferredWidth(), width);
    EXPECT_EQ(grid->startOffset(), start);
    // This makes Rebuild compute sizes again although the count hasn't changed, and the new cell
    // size finally shows.
    grid->SetAlwaysReset(true);
    Rebuild();
    EXPECT_TRUE(grid->resetSize());
    EXPECT_NE(grid->preferredWidth(), width);
    EXPECT_NE(grid->startOffset(), start);
}

// A cell step of 0 or NaN is never divided by; a negative one keeps the
// plain formula's answers.
TEST_F(GridLayoutTest, ZeroOrNaNCellStep) {
    for (const float cell : {-10.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(cell);
        Grid* grid = MakeGrid(5, 5);
        grid->SetCellSize({cell, cell});
        Rebuild();  // cell + spacing: 0 (or NaN) on x, -5 (or NaN) on y
        // An unlimited line takes all five items, which explains the 5 x 1 grid, the head at 0 and
        // the tail at the last item.
        EXPECT_EQ(grid->cellsPerMainAxis(), kMax);
        EXPECT_EQ(grid->actualCellCountX(), 5);
        EXPECT_EQ(grid->actualCellCountY(), 1);
        EXPECT_EQ(grid->getHeadIndexByLength(1000, 0), 0);
        EXPECT_EQ(grid->getTailIndexByLength(1000, 0), 4);
        EXPECT_EQ(grid->GetPreferredCounts(5), kMax);
        EXPECT_EQ(grid->GetPreferredColumns(300, 1), kMax);
        // One row: 30 + step.y - 5.
        if (!std::isnan(cell)) {
            EXPECT_FLOAT_EQ(grid->preferredHeight(), 30 - 5 - 5);
        }
    }
    Grid* negative = MakeGrid(0, 5);
    negative->SetCellSize({10, 40});
    negative->SetSpacing({-30, 5});                 // step -20
    EXPECT_EQ(negative->GetPreferredCounts(5), 1);  // max(1, floor(220.001 / -20))
    // A negative quotient is held at the start of the list: the head stays at 0 and the tail at
    // -1, meaning no item.
    EXPECT_EQ(negative->getHeadIndexByLength(100, 0), 0);
    EXPECT_EQ(negative->getTailIndexByLength(100, 0), -1);
}

TEST_F(GridLayoutTest, PreferredColumnsAcrossTheScrollAxis) {
    Grid* grid = MakeGrid(0, 7);
    // With seven items ceil(7 / 3) is 3 as well, so all answers agree and a mix-up of the two
    // numbers wouldn't show. The count of 2 further down separates them into 2 and 4.
    grid->SetConstraintCount(3);
    const struct {
        Constraint constraint;
        Axis axis;
        int32_t across1, across0;
    } cases[] = {{Constraint::FixedColumnCount, Axis::Horizontal, 3, 3},
                 {Constraint::FixedColumnCount, Axis::Vertical, 3, 3},
                 {Constraint::FixedRowCount, Axis::Horizontal, 3, 3},
                 {Constraint::FixedRowCount, Axis::Vertical, 3, 3}};
    for (const auto& c : cases) {
        grid->SetConstraint(c.constraint);
        grid->SetStartAxis(c.axis);
        EXPECT_EQ(grid->GetPreferredColumns(0, 1), c.across1);
        EXPECT_EQ(grid->GetPreferredColumns(0, 0), c.across0);
    }
    grid->SetConstraintCount(2);  // q = ceil(7 / 2 - 0.001) = 4
    grid->SetConstraint(Constraint::FixedColumnCount);
    grid->SetStartAxis(Axis::Horizontal);
    EXPECT_EQ(grid->GetPreferredColumns(0, 1), 2);
    EXPECT_EQ(grid->GetPreferredColumns(0, 0), 4);
    // Changing only the start axis swaps the two answers, and changing only the constraint
    // afterwards swaps them back.
    grid->SetStartAxis(Axis::Vertical);
    EXPECT_EQ(grid->GetPreferredColumns(0, 1), 4);
    EXPECT_EQ(grid->GetPreferredColumns(0, 0), 2);
    grid->SetConstraint(Constraint::FixedRowCount);
    EXPECT_EQ(grid->GetPreferredColumns(0, 1), 2);
    EXPECT_EQ(grid->GetPreferredColumns(0, 0), 4);
    grid->SetConstraint(Constraint::Flexible);
    // (310 - 20 + 10) / 60 and (310 - 30 + 5) / 45.
    EXPECT_EQ(grid->GetPreferredColumns(310, 1), 5);
    EXPECT_EQ(grid->GetPreferredColumns(310, 0), 6);
    // Counts below 1 are raised to 1, as the count is used as a divisor.
    grid->SetConstraintCount(-4);
    EXPECT_EQ(grid->constraintCount(), 1);
}

}  // namespace
