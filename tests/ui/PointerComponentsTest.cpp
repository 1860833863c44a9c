/*
 * Instantiates a template with the pointer, drag and scroll components and checks that their
 * fields arrive, both in the new tree and in a copy of it. The scroll and input components are
 * registered in SetUp, ahead of any template that names them.
 */
#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/ObjectTreeJson.h"
#include "engine/Transform.h"
#include "ui/input/CustomMouseEvent.h"
#include "ui/input/InputComponents.h"
#include "ui/input/ItemOnDrag.h"
#include "ui/input/UIDragEvent.h"
#include "ui/input/UIPointerEvent.h"
#include "ui/scroll/CustomScrollRect.h"
#include "ui/scroll/ScrollComponents.h"

namespace {

using Orvel::GameObject;

// Field keys are matched as spelled, underscores and odd spellings included. mCustomScrollRect
// names another object of the template and the component wanted on it, so it can only be resolved
// within the tree.
constexpr const char* kTemplate = R"({
  "name": "List",
  "components": [{"type": "RectTransform"}, {"type": "CustomScrollRect"}],
  "children": [
    {"name": "Item", "components": [{"type": "RectTransform"},
      {"type": "Kiv.CustomUI.UIPointerEvent", "fields": {"_penetrate": true, "_longPressTime": 1.5}},
      {"type": "Kiv.CustomUI.UIDragEvent", "fields": {"penetrate": true, "_interactable": false}},
      {"type": "CustomMouseEvent"},
      {"type": "ItemOnDrag", "fields": {"IsCustomCurstomScrollRect": true, "mBorderDis": 8,
        "mTotalTime": 0.4, "mCustomScrollRect": {"object": "List", "component": "CustomScrollRect"}}}
    ]}
  ]
})";

class PointerComponentsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterScrollComponents();
        RegisterInputComponents();
    }
};

void ExpectTemplateValues(GameObject* root) {
    GameObject* item = root->transform()->Find("Item")->gameObject();
    auto* pointer = item->GetComponent<Kiv::CustomUI::UIPointerEvent>();
    ASSERT_NE(pointer, nullptr);
    EXPECT_TRUE(pointer->penetrate());
    EXPECT_EQ(pointer->LongPressTime(), 1.5f);
    auto* drag = item->GetComponent<Kiv::CustomUI::UIDragEvent>();
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(drag->penetrate);
    EXPECT_FALSE(drag->Interactable());
    EXPECT_NE(item->GetComponent<CustomMouseEvent>(), nullptr);
    auto* onDrag = item->GetComponent<ItemOnDrag>();
    ASSERT_NE(onDrag, nullptr);
    EXPECT_TRUE(onDrag->IsCustomCurstomScrollRect);
    EXPECT_EQ(onDrag->mBorderDis, 8);
    EXPECT_EQ(onDrag->mTotalTime, 0.4f);
    // The reference is compared with the list of the root passed in. For the copy this means it
    // must point at the copy's own list, not at the original's.
    EXPECT_EQ(onDrag->mCustomScrollRect.Get(), root->GetComponent<CustomScrollRect>());
}

TEST_F(PointerComponentsTest, TemplatesCarryTheComponentsWithTheirFields) {
    GameObject* root = Orvel::ObjectTreeJson::Instantiate(kTemplate);
    ExpectTemplateValues(root);
    // Copying starts from live objects, not from the JSON text.
    ExpectTemplateValues(GameObject::Instantiate(root));
}

}  // namespace
