#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "ui/layout/CustomLayoutSize.h"
#include "ui/layout/CustomVerticalLayoutGroup.h"
#include "ui/support/CustomScrollFixture.h"

namespace {

using Orvel::RectOffset;
using Orvel::RectTransform;

// How a column is set up. The sizes are no exact binary fractions, so a
// total or a position summed in another order than a fresh layout's would
// differ in its last bits.
struct ColumnSetup {
    float height = 700.7f;  // between the min and the preferred totals: t is a fraction
    float spacing = 3.3f;
    RectOffset padding{7, 5, 11, 13};
    bool reverse = false;
    bool control = false;
    bool scale = true;
    int32_t head = 17;
};

constexpr int kRecords = 40;
constexpr int kChildren = 3;

CustomLayoutSizeList MakeRecords(int count) {
    CustomLayoutSizeList records;
    for (int k = 0; k < count; ++k) {
        const float preferred = 20.1f + static_cast<float>(k % 7) * 3.3f;
        const float flexible = k % 5 == 0 ? 0.7f : 0;
        const float scale = k % 4 == 0 ? 1.1f : 1;
        records.push_back(std::make_shared<CustomLayoutSize>(CustomLayoutSize{
            {50.3f, preferred}, {40.9f, preferred * 0.45f}, {0, flexible}, {1, scale}}));
    }
    return records;
}

// A column with three children (own heights and preferred heights that
// differ from their records) standing for the records from the head index.
struct Column {
    RectTransform* content = nullptr;
    std::vector<RectTransform*> children;
    CustomVerticalLayoutGroup* layout = nullptr;
    std::vector<std::string> events;

    Column(const CustomLayoutSizeList& records, const ColumnSetup& setup) {
        content = Orvel::GameObject::Create("Content")->AddComponent<RectTransform>();
        content->SetPivot({0, 1});
        for (int i = 0; i < kChildren; ++i) {
            auto* obj = Orvel::GameObject::Create("Item" + std::to_string(i));
            auto* rect = obj->AddComponent<RectTransform>();
            rect->SetParent(content, false);
            rect->SetSizeDelta({50.3f, 31.7f + static_cast<float>(i) * 9.1f});
            auto* element = obj->AddComponent<Orvel::LayoutElement>();
            element->SetPreferredHeight(33.3f + static_cast<float>(i) * 7.7f);
            element->SetMinHeight(12.9f);
            children.push_back(rect);
        }
        layout = content->gameObject()->AddComponent<CustomVerticalLayoutGroup>();
        layout->SetChildForceExpandHeight(false);
        layout->onItemSizeChanged.Add([this](RectTransform* r, int axis, float size) {
            events.push_back(r->GetName() + " " + std::to_string(axis) + " " +
                             std::to_string(std::bit_cast<uint32_t>(size)));
        });
        layout->SetTemplatesIndexSizes(records);
        Apply(setup);
    }

    void Apply(const ColumnSetup& setup) {
        content->SetSizeDelta({80.1f, setup.height});
        layout->SetSpacing(setup.spacing);
        layout->SetPadding(setup.padding);
        layout->SetReverseArrangement(setup.reverse);
        layout->SetChildControlHeight(setup.control);
        layout->SetChildScaleHeight(setup.scale);
        layout->SetChildScaleWidth(setup.scale);
        layout->SetHeadIndex(setup.head);
    }

    void Rebuild() {
        events.clear();
        Orvel::LayoutRebuilder::ForceRebuildLayoutImmediate(content);
    }

    // Every number the passes leave, as bit patterns.
    std::vector<uint32_t> Results() const {
        std::vector<float> values{layout->minWidth(),        layout->preferredWidth(),
                                  layout->flexibleWidth(),   layout->minHeight(),
                                  layout->preferredHeight(), layout->flexibleHeight()};
        for (const RectTransform* child : children) {
            values.push_back(child->anchoredPosition().x);
            values.push_back(child->anchoredPosition().y);
            values.push_back(child->sizeDelta().x);
            values.push_back(child->sizeDelta().y);
        }
        std::vector<uint32_t> bits;
        for (float v : values) bits.push_back(std::bit_cast<uint32_t>(v));
        return bits;
    }
};

class ListLayoutCacheTest : public EngineTest {
protected:
    // The column that has already run its passes against a fresh one with
    // the same records and settings: every result and event equal to the bit.
    void ExpectSameAsFresh(Column& used, const CustomLayoutSizeList& records,
                           const ColumnSetup& setup) {
        used.Rebuild();
        Column fresh(records, setup);
        fresh.Rebuild();
        EXPECT_EQ(used.Results(), fresh.Results());
        EXPECT_EQ(used.events, fresh.events);
    }
};

TEST_F(ListLayoutCacheTest, RepeatedPassesMatchAFreshLayoutAtEveryHead) {
    const CustomLayoutSizeList records = MakeRecords(kRecords);
    for (const int32_t head : {-2, 0, 1, 17, kRecords - kChildren, kRecords - 1, kRecords, 99}) {
        SCOPED_TRACE(head);
        ColumnSetup setup;
        setup.head = head;
        Column used(records, setup);
        used.Rebuild();
        ExpectSameAsFresh(used, records, setup);  // the second pass from the kept sums
        // One item on, as a scroll moves the head (all children placed
        // before and after, so none keeps a place from before).
        if (head < 0 || head + 1 + kChildren > kRecords) continue;
        setup.head += 1;
        used.Apply(setup);
        Column moved(records, setup);  // children left unplaced keep their places
        moved.Rebuild();
        used.Rebuild();
        EXPECT_EQ(used.Results(), moved.Results());
    }
}

// Each setting that enters a kept sum, changed after the passes have run.
TEST_F(ListLayoutCacheTest, ChangedSettingsMatchAFreshLayout) {
    struct Case {
        const char* name;
        void (*change)(ColumnSetup&);
    };
    const Case cases[] = {
        {"spacing", [](ColumnSetup& s) { s.spacing = 4.1f; }},
        {"padding",
         [](ColumnSetup& s) {
             s.padding = RectOffset{3, 9, 2, 21};
         }},
        {"reverse", [](ColumnSetup& s) { s.reverse = true; }},
        {"control", [](ColumnSetup& s) { s.control = true; }},
        {"scale", [](ColumnSetup& s) { s.scale = false; }},
        // A surplus: the multiplier from the flexible shares.
        {"surplus", [](ColumnSetup& s) { s.height = 1900.3f; }},
        {"head back", [](ColumnSetup& s) { s.head = 3; }},
        {"negative spacing", [](ColumnSetup& s) { s.spacing = -2.7f; }},
    };
    const CustomLayoutSizeList records = MakeRecords(kRecords);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Column used(records, ColumnSetup{});
        used.Rebuild();
        ColumnSetup setup;
        c.change(setup);
        used.Apply(setup);
        ExpectSameAsFresh(used, records, setup);
        setup.reverse = !setup.reverse;
        used.Apply(setup);
        ExpectSameAsFresh(used, records, setup);
    }
}

// A record before the first child changed in place: the owner's call makes
// the next pass see it, as a fresh layout does.
TEST_F(ListLayoutCacheTest, RecordsChangedInPlaceAreSeenAfterTheCall) {
    const CustomLayoutSizeList records = MakeRecords(kRecords);
    Column used(records, ColumnSetup{});
    used.Rebuild();
    const std::vector<uint32_t> before = used.Results();
    records[2]->preferred.y += 10.3f;
    records[3]->min.y += 1.9f;
    records[kRecords - 1]->flexible.y = 0.3f;
    used.layout->RecordsChanged();
    ExpectSameAsFresh(used, records, ColumnSetup{});
    EXPECT_NE(used.Results(), before);  // the change moved the children
}

TEST_F(ListLayoutCacheTest, ANewHandOverIsSeenWithoutTheCall) {
    CustomLayoutSizeList records = MakeRecords(kRecords);
    Column used(records, ColumnSetup{});
    used.Rebuild();
    const std::vector<uint32_t> before = used.Results();
    records.insert(records.begin() + 1, MakeRecords(3).back());
    records[0] = std::make_shared<CustomLayoutSize>(*records[0]);
    records[0]->preferred.y = 61.7f;
    used.layout->SetTemplatesIndexSizes(records);
    ExpectSameAsFresh(used, records, ColumnSetup{});
    EXPECT_NE(used.Results(), before);
}

// The records a child stands for are read at each pass: a listener that
// writes the reported size into the record sees it there at the next pass.
TEST_F(ListLayoutCacheTest, AListenerWritingTheShownRecordsKeepsThePassesExact) {
    const CustomLayoutSizeList records = MakeRecords(kRecords);
    Column used(records, ColumnSetup{});
    used.layout->onItemSizeChanged.Add([&](RectTransform* r, int axis, float size) {
        for (size_t i = 0; i < used.children.size(); ++i)
            if (used.children[i] == r)
                records[static_cast<size_t>(ColumnSetup{}.head) + i]->preferred[axis] = size;
        used.layout->RecordsChanged();
    });
    used.Rebuild();
    EXPECT_EQ(used.events.size(), static_cast<size_t>(kChildren));
    ExpectSameAsFresh(used, records, ColumnSetup{});
    EXPECT_TRUE(used.events.empty());  // the records now hold the children's sizes
}

// The scroll list writes a static child's reported size into its record in
// place; the next pass counts it without waiting for a hand-over.
class ListLayoutCacheScrollTest : public CustomScrollTesting::ListFixture {};

TEST_F(ListLayoutCacheScrollTest, AStaticChildsNewSizeCountsAtTheNextPass) {
    Build({CustomScrollTesting::Kind::Column, 1});
    list->RefreshScroll(5, true, 0, false);
    Settle();
    const float before = list->horvlayout->preferredHeight();
    statics[0]->SetSizeDelta({statics[0]->sizeDelta().x, 70});
    Orvel::LayoutRebuilder::ForceRebuildLayoutImmediate(content);  // reports 70 against 30
    Orvel::LayoutRebuilder::ForceRebuildLayoutImmediate(content);
    EXPECT_FLOAT_EQ(list->horvlayout->preferredHeight(), before + 40);
    EXPECT_FLOAT_EQ(list->staticLayoutSizesDic.begin()->second->preferred.y, 70);
}

}  // namespace
