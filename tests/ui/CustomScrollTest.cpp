/*
 * Drives a recycling list through refreshes, scrolls and size changes, and checks which items it
 * shows, which instances it reuses and in what order it calls back. Build sets up templates,
 * layout and static children; RefreshScroll supplies the data, and ScrollTo or OnScroll moves the
 * visible window. The list responds by creating, pooling and refreshing scene objects, and its
 * callbacks collect in `calls`, which tests clear before the step they examine. Expected index
 * ranges follow from heights of 30 for template 0 and 50 for template 1 in a view 100 high.
 */
#include "ui/scroll/CustomScroll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "ui/layout/CustomGridLayoutGroup.h"
#include "ui/layout/CustomHorizontalOrVerticalLayout.h"
#include "ui/layout/CustomXFlowLayout.h"
#include "ui/scroll/ListDelayShowAnimation.h"
#include "ui/support/CustomScrollFixture.h"

namespace {

using CustomScrollTesting::Kind;
using CustomScrollTesting::ListCall;
using CustomScrollTesting::ListOptions;
using Orvel::GameObject;

// Compared character for character with the logged error, so the spelling has to stay in step with
// the list's message.
constexpr const char* kOutOfRange = "getobject error, _resouceIndex out of range";

class CustomScrollTest : public CustomScrollTesting::ListFixture {
protected:
    // The items of `count` A's, then B's up to `total`.
    std::vector<int64_t> AsThenBs(int count, int total) {
        // Starts with template 1 everywhere and overwrites the front with 0. `count` must not
        // exceed `total`, since the writes are not range-checked.
        std::vector<int64_t> t(static_cast<size_t>(total), 1);
        for (int i = 0; i < count; ++i) t[static_cast<size_t>(i)] = 0;
        return t;
    }
    Orvel::RectTransform* RectOfItem(size_t position) const {
        // `position` counts within the shown items and is not a list index: after scrolling,
        // position 0 holds the item at headIndex.
        return dynamic_cast<Orvel::RectTransform*>(
            list->showingItem.at(position)->sceneObject->transform());
    }
    // The active children of the content in sibling order, by instance id.
    std::vector<int32_t> ActiveChildren() const {
        std::vector<int32_t> ids;
        // Pooled instances remain children of the content but are inactive, so the filter drops
        // them. Active static children are included.
        for (Orvel::Transform* child : content->children())
            if (child->gameObject()->activeSelf())
                ids.push_back(child->gameObject()->GetInstanceID());
        return ids;
    }
};

// Until the first refresh totalCount is -1, which is distinct from an empty list. Scrolls arriving
// by event, by direct call or by moving the content must all be ignored in that state.
TEST_F(CustomScrollTest, AScrollBeforeAnyRefreshDoesNothing) {
    Build();
    scroll->onValueChanged().Raise({0, 0.5f});
    list->OnScroll({0, 0});
    ScrollTo(120);
    EXPECT_EQ(list->totalCount, -1);
    EXPECT_TRUE(list->showingItem.empty());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(content->childCount(), 0);
}

TEST_F(CustomScrollTest, CountZeroShowsNothingAndTheGridCountsTheStaticChildren) {
    Build({Kind::Grid, 2});
    list->RefreshScroll(5, true, 0, false);
    Settle();
    const size_t shown = list->showingItem.size();
    ASSERT_GT(shown, 0u);
    // Drops the callbacks of the first refresh, so that what follows belongs to the refresh with
    // count 0 alone.
    calls.clear();
    list->RefreshScroll(0, true, 0, false);
    EXPECT_TRUE(list->showingItem.empty());
    // The grid's total is items plus static children, here 0 + 2, so the static ones still get
    // their cells.
    EXPECT_EQ(list->gridlayout->totalCount(), 2);
    EXPECT_EQ(CallsOf("disappear").size(), shown);
    EXPECT_TRUE(CallsOf("refresh").empty());
}

// With isShowAll the window plays no part: all 20 items exist from the start, so a scroll changes
// no range and causes no callback.
TEST_F(CustomScrollTest, ShowAllShowsEveryItemWhateverThePosition) {
    Build();
    list->isShowAll = true;
    list->RefreshScroll(20, true, 0, false);
    Settle();
    EXPECT_EQ(ShownIndices(), Range(0, 19));
    calls.clear();
    ScrollTo(300);
    EXPECT_EQ(ShownIndices(), Range(0, 19));
    EXPECT_TRUE(calls.empty());
}

TEST_F(CustomScrollTest, TableEntriesThatAreNoTemplateIndexAreLeftOutSilently) {
    Build();
    // 2 is the template count; negative and fractional values name no
    // template either.
    const Lua::Table table =
        env.DoString("return {0, 2, 1, -1, 1.5, 'x', 0}").at(0).As<Lua::Table>();
    list->RefreshScroll(table, true, false);
    // Of the seven entries only 0, 1 and 0 remain, in their order. totalCount and the size records
    // count what was kept, so list indices are positions in the filtered data.
    EXPECT_EQ(list->dataList, (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(list->totalCount, 3);
    EXPECT_EQ(list->layoutSizes.size(), 3u);
    EXPECT_TRUE(log.errors().empty());
}

// The count form takes its template index unchecked, unlike the table form, and the failure shows
// only when an instance is wanted: one error for each of the two items.
TEST_F(CustomScrollTest, AnInstanceOfAnInvalidTemplateIsLoggedAndNotMade) {
    Build();
    list->RefreshScroll(2, true, 2, false);
    const std::vector<std::string> errors = log.errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], kOutOfRange);
    EXPECT_EQ(content->childCount(), 0);
    EXPECT_TRUE(calls.empty());
    // Later refreshes still work.
    list->RefreshScroll(2, true, 0, false);
    EXPECT_EQ(ShownIndices(), Range(0, 1));
    EXPECT_EQ(CallsOf("refresh").size(), 2u);
}

// Whether the main-axis position 0 shows the list's first items: for a
// vertical list that holds when it is reversed (position 0 is the bottom),
// for a horizontal one when it is not.
struct CornerCase {
    int axis;
    CustomGridLayoutGroup::Corner corner;
    bool reversed;
    // Printed in the test's name: the raw bytes would show the padding.
    friend void PrintTo(const CornerCase& c, std::ostream* out) {
        *out << "axis " << c.axis << ", corner " << static_cast<int>(c.corner);
    }
};

class CustomScrollGridCornerTest : public CustomScrollTest,
                                   public ::testing::WithParamInterface<CornerCase> {};

TEST_P(CustomScrollGridCornerTest, ReversedGridsReadThePositionFromTheOtherEnd) {
    const CornerCase c = GetParam();
    Build({Kind::None});
    // A grid of 100 x 30 cells, one line of them along the main axis, on a
    // content 3000 long: re-detect the layout on a fresh list.
    Orvel::Object::DestroyImmediate(list);
    auto* grid = content->gameObject()->AddComponent<CustomGridLayoutGroup>();
    grid->SetCellSize({100, 30});
    grid->SetStartCorner(c.corner);
    if (c.axis == 0) {
        grid->SetConstraint(CustomGridLayoutGroup::Constraint::FixedRowCount);
        grid->SetStartAxis(CustomGridLayoutGroup::Axis::Vertical);
        scroll->SetHorizontal(true);
        scroll->SetVertical(false);
        content->SetSizeDelta({3000, 100});
    } else {
        grid->SetConstraint(CustomGridLayoutGroup::Constraint::FixedColumnCount);
        content->SetSizeDelta({100, 3000});
    }
    // One line of cells makes the item index grow directly with the main axis. In the vertical
    // case 100 cells of 30 fill the 3000 exactly.
    grid->SetConstraintCount(1);
    list = view->gameObject()->AddComponent<CustomScroll>();
    list->itemRescources.emplace_back(Template(0));
    list->InitScroll(std::nullopt);
    ASSERT_EQ(list->axis, c.axis);
    list->RefreshScroll(100, false, 0, false);
    const int32_t before = list->headIndex;
    Orvel::Vector2 position{0.5f, 0.5f};
    // Only the main axis moves to 0; the other stays in the middle, so reading the wrong component
    // would give a different range.
    position[c.axis] = 0;
    list->OnScroll(position);
    ASSERT_FALSE(list->showingItem.empty());
    const bool startShown = list->headIndex == 0 && list->showingItem.front()->index == 0;
    // Vertical position 0 is the bottom, where a grid begins only if it starts from a lower
    // corner. Horizontal position 0 is the left, where it begins unless it starts from a right
    // corner.
    const bool expectStart = c.axis == 1 ? c.reversed : !c.reversed;
    EXPECT_EQ(startShown, expectStart) << "head before " << before << ", after " << list->headIndex;
}

using Corner = CustomGridLayoutGroup::Corner;
// Covers the four corners on both axes. Only the corner's component along the main axis decides:
// lower or upper for vertical lists, left or right for horizontal ones.
INSTANTIATE_TEST_SUITE_P(Corners, CustomScrollGridCornerTest,
                         ::testing::Values(CornerCase{1, Corner::UpperLeft, false},
                                           CornerCase{1, Corner::UpperRight, false},
                                           CornerCase{1, Corner::LowerLeft, true},
                                           CornerCase{1, Corner::LowerRight, true},
                                           CornerCase{0, Corner::UpperLeft, false},
                                           CornerCase{0, Corner::LowerLeft, false},
                                           CornerCase{0, Corner::UpperRight, true},
                                           CornerCase{0, Corner::LowerRight, true}));

// A reported size travels in two stages: the shown item and its template's record change at once,
// while the item's own layout record waits in sizeChangedChildsBack for the next frame's size
// pass.
TEST_F(CustomScrollTest, ASizeChangeReachesTheItemItsTemplateAndTheNextSizePass) {
    Build();
    list->RefreshScroll(10, true, 0, false);
    Settle();
    const CustomScroll::Item first = list->showingItem.at(0);
    // The item grew: its layout reports the new size.
    RectOfItem(0)->SetSizeDelta({100, 80});
    list->horvlayout->onItemSizeChanged.Raise(RectOfItem(0), 1, 80.0f);
    EXPECT_EQ(first->changedSize, (Orvel::Vector2{0, 80}));
    EXPECT_EQ(first->changedAxis, 1);
    EXPECT_FLOAT_EQ(list->itemRescourceSizes[0]->preferred.y, 80);
    ASSERT_EQ(list->sizeChangedChildsBack.size(), 1u);
    EXPECT_FLOAT_EQ(list->layoutSizes[0]->preferred.y, 30);  // not before the size pass
    // Read between the two stages, so it is still the old total: 10 items of 30 make 300, and the
    // pass turns one 30 into 80, giving 350.
    const float before = list->GetCalcuTotalChildSize();
    Settle(1);
    EXPECT_TRUE(list->sizeChangedChildsBack.empty());
    EXPECT_FLOAT_EQ(list->layoutSizes[0]->preferred.y, 80);
    EXPECT_FLOAT_EQ(list->layoutSizes[1]->preferred.y, 30);
    EXPECT_FLOAT_EQ(list->GetCalcuTotalChildSize(), before + 50);
    // Later items of the template start from the reported size.
    list->RefreshScroll(3, true, 0, false);
    // The new records copy the template's size, now 80, even though only one item had grown.
    for (const auto& record : list->layoutSizes) EXPECT_FLOAT_EQ(record->preferred.y, 80);
}

// Static children have their own records, keyed by instance id. A change goes straight into that
// record and sets staticSizeChange; the layout gets it when the next refresh hands the sizes over.
TEST_F(CustomScrollTest, ASizeChangeOfAStaticChildReachesTheLayoutAtTheNextHandOver) {
    Build({Kind::Column, 1});
    list->RefreshScroll(5, true, 0, false);
    Settle();
    ASSERT_EQ(list->staticCount, 1);
    const int32_t id = statics[0]->gameObject()->GetInstanceID();
    ASSERT_EQ(list->staticChildList, (std::vector<int32_t>{id}));
    list->horvlayout->onItemSizeChanged.Raise(statics[0], 1, 70.0f);
    EXPECT_FLOAT_EQ(list->staticLayoutSizesDic.at(id)->preferred.y, 70);
    EXPECT_TRUE(list->staticSizeChange);
    EXPECT_TRUE(list->sizeChangedChildsBack.empty());
    list->RefreshScroll(5, true, 0, false);
    EXPECT_FALSE(list->staticSizeChange);
    const CustomLayoutSizeList& handed = list->horvlayout->templateSizes();
    // Static records come before the items: 1 + 5 = 6, with the static child at 0 and the first
    // item at 1.
    ASSERT_EQ(handed.size(), 6u);
    EXPECT_FLOAT_EQ(handed[0]->preferred.y, 70);
    EXPECT_FLOAT_EQ(handed[1]->preferred.y, 30);
}

TEST_F(CustomScrollTest, StaticChildrenKeepTheirPlacesInFrontOfTheItems) {
    Build({Kind::Column, 1});
    list->RefreshScroll(20, true, 0, false);
    Settle();
    ScrollTo(150);
    // Items added at the head have to be inserted behind the static child; placing them at sibling
    // 0 would push it out of its place.
    ScrollTo(40);  // adds items at the head
    std::vector<int32_t> expected{statics[0]->gameObject()->GetInstanceID()};
    for (int32_t id : ShownIds()) expected.push_back(id);
    EXPECT_EQ(ActiveChildren(), expected);
    EXPECT_EQ(ShownIndices(), Range(list->headIndex, list->tailIndex));
}

TEST_F(CustomScrollTest, OnlyInstancesBackFromAPoolSkipToTheEndOfTheirAnimation) {
    Build();
    list->itemRescources[0]->AddComponent<Orvel::Animator>();
    list->RefreshScroll(Table(AsThenBs(4, 20)), true, false);
    Settle();
    std::vector<Orvel::Animator*> animators;
    for (const auto& item : list->showingItem) {
        auto* animator = item->sceneObject->GetComponent<Orvel::Animator>();
        ASSERT_NE(animator, nullptr);
        // The state is added only after this check, so any play recorded later comes from the
        // second showing.
        EXPECT_TRUE(animator->plays().empty());  // shown for the first time
        animator->AddState(0, "Open", "Loop");
        animators.push_back(animator);
    }
    std::vector<int32_t> firstIds = ShownIds();
    // Four A's end at 120, so the window from 200 to 300 lies wholly in the B's, and all four A's
    // are pooled.
    ScrollTo(200);  // the A's go back to their pool, B's are shown
    EXPECT_EQ(PooledCount(0), 4);
    ScrollTo(0);  // the A's come back from the pool (the oldest to the first taken)
    std::vector<int32_t> again = ShownIds();
    // Only the set of instances matters here; which index each one gets depends on the order in
    // which the pool hands them out.
    std::sort(firstIds.begin(), firstIds.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, firstIds);
    const int32_t loop = Orvel::Animator::StringToHash("Loop");
    for (Orvel::Animator* animator : animators) {
        ASSERT_EQ(animator->plays().size(), 1u);
        EXPECT_EQ(animator->plays()[0].stateHash, loop);
        EXPECT_EQ(animator->plays()[0].layer, -1);
        // A normalized time of 1 is the end of the state, so a returning item appears finished and
        // does not replay its animation.
        EXPECT_FLOAT_EQ(animator->plays()[0].normalizedTime, 1);
    }
    EXPECT_TRUE(list->WhetherToSkipUIAnimator(list->showingItem[0]->sceneObject.Get()));
}

// The record of returned instances must be cleared before this refresh returns the old items: the
// A's then count as new and animate again, while the B's being pooled are recorded afresh.
TEST_F(CustomScrollTest, ARefreshWithTheRevealForgetsWhichInstancesWereReturned) {
    Build({Kind::Column, 0, true});
    list->RefreshScroll(Table(AsThenBs(4, 20)), true, false);
    Settle();
    ScrollTo(200);
    EXPECT_FALSE(list->dicEverReturned.empty());
    // The A's come back from their pool, the B's go to theirs.
    list->RefreshScroll(Table(AsThenBs(4, 20)), true, true);
    for (const auto& item : list->showingItem)
        EXPECT_FALSE(list->WhetherToSkipUIAnimator(item->sceneObject.Get()));
    // The three B's that were in view at 200 and were returned during the refresh itself.
    EXPECT_EQ(list->dicEverReturned.size(), 3u);
}

// Pre-making only fills the pools with inactive objects, two for each of the two templates. The
// create callback is held back until an instance is first used, and it comes once per instance.
TEST_F(CustomScrollTest, PreMadeInstancesGetCreateOnFirstUseOnly) {
    Build();
    list->InitItemCaches(2);
    EXPECT_EQ(PooledCount(0), 2);
    EXPECT_EQ(PooledCount(1), 2);
    EXPECT_EQ(content->childCount(), 4);
    EXPECT_TRUE(ActiveChildren().empty());
    std::vector<int32_t> premadeA;
    for (const auto& ref : list->_itemCaches.at(0)) premadeA.push_back(ref->GetInstanceID());
    EXPECT_TRUE(calls.empty());

    list->RefreshScroll(Table({0, 0, 0}), true, false);
    const std::vector<ListCall> creates = CallsOf("create");
    ASSERT_EQ(creates.size(), 3u);
    // Two of the three items come from the pool, the oldest first, and the third is newly made;
    // all three report create because none had been used.
    EXPECT_EQ(creates[0].id, premadeA[0]);  // the oldest first
    EXPECT_EQ(creates[1].id, premadeA[1]);

    list->RefreshScroll(Table({1}), true, false);  // the A's back to the pool
    calls.clear();
    list->RefreshScroll(Table({0, 0, 0}), true, false);
    // The same three instances come back from the pool, so they are refreshed with new indices but
    // not announced as created again.
    EXPECT_TRUE(CallsOf("create").empty());
    EXPECT_EQ(CallsOf("refresh").size(), 3u);
}

TEST_F(CustomScrollTest, ARefreshReusesShownInstancesOfTheSameTemplate) {
    Build();
    list->RefreshScroll(Table({0, 1, 0, 1}), true, false);
    ASSERT_EQ(ShownIndices(), Range(0, 2));  // 30 + 50 + 30 reach past the view
    const std::vector<int32_t> old = ShownIds();
    calls.clear();
    list->RefreshScroll(Table({0, 0, 0, 0}), true, false);
    const std::vector<int32_t> now = ShownIds();
    ASSERT_EQ(ShownIndices(), Range(0, 3));
    // The two shown A's are reused in order, so the instance from index 2 moves to index 1. The B
    // between them matches no new item and is pooled.
    EXPECT_EQ(now[0], old[0]);
    EXPECT_EQ(now[1], old[2]);
    // New instances are created before the leftover one disappears, and refreshes come last, in
    // index order, once the whole set is in place.
    const std::vector<ListCall> expected{
        {"create", now[2], 0},  {"create", now[3], 0},  {"disappear", old[1], -1},
        {"refresh", now[0], 0}, {"refresh", now[1], 1}, {"refresh", now[2], 2},
        {"refresh", now[3], 3},
    };
    EXPECT_EQ(calls, expected);
    for (const auto& item : list->showingItem) EXPECT_TRUE(item->sceneObject->activeSelf());
    EXPECT_EQ(PooledCount(1), 1);
}

TEST_F(CustomScrollTest, AScrollStepCreatesThenReturnsThenRefreshesAfterItsEvents) {
    Build();
    list->RefreshScroll(Table(AsThenBs(6, 20)), true, false);
    Settle();
    const std::vector<int32_t> old = ShownIds();
    ASSERT_EQ(old.size(), 4u);
    std::vector<std::pair<int32_t, int32_t>> rangeAtEvents;
    list->m_OnHeadIndexChange.Add(
        [&](int32_t) { rangeAtEvents.emplace_back(list->headIndex, list->tailIndex); });
    list->m_OnTailIndexChange.Add(
        [&](int32_t) { rangeAtEvents.emplace_back(list->headIndex, list->tailIndex); });
    calls.clear();
    // The view covers 200 to 300: item 6 spans 180 to 230 and item 8 spans 280 to 330, so no old
    // index remains.
    ScrollTo(200);  // A's 0..5 take 180; the view shows B's 6..8
    ASSERT_EQ(ShownIndices(), Range(6, 8));
    const std::vector<int32_t> now = ShownIds();
    // The head event comes first because no items are added at that end; the new ones are all tail
    // additions and precede the tail event. Old items disappear only afterwards, followed by the
    // refreshes.
    const std::vector<ListCall> expected{
        {"head", 0, 6},
        {"create", now[0], 0},
        {"create", now[1], 0},
        {"create", now[2], 0},
        {"tail", 0, 8},
        {"disappear", old[0], -1},
        {"disappear", old[1], -1},
        {"disappear", old[2], -1},
        {"disappear", old[3], -1},
        {"refresh", now[0], 6},
        {"refresh", now[1], 7},
        {"refresh", now[2], 8},
    };
    EXPECT_EQ(calls, expected);
    // Both events fire while headIndex and tailIndex still hold the old range 0 to 3. A handler
    // that needs the new index has to take it from the event's argument.
    EXPECT_EQ(rangeAtEvents, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {0, 3}}));
    EXPECT_EQ(list->headIndex, 6);
    EXPECT_EQ(list->tailIndex, 8);
}

TEST_F(CustomScrollTest, HeadAdditionsAreRefreshedDescendingBeforeTailAdditionsAscending) {
    Build();
    list->RefreshScroll(20, true, 0, false);
    Settle();
    ScrollTo(150);
    ASSERT_EQ(ShownIndices(), Range(5, 8));
    calls.clear();
    // Wider paddings widen the range on both sides in one step.
    list->m_indexPaddingHead = 60;
    list->m_indexPaddingTail = 60;
    // The paddings stretch the window from 150..250 to 90..310, which takes in item 3 (90 to 120)
    // through item 10 (300 to 330).
    list->OnScroll(scroll->normalizedPosition());
    ASSERT_EQ(ShownIndices(), Range(3, 10));
    const auto id = [this](int32_t index) {
        return list->GetSceneObjectByIndex(index)->GetInstanceID();
    };
    // Each end creates its items outwards from the old range and then raises its event. Refreshes
    // wait until both ends are done and keep the order of creation: 4, 3, 9, 10.
    const std::vector<ListCall> expected{
        {"create", id(4), 0},    {"create", id(3), 0},  {"head", 0, 3},
        {"create", id(9), 0},    {"create", id(10), 0}, {"tail", 0, 10},
        {"refresh", id(4), 4},   {"refresh", id(3), 3}, {"refresh", id(9), 9},
        {"refresh", id(10), 10},
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(CustomScrollTest, AScrollFromAnEmptyRangeShowsEveryIndexOnce) {
    Build();
    list->RefreshScroll(20, true, 0, false);
    Settle();
    // An empty range whose tail lies below its head, as removals can leave it.
    list->DestroyAllObject();
    // With head 3 and tail 1, growing both ends independently would add 2 and 1 at the head and 2,
    // 3 and 4 at the tail, showing index 2 twice.
    list->headIndex = 3;
    list->tailIndex = 1;
    calls.clear();
    // Twenty items of 30 make 600, less the view of 100 leaves 500 to scroll. The window 45..145
    // touches items 1 (30 to 60) through 4 (120 to 150).
    list->OnScroll({0, 1 - 45.0f / 500});  // 45 of 500 hidden: items 1..4
    EXPECT_EQ(ShownIndices(), Range(1, 4));
    EXPECT_EQ(CallsOf("refresh").size(), 4u);
}

// The size check has to come before any state is touched: after the exception the count, the data
// and the shown items are those of the previous refresh.
TEST_F(CustomScrollTest, CountsBeyondAnyListAreRefusedAndChangeNothing) {
    Build();
    list->RefreshScroll(5, true, 0, false);
    EXPECT_THROW(list->RefreshScroll(2'000'000'000, true, 0, false), std::invalid_argument);
    EXPECT_EQ(list->totalCount, 5);
    EXPECT_EQ(list->dataList.size(), 5u);
    const int32_t children = content->childCount();
    EXPECT_THROW(list->InitItemCaches(1 << 30), std::invalid_argument);
    EXPECT_EQ(content->childCount(), children);
    EXPECT_EQ(ShownIndices(), Range(0, 3));
}

// Old and new ranges do not overlap, yet no instance passes through the pool: the four leaving
// items directly become the four entering ones, and the content keeps four children.
TEST_F(CustomScrollTest, JumpingByMoreThanAViewReplacesEveryItem) {
    Build();
    list->RefreshScroll(40, true, 0, false);
    Settle();
    // The window 610..710 starts inside item 20 (600 to 630) and ends inside item 23 (690 to 720).
    ScrollTo(610);
    EXPECT_EQ(ShownIndices(), Range(20, 23));
    ScrollTo(0);
    EXPECT_EQ(ShownIndices(), Range(0, 3));
    EXPECT_EQ(PooledCount(0), 0);  // every instance was reused through the reuse list
    EXPECT_EQ(content->childCount(), 4);
}

// The count form on a content without a grid hands its counts and records
// to the row or column and the flow layout, as the table form does.
class CustomScrollCountFormTest : public CustomScrollTest,
                                  public ::testing::WithParamInterface<Kind> {};

TEST_P(CustomScrollCountFormTest, TheCountFormFeedsTheRecordLayouts) {
    Build({GetParam()});
    list->RefreshScroll(7, true, 1, false);
    // Each kind fills only its own layout member, so the records must be read from the one that
    // matches the parameter.
    const CustomLayoutSizeList& handed = GetParam() == Kind::Column
                                             ? list->horvlayout->templateSizes()
                                             : list->xflowLayout->templateSizes();
    ASSERT_EQ(handed.size(), 7u);
    EXPECT_FLOAT_EQ(handed[6]->preferred.y, 50);
    Settle();
    // Seven items of 50 stacked along the height; the flow layout gives the same, so each of its
    // lines holds one item here.
    EXPECT_FLOAT_EQ(content->rect().height, 7 * 50);
    ScrollTo(120);
    EXPECT_EQ(ShownIndices(), Range(2, 4));  // 100..150, 150..200, 200..250
}

INSTANTIATE_TEST_SUITE_P(Kinds, CustomScrollCountFormTest,
                         ::testing::Values(Kind::Column, Kind::Flow));

// Size records belong to the list and not to a layout, so they exist without one. Each refresh
// rebuilds them to the new count, 3 and then 4.
TEST_F(CustomScrollTest, AListWithoutLayoutKeepsARecordPerItem) {
    Build({Kind::None});
    list->RefreshScroll(Table({0, 1, 1}), true, false);
    ASSERT_EQ(list->layoutSizes.size(), 3u);
    EXPECT_FLOAT_EQ(list->layoutSizes[1]->preferred.y, 50);
    list->RefreshScroll(4, true, 0, false);
    EXPECT_EQ(list->layoutSizes.size(), 4u);
    EXPECT_EQ(list->intChildType(), 0);
}

TEST_F(CustomScrollTest, KeepLayoutSizeHasNoEffect) {
    Build();
    list->RefreshScroll(Table({0, 0}), true, false);
    // Marks the record with a size that no template has. The following refresh, despite its last
    // argument, restores the template's 30.
    list->layoutSizes[0]->preferred.y = 99;
    list->RefreshScroll(Table({0, 0}), true, false, true);
    EXPECT_FLOAT_EQ(list->layoutSizes[0]->preferred.y, 30);
}

// During the reveal the four items are inactive, and the layout works from an explicit list of
// them instead. No frame is run here, so it is SetListAnimEnd that ends the reveal, activates the
// items and switches that mode off.
TEST_F(CustomScrollTest, TheRevealHidesTheNewItemsUntilItEnds) {
    Build({Kind::Column, 0, true});
    int ends = 0;
    list->m_OnListAnimEnd.Add([&] { ++ends; });
    list->RefreshScroll(10, true, 0, true);
    EXPECT_TRUE(list->isShowingListAnim);
    EXPECT_TRUE(list->horvlayout->useLayoutChildMode());
    EXPECT_EQ(list->horvlayout->layoutChilds().size(), 4u);
    EXPECT_TRUE(ActiveChildren().empty());
    list->SetListAnimEnd();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(list->isShowingListAnim);
    EXPECT_FALSE(list->horvlayout->useLayoutChildMode());
    EXPECT_EQ(ActiveChildren().size(), 4u);
}

TEST_F(CustomScrollTest, AChangeOfTheShownRangeCutsTheRevealShort) {
    Build({Kind::Column, 0, true});
    int ends = 0;
    list->m_OnListAnimEnd.Add([&] { ++ends; });
    list->RefreshScroll(20, true, 0, true);
    Settle();
    // Moves the range from 0..3 to 5..8 during the reveal. The end event must still come exactly
    // once, and the items of the new range must end up active.
    ScrollTo(150);
    Settle(3);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(list->isShowingListAnim);
    EXPECT_EQ(ActiveChildren().size(), 4u);
}

// A resize updates the view bounds at once but only sets scrollSizeChange; the items follow in the
// next frame. With 200 in view, item 6 (180 to 210) is the last.
TEST_F(CustomScrollTest, ALargerOwnRectShowsMoreItemsInTheNextFrame) {
    Build();
    list->RefreshScroll(20, true, 0, false);
    Settle();
    view->SetSizeDelta({100, 200});
    EXPECT_FLOAT_EQ(list->m_ViewBounds.size().y, 200);
    EXPECT_TRUE(list->scrollSizeChange);
    Settle();
    EXPECT_EQ(ShownIndices(), Range(0, 6));
}

TEST_F(CustomScrollTest, QueriesAnswerForTheShownItems) {
    Build();
    list->RefreshScroll(Table({0, 1, 0, 1}), true, false);
    Settle();
    const std::vector<int32_t> ids = ShownIds();
    // Ids and objects are returned in the order shown. An index outside the shown range gives null
    // even when the data contain it, as with index 3 here.
    EXPECT_EQ(list->GetSceneObjectsID(), ids);
    ASSERT_EQ(list->GetSceneObjectList().size(), 3u);
    EXPECT_EQ(list->GetSceneObjectList()[1]->GetInstanceID(), ids[1]);
    EXPECT_EQ(list->GetSceneObjectByIndex(2)->GetInstanceID(), ids[2]);
    EXPECT_EQ(list->GetSceneObjectByIndex(3), nullptr);
    EXPECT_EQ(list->GetShowingItem(1)->rescourceIndex, 1);
    EXPECT_EQ(list->GetShowingItem(7), nullptr);
    EXPECT_EQ(list->GetItemRescourcesIndexByName("B"), 1);
    EXPECT_EQ(list->GetItemRescourcesIndexByName("C"), -1);
    EXPECT_FLOAT_EQ(list->getChildSize(1), 50);
    // An index outside the data yields size 0.
    EXPECT_FLOAT_EQ(list->getChildSize(99), 0);
    // The length in front of an item: 30 + 50 = 80 for index 2. The total of 160 adds all four
    // items, shown or not.
    EXPECT_FLOAT_EQ(list->getHiddenLengthByIndex(2), 80);
    EXPECT_FLOAT_EQ(list->GetCalcuTotalChildSize(), 160);
    EXPECT_EQ(list->getItemVBind(0), nullptr);
    EXPECT_EQ(list->intChildType(), 2);
    ScrollTo(40);
    EXPECT_FLOAT_EQ(list->getHiddenLength(), 40);
    calls.clear();
    list->RefreshItemByIndex(2);
    // At 40 the first item (0 to 30) has left the view, so refreshing it calls nothing, while
    // index 2 still reports its original instance.
    list->RefreshItemByIndex(0);  // not shown any more
    EXPECT_EQ(calls, (std::vector<ListCall>{{"refresh", ids[2], 2}}));
}

// Shown items go through the normal return, so their three disappear callbacks still fire before
// the instances are destroyed. The four already pooled had theirs earlier and go silently.
TEST_F(CustomScrollTest, DestroyAllObjectReturnsTheShownAndDestroysThePooled) {
    Build();
    list->RefreshScroll(Table(AsThenBs(4, 20)), true, false);
    Settle();
    ScrollTo(200);
    ASSERT_EQ(PooledCount(0), 4);
    calls.clear();
    list->DestroyAllObject();
    EXPECT_EQ(CallsOf("disappear").size(), 3u);
    EXPECT_TRUE(list->showingItem.empty());
    EXPECT_TRUE(list->_itemCaches.empty());
    // Destruction takes effect with the frame, so the content's children are counted only after
    // one has run.
    Settle(1);
    EXPECT_EQ(content->childCount(), 0);
    list->RefreshScroll(2, true, 0, false);  // the data stay usable
    EXPECT_EQ(ShownIndices(), Range(0, 1));
}

}  // namespace
