#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/ui/LayoutElement.h"
#include "ui/LayoutFixture.h"
#include "ui/layout/CustomHorizontalLayoutGroup.h"
#include "ui/layout/CustomVerticalLayoutGroup.h"

namespace {

using Orvel::RectOffset;
using Orvel::TextAnchor;
using Orvel::Vector2;

// Real children outside a scroll list. A row in a 300 x 100 content with
// padding (left 10, right 20, top 5, bottom 15), spacing 4, and three
// children of preferred sizes 50 x 20, 60 x 30, 70 x 40 (own sizes the same).
struct RowCase {
    const char* name;
    bool control, forceExpand, reverse, scaleWidth;
    TextAnchor alignment;
    Totals totals;
    struct Placed {
        float left, top, width, height;
    } placed[3];
};

const std::vector<RowCase>& RowCases() {
    static const std::vector<RowCase> cases = {
        // Along: the spare 78 shared by the three forced flexible shares;
        // the trailing spacing stays in the totals (no records handed over).
        {"force expand",
         true,
         true,
         false,
         false,
         TextAnchor::UpperLeft,
         {42, 222, 3, 20, 60, 1},
         {{10, 5, 76, 80}, {90, 5, 86, 80}, {180, 5, 96, 80}}},
        // No flexible share: the block is centred, each child at its preferred
        // height, centred in the 80 across.
        {"centred",
         true,
         false,
         false,
         false,
         TextAnchor::MiddleCenter,
         {42, 222, 0, 20, 60, 0},
         {{49, 35, 50, 20}, {103, 30, 60, 30}, {167, 25, 70, 40}}},
        // Own sizes, aligned to the lower right.
        {"own sizes",
         false,
         false,
         false,
         false,
         TextAnchor::LowerRight,
         {222, 222, 0, 60, 60, 0},
         {{88, 65, 50, 20}, {142, 55, 60, 30}, {206, 45, 70, 40}}},
        // Reversed: the last child first.
        {"reverse",
         true,
         true,
         true,
         false,
         TextAnchor::UpperLeft,
         {42, 222, 3, 20, 60, 1},
         {{200, 5, 76, 80}, {110, 5, 86, 80}, {10, 5, 96, 80}}},
        // Child 1 scaled 2 wide: counts twice in the totals and the advance,
        // its own placed width stays 60.
        {"scale width",
         true,
         false,
         false,
         true,
         TextAnchor::UpperLeft,
         {42, 282, 0, 20, 60, 0},
         {{10, 5, 50, 20}, {64, 5, 60, 30}, {188, 5, 70, 40}}},
    };
    return cases;
}

class RowLayoutTest : public LayoutTest {};

TEST_F(RowLayoutTest, TotalsAndPlacementOfRealChildren) {
    for (const RowCase& c : RowCases()) {
        SCOPED_TRACE(c.name);
        Orvel::Engine::Reset();
        children.clear();
        MakeContent({300, 100});
        AddChild({50, 20}, {50, 20});
        AddChild({60, 30}, {60, 30});
        AddChild({70, 40}, {70, 40});
        if (c.scaleWidth) children[1]->SetLocalScale({2, 1, 1});
        auto* row = AddLayout<CustomHorizontalLayoutGroup>();
        row->SetIsInCustomScroll(false);
        row->SetIsSetReady(true);
        row->SetPadding(RectOffset{10, 20, 5, 15});
        row->SetSpacing(4);
        row->SetChildAlignment(c.alignment);
        row->SetChildControlWidth(c.control);
        row->SetChildControlHeight(c.control);
        row->SetChildForceExpandWidth(c.forceExpand);
        row->SetChildForceExpandHeight(c.forceExpand);
        row->SetReverseArrangement(c.reverse);
        row->SetChildScaleWidth(c.scaleWidth);
        Rebuild();
        ExpectTotals(*row, c.totals);
        for (int i = 0; i < 3; ++i) {
            const auto& p = c.placed[i];
            ExpectPlaced(children[static_cast<size_t>(i)], p.left, p.top, p.width, p.height);
        }
        EXPECT_TRUE(events.empty());
    }
}

// The column is the row turned: padding (left 5, right 15, top 10, bottom 20)
// in a 100 x 300 content.
TEST_F(RowLayoutTest, ColumnPlacesAlongTheHeight) {
    MakeContent({100, 300});
    AddChild({20, 50}, {20, 50});
    AddChild({30, 60}, {30, 60});
    AddChild({40, 70}, {40, 70});
    auto* column = AddLayout<CustomVerticalLayoutGroup>();
    column->SetIsInCustomScroll(false);
    column->SetIsSetReady(true);
    column->SetPadding(RectOffset{5, 15, 10, 20});
    column->SetSpacing(4);
    Rebuild();
    ExpectTotals(*column, {20, 60, 1, 42, 222, 3});
    ExpectPlaced(children[0], 5, 10, 80, 76);
    ExpectPlaced(children[1], 5, 90, 80, 86);
    ExpectPlaced(children[2], 5, 180, 80, 96);
}

// Outside a scroll list with records handed over, child i is compared with
// record (i + headIndex) mod count.
TEST_F(RowLayoutTest, RealChildrenAreComparedWithTheirWrappedRecords) {
    MakeContent({300, 100});
    AddChild({1, 1}, {50, 20});
    AddChild({1, 1}, {60, 20});
    auto* row = AddLayout<CustomHorizontalLayoutGroup>();
    row->SetIsInCustomScroll(false);
    row->SetChildForceExpandWidth(false);
    row->SetSpacing(5);
    const CustomLayoutSizeList records = {Size({60, 20}), Size({50, 20}), Size({99, 20})};
    row->SetTemplatesIndexSizes(records);
    row->SetHeadIndex(-2);  // child 0 against record 1, child 1 against record 2
    Rebuild();
    EXPECT_EQ(events, (std::vector<SizeEvent>{{children[1], 0, 60}}));
    // Records handed over take the trailing spacing off: 50 + 5 + 60.
    EXPECT_FLOAT_EQ(row->preferredWidth(), 115);
}

TEST_F(RowLayoutTest, NotReadyReportsNothingAndMovesNothing) {
    for (const bool inScroll : {false, true}) {
        Orvel::Engine::Reset();
        children.clear();
        MakeContent({300, 100});
        AddChild({50, 20}, {50, 20});
        children[0]->SetAnchoredPosition({7, 8});
        auto* row = AddLayout<CustomHorizontalLayoutGroup>();
        row->SetIsInCustomScroll(inScroll);
        Rebuild();
        EXPECT_FALSE(row->isReady());
        ExpectTotals(*row, {0, 0, 0, 0, 0, 0});
        EXPECT_EQ(children[0]->anchoredPosition(), (Vector2{7, 8}));
        EXPECT_EQ(children[0]->anchorMin(), (Vector2{0.5f, 0.5f}));
    }
}

// A scroll list's row: five records 40, 50, 60, 70, 80 wide (min 10, 30
// high) in a 400 x 50 content with padding left 10, right 20 and spacing 5;
// two children (min = preferred: 60 and 75 wide, 30 high) stand for the
// records from headIndex 2.
class ScrollRowTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        MakeContent({400, 50});
        AddChild({1, 1}, {60, 30}, {60, 30});
        AddChild({1, 1}, {75, 30}, {75, 30});
        row = AddLayout<CustomHorizontalLayoutGroup>();
        row->SetPadding(RectOffset{10, 20, 0, 0});
        row->SetSpacing(5);
        row->SetChildForceExpandWidth(false);
        row->SetChildForceExpandHeight(false);
        for (float w : {40.f, 50.f, 60.f, 70.f, 80.f}) records.push_back(Size({w, 30}, {10, 10}));
        row->SetTemplatesIndexSizes(records);
        row->SetHeadIndex(2);
    }

    CustomHorizontalLayoutGroup* row = nullptr;
    CustomLayoutSizeList records;
};

TEST_F(ScrollRowTest, RecordsGiveTotalsAndPlaceTheShownChildren) {
    EXPECT_EQ(row->sizeCtrlMode(), CustomHorizontalOrVerticalLayout::SizeCtrlMode::sizeMode);
    EXPECT_TRUE(row->isSetReady());
    Rebuild();
    // 30 + 5 x 15 - 5 and 30 + (45 + 55 + 65 + 75 + 85) - 5; across 30 high.
    ExpectTotals(*row, {100, 350, 0, 10, 30, 0});
    ExpectPlaced(children[0], 110, 0, 60, 30);
    ExpectPlaced(children[1], 175, 0, 75, 30);
    // Child 1 is 75 wide against its record's 70: reported once, on axis 0.
    EXPECT_EQ(events, (std::vector<SizeEvent>{{children[1], 0, 75}}));
}

TEST_F(ScrollRowTest, RecordsAreSharedNotCopied) {
    records[0]->preferred.x = 90;  // the list changes its own record
    Rebuild();
    EXPECT_FLOAT_EQ(row->preferredWidth(), 400);
    ExpectPlaced(children[0], 160, 0, 60, 30);
    EXPECT_EQ(row->templateSizes()[0].get(), records[0].get());
}

TEST_F(ScrollRowTest, ReverseEndsTheFirstItemAtTheTrailingPadding) {
    row->SetReverseArrangement(true);
    Rebuild();
    // p starts at 350 - 20; items run backwards: 0 ends at 330, 1 at 285,
    // 2 at 230, 3 at 165.
    ExpectPlaced(children[0], 170, 0, 60, 30);
    ExpectPlaced(children[1], 90, 0, 75, 30);
    EXPECT_FLOAT_EQ(row->GetLenghOffset(0), 20);
    EXPECT_FLOAT_EQ(row->getHiddenLengthByIndex(0, 0), 20);
}

TEST_F(ScrollRowTest, NormalModeAdvancesHiddenItemsBySpacingAlone) {
    row->SetSizeCtrlMode(CustomHorizontalOrVerticalLayout::SizeCtrlMode::normal);
    Rebuild();
    // No item counted; the records' presence takes the spacing off once.
    EXPECT_FLOAT_EQ(row->minWidth(), 25);
    EXPECT_FLOAT_EQ(row->preferredWidth(), 25);
    ExpectPlaced(children[0], 20, 0, 60, 30);
    ExpectPlaced(children[1], 85, 0, 75, 30);
}

TEST_F(ScrollRowTest, EqualSizesRaiseNothing) {
    records[3]->preferred.x = 75;
    Rebuild();
    EXPECT_TRUE(events.empty());
    Rebuild();
    EXPECT_TRUE(events.empty());
}

TEST_F(ScrollRowTest, IndexQuestionsWalkTheRecords) {
    // Items from lead 10: [10,50], [55,105], [110,170], [175,245], [250,330].
    struct Case {
        float length;
        int32_t head, tail;
    };
    for (const Case c :
         std::vector<Case>{{0, 0, 0}, {50, 1, 0}, {51, 1, 1}, {330, 4, 4}, {999, 4, 4}}) {
        EXPECT_EQ(row->getHeadIndexByLength(c.length, 0), c.head) << c.length;
        EXPECT_EQ(row->getTailIndexByLength(c.length, 0), c.tail) << c.length;
    }
    EXPECT_FLOAT_EQ(row->getHiddenLengthByIndex(0, 0), 10);
    EXPECT_FLOAT_EQ(row->getHiddenLengthByIndex(3, 0), 175);
    EXPECT_FLOAT_EQ(row->GetPreCalcTotalSize(0), 350);
    row->SetTemplatesIndexSizes({});
    EXPECT_EQ(row->getHeadIndexByLength(0, 0), -1);
    EXPECT_FLOAT_EQ(row->GetPreCalcTotalSize(0), 30);
}

TEST_F(ScrollRowTest, NullRecordIsRefusedAndChangesNothing) {
    CustomLayoutSizeList broken = records;
    broken.push_back(nullptr);
    EXPECT_THROW(row->SetTemplatesIndexSizes(broken), std::invalid_argument);
    EXPECT_EQ(row->templateSizes().size(), 5u);
}

TEST_F(ScrollRowTest, ChildListModeTakesOnlyListedChildren) {
    row->SetUseLayoutChildMode(true);
    row->SetHeadIndex(3);
    children[0]->gameObject()->SetActive(false);  // listed children count even inactive
    row->AddChild(children[0]->gameObject()->GetInstanceID());
    row->AddChild(children[1]->gameObject()->GetInstanceID());
    row->RemoveChild(children[1]->gameObject()->GetInstanceID());
    const Vector2 before = children[1]->anchoredPosition();
    Rebuild();
    ASSERT_EQ(row->rectChildren().size(), 1u);
    // Placed for record 3; inactive, it has no layout sizes of its own.
    ExpectPlaced(children[0], 175, 0, 0, 0);
    EXPECT_EQ(events, (std::vector<SizeEvent>{{children[0], 0, 0}}));
    EXPECT_EQ(children[1]->anchoredPosition(), before);
    EXPECT_EQ(row->layoutChilds().at(children[1]->gameObject()->GetInstanceID()), false);
    row->ClearChilds();
    EXPECT_TRUE(row->layoutChilds().empty());
}

TEST_F(ScrollRowTest, DestroyDropsTheSizeListeners) {
    auto held = std::make_shared<int>(0);
    row->onItemSizeChanged.Add([held](Orvel::RectTransform*, int, float) {});
    EXPECT_EQ(held.use_count(), 2);
    Orvel::Object::DestroyImmediate(row);
    EXPECT_EQ(held.use_count(), 1);
}

}  // namespace
