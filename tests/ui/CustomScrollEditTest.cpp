/*
 * Checks how a scrolling list keeps its data and its shown instances in step when items are
 * removed, inserted, shown one further or jumped to. A typical test fills the list, may scroll it,
 * notes the instance ids on screen, makes an edit, then compares the recorded script calls, ids
 * and indices with exact lists, so both the reuse of instances and the order of calls are pinned.
 * Later tests turn to the scroll position, the script errors for bad input, and the layout
 * components put on a content. Expected numbers follow from items 30 or 50 tall in a view 100
 * tall.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/EngineObjectBinding.h"
#include "engine/Engine.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "native/LuaTestSupport.h"
#include "ui/ScriptBindings.h"
#include "ui/layout/CustomHorizontalLayoutGroup.h"
#include "ui/layout/CustomXFlowLayout.h"
#include "ui/scroll/CustomScrollRect.h"
#include "ui/support/CustomScrollFixture.h"

namespace {

using CustomScrollTesting::Kind;
using CustomScrollTesting::ListCall;
using CustomScrollTesting::ListOptions;
using Calls = std::vector<ListCall>;

// The lists here note only the script calls, each create with -1.
constexpr ListOptions EditList(Kind kind = Kind::Column, bool customRect = false) {
    return {
        .kind = kind, .customRect = customRect, .noteIndexEvents = false, .noteCreateFlag = false};
}

// The bare list, for the tests that build it themselves.
using CustomScrollEditTestBase = CustomScrollTesting::ListFixture;

// These three build the expected entries. Only a refresh carries an item's index; the other two
// hold -1, so whole call lists can be compared with ==.
ListCall Create(int32_t id) {
    return {"create", id, -1};
}
ListCall Disappear(int32_t id) {
    return {"disappear", id, -1};
}
ListCall Refresh(int32_t id, int64_t index) {
    return {"refresh", id, index};
}

// Twenty items of template A (30 tall) make a 600 tall content in the 100
// tall view: 500 to scroll; from the top items 0..3 are shown.
class CustomScrollEditTest : public CustomScrollEditTestBase {
protected:
    // Builds the list but fills it with nothing: a test calls Fill or FillTable before it edits,
    // which also leaves the call record empty for exact comparison.
    void SetUp() override {
        CustomScrollEditTestBase::SetUp();
        Build(EditList());
    }
    // The id of the instance created by the call at that place.
    int32_t CreatedAt(size_t call) const {
        // EXPECT_LT notes a failure without ending the test, so the return below checks the range
        // again and gives 0 in place of reading past the end.
        EXPECT_LT(call, calls.size());
        return call < calls.size() ? calls[call].id : 0;
    }
};

// ---- removals ----

TEST_F(CustomScrollEditTest, RemovingBeyondTheTailChangesOnlyTheCounts) {
    // Item 10 lies past the tail at 3, so there is no gap on screen to fill and addTail makes no
    // difference. The second round fills again, as the first leaves 19 items.
    for (bool addTail : {false, true}) {
        SCOPED_TRACE(addTail);
        Fill(20);
        const auto before = Shown();
        list->RemoveItemAtIndex(10, addTail);
        EXPECT_EQ(Shown(), before);
        EXPECT_TRUE(calls.empty());
        // Four places hold the number of items: the count, the template indices, the size records
        // and the layout's own list of records. An edit has to change them together, or the layout
        // would place items from records that no longer match.
        EXPECT_EQ(list->totalCount, 19);
        EXPECT_EQ(list->dataList.size(), 19u);
        EXPECT_EQ(list->layoutSizes.size(), 19u);
        EXPECT_EQ(list->horvlayout->templateSizes().size(), 19u);
    }
}

// With 20 items the last index is 19, so 20 is already past the end. A start at or beyond the
// count is ignored quietly, unlike a negative one, which throws.
TEST_F(CustomScrollEditTest, RemovingAtOrBeyondTheCountChangesNothing) {
    Fill(20);
    const auto before = Shown();
    list->RemoveItemAtIndex(20, true);
    list->RemoveItemsByIndex(20, 30);
    EXPECT_EQ(list->totalCount, 20);
    EXPECT_EQ(Shown(), before);
    EXPECT_TRUE(calls.empty());
}

// Old item 4 moves up to index 3 and fills the gap. Its instance is created before the removed one
// is let go, so it cannot be the removed instance reused. Item 0 gets no refresh because its index
// stays the same.
TEST_F(CustomScrollEditTest, RemovingAShownItemWithAddTailShowsTheNextAndRenumbers) {
    Fill(20);
    const auto ids = ShownIds();
    list->RemoveItemAtIndex(1, true);
    const int32_t added = CreatedAt(0);
    EXPECT_EQ(calls, (Calls{Create(added), Disappear(ids[1]), Refresh(ids[2], 1),
                            Refresh(ids[3], 2), Refresh(added, 3)}));
    EXPECT_EQ(ShownIds(), (std::vector<int32_t>{ids[0], ids[2], ids[3], added}));
    EXPECT_EQ(ShownIndices(), Range(0, 3));
    EXPECT_EQ(list->tailIndex, 3);
    EXPECT_EQ(list->totalCount, 19);
    // The removed instance is not destroyed: it goes to the end of the pool of template 0 and is
    // switched off there.
    EXPECT_FALSE(list->_itemCaches[0].back()->activeSelf());
}

// Nothing is fetched to fill the gap: the three items left cover 90 of the 100 tall view, and the
// tail drops from 3 to 2.
TEST_F(CustomScrollEditTest, RemovingAShownItemWithoutAddTailShrinksTheRange) {
    Fill(20);
    const auto ids = ShownIds();
    list->RemoveItemAtIndex(1, false);
    EXPECT_EQ(calls, (Calls{Disappear(ids[1]), Refresh(ids[2], 1), Refresh(ids[3], 2)}));
    EXPECT_EQ(ShownIndices(), Range(0, 2));
    EXPECT_EQ(list->tailIndex, 2);
}

// Three items are 90 tall and all are shown. No further item exists to bring in, so addTail
// creates nothing and the tail falls from 2 to 1.
TEST_F(CustomScrollEditTest, RemovingTheLastShownItemWithAddTailHasNoNextToShow) {
    Fill(3);
    ASSERT_EQ(ShownIndices(), Range(0, 2));
    const auto ids = ShownIds();
    list->RemoveItemAtIndex(0, true);
    EXPECT_EQ(calls, (Calls{Disappear(ids[0]), Refresh(ids[1], 0), Refresh(ids[2], 1)}));
    EXPECT_EQ(ShownIds(), (std::vector<int32_t>{ids[1], ids[2]}));
    EXPECT_EQ(list->tailIndex, 1);
}

TEST_F(CustomScrollEditTest, RemovingBeforeTheHeadShiftsTheRangeAndRefreshesEveryShownItem) {
    Fill(20);
    ScrollTo(95);  // items 3 (90..120) to 6 (180..210)
    // The scroll itself causes script calls; they are dropped here so that the comparison below
    // sees those of the removal alone.
    calls.clear();
    ASSERT_EQ(ShownIndices(), Range(3, 6));
    const auto ids = ShownIds();
    // Index 1 lies before the head at 3, so no shown instance leaves. The same four instances stay
    // and each now stands for an index one lower, which is why all of them are refreshed.
    list->RemoveItemAtIndex(1, false);
    EXPECT_EQ(calls, (Calls{Refresh(ids[0], 2), Refresh(ids[1], 3), Refresh(ids[2], 4),
                            Refresh(ids[3], 5)}));
    EXPECT_EQ(ShownIds(), ids);
    EXPECT_EQ(ShownIndices(), Range(2, 5));
    EXPECT_EQ(list->headIndex, 2);
    EXPECT_EQ(list->tailIndex, 5);
    // The layout reads its first child's place from the record at its own head index, so this copy
    // has to move together with the list's.
    EXPECT_EQ(list->horvlayout->headIndex(), 2);
}

TEST_F(CustomScrollEditTest, RemovingARangeKeepsTheInstancesThatStayOnScreen) {
    Fill(20);
    const auto ids = ShownIds();
    // Both ends count: 2 to 5 removes four items and leaves 16. Old items 6 and 7 become 2 and 3,
    // and since they use the same template they can take over the instances already there.
    list->RemoveItemsByIndex(2, 5);
    // Items 2 and 3 pass through the reuse list and take their own
    // instances back: no disappear, no create, only the refreshes.
    EXPECT_EQ(calls, (Calls{Refresh(ids[2], 2), Refresh(ids[3], 3)}));
    EXPECT_EQ(ShownIds(), ids);
    EXPECT_EQ(list->totalCount, 16);
    calls.clear();
    // An end beyond the count stops at the last item.
    list->RemoveItemsByIndex(14, 100);
    // Of the 16 items, 14 and 15 are removed. Both lie past the tail, so the screen and the call
    // record stay as they were.
    EXPECT_EQ(list->totalCount, 14);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ShownIds(), ids);
}

// ---- insertions ----

TEST_F(CustomScrollEditTest, InsertingIntoAnEmptyListShowsTheItemAtOnce) {
    // An empty list has no shown neighbour to join, so the insertion has to set head and tail to 0
    // itself.
    Fill(0);
    list->AddItemAtIndex(0, 1);
    ASSERT_EQ(list->showingItem.size(), 1u);
    const int32_t id = IdAt(0);
    EXPECT_EQ(calls, (Calls{Create(id), Refresh(id, 0)}));
    EXPECT_EQ(list->headIndex, 0);
    EXPECT_EQ(list->tailIndex, 0);
    EXPECT_EQ(list->totalCount, 1);
    // Template 1 is B, so the new record is 50 tall and not 30.
    EXPECT_EQ(list->layoutSizes.at(0)->preferred.y, 50);
    EXPECT_TRUE(list->showingItem[0]->sceneObject->activeSelf());
}

// Position 2 equals the count, which is the highest position allowed. The last shown item is 1,
// directly in front of it, and two items fill 60 of the 100 tall view, so the new one joins the
// range at once.
TEST_F(CustomScrollEditTest, AppendingRightAfterAShownLastItemShowsIt) {
    Fill(2);
    ASSERT_EQ(ShownIndices(), Range(0, 1));
    list->AddItemAtIndex(2, 0);
    ASSERT_EQ(ShownIndices(), Range(0, 2));
    EXPECT_EQ(calls, (Calls{Create(IdAt(2)), Refresh(IdAt(2), 2)}));
    EXPECT_EQ(list->tailIndex, 2);
}

// The tail is 3 and the old last item is 19, so the appended item does not touch the shown range:
// the count and records grow and no instance is made.
TEST_F(CustomScrollEditTest, AppendingWhenTheLastItemIsNotShownChangesNothingOnScreen) {
    Fill(20);
    const auto before = Shown();
    list->AddItemAtIndex(20, 0);
    EXPECT_EQ(Shown(), before);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(list->totalCount, 21);
    EXPECT_EQ(list->tailIndex, 3);
}

TEST_F(CustomScrollEditTest, InsertingInsideTheRangeRenumbersTheItemsAfterIt) {
    // Item 0 of B, the rest of A: scrolled by 55, item 0's instance goes back
    // to its pool and stays first among the children, inactive.
    FillTable({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Item 0 covers 0..50 and is out of view at 55. The view ends at 155, inside item 4 at
    // 140..170, so 1 to 4 are shown.
    ScrollTo(55);
    calls.clear();
    ASSERT_EQ(ShownIndices(), Range(1, 4));
    ASSERT_FALSE(content->GetChild(0)->gameObject()->activeSelf());
    const auto ids = ShownIds();
    // The shown range grows from four items to five: none is dropped at the end. Item 1 keeps its
    // index and gets no refresh, while the three after the new one move on by one.
    list->AddItemAtIndex(2, 0);
    const int32_t added = CreatedAt(0);
    EXPECT_EQ(calls, (Calls{Create(added), Refresh(added, 2), Refresh(ids[1], 3),
                            Refresh(ids[2], 4), Refresh(ids[3], 5)}));
    EXPECT_EQ(ShownIds(), (std::vector<int32_t>{ids[0], added, ids[1], ids[2], ids[3]}));
    EXPECT_EQ(ShownIndices(), Range(1, 5));
    // The new instance sits between its neighbours among the children the
    // layout places.
    std::vector<int32_t> active;
    // The pooled instance of item 0 is still the first child, so a place among the children is one
    // off from the place among the shown items. Comparing the active children alone shows whether
    // the new instance was put in the right place.
    for (const Orvel::Transform* child : content->children())
        if (child->gameObject()->activeSelf())
            active.push_back(child->gameObject()->GetInstanceID());
    EXPECT_EQ(active, ShownIds());
}

// Items of B (50 tall) scrolled by 140 show 2 (100..150) to 4. One item of A
// (30) in front moves item 2 to 130..180, and the head at 140 becomes 3: the
// same instances stay, each one index further on.
TEST_F(CustomScrollEditTest, InsertingBeforeTheHeadWithTheNewHeadBeyondRenumbersTheShownItems) {
    Fill(20, 1);
    ScrollTo(140);
    calls.clear();
    ASSERT_EQ(ShownIndices(), Range(2, 4));
    const auto ids = ShownIds();
    // Items 2 and 3 now cover 80..130 and 130..180, so the head at 140 moves from 2 to 3 exactly
    // as the old items do. No instance has to be added in front.
    list->AddItemAtIndex(0, 0);
    EXPECT_EQ(calls, (Calls{Refresh(ids[0], 3), Refresh(ids[1], 4), Refresh(ids[2], 5)}));
    EXPECT_EQ(ShownIds(), ids);
    EXPECT_EQ(ShownIndices(), Range(3, 5));
    EXPECT_EQ(list->headIndex, 3);
    EXPECT_EQ(list->tailIndex, 5);
}

// One item of B at 1 leaves the head at 140 on item 2 (the old item 1), which
// comes in front of the old items; they move one index on.
TEST_F(CustomScrollEditTest, InsertingBeforeTheHeadBringsInTheItemsUpToTheNewHead) {
    Fill(20, 1);
    ScrollTo(140);
    calls.clear();
    const auto ids = ShownIds();
    list->AddItemAtIndex(1, 1);
    const int32_t added = CreatedAt(0);
    EXPECT_EQ(calls, (Calls{Create(added), Refresh(added, 2), Refresh(ids[0], 3),
                            Refresh(ids[1], 4), Refresh(ids[2], 5)}));
    EXPECT_EQ(ShownIds(), (std::vector<int32_t>{added, ids[0], ids[1], ids[2]}));
    // Item 5 now covers 250..300, past the view's end at 240, but stays shown: the insertion adds
    // in front and trims nothing at the end.
    EXPECT_EQ(ShownIndices(), Range(2, 5));
}

TEST_F(CustomScrollEditTest, InsertingSeveralItemsBeforeTheHeadMovesTheFirstToTheLeadingEdge) {
    Fill(20);
    ScrollTo(95);
    calls.clear();
    const auto ids = ShownIds();  // items 3..6, all of A
    // After the insertion items 2 to 5 start at 60, 110, 160 and 190. The view at the old 95
    // reaches to 195, so exactly these four are taken, and only then does the content move to 60.
    list->AddItemsAtIndex(2, {1, 1});
    // Item 2 starts at 60.
    EXPECT_NEAR(Hidden(), 60, 0.01);
    // Stops the test if the two creates are absent, as the ids read from the first two calls would
    // mean nothing.
    ASSERT_GE(calls.size(), 2u);
    const int32_t b1 = CreatedAt(0), b2 = CreatedAt(1);
    // At the old hidden length items 2..5 are taken: two new B, then two of
    // the old A instances back from the reuse list; the rest go to the pool.
    EXPECT_EQ(calls,
              (Calls{Create(b1), Create(b2), Disappear(ids[2]), Disappear(ids[3]), Refresh(b1, 2),
                     Refresh(b2, 3), Refresh(ids[0], 4), Refresh(ids[1], 5)}));
    EXPECT_EQ(list->headIndex, 2);
    Settle();
    // At 60 item 1 ends exactly at the view's edge. An item that only touches the edge does not
    // count as the head, so the frames run by Settle leave it at 2.
    EXPECT_EQ(list->headIndex, 2);
    EXPECT_NEAR(list->getHiddenLength(), 60, 0.01);
}

TEST_F(CustomScrollEditTest, InsertingSeveralItemsAtTheTopKeepsThePosition) {
    Fill(20);
    const auto ids = ShownIds();
    // The new item covers 0..50, and the two after it end at 80 and 110, which fills the view.
    // Three items are enough where four were shown, so two old instances go to the pool. The new
    // item already starts at the leading edge, so the position stays 0.
    list->AddItemsAtIndex(0, {1});
    const int32_t b = CreatedAt(0);
    EXPECT_EQ(calls, (Calls{Create(b), Disappear(ids[2]), Disappear(ids[3]), Refresh(b, 0),
                            Refresh(ids[0], 1), Refresh(ids[1], 2)}));
    EXPECT_EQ(Hidden(), 0);
    EXPECT_EQ(ShownIndices(), Range(0, 2));
}

TEST_F(CustomScrollEditTest, InsertingSeveralItemsAfterTheHeadPassesOnlyTheItemsFromThereOn) {
    Fill(20);
    const auto ids = ShownIds();
    list->AddItemsAtIndex(2, {1});
    const int32_t b = CreatedAt(0);
    // Items 0 and 1 lie before the insertion and are left untouched. The new item covers 60..110
    // and fills the view alone, so the two instances behind them are let go and the tail becomes
    // 2.
    EXPECT_EQ(calls, (Calls{Create(b), Disappear(ids[2]), Disappear(ids[3]), Refresh(b, 2)}));
    EXPECT_EQ(ShownIds(), (std::vector<int32_t>{ids[0], ids[1], b}));
    EXPECT_EQ(list->tailIndex, 2);
}

// Only 0 and 1 name a template here, so 5, -1 and 2 are skipped and 1, 0, 1 go in at position 1.
// This form filters a script table, whereas AddItemsAtIndex throws for an index that names no
// template.
TEST_F(CustomScrollEditTest, AddItemsKeepsOnlyTemplateIndicesInTableOrder) {
    Fill(3);
    list->AddItems(1, Table({1, 5, -1, 0, 2, 1}));
    EXPECT_EQ(list->dataList, (std::vector<int32_t>{0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(list->totalCount, 6);
    ASSERT_EQ(list->layoutSizes.size(), 6u);
    EXPECT_EQ(list->layoutSizes[1]->preferred.y, 50);
    EXPECT_EQ(list->layoutSizes[2]->preferred.y, 30);
    // The records are copies: the template's own stays apart.
    EXPECT_NE(list->layoutSizes[1], list->itemRescourceSizes[1]);
}

// ---- bad input ----

TEST_F(CustomScrollEditTest, BadPositionsAreRefusedAndChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(CustomScroll&)> call;
    };
    // With 20 items, positions 0 to 20 are valid for an insertion. The list {0, 7} has a good
    // entry before the bad one: it shows that all entries are checked before the first is
    // inserted.
    const Case cases[] = {
        {"insert beyond the count", [](CustomScroll& l) { l.AddItemAtIndex(21, 0); }},
        {"insert before 0", [](CustomScroll& l) { l.AddItemAtIndex(-1, 0); }},
        {"insert of no template", [](CustomScroll& l) { l.AddItemAtIndex(0, 2); }},
        {"range insert beyond the count", [](CustomScroll& l) { l.AddItemsAtIndex(21, {0}); }},
        {"range insert of no template",
         [](CustomScroll& l) {
             l.AddItemsAtIndex(0, {0, 7});
         }},
        {"remove with a negative start", [](CustomScroll& l) { l.RemoveItemsByIndex(-1, 3); }},
        {"remove with the end before the start",
         [](CustomScroll& l) { l.RemoveItemsByIndex(5, 4); }},
        {"remove a negative index", [](CustomScroll& l) { l.RemoveItemAtIndex(-1, true); }},
    };
    Fill(20);
    const auto before = Shown();
    const auto data = list->dataList;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(c.call(*list), std::out_of_range);
        // The throw alone is not enough: data, records, shown items and script calls must be as
        // before, so a caller can catch the error and go on with the same list.
        EXPECT_EQ(list->dataList, data);
        EXPECT_EQ(list->layoutSizes.size(), data.size());
        EXPECT_EQ(Shown(), before);
        EXPECT_TRUE(calls.empty());
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(list->JumpToItem(3, nan), std::invalid_argument);
    EXPECT_THROW(list->GetTargetNormalizePos(3, 0, INFINITY), std::invalid_argument);
    // -1 stands for no jump waiting. The bad number is refused before the request is stored, so no
    // later frame acts on it.
    EXPECT_EQ(list->jumpToIndex, -1);
    // The cast chooses the form that takes the engine's scroll rectangle, since a bare null fits
    // both pointer types.
    EXPECT_THROW(list->SetCustomGridLayout(static_cast<Orvel::ScrollRect*>(nullptr), 1),
                 std::invalid_argument);
}

// ---- one more item ----

TEST_F(CustomScrollEditTest, ShowingOneMoreItemAtEitherEndTakesItWithoutARefresh) {
    Fill(20);
    list->AddShowItemAtHead();  // the head is 0
    EXPECT_TRUE(calls.empty());
    // Item 4 covers 120..150, below the view, and is taken all the same. The script hears of its
    // creation but gets no refresh, so a caller that needs the item's contents must refresh it.
    list->AddShowItemAtTail();
    ASSERT_EQ(ShownIndices(), Range(0, 4));
    EXPECT_EQ(calls, (Calls{Create(IdAt(4))}));

    ScrollTo(95);
    calls.clear();
    ASSERT_EQ(list->headIndex, 3);
    list->AddShowItemAtHead();
    EXPECT_EQ(list->headIndex, 2);
    EXPECT_EQ(ShownIndices().front(), 2);
    // Whether the instance is new or reused is left open here; what is fixed is that taking it
    // causes no refresh.
    for (const ListCall& c : calls) EXPECT_NE(c.kind, "refresh");

    // 500 is the full scroll length, so the last item is shown and there is nothing after it to
    // take.
    ScrollTo(500);
    ASSERT_EQ(list->tailIndex, 19);
    calls.clear();
    const auto before = Shown();
    list->AddShowItemAtTail();
    EXPECT_EQ(Shown(), before);
}

// ---- jumps and positions ----

TEST_F(CustomScrollEditTest, AJumpRequestedInTheFrameOfARefreshWaitsAFrame) {
    Fill(20);
    list->RefreshScroll(20, false, 0, false);
    // The refresh and the request fall in the same frame. The first frame run leaves the request
    // waiting with index 10 still stored, and the second carries it out.
    list->JumpToItem(10, 0);
    Orvel::Engine::RunFrame(0.02f);
    EXPECT_EQ(Hidden(), 0);
    EXPECT_EQ(list->jumpToIndex, 10);
    Orvel::Engine::RunFrame(0.02f);
    EXPECT_NEAR(Hidden(), 300, 0.01);  // item 10 at the view's top
    EXPECT_EQ(list->jumpToIndex, -1);
}

TEST_F(CustomScrollEditTest, TwoRequestsBeforeTheJumpKeepOnlyTheSecond) {
    Fill(20);
    list->JumpToItem(5, 0, 0, Script("function() Note('first', 0, -1) end"));
    // Item 10 starts at 300. The percent of 0.5 takes off half the view, 50, and the anchor of 1
    // adds the item's whole length, 30. The second request replaces index, numbers and handler
    // together.
    list->JumpToItem(10, 0.5f, 1, Script("function() Note('second', 0, -1) end"));
    Settle();
    // 300 - 50 + 30: item 10's middle at the view's middle.
    EXPECT_NEAR(Hidden(), 280, 0.01);
    // Refreshes and creates caused by the scrolling are noted in the same record, so they are
    // filtered out to leave the handlers' own notes.
    Calls handlers;
    for (const ListCall& c : calls)
        if (c.kind != "refresh" && c.kind != "create" && c.kind != "disappear")
            handlers.push_back(c);
    EXPECT_EQ(handlers, (Calls{{"second", 0, -1}}));
    EXPECT_FALSE(list->jumpToHandle.has_value());
}

TEST_F(CustomScrollEditTest, AJumpWithoutScrollLengthMovesNothingAndKeepsItsHandler) {
    Fill(2);
    // Two items are 60 tall in a view of 100, so there is nothing to scroll. The request is used
    // up and its index goes back to -1, but the handler stays stored for the next jump that can
    // move.
    list->JumpToItem(1, 0, 0, Script("function() Note('jumped', 0, -1) end"));
    Settle();
    EXPECT_EQ(Hidden(), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(list->jumpToIndex, -1);
    ASSERT_TRUE(list->jumpToHandle.has_value());
    // Once the content exceeds the view, the next jump calls it and drops it.
    list->AddItemsAtIndex(2, {0, 0, 0, 0, 0, 0});
    calls.clear();
    // This form jumps at once, without waiting for a frame. Eight items are 240 tall, leaving 140
    // to scroll, so item 3 can reach its start at 90.
    list->_JumpToItem(3, 0, 0);
    EXPECT_NEAR(Hidden(), 90, 0.01);
    EXPECT_EQ(calls, (Calls{{"jumped", 0, -1}}));
    EXPECT_FALSE(list->jumpToHandle.has_value());
}

TEST_F(CustomScrollEditTest, TargetPositionIsTheJumpsWithoutMoving) {
    struct Case {
        int32_t index;
        float percent, anchor;
        float expected;  // the vertical position: 1 at the top
    };
    // The result is 1 minus the target length over the 500 to scroll, with the length held within
    // 0..500. Item 1 at half the view gives 30 - 50 = -20, which becomes 0 and so 1; item 19
    // starts at 570, which becomes 500 and so 0.
    const Case cases[] = {
        {10, 0, 0, 0.4f},     // 300 of 500
        {10, 0.5f, 0, 0.5f},  // 300 - 50
        {10, 0, 1, 0.34f},    // 300 + 30
        {1, 0.5f, 0, 1},      // before the top: the top
        {19, 0, 0, 0},        // beyond the end: the end
        {-3, 0, 0, 1},
    };
    Fill(20);
    // Starting away from the top makes a stray move visible: the position has to read 95 after
    // each question.
    ScrollTo(95);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_NEAR(list->GetTargetNormalizePos(c.index, c.percent, c.anchor), c.expected, 1e-5);
        EXPECT_EQ(Hidden(), 95);
    }
    // A reversed column counts from the other end.
    list->horvlayout->SetReverseArrangement(true);
    EXPECT_NEAR(list->GetTargetNormalizePos(10, 0, 0), 0.6f, 1e-5);
    // Without scroll length there is no target.
    Fill(2);
    // This 0 is also the valid answer for the end of the list, so a caller cannot tell the two
    // apart by the value.
    EXPECT_EQ(list->GetTargetNormalizePos(1, 0, 0), 0);
}

TEST_F(CustomScrollEditTest, JumpToTopAndTheMainPosition) {
    Fill(20);
    // For a vertical list the main position is the vertical one, counted from 1 at the top to 0 at
    // the end; half of the 500 to scroll is 250.
    list->SetMainNormalizedPosition(0.5f);
    EXPECT_NEAR(Hidden(), 250, 0.01);
    EXPECT_NEAR(list->mainNormalizedPosition(), 0.5f, 1e-5);
    EXPECT_NEAR(list->verticalNormalizedPosition(), 0.5f, 1e-5);
    Settle();
    ASSERT_GT(list->headIndex, 0);
    const auto shown = Shown();
    // The content moves at once, but the shown items are still those around the middle until the
    // list's next scroll step, so code that reads the range right after the jump sees the old one.
    list->JumpToTop();
    EXPECT_EQ(Hidden(), 0);
    EXPECT_EQ(list->mainNormalizedPosition(), 1);
    // The shown range follows in the scroll step.
    EXPECT_EQ(Shown(), shown);
    Settle();
    EXPECT_EQ(list->headIndex, 0);
    EXPECT_EQ(ShownIndices(), Range(0, 3));
}

TEST_F(CustomScrollEditTest, BadPositionsBecomeScriptErrors) {
    // The list's methods have to be registered before a script can call them. The exceptions
    // thrown in C++ then reach the script as errors that keep the message text.
    env.Register(RegisterUiBindings);
    env.SetGlobal("list", list);
    Fill(20);
    EXPECT_NE(LuaTest::ErrorOf(env, "list:AddItemAtIndex(21, 0)").find("insert position 21"),
              std::string::npos);
    EXPECT_NE(LuaTest::ErrorOf(env, "list:RemoveItemsByIndex(4, 3)").find("no range 4..3"),
              std::string::npos);
    EXPECT_EQ(list->totalCount, 20);
}

// The same positions through the list's own scroll rectangle.
class CustomScrollEditOwnRectTest : public CustomScrollEditTestBase {
protected:
    void SetUp() override {
        CustomScrollEditTestBase::SetUp();
        Build(EditList(Kind::Column, true));
    }
};

TEST_F(CustomScrollEditOwnRectTest, PositionsAndJumpsGoThroughTheOwnScrollRectangle) {
    // Makes sure the list took its own kind of scroll rectangle; otherwise the checks below would
    // repeat those for the engine's.
    ASSERT_TRUE(list->isCustomRect);
    Fill(20);
    list->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(Hidden(), 250, 0.01);
    EXPECT_NEAR(list->mainNormalizedPosition(), 0.5f, 1e-5);
    list->_JumpToItem(10, 0, 0);
    EXPECT_NEAR(Hidden(), 300, 0.01);
    list->JumpToTop();
    EXPECT_EQ(Hidden(), 0);
    scroll->SetVertical(false);
    list->SetCanScroll(false);
    EXPECT_TRUE(scroll->vertical());
}

// A content without a list layout: every insertion and removal keeps one
// record per item all the same.
TEST_F(CustomScrollEditTestBase, AListWithoutLayoutKeepsARecordPerItem) {
    Build(EditList(Kind::None));
    ASSERT_EQ(list->childType, CustomScroll::ChildType::None);
    Fill(3);
    list->AddItemAtIndex(1, 1);
    list->AddItemsAtIndex(0, {1, 0});
    list->AddItems(5, Table({1}));
    // The templates grow from 0 0 0 to 0 1 0 0, then 1 0 0 1 0 0, then 1 0 0 1 0 1 0. The heights
    // below follow that order, with 50 for each 1.
    ASSERT_EQ(list->layoutSizes.size(), 7u);
    std::vector<float> heights;
    for (const auto& record : list->layoutSizes) heights.push_back(record->preferred.y);
    EXPECT_EQ(heights, (std::vector<float>{50, 30, 30, 50, 30, 50, 30}));
    list->RemoveItemAtIndex(0, false);
    list->RemoveItemsByIndex(1, 2);
    // Removing index 0 leaves 0 0 1 0 1 0, and removing 1 to 2 then takes out a 0 and a 1.
    EXPECT_EQ(list->dataList, (std::vector<int32_t>{0, 0, 1, 0}));
    EXPECT_EQ(list->layoutSizes.size(), 4u);
}

// ---- the scroll switch ----

TEST_F(CustomScrollEditTest, EveryScrollSwitchLeavesScrollingOn) {
    struct Case {
        const char* what;
        std::function<void(CustomScroll&)> call;
    };
    const Case cases[] = {
        {"canScroll = false", [](CustomScroll& l) { l.SetcanScroll(false); }},
        {"canScroll = true", [](CustomScroll& l) { l.SetcanScroll(true); }},
        {"SetCanScroll(false)", [](CustomScroll& l) { l.SetCanScroll(false); }},
        {"SetCanScroll(true)", [](CustomScroll& l) { l.SetCanScroll(true); }},
        {"DisableScrollWhenFitSize", [](CustomScroll& l) { l.DisableScrollWhenFitSize(); }},
    };
    Fill(2);  // the content fits the view
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both starting states are tried: from true alone, a call that does nothing would look the
        // same as one that turns scrolling on.
        for (bool before : {false, true}) {
            scroll->SetVertical(before);
            c.call(*list);
            EXPECT_TRUE(scroll->vertical());
            EXPECT_TRUE(list->canScroll());
            EXPECT_FALSE(scroll->horizontal());
        }
    }
}

// ---- layout components ----

// A layout component's short name; none for other components.
const char* ShortName(const Orvel::Component* c) {
    if (dynamic_cast<const Orvel::GridLayoutGroup*>(c)) return "engineGrid";
    if (dynamic_cast<const Orvel::VerticalLayoutGroup*>(c)) return "engineColumn";
    if (dynamic_cast<const CustomGridLayoutGroup*>(c)) return "grid";
    if (dynamic_cast<const CustomHorizontalLayoutGroup*>(c)) return "row";
    if (dynamic_cast<const CustomVerticalLayoutGroup*>(c)) return "column";
    if (dynamic_cast<const CustomXFlowLayout*>(c)) return "flow";
    if (dynamic_cast<const Orvel::ContentSizeFitter*>(c)) return "fitter";
    // Null lets Components pass over parts such as the RectTransform, so they do not appear in the
    // expected strings.
    return nullptr;
}

// The object's layout components in the order they were added.
std::string Components(const Orvel::GameObject* object) {
    // The order tells a kept component from a new one, because a component added later stands
    // further back: "fitter,grid" means the old fitter stayed and the grid was added.
    std::string names;
    for (const Orvel::Component* c : object->components()) {
        const char* name = ShortName(c);
        if (!name) continue;
        if (!names.empty()) names += ",";
        names += name;
    }
    return names;
}

TEST_F(CustomScrollEditTest, SetCustomGridLayoutPutsTheComponentsOfTheKind) {
    struct Case {
        int32_t kind;
        const char* result;  // "" for none
        const char* after;
    };
    // Each content starts with an engine grid, an engine column, a row of
    // the family and a fitter; the list is vertical.
    const Case cases[] = {
        {0, "", "engineGrid,engineColumn"},
        {1, "grid", "fitter,grid"},
        {2, "row", "row,fitter"},
        {3, "flow", "row,fitter,flow"},  // the row stays beside the flow
        {4, "", "engineGrid,engineColumn,row,fitter"},
        {-1, "", "engineGrid,engineColumn,row,fitter"},
    };
    // Each kind gets a fresh content and scroll rectangle, as the call removes components and one
    // case would spoil the next. Kinds 1 to 3 remove the two engine layouts, 0 removes the row and
    // the fitter, and 4 and -1 change nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto* target = Orvel::GameObject::Create("Other")->AddComponent<Orvel::RectTransform>();
        Orvel::GameObject* object = target->gameObject();
        object->AddComponent<Orvel::GridLayoutGroup>();
        object->AddComponent<Orvel::VerticalLayoutGroup>();
        object->AddComponent<CustomHorizontalLayoutGroup>();
        object->AddComponent<Orvel::ContentSizeFitter>();
        auto* rect = Orvel::GameObject::Create("OtherScroll")->AddComponent<CustomScrollRect>();
        rect->SetContent(target);
        CustomLayoutGroup* result = list->SetCustomGridLayout(rect, c.kind);
        EXPECT_EQ(Components(object), c.after);
        // An empty result string means that the call has to return null; the component list has
        // been checked before this point in either case.
        if (!*c.result) {
            EXPECT_EQ(result, nullptr);
            continue;
        }
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(ShortName(result), c.result);
        // Asking again gives the same component.
        EXPECT_EQ(list->SetCustomGridLayout(static_cast<Orvel::ScrollRect*>(rect), c.kind), result);
    }
    // A row or column for a vertical list is a column; for a horizontal one a row.
    for (int32_t axis : {1, 0}) {
        // On a bare content the list's axis decides, 1 for a column and 0 for a row. In the cases
        // above a row already present was kept, although the list is vertical.
        list->axis = axis;
        auto* target = Orvel::GameObject::Create("Bare")->AddComponent<Orvel::RectTransform>();
        auto* rect = Orvel::GameObject::Create("BareScroll")->AddComponent<Orvel::ScrollRect>();
        rect->SetContent(target);
        list->SetCustomGridLayout(rect, 2);
        EXPECT_EQ(Components(target->gameObject()), axis == 1 ? "column" : "row");
    }
}

TEST_F(CustomScrollEditTest, SetAxisGridInfoFitsTheMainAxisAndTurnsARowIntoAColumn) {
    auto* target = Orvel::GameObject::Create("Other")->AddComponent<Orvel::RectTransform>();
    Orvel::GameObject* object = target->gameObject();
    object->AddComponent<CustomHorizontalLayoutGroup>();
    auto* rect = Orvel::GameObject::Create("OtherScroll")->AddComponent<Orvel::ScrollRect>();
    rect->SetContent(target);
    // Without a fitter nothing changes.
    list->SetAxisGridInfo(rect);
    EXPECT_EQ(Components(object), "row");

    auto* fitter = object->AddComponent<Orvel::ContentSizeFitter>();
    // Starts from a fit that neither axis should end with, so the check below shows that the cross
    // axis is really set and not just left alone.
    fitter->SetHorizontalFit(Orvel::ContentSizeFitter::FitMode::MinSize);
    ASSERT_EQ(list->childType, CustomScroll::ChildType::Multi);
    list->SetAxisGridInfo(rect);
    EXPECT_EQ(fitter->verticalFit(), Orvel::ContentSizeFitter::FitMode::PreferredSize);
    EXPECT_EQ(fitter->horizontalFit(), Orvel::ContentSizeFitter::FitMode::Unconstrained);
    // The row is gone and the column stands after the fitter, so the layout was replaced by a new
    // component while the fitter stayed.
    EXPECT_EQ(Components(object), "fitter,column");
    // A column stays; the form for the own scroll rectangle does the same.
    list->SetAxisGridInfo(rect);
    EXPECT_EQ(Components(object), "fitter,column");
    auto* own = Orvel::GameObject::Create("OwnScroll")->AddComponent<CustomScrollRect>();
    own->SetContent(target);
    // With the axis turned, the two fits change places and the column becomes a row, which shows
    // that the call reads the axis afresh each time.
    list->axis = 0;
    list->SetAxisGridInfo(own);
    EXPECT_EQ(fitter->horizontalFit(), Orvel::ContentSizeFitter::FitMode::PreferredSize);
    EXPECT_EQ(fitter->verticalFit(), Orvel::ContentSizeFitter::FitMode::Unconstrained);
    EXPECT_EQ(Components(object), "fitter,row");
}

TEST_F(CustomScrollEditTest, SetTweenerChangeLeavesTheListAlone) {
    Fill(20);
    const auto before = Shown();
    // Tried both on and off, and with a negative time, to show that neither argument moves the
    // content, changes the shown items or calls the script.
    list->SetTweenerChange(true, 0.5f);
    list->SetTweenerChange(false, -1);
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(Hidden(), 0);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
