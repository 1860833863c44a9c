/*
 * Checks how a flow layout breaks recorded item sizes into lines, places children on those lines
 * and answers length and index questions about them. The fixture hands six records to the layout;
 * a test then changes settings or adds children and calls Rebuild. The stored lines come from the
 * last Rebuild, so that call precedes the reads.
 */
#include <vector>

#include <gtest/gtest.h>

#include "ui/LayoutFixture.h"
#include "ui/layout/CustomXFlowLayout.h"

namespace {

using Orvel::RectOffset;
using Orvel::TextAnchor;
using Orvel::Vector2;

// Records in a 200 wide content, padding (10, 10, 5, 15), spacing (5, 4):
//   line 0: items 0 (60 x 20) and 1 (70 x 30)        requires 135, 30 high
//   line 1: item 2 (250 x 10), wider than the content requires 250, 10 high
//   line 2: items 3 (0 x 12), 4 (40 x 8), 5 (50 x 25) requires 100, 25 high
// Lines span y [5, 35], [39, 49], [53, 78]; the content is 20 + 30 + 4 + 10
// + 4 + 25 = 93 high.
class FlowLayoutTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        MakeContent({200, 300});
        flow = AddLayout<CustomXFlowLayout>();
        flow->SetPadding(RectOffset{10, 10, 5, 15});
        flow->SetSpacing({5, 4});
        for (const Vector2 size :
             std::vector<Vector2>{{60, 20}, {70, 30}, {250, 10}, {0, 12}, {40, 8}, {50, 25}})
            records.push_back(Size(size));
        flow->SetTemplatesIndexSizes(records);
    }

    std::vector<std::vector<int32_t>> Lines() const {
        std::vector<std::vector<int32_t>> lines;
        for (const auto& line : flow->lineIndexs()) lines.push_back(line.items);
        return lines;
    }

    CustomXFlowLayout* flow = nullptr;
    // Kept after the hand-over because the layout works on the same record objects: a change made
    // through this list reaches the next calculation.
    CustomLayoutSizeList records;
};

TEST_F(FlowLayoutTest, BreaksRecordsIntoLines) {
    Rebuild();
    EXPECT_EQ(Lines(), (std::vector<std::vector<int32_t>>{{0, 1}, {2}, {3, 4, 5}}));
    ASSERT_EQ(flow->lineIndexs().size(), 3u);
    EXPECT_FLOAT_EQ(flow->lineIndexs()[0].requireSpace, 135);
    EXPECT_FLOAT_EQ(flow->lineIndexs()[0].maxHeight, 30);
    EXPECT_FLOAT_EQ(flow->lineIndexs()[2].requireSpace, 100);
    EXPECT_FLOAT_EQ(flow->lineIndexs()[2].maxHeight, 25);
    ExpectTotals(*flow, {200, 200, 0, 93, 93, 0});
    EXPECT_FLOAT_EQ(flow->GetPreCalcTotalSize(1), 93);
}

TEST_F(FlowLayoutTest, PlacesChildrenFromTheHeadAtTheirLineTops) {
    // Three children serve six records: from head 3, child 0 stands for item 3. Recorded widths,
    // not the children's 11, move x on: 10, 10 + 0 + 5 = 15, 15 + 40 + 5 = 60.
    for (int i = 0; i < 3; ++i) AddChild({11, 7});
    flow->SetHeadIndex(3);
    Rebuild();
    // Items 3, 4, 5 share line 2's top although 4 is shorter than the line.
    ExpectPlaced(children[0], 10, 53, 11, 7);
    ExpectPlaced(children[1], 15, 53, 11, 7);  // after item 3's recorded width 0
    ExpectPlaced(children[2], 60, 53, 11, 7);
    EXPECT_TRUE(events.empty());
}

TEST_F(FlowLayoutTest, AlignsLinesHorizontally) {
    for (int i = 0; i < 3; ++i) AddChild({11, 7});
    flow->SetHeadIndex(1);
    // The alignment shifts x alone; y keeps the line tops. Item 1 adds 60 + 5 for item 0, which
    // has no child here, and item 2, wider than the 180 available, hangs out to -25.
    flow->SetChildAlignment(TextAnchor::MiddleCenter);
    Rebuild();
    // x = 0.5 x (180 - requireSpace) + 10.
    ExpectPlaced(children[0], 32.5f + 65, 5, 11, 7);
    ExpectPlaced(children[1], -25, 39, 11, 7);
    ExpectPlaced(children[2], 50, 53, 11, 7);
}

TEST_F(FlowLayoutTest, IndexQuestionsWalkTheLines) {
    Rebuild();
    struct Case {
        float length;
        int32_t head, tail;
    };
    // A length equal to a line's bottom edge belongs to the next line: 35 answers item 2. A length
    // past the content stays on the last line.
    for (const Case c : std::vector<Case>{{0, 0, 1}, {35, 2, 2}, {49, 3, 5}, {1000, 3, 5}}) {
        EXPECT_EQ(flow->getHeadIndexByLength(c.length), c.head) << c.length;
        EXPECT_EQ(flow->getTailIndexByLength(c.length), c.tail) << c.length;
    }
    EXPECT_FLOAT_EQ(flow->getHiddenLengthByIndex(0), 5);
    EXPECT_FLOAT_EQ(flow->getHiddenLengthByIndex(2), 39);
    EXPECT_FLOAT_EQ(flow->getHiddenLengthByIndex(5), 53);
    // One past the last item answers where another line would begin: 78 + 4.
    EXPECT_FLOAT_EQ(flow->getHiddenLengthByIndex(6), 82);
}

TEST_F(FlowLayoutTest, TotalSizeLeavesTheLinesOfTheLastPass) {
    Rebuild();
    records[0]->preferred = {150, 40};  // now alone on line 0
    // 150 + 5 + 70 + 20 = 245 exceeds 200, so this count sees four lines, while the stored three
    // wait for the next Rebuild.
    EXPECT_FLOAT_EQ(flow->GetPreCalcTotalSize(0), 20 + 40 + 4 + 30 + 4 + 10 + 4 + 25);
    EXPECT_EQ(Lines(), (std::vector<std::vector<int32_t>>{{0, 1}, {2}, {3, 4, 5}}));
}

TEST_F(FlowLayoutTest, EmptyFlow) {
    flow->SetTemplatesIndexSizes({});
    Rebuild();
    EXPECT_TRUE(flow->lineIndexs().empty());
    // With no lines one spacing is still taken off the padding. Head 0 and tail -1 below form an
    // empty range.
    EXPECT_FLOAT_EQ(flow->preferredHeight(), 20 - 4);
    EXPECT_EQ(flow->getHeadIndexByLength(10), 0);
    EXPECT_EQ(flow->getTailIndexByLength(10), -1);
    EXPECT_FLOAT_EQ(flow->GetPreCalcTotalSize(0), 16);
}

TEST_F(FlowLayoutTest, ZeroWidthItemWithZeroSpacingOpensNoRoom) {
    // In the fixture item 3, also 0 wide, shares its line because spacing 5 follows it. Here the
    // used width is still 0 after item 0, and item 1 breaks although 0 + 30 + 20 fits in 200.
    flow->SetSpacing({0, 0});
    flow->SetTemplatesIndexSizes({Size({0, 10}), Size({30, 10}), Size({30, 10})});
    Rebuild();
    EXPECT_EQ(Lines(), (std::vector<std::vector<int32_t>>{{0}, {1, 2}}));
}

TEST_F(FlowLayoutTest, ScaleFlagsScaleTheBreakingNotTheAdvance) {
    records[1]->localScale = {2, 3};
    flow->SetChildScaleWidth(true);
    flow->SetChildScaleHeight(true);
    Rebuild();
    // Item 1 is 140 x 90: 140 + 65 + 20 > 200 puts it on a line of its own.
    EXPECT_EQ(Lines(), (std::vector<std::vector<int32_t>>{{0}, {1}, {2}, {3, 4, 5}}));
    EXPECT_FLOAT_EQ(flow->lineIndexs()[1].maxHeight, 90);
}

// Outside a scroll list the children's own sizes break the lines.
TEST_F(FlowLayoutTest, RealChildrenOutsideAScrollList) {
    // The six records are still set, yet three items result. The third joins the second: 80 + 5 +
    // 50 + 20 = 155.
    flow->SetIsInCustomScroll(false);
    AddChild({100, 20});
    AddChild({80, 30});  // 80 + 105 + 20 > 200
    AddChild({50, 10});
    Rebuild();
    EXPECT_EQ(Lines(), (std::vector<std::vector<int32_t>>{{0}, {1, 2}}));
    ExpectPlaced(children[0], 10, 5, 100, 20);
    ExpectPlaced(children[1], 10, 29, 80, 30);
    ExpectPlaced(children[2], 95, 29, 50, 10);
    EXPECT_FLOAT_EQ(flow->preferredHeight(), 20 + 20 + 4 + 30);
}

}  // namespace
