#include <string>
#include <vector>

#include "../EngineFixture.h"
#include "RectFixture.h"
#include "engine/Engine.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/VerticalLayoutGroup.h"

using namespace Orvel;
using namespace RectTest;

namespace {

// A scroll content: a 300 x 500 viewport, the content stretched along its
// top edge, a column of items and a fitter giving it the column's height.
class LayoutRebuildTest : public EngineTest {
protected:
    void Build(const std::vector<float>& itemHeights) {
        viewport = MakeRect("viewport", nullptr, {300, 500});
        content = MakeRect("content", viewport, {0, 0});
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({1, 1});
        content->SetPivot({0.5f, 1});
        content->SetAnchoredPosition({0, 0});
        column = content->gameObject()->AddComponent<VerticalLayoutGroup>();
        column->SetPadding({0, 0, 10, 10});
        column->SetSpacing(5);
        column->SetChildForceExpandHeight(false);
        fitter = content->gameObject()->AddComponent<ContentSizeFitter>();
        fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
        for (float h : itemHeights) AddItem(h);
    }

    RectTransform* AddItem(float height) {
        RectTransform* item = MakeRect("item" + std::to_string(items.size()), content, {10, 10});
        item->gameObject()->AddComponent<LayoutElement>()->SetPreferredHeight(height);
        items.push_back(item);
        return item;
    }

    void ExpectColumn() {
        ExpectRect(content->rect(), {-150, -160, 300, 160});
        const float centres[] = {-30, -85, -135};
        const float heights[] = {40, 60, 30};
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE("item " + std::to_string(i));
            ExpectVec2(items[i]->anchoredPosition(), {150, centres[i]});
            ExpectVec2(items[i]->rect().size(), {300, heights[i]});
        }
        Vector3 corners[4];
        items[0]->GetWorldCorners(corners);
        ExpectVec3(corners[0], {-150, 200, 0});
        ExpectVec3(corners[1], {-150, 240, 0});
        ExpectVec3(corners[2], {150, 240, 0});
        ExpectVec3(corners[3], {150, 200, 0});
    }

    RectTransform* viewport = nullptr;
    RectTransform* content = nullptr;
    VerticalLayoutGroup* column = nullptr;
    ContentSizeFitter* fitter = nullptr;
    std::vector<RectTransform*> items;
};

}  // namespace

TEST_F(LayoutRebuildTest, AFrameRebuildsTheMarkedColumnAndFitsTheContent) {
    Build({40, 60, 30});
    ExpectRect(content->rect(), {-150, 0, 300, 0});  // nothing laid out before the frame
    Engine::RunFrame(0.1f);
    ExpectColumn();
    EXPECT_TRUE(fitter->tracker().IsDriven(content, DrivenTransformProperties::SizeDeltaY));

    // A new item marks the column through its parent; the next frame grows it.
    AddItem(20);
    Engine::RunFrame(0.1f);
    ExpectRect(content->rect(), {-150, -185, 300, 185});
    ExpectVec2(items[3]->anchoredPosition(), {150, -165});

    // A changed size marks it as well.
    items[3]->gameObject()->GetComponent<LayoutElement>()->SetPreferredHeight(0);
    Engine::RunFrame(0.1f);
    EXPECT_FLOAT_EQ(content->rect().height, 165);
}

TEST_F(LayoutRebuildTest, ForceRebuildGivesTheSameResultAtOnce) {
    Build({40, 60, 30});
    LayoutRebuilder::ForceRebuildLayoutImmediate(content);
    ExpectColumn();
    Engine::RunFrame(0.1f);  // the frame's pass finds nothing else to do
    ExpectColumn();
}

TEST_F(LayoutRebuildTest, MarkingFindsTheTopmostGroupOfTheChain) {
    Build({40, 60, 30});
    // A row inside the first item: marking the row's child rebuilds from the
    // content down, so the item gets its size before the row uses it.
    auto* row = items[0]->gameObject()->AddComponent<HorizontalLayoutGroup>();
    row->SetChildForceExpandWidth(true);
    RectTransform* cell = MakeRect("cell", items[0], {10, 10});
    Engine::RunFrame(0.1f);
    ExpectVec2(cell->rect().size(), {300, 40});

    // A disabled group breaks the chain: nothing above it is rebuilt.
    column->SetEnabled(false);
    Engine::RunFrame(0.1f);
    items[1]->gameObject()->GetComponent<LayoutElement>()->SetPreferredHeight(100);
    Engine::RunFrame(0.1f);
    EXPECT_FLOAT_EQ(items[1]->rect().height, 60);
    column->SetEnabled(true);
    Engine::RunFrame(0.1f);
    EXPECT_FLOAT_EQ(items[1]->rect().height, 100);
    EXPECT_FLOAT_EQ(content->rect().height, 200);
}

TEST_F(LayoutRebuildTest, MinSizeFitAndUnconstrainedAxes) {
    RectTransform* rect = MakeRect("box", nullptr, {77, 88});
    auto* element = rect->gameObject()->AddComponent<LayoutElement>();
    element->SetMinWidth(30);
    element->SetPreferredWidth(50);
    element->SetMinHeight(12);
    auto* box = rect->gameObject()->AddComponent<ContentSizeFitter>();
    box->SetHorizontalFit(ContentSizeFitter::FitMode::MinSize);
    Engine::RunFrame(0.1f);
    ExpectVec2(rect->rect().size(), {30, 88});
    box->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    box->SetVerticalFit(ContentSizeFitter::FitMode::MinSize);
    Engine::RunFrame(0.1f);
    ExpectVec2(rect->rect().size(), {50, 12});
}
