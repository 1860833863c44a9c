/*
 * Creates list layouts from JSON templates and by hand, and checks that their fields arrive and
 * that frames place the children. The template tests read every expected value through getters, on
 * the instantiated tree and again on a copy of it. The placement tests build content and children
 * through the LayoutTest fixture, add a layout, and run a frame or force a rebuild before they
 * look at rects. Templates name components by string, so registration comes before the first of
 * them is instantiated.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/ComponentFactory.h"
#include "engine/GameObject.h"
#include "engine/ObjectTreeJson.h"
#include "engine/ui/ContentSizeFitter.h"
#include "ui/LayoutFixture.h"
#include "ui/layout/CustomGridLayoutGroup.h"
#include "ui/layout/CustomHorizontalLayoutGroup.h"
#include "ui/layout/CustomVerticalLayoutGroup.h"
#include "ui/layout/CustomXFlowLayout.h"
#include "ui/layout/ListLayoutComponents.h"

namespace {

using Orvel::GameObject;
using Orvel::ObjectTreeJson;
using Orvel::RectOffset;
using Orvel::Vector2;

class ListLayoutTemplateTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        RegisterListLayoutComponents();
    }
};

// One child for each kind of layout. Enums are given as numbers and vectors as two-element arrays.
// Several fields are left out on purpose of checking that they keep their defaults, and
// constraintCount is 0, which the grid does not keep.
constexpr const char* kTemplate = R"({
  "name": "List",
  "children": [
    {"name": "Row", "components": [{"type": "RectTransform"}, {"type": "CustomHorizontalLayoutGroup",
      "fields": {"paddingLeft": 3, "spacing": 7.5, "childControlWidth": false,
                 "reverseArrangement": true, "isSetReady": true, "sizeCtrlMode": 0,
                 "isInCustomScroll": false}}]},
    {"name": "Column", "components": [{"type": "RectTransform"}, {"type": "CustomVerticalLayoutGroup",
      "fields": {"childScaleHeight": true, "childForceExpandHeight": false}}]},
    {"name": "Grid", "components": [{"type": "RectTransform"}, {"type": "CustomGridLayoutGroup",
      "fields": {"startCorner": 3, "startAxis": 1, "cellSize": [30, 20], "spacing": [2, 4],
                 "constraint": 2, "constraintCount": 0, "paddingBottom": 9}}]},
    {"name": "Flow", "components": [{"type": "RectTransform"}, {"type": "CustomXFlowLayout",
      "fields": {"spacing": [6, 8], "childScaleWidth": true, "childAlignment": 4}}]}
  ]
})";

// Runs on the original and on the copy alike. A failed ASSERT returns from this function only, so
// the caller still goes on to its next check. A child that Find does not return would be
// dereferenced at once, so the names must match the template.
void ExpectTemplateValues(GameObject* root) {
    auto* row =
        root->transform()->Find("Row")->gameObject()->GetComponent<CustomHorizontalLayoutGroup>();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->padding().left, 3);
    EXPECT_FLOAT_EQ(row->spacing(), 7.5f);
    EXPECT_FALSE(row->childControlWidth());
    // Not in the template: the default stays beside childControlWidth, which was turned off.
    EXPECT_TRUE(row->childControlHeight());
    EXPECT_TRUE(row->reverseArrangement());
    EXPECT_TRUE(row->isSetReady());
    EXPECT_FALSE(row->isInCustomScroll());
    EXPECT_EQ(row->sizeCtrlMode(), CustomHorizontalOrVerticalLayout::SizeCtrlMode::sizeMode);
    auto* column =
        root->transform()->Find("Column")->gameObject()->GetComponent<CustomVerticalLayoutGroup>();
    ASSERT_NE(column, nullptr);
    EXPECT_TRUE(column->childScaleHeight());
    EXPECT_FALSE(column->childForceExpandHeight());
    // The template gives Column neither a mode nor a ready flag, so this and isSetReady show the
    // defaults.
    EXPECT_EQ(column->sizeCtrlMode(), CustomHorizontalOrVerticalLayout::SizeCtrlMode::normal);
    EXPECT_FALSE(column->isSetReady());
    auto* grid =
        root->transform()->Find("Grid")->gameObject()->GetComponent<CustomGridLayoutGroup>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->startCorner(), CustomGridLayoutGroup::Corner::LowerRight);
    EXPECT_EQ(grid->startAxis(), CustomGridLayoutGroup::Axis::Vertical);
    EXPECT_EQ(grid->cellSize(), (Vector2{30, 20}));
    EXPECT_EQ(grid->spacing(), (Vector2{2, 4}));
    EXPECT_EQ(grid->constraint(), CustomGridLayoutGroup::Constraint::FixedRowCount);
    // The template's 0 is raised to 1, so a fixed row count has at least one row.
    EXPECT_EQ(grid->constraintCount(), 1);
    EXPECT_EQ(grid->padding().bottom, 9);
    auto* flow = root->transform()->Find("Flow")->gameObject()->GetComponent<CustomXFlowLayout>();
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->spacing(), (Vector2{6, 8}));
    EXPECT_TRUE(flow->childScaleWidth());
    EXPECT_EQ(flow->childAlignment(), Orvel::TextAnchor::MiddleCenter);
    // Left out of the template; the default is true, which is why Row has to turn it off.
    EXPECT_TRUE(flow->isInCustomScroll());
}

TEST_F(ListLayoutTemplateTest, TemplatesCarryTheLayoutsWithTheirFields) {
    GameObject* root = ObjectTreeJson::Instantiate(kTemplate);
    ExpectTemplateValues(root);
    // A copy of the live template carries the same values.
    ExpectTemplateValues(GameObject::Instantiate(root));
}

// An enum number outside its range stops the instantiation with invalid_argument, where a
// constraintCount out of range is merely corrected.
TEST_F(ListLayoutTemplateTest, BadEnumFieldsFailTheTemplate) {
    for (const char* fields :
         {R"({"startCorner": 4})", R"({"constraint": -1})", R"({"startAxis": 2})"}) {
        // The number is spliced into an otherwise valid template, so the enum is the only thing
        // that can be refused.
        const std::string json =
            std::string(R"({"name": "G", "components": [{"type": "RectTransform"},
            {"type": "CustomGridLayoutGroup", "fields": )") +
            fields + "}]}";
        EXPECT_THROW(ObjectTreeJson::Instantiate(json), std::invalid_argument) << fields;
    }
    EXPECT_THROW(
        ObjectTreeJson::Instantiate(R"({"name": "R", "components": [{"type": "RectTransform"},
            {"type": "CustomVerticalLayoutGroup", "fields": {"sizeCtrlMode": 2}}]})"),
        std::invalid_argument);
}

// A column of real children with a content size fitter: the frame's rebuild
// and an immediate one give the same rects.
TEST_F(ListLayoutTemplateTest, FrameRebuildMatchesImmediateRebuild) {
    // Builds the same scene from nothing each time. The child list is emptied along with the
    // engine; otherwise children[0] and children[1] would still be those of the first build.
    const auto build = [this] {
        Orvel::Engine::Reset();
        children.clear();
        MakeContent({120, 10});
        AddChild({1, 1}, {50, 40});
        AddChild({1, 1}, {70, 25});
        auto* column = AddLayout<CustomVerticalLayoutGroup>();
        column->SetIsInCustomScroll(false);
        column->SetIsSetReady(true);
        column->SetPadding(RectOffset{4, 6, 8, 2});
        column->SetSpacing(3);
        column->SetChildForceExpandHeight(false);
        auto* fitter = content->gameObject()->AddComponent<Orvel::ContentSizeFitter>();
        // The fitter replaces the content's initial height of 10 with the layout's preferred
        // height.
        fitter->SetVerticalFit(Orvel::ContentSizeFitter::FitMode::PreferredSize);
    };
    // 10 + 40 + 3 + 25 + 3: the trailing spacing stays without records.
    const auto check = [this] {
        EXPECT_FLOAT_EQ(content->rect().height, 81);
        // The width is 120 - 4 - 6 = 110 after the left and right padding. The second child starts
        // at 8 + 40 + 3 = 51.
        ExpectPlaced(children[0], 4, 8, 110, 40);
        ExpectPlaced(children[1], 4, 51, 110, 25);
    };
    build();
    Orvel::Engine::RunFrame(0.1f);
    check();
    build();
    // Lays out at once, with no frame run after the second build.
    Orvel::LayoutRebuilder::ForceRebuildLayoutImmediate(content);
    check();
}

// A setter that changes a value marks the layout, and the next frame lays
// it out again; one that keeps the value leaves the placement alone.
TEST_F(ListLayoutTemplateTest, ChangedSettersRebuildInTheNextFrame) {
    MakeContent({300, 100});
    AddChild({1, 1}, {50, 20});
    AddChild({1, 1}, {60, 20});
    auto* row = AddLayout<CustomHorizontalLayoutGroup>();
    row->SetIsInCustomScroll(false);
    row->SetIsSetReady(true);
    // With expansion off the children keep their preferred widths, so the second starts where the
    // first ends, at 50.
    row->SetChildForceExpandWidth(false);
    Orvel::Engine::RunFrame(0.1f);
    ExpectPlaced(children[1], 50, 0, 60, 100);
    // The position serves as a marker: any rebuild would overwrite -500, so finding it after the
    // next frame proves that none ran.
    children[1]->SetAnchoredPosition({-500, 0});  // moved by hand
    row->SetChildForceExpandWidth(false);         // unchanged: no rebuild
    Orvel::Engine::RunFrame(0.1f);
    EXPECT_FLOAT_EQ(children[1]->anchoredPosition().x, -500);
    // A new value, so the marker must go: the child returns to 50 + 10 = 60.
    row->SetSpacing(10);
    Orvel::Engine::RunFrame(0.1f);
    ExpectPlaced(children[1], 60, 0, 60, 100);
}

}  // namespace
