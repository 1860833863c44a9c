// Random runs of scrolls, refreshes, insertions, removals, one-more items and
// jumps on a column list and on a grid list; after every step the list's
// places for instances, its shown range and the sibling order must still
// agree, and instances that stay on screen are neither handed back nor made
// again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ui/support/CustomScrollFixture.h"

namespace {

// One run of the test: which list to build and where its random sequence starts. A failing case
// can be run again alone from the same seed, as every choice in a run is drawn from the one
// generator.
struct ModelCase {
    bool grid;
    uint32_t seed;
};

// The test framework needs a unique name of letters and digits for each case. {true, 7} becomes
// GridSeed7, so the same kind and seed listed twice would clash.
std::string CaseName(const ::testing::TestParamInfo<ModelCase>& info) {
    return std::string(info.param.grid ? "Grid" : "Column") + "Seed" +
           std::to_string(info.param.seed);
}

class CustomScrollModelTest : public CustomScrollTesting::ListFixture,
                              public ::testing::WithParamInterface<ModelCase> {
protected:
    static constexpr int kSteps = 800;

    void SetUp() override {
        ListFixture::SetUp();
        // Only the script calls are noted, each create with -1.
        Build({.kind = GetParam().grid ? CustomScrollTesting::Kind::Grid
                                       : CustomScrollTesting::Kind::Column,
               .noteIndexEvents = false,
               .noteCreateFlag = false});
        // Seeding replaces the default state of the generator before the first draw, so the steps
        // depend on the case alone.
        random.seed(GetParam().seed);
    }

    // Both ends are included and lo must not exceed hi, which is why callers clamp ranges that an
    // empty list would turn around.
    int32_t Uniform(int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(random);
    }
    float Fraction() { return std::uniform_real_distribution<float>(0, 1)(random); }
    bool Coin() { return Uniform(0, 1) == 1; }
    // A negative total counts as no items, which keeps Uniform(0, count) a valid range.
    int32_t Count() const { return std::max(list->totalCount, 0); }
    std::vector<int32_t> Templates(int32_t n) {
        std::vector<int32_t> t;
        for (int32_t i = 0; i < n; ++i) t.push_back(Uniform(0, 1));
        return t;
    }

    // What a step may do: show an item without its refresh call (one more
    // at an end), or run frames (in which several scroll steps may drop an
    // instance and take it back).
    struct Kind {
        bool refreshesNew = true;
        bool framed = false;
    };

    // One random step; answers what it was.
    std::string Step(Kind& kind) {
        // The cases below change only the flags that differ from the defaults.
        kind = {};
        const int32_t count = Count();
        // Fourteen equally likely draws; repeated labels give weight, so a scroll comes up in 3 of
        // 14 steps, and 13 falls to the default.
        switch (Uniform(0, 13)) {
            case 0:
            case 1:
            case 2: {
                // The part of the content that does not fit in the view, times a random share.
                // With content 1000 high and a view of, say, 400, a draw of 0.5 gives 300; content
                // shorter than the view gives 0 instead of a negative offset.
                const float hidden =
                    Fraction() * std::max(0.0f, content->rect().height - kViewHeight);
                content->SetAnchoredPosition({0, hidden});
                kind.framed = true;
                Settle(1);
                return "scroll to " + std::to_string(hidden);
            }
            case 3: {
                const int32_t n = Uniform(0, 40);
                const int32_t t = Uniform(0, 1);
                const bool top = Coin();
                list->RefreshScroll(n, top, t, false);
                return "refresh " + std::to_string(n) + " of " + std::to_string(t);
            }
            case 4: {
                std::vector<int64_t> values;
                // The length is drawn once, as the loop's start value, and may be 0. Values reach
                // 2, one more than the template numbers the other steps draw.
                for (int32_t i = Uniform(0, 40); i > 0; --i) values.push_back(Uniform(0, 2));
                list->RefreshScroll(Table(values), Coin(), false);
                return "refresh a table of " + std::to_string(values.size());
            }
            case 5:
            case 6: {
                // The upper end is count itself, so an insertion behind the last item is drawn
                // too, and an empty list gets 0.
                const int32_t at = Uniform(0, count);
                const int32_t t = Uniform(0, 1);
                list->AddItemAtIndex(at, t);
                return "insert one of " + std::to_string(t) + " at " + std::to_string(at);
            }
            case 7: {
                const int32_t at = Uniform(0, count);
                const std::vector<int32_t> t = Templates(Uniform(0, 4));
                // The same templates go in either as a plain vector or as a table. The text
                // returned counts only t, not the extra 5 in the table.
                if (Coin()) {
                    list->AddItemsAtIndex(at, t);
                } else {
                    std::vector<int64_t> values(t.begin(), t.end());
                    values.push_back(5);  // no template: left out
                    list->AddItems(at, Table(values));
                }
                return "insert " + std::to_string(t.size()) + " items at " + std::to_string(at);
            }
            case 8:
            case 9: {
                // Here count is one past the last item, so some removals name an index that holds
                // nothing.
                const int32_t at = Uniform(0, count);
                const bool addTail = Coin();
                list->RemoveItemAtIndex(at, addTail);
                return "remove " + std::to_string(at) + (addTail ? " adding at the tail" : "");
            }
            case 10: {
                const int32_t start = Uniform(0, count);
                // The end may lie well past the list: with 10 items and a start of 8 it can reach
                // 14.
                const int32_t end = start + Uniform(0, 6);
                list->RemoveItemsByIndex(start, end);
                return "remove " + std::to_string(start) + ".." + std::to_string(end);
            }
            case 11:
                kind.refreshesNew = false;
                if (Coin()) {
                    list->AddShowItemAtHead();
                    return "one more at the head";
                }
                list->AddShowItemAtTail();
                return "one more at the tail";
            case 12: {
                // On an empty list count - 1 would be -1; the clamp makes the index 0, and the
                // jump is still asked for.
                const int32_t index = Uniform(0, std::max(count - 1, 0));
                if (Uniform(0, 3) == 0) {
                    list->JumpToTop();
                    return "to the top";
                }
                if (Coin()) {
                    // No frame runs here, so framed stays false and CheckCalls applies its strict
                    // rule to instances that stay on screen. The JumpToItem branch below settles a
                    // frame and is exempt.
                    list->_JumpToItem(index, Fraction(), Fraction());
                    return "jump at once to " + std::to_string(index);
                }
                list->JumpToItem(index, Fraction(), Fraction());
                kind.framed = true;
                Settle(1);
                return "jump to " + std::to_string(index);
            }
            default:
                kind.framed = true;
                Settle(1);
                return "frame";
        }
    }

    using Pair = std::pair<int32_t, int32_t>;  // (instance id, index)

    std::set<Pair> ShownPairs() const {
        std::set<Pair> pairs;
        // The id goes first, so a pair matches a later one only if the same instance still shows
        // the same index.
        for (const auto& [index, id] : Shown()) pairs.insert({id, index});
        return pairs;
    }

    // Each instance in exactly one place, pooled ones inactive, the shown
    // range head..tail in order with items of the right template.
    void CheckPlaces() {
        // How often each instance id was met among the shown items, the set-aside ones and the
        // pools.
        std::map<int32_t, int> places;
        for (const auto& item : list->showingItem) {
            // A failed ASSERT leaves only this function, before the null is used; the loop in the
            // test stops later, at HasFailure.
            ASSERT_FALSE(item->sceneObject.IsNull());
            Orvel::GameObject* object = item->sceneObject.Get();
            ++places[object->GetInstanceID()];
            EXPECT_TRUE(object->activeSelf()) << object->GetInstanceID();
            ASSERT_GE(item->index, 0);
            ASSERT_LT(item->index, static_cast<int32_t>(list->dataList.size()));
            EXPECT_EQ(list->dataList[static_cast<size_t>(item->index)], item->rescourceIndex)
                << "item " << item->index;
            EXPECT_EQ(object->GetName().front(), item->rescourceIndex == 0 ? 'A' : 'B');
        }
        // Nothing may remain set aside once a step is over. Leftovers are still counted below, so
        // they are reported as such and not as lost instances as well.
        EXPECT_TRUE(list->cacheShowing.empty());
        for (const auto& item : list->cacheShowing) ++places[item->sceneObject->GetInstanceID()];
        for (const auto& [t, pool] : list->_itemCaches) {
            for (const auto& ref : pool) {
                ASSERT_FALSE(ref.IsNull());
                ++places[ref->GetInstanceID()];
                EXPECT_FALSE(ref->activeSelf()) << "pooled " << ref->GetInstanceID();
                EXPECT_EQ(ref->GetName().front(), t == 0 ? 'A' : 'B');
            }
        }
        for (const Orvel::Transform* child : content->children()) {
            const int32_t id = child->gameObject()->GetInstanceID();
            // Looking up an id that was never met adds it with 0, so a child the list has lost
            // fails here, and one held twice fails with 2.
            EXPECT_EQ(places[id], 1) << "instance " << id << " in " << places[id] << " places";
        }
        // Every child has an entry by now, so a larger map means that the list holds an instance
        // which is not under the content.
        EXPECT_EQ(places.size(), static_cast<size_t>(content->childCount()));
        // The layout places the active children in sibling order: that is
        // the shown order.
        std::vector<int32_t> active, shownIds;
        // Pooled instances stay children of the content but are inactive, so their position among
        // the siblings does not matter.
        for (const Orvel::Transform* child : content->children())
            if (child->gameObject()->activeSelf())
                active.push_back(child->gameObject()->GetInstanceID());
        for (const auto& item : list->showingItem)
            shownIds.push_back(item->sceneObject->GetInstanceID());
        EXPECT_EQ(active, shownIds) << "sibling order";

        const auto indices = ShownIndices();
        if (list->totalCount <= 0) {
            EXPECT_TRUE(indices.empty());
            return;
        }
        // Items exist but none is shown: the range must then be empty too, with the tail before
        // the head.
        if (indices.empty()) {
            EXPECT_LT(list->tailIndex, list->headIndex);
            return;
        }
        EXPECT_EQ(indices, Range(list->headIndex, list->tailIndex));
    }

    // What the step's script calls did to instances that were shown before.
    void CheckCalls(const std::set<Pair>& before, Kind kind) {
        std::set<int32_t> shownBefore, shownAfter;
        for (const auto& [id, index] : before) shownBefore.insert(id);
        const std::set<Pair> after = ShownPairs();
        for (const auto& [id, index] : after) shownAfter.insert(id);
        // Instance and index of each refresh call, in the same form as ShownPairs so that the two
        // can be compared.
        std::set<Pair> refreshed;
        for (const CustomScrollTesting::ListCall& c : calls) {
            if (c.kind == "refresh") refreshed.insert({c.id, static_cast<int32_t>(c.value)});
            if (c.kind == "create") {
                // The set lasts for the whole run, so an instance taken back from a pool must not
                // get a second create call, even hundreds of steps later.
                EXPECT_TRUE(created.insert(c.id).second) << "created twice: " << c.id;
                EXPECT_FALSE(shownBefore.count(c.id));
            }
            // An instance that stays on screen is neither handed back nor made again.
            if (!kind.framed && (c.kind == "create" || c.kind == "disappear")) {
                EXPECT_FALSE(shownBefore.count(c.id) && shownAfter.count(c.id))
                    << c << " of an instance that stayed on screen";
            }
        }
        if (!kind.refreshesNew) return;
        // Whatever shows a new item, or an item under a new number, was told.
        for (const Pair& p : after) {
            // An unchanged pair needs no call. If instance 7 moves from index 3 to 4, (7, 4) is
            // not in before and must have been refreshed with 4.
            if (before.count(p)) continue;
            EXPECT_TRUE(refreshed.count(p))
                << "instance " << p.first << " shows " << p.second << " unrefreshed";
        }
    }

    std::mt19937 random;
    std::set<int32_t> created;
};

TEST_P(CustomScrollModelTest, RandomStepsKeepTheListsInvariants) {
    // Twenty entries of both templates, so the first steps already work on a filled list.
    FillTable({0, 1, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    for (int step = 0; step < kSteps; ++step) {
        // The snapshot and the clearing must come before the step: CheckCalls compares against
        // what was shown then and must see only this step's calls.
        const std::set<Pair> before = ShownPairs();
        calls.clear();
        Kind kind;
        const std::string what = Step(kind);
        // Adds the step's number and text to any failure reported up to the end of this pass of
        // the loop.
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
        CheckPlaces();
        CheckCalls(before, kind);
        // Later steps would start from a broken list and bury the first failure; EXPECT failures
        // count here as well.
        if (HasFailure()) return;
    }
    // Every step ran; some of each kind of data change happened.
    EXPECT_FALSE(created.empty());
}

INSTANTIATE_TEST_SUITE_P(Seeds, CustomScrollModelTest,
                         ::testing::Values(ModelCase{false, 1}, ModelCase{false, 2},
                                           ModelCase{false, 3}, ModelCase{false, 42},
                                           ModelCase{false, 124}, ModelCase{true, 1},
                                           ModelCase{true, 7}, ModelCase{true, 104}),
                         CaseName);

}  // namespace
