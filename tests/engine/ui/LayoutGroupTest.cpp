/*
 * These tests drive row, column and grid layout groups with tables of settings, force a rebuild at
 * once and compare the resulting totals and child rects with worked numbers. The row and column
 * cases feed a shared helper that builds children from plain number lists, and a second helper
 * checks where the children ended up. Positions are child centres measured from the parent's upper
 * left corner, so y grows more negative going down. Further tests cover scaled, ignored and
 * inactive children, extreme paddings, and grids whose cell size gives no usable step.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "../EngineFixture.h"
#include "RectFixture.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/VerticalLayoutGroup.h"

using namespace Orvel;
using namespace RectTest;

namespace {

class LayoutGroupTest : public EngineTest {
protected:
    // A 200 x 300 group at the root (rect (-100, -150, 200, 300)).
    RectTransform* MakeGroupRect() { return MakeRect("group", nullptr, {200, 300}); }

    // Children with the layout sizes (-1: unset) and own sizes.
    std::vector<RectTransform*> AddChildren(RectTransform* parent,
                                            const std::vector<std::vector<float>>& specs) {
        std::vector<RectTransform*> children;
        for (const auto& s : specs) {
            // The last two numbers are the rect's own size, which counts only when the group does
            // not control sizes. Every spec needs all eight numbers, because the indexing is
            // unchecked.
            RectTransform* child =
                MakeRect("child" + std::to_string(children.size()), parent, {s[6], s[7]});
            auto* e = child->gameObject()->AddComponent<LayoutElement>();
            e->SetMinWidth(s[0]);
            e->SetMinHeight(s[1]);
            e->SetPreferredWidth(s[2]);
            e->SetPreferredHeight(s[3]);
            e->SetFlexibleWidth(s[4]);
            e->SetFlexibleHeight(s[5]);
            children.push_back(child);
        }
        return children;
    }
};

// Expected centre and size of one child. The centre is relative to the parent's upper left corner,
// where ExpectPlaced also requires both anchors to be.
struct Placed {
    Vector2 anchoredPosition, size;
};

// One row or column set-up with its expected totals and rects. The tables fill it by position, so
// a new or moved field means changing every entry of kLineCases.
struct LineCase {
    const char* name;
    bool vertical;
    // The order is left, right, top, bottom: with {10, 20, 5, 15} a left-aligned child starts at x
    // = 10 and the column may fill y from 5 to 285 of the 300.
    RectOffset padding;
    float spacing;
    TextAnchor alignment;
    // Each flag is applied to both axes of the group.
    bool control, forceExpand, reverse;
    // min w, min h, pref w, pref h, flex w, flex h, own w, own h
    std::vector<std::vector<float>> children;
    // Padding and spacing are part of the minimum and preferred totals: three children with
    // minimum heights 30, 10 and unset give 30 + 10 + 0 + 2 * 4 + 5 + 15 = 68.
    Vector2 totalMin, totalPreferred, totalFlexible;
    std::vector<Placed> placed;
};

// The three children differ in what they leave unset: the second has no widths and is the one with
// a flexible height, the third has only preferred sizes. Own sizes equal the preferred ones where
// those are set. This must stay above kLineCases, which copies it during static initialization in
// file order.
const std::vector<std::vector<float>> kThree = {
    {20, 30, 50, 40, -1, -1, 50, 40},
    {-1, 10, -1, 60, -1, 1, 30, 60},
    {-1, -1, 80, 20, -1, -1, 80, 20},
};

// The column's preferred height is 40 + 60 + 20 + 8 + 20 = 148, leaving 152 of the 300. In the
// first case the flexible child takes it all: 60 + 152 = 212, from y 49 to 261, centre -155. With
// force expand every child weighs at least 1, so each gains 152 / 3 = 50.6667. With sizes kept,
// nothing stretches and lower alignment puts the 152 above the first child: 5 + 152 + 20 = 177.
// The row has 200 - 140 = 60 over, so centring starts it at x = 30.
const LineCase kLineCases[] = {
    {"column: flexible child takes the room",
     true,
     {10, 20, 5, 15},
     4,
     TextAnchor::UpperLeft,
     true,
     false,
     false,
     kThree,
     {50, 68},
     {110, 148},
     {0, 1},
     {{{35, -25}, {50, 40}}, {{10, -155}, {0, 212}}, {{50, -275}, {80, 20}}}},
    {"column: force expand shares the room",
     true,
     {10, 20, 5, 15},
     4,
     TextAnchor::MiddleCenter,
     true,
     true,
     false,
     kThree,
     {50, 68},
     {110, 148},
     {1, 3},
     {{{95, -50.3333f}, {170, 90.6667f}},
      {{95, -155}, {170, 110.6667f}},
      {{95, -249.6667f}, {170, 70.6667f}}}},
    {"column: sizes kept, aligned lower right",
     true,
     {10, 20, 5, 15},
     4,
     TextAnchor::LowerRight,
     false,
     false,
     false,
     kThree,
     {110, 148},
     {110, 148},
     {0, 0},
     {{{155, -177}, {50, 40}}, {{165, -231}, {30, 60}}, {{140, -275}, {80, 20}}}},
    {"column: reversed",
     true,
     {10, 20, 5, 15},
     4,
     TextAnchor::UpperLeft,
     true,
     false,
     true,
     kThree,
     {50, 68},
     {110, 148},
     {0, 1},
     {{{35, -265}, {50, 40}}, {{10, -135}, {0, 212}}, {{50, -15}, {80, 20}}}},
    {"row: surplus goes by alignment",
     false,
     {0, 0, 0, 0},
     10,
     TextAnchor::UpperCenter,
     true,
     false,
     false,
     {{-1, -1, 30, -1, -1, -1, 0, 0},
      {-1, -1, 40, -1, -1, -1, 0, 0},
      {-1, -1, 50, -1, -1, -1, 0, 0}},
     {20, 0},
     {140, 0},
     {0, 0},
     {{{45, 0}, {30, 0}}, {{90, 0}, {40, 0}}, {{145, 0}, {50, 0}}}},
};

void ExpectPlaced(const std::vector<RectTransform*>& children, const std::vector<Placed>& placed) {
    // A mismatch leaves this helper before the loop can index past the end of placed; the calling
    // test still goes on.
    ASSERT_EQ(children.size(), placed.size());
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE("child " + std::to_string(i));
        ExpectVec2(children[i]->anchoredPosition(), placed[i].anchoredPosition);
        ExpectVec2(children[i]->rect().size(), placed[i].size);
        // The group moves both anchors to the parent's upper left corner. Without that the
        // expected positions would have another origin, and the rect size would depend on the
        // parent's.
        ExpectVec2(children[i]->anchorMin(), {0, 1});
        ExpectVec2(children[i]->anchorMax(), {0, 1});
    }
}

}  // namespace

TEST_F(LayoutGroupTest, RowsAndColumnsPlaceTheirChildren) {
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.name);
        RectTransform* rect = MakeGroupRect();
        // The conditional operator needs one common type, so one branch is cast to the shared base
        // class and the other then converts by itself.
        HorizontalOrVerticalLayoutGroup* group =
            c.vertical ? static_cast<HorizontalOrVerticalLayoutGroup*>(
                             rect->gameObject()->AddComponent<VerticalLayoutGroup>())
                       : rect->gameObject()->AddComponent<HorizontalLayoutGroup>();
        group->SetPadding(c.padding);
        group->SetSpacing(c.spacing);
        group->SetChildAlignment(c.alignment);
        group->SetChildControlWidth(c.control);
        group->SetChildControlHeight(c.control);
        group->SetChildForceExpandWidth(c.forceExpand);
        group->SetChildForceExpandHeight(c.forceExpand);
        group->SetReverseArrangement(c.reverse);
        const auto children = AddChildren(rect, c.children);

        // Rebuilding here, after the settings and children are in place, gives results without
        // running a frame.
        LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
        ExpectVec2({group->minWidth(), group->minHeight()}, c.totalMin);
        ExpectVec2({group->preferredWidth(), group->preferredHeight()}, c.totalPreferred);
        ExpectVec2({group->flexibleWidth(), group->flexibleHeight()}, c.totalFlexible);
        ExpectPlaced(children, c.placed);
        // The tracker must also record that the group drives the children's anchors, which the
        // rect checks alone would not show.
        EXPECT_TRUE(group->tracker().IsDriven(children[0], DrivenTransformProperties::Anchors));
        // The group goes before the next case builds its own, so cases do not pile up in the
        // scene.
        Object::DestroyImmediate(rect->gameObject());
    }
}

// A child's local scale multiplies the room it takes but not its rect. The first child, 30 wide at
// scale 2, fills 0 to 60 and is centred at 30 with its size still 30; the second starts at 60 + 10
// = 70.
TEST_F(LayoutGroupTest, ScaledChildrenTakeTheirScaledRoom) {
    RectTransform* rect = MakeGroupRect();
    auto* group = rect->gameObject()->AddComponent<HorizontalLayoutGroup>();
    group->SetSpacing(10);
    group->SetChildForceExpandWidth(false);
    group->SetChildForceExpandHeight(false);
    group->SetChildScaleWidth(true);
    const auto children = AddChildren(rect, {{-1, -1, 30, -1, -1, -1, 0, 0},
                                             {-1, -1, 40, -1, -1, -1, 0, 0},
                                             {-1, -1, 50, -1, -1, -1, 0, 0}});
    children[0]->SetLocalScale({2, 1, 1});
    LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
    // 2 * 30 + 40 + 50 plus two gaps of 10. The minimum widths are unset and count as 0, so the
    // minimum total is just the gaps, 20.
    EXPECT_FLOAT_EQ(group->preferredWidth(), 170);
    EXPECT_FLOAT_EQ(group->minWidth(), 20);
    ExpectPlaced(children, {{{30, 0}, {30, 0}}, {{90, 0}, {40, 0}}, {{145, 0}, {50, 0}}});
}

// One child opts out through its LayoutElement and one is inactive, so only the third may count
// towards the totals and be placed.
TEST_F(LayoutGroupTest, IgnoredAndInactiveChildrenStayOut) {
    RectTransform* rect = MakeGroupRect();
    auto* group = rect->gameObject()->AddComponent<VerticalLayoutGroup>();
    group->SetChildForceExpandHeight(false);
    const auto children = AddChildren(rect, {{-1, -1, -1, 10, -1, -1, 5, 5},
                                             {-1, -1, -1, 20, -1, -1, 5, 5},
                                             {-1, -1, -1, 30, -1, -1, 5, 5}});
    children[0]->gameObject()->GetComponent<LayoutElement>()->SetIgnoreLayout(true);
    children[1]->gameObject()->SetActive(false);
    // A position no layout would give: finding it unchanged after the rebuild shows that the group
    // does not write to an ignored child.
    children[0]->SetAnchoredPosition({7, 7});
    LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
    ASSERT_EQ(group->rectChildren().size(), 1u);
    EXPECT_EQ(group->rectChildren()[0], children[2]);
    EXPECT_FLOAT_EQ(group->preferredHeight(), 30);
    ExpectVec2(children[0]->anchoredPosition(), {7, 7});
    // Half of its height of 30 below the top edge: the two children before it leave no gap. x =
    // 100 is the middle of the 200 wide group.
    ExpectVec2(children[2]->anchoredPosition(), {100, -15});
}

// Paddings at the ends of the int range add up without overflowing.
TEST_F(LayoutGroupTest, PaddingsNearTheIntRangeAddUpWithoutOverflow) {
    RectTransform* rect = MakeGroupRect();
    auto* group = rect->gameObject()->AddComponent<VerticalLayoutGroup>();
    group->SetPadding({INT32_MAX, 1, INT32_MAX, INT32_MAX});
    AddChildren(rect, {{-1, -1, -1, 10, -1, -1, 5, 5}});
    LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
    // The expected sum is 2147483648, one more than int32_t holds, so the addition has to be done
    // in 64 bits on this side too.
    EXPECT_EQ(group->padding().horizontal(), int64_t{INT32_MAX} + 1);
    // Near 2^32 neighbouring floats lie hundreds apart, so the child's 10 is lost in rounding.
    // What this checks is that top and bottom add up to a large positive number.
    EXPECT_FLOAT_EQ(group->preferredHeight(), 10 + 2 * static_cast<float>(INT32_MAX));
}

namespace {

// One grid set-up with its expected totals and the cell each child lands in. Cells are column and
// row counted from the upper left whatever the start corner is; the test turns them into
// positions.
struct GridCase {
    const char* name;
    // The corner mirrors the order inside the block of cells in use, not inside the whole group.
    // Five children in rows of four use a 4 x 2 block, so from the lower right the first child is
    // in (3, 1) and the fifth in (3, 0).
    GridLayoutGroup::Corner corner;
    GridLayoutGroup::Axis axis;
    GridLayoutGroup::Constraint constraint;
    // With Flexible the 2 has no effect: those cases still place four cells in a line before
    // starting the next.
    int32_t count;
    // Flexible asks for one column at least, 5 + 50 = 55, and prefers three for five children, 5 +
    // 3 * 50 + 2 * 10 = 175. The height is that of the two rows four columns need, 5 + 2 * 40 + 5
    // = 90, even in the columns-first case that fills four rows. Two fixed columns need three
    // rows: 5 + 3 * 40 + 2 * 5 = 135.
    Vector2 totalMin, totalPreferred;
    // cell (column, row) of each of the five children
    std::vector<std::pair<int, int>> cells;
};

using Corner = GridLayoutGroup::Corner;
using GAxis = GridLayoutGroup::Axis;
using Constraint = GridLayoutGroup::Constraint;

// 250 x 200 group, cells 50 x 40, spacing (10, 5), padding left 5, top 5;
// Flexible fits 4 x 4 cells.
const GridCase kGridCases[] = {
    {"flexible, upper left, rows first",
     Corner::UpperLeft,
     GAxis::Horizontal,
     Constraint::Flexible,
     2,
     {55, 90},
     {175, 90},
     {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}}},
    {"flexible, lower right, rows first",
     Corner::LowerRight,
     GAxis::Horizontal,
     Constraint::Flexible,
     2,
     {55, 90},
     {175, 90},
     {{3, 1}, {2, 1}, {1, 1}, {0, 1}, {3, 0}}},
    {"flexible, upper right, columns first",
     Corner::UpperRight,
     GAxis::Vertical,
     Constraint::Flexible,
     2,
     {55, 90},
     {175, 90},
     {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {0, 0}}},
    {"two columns, lower left",
     Corner::LowerLeft,
     GAxis::Horizontal,
     Constraint::FixedColumnCount,
     2,
     {115, 135},
     {115, 135},
     {{0, 2}, {1, 2}, {0, 1}, {1, 1}, {0, 0}}},
    {"two rows, columns first",
     Corner::UpperLeft,
     GAxis::Vertical,
     Constraint::FixedRowCount,
     2,
     {175, 90},
     {175, 90},
     {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}}},
};

}  // namespace

TEST_F(LayoutGroupTest, GridPlacesCellsFromTheStartCornerAlongTheStartAxis) {
    for (const GridCase& c : kGridCases) {
        SCOPED_TRACE(c.name);
        RectTransform* rect = MakeRect("grid", nullptr, {250, 200});
        auto* grid = rect->gameObject()->AddComponent<GridLayoutGroup>();
        grid->SetCellSize({50, 40});
        grid->SetSpacing({10, 5});
        grid->SetPadding({5, 0, 5, 0});
        grid->SetStartCorner(c.corner);
        grid->SetStartAxis(c.axis);
        grid->SetConstraint(c.constraint);
        grid->SetConstraintCount(c.count);
        std::vector<RectTransform*> children;
        // The own size of 1 x 1 differs from the cell size, so the size check below proves that
        // the grid resized them.
        for (int i = 0; i < 5; ++i) children.push_back(MakeRect("cell", rect, {1, 1}));

        LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
        ExpectVec2({grid->minWidth(), grid->minHeight()}, c.totalMin);
        ExpectVec2({grid->preferredWidth(), grid->preferredHeight()}, c.totalPreferred);
        EXPECT_FLOAT_EQ(grid->flexibleWidth(), -1);
        for (size_t i = 0; i < children.size(); ++i) {
            SCOPED_TRACE("cell " + std::to_string(i));
            const auto [column, row] = c.cells[i];
            // The step is cell plus spacing, 60 across and 45 down, and the centre is half a cell
            // further. Cell (3, 1) gives x = 5 + 180 + 25 = 210 and y = -(5 + 45) - 20 = -70.
            ExpectVec2(children[i]->anchoredPosition(),
                       {5 + 60.0f * static_cast<float>(column) + 25,
                        -(5 + 45.0f * static_cast<float>(row)) - 20});
            ExpectVec2(children[i]->sizeDelta(), {50, 40});
        }
        Object::DestroyImmediate(rect->gameObject());
    }
}

TEST_F(LayoutGroupTest, GridWithoutAStepOrWithBrokenSizesStillEnds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Dividing the room by steps like these gives infinity, NaN, a negative number or almost
    // nothing, none of which is a usable count of cells per line.
    const Vector2 cellSizes[] = {{0, 0}, {nan, nan}, {-10, -10}, {1e30f, 1e30f}};
    for (Vector2 cellSize : cellSizes) {
        RectTransform* rect = MakeRect("grid", nullptr, {250, 200});
        auto* grid = rect->gameObject()->AddComponent<GridLayoutGroup>();
        grid->SetCellSize(cellSize);
        for (int i = 0; i < 5; ++i) MakeRect("cell", rect, {1, 1});
        LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
        // Only the return from the rebuild and the child count are checked, as a NaN position
        // would not even equal itself.
        EXPECT_EQ(grid->rectChildren().size(), 5u);
        Object::DestroyImmediate(rect->gameObject());
    }
    // With no step every cell goes in the first line.
    RectTransform* rect = MakeRect("grid", nullptr, {250, 200});
    auto* grid = rect->gameObject()->AddComponent<GridLayoutGroup>();
    grid->SetCellSize({0, 0});
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 3; ++i) cells.push_back(MakeRect("cell", rect, {1, 1}));
    LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
    // Cells of no size have their centre on their corner, so all three share the group's upper
    // left corner.
    for (RectTransform* cell : cells) ExpectVec2(cell->anchoredPosition(), {0, 0});
    grid->SetConstraintCount(0);
    // A count of 0 is stored as 1.
    EXPECT_EQ(grid->constraintCount(), 1);
}
