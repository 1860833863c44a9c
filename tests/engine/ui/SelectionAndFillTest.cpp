/*
 * Checks the selection an event system remembers, the limits and colour of an image, and the
 * delivery of a click to a single object. Each test creates bare objects on the engine fixture and
 * calls the components directly, with no canvas, layout or simulated mouse. The click test
 * therefore builds its own PointerEventData and hands it to ExecuteEvents.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/Image.h"

using namespace Orvel;

namespace {
class SelectionAndFillTest : public EngineTest {};
}  // namespace

TEST_F(SelectionAndFillTest, EventSystemRemembersItsSelectedObject) {
    auto* system = GameObject::Create("events")->AddComponent<EventSystem>();
    EXPECT_EQ(system->currentSelectedGameObject(), nullptr);
    GameObject* chosen = GameObject::Create("chosen");
    system->SetSelectedGameObject(chosen);
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), chosen);
    // The selection must not outlive its object: once that is destroyed, the getter gives null and
    // not a stale pointer.
    Object::DestroyImmediate(chosen);
    EXPECT_EQ(system->currentSelectedGameObject(), nullptr);
    // A live object is selected first, so that passing null has something to clear.
    system->SetSelectedGameObject(GameObject::Create("next"));
    system->SetSelectedGameObject(nullptr);
    EXPECT_EQ(system->currentSelectedGameObject(), nullptr);
}

TEST_F(SelectionAndFillTest, FillAmountStaysWithinZeroAndOne) {
    auto* image = GameObject::Create("image")->AddComponent<Image>();
    EXPECT_EQ(image->fillAmount(), 1.0f);
    struct Case {
        float given, kept;
    };
    // Values outside the range are pulled to the nearer end, so -0.5 is kept as 0 and both 1.5 and
    // infinity as 1.
    for (const Case& c : {Case{0.25f, 0.25f}, Case{0, 0}, Case{1, 1}, Case{-0.5f, 0}, Case{1.5f, 1},
                          Case{INFINITY, 1}}) {
        SCOPED_TRACE(c.given);
        image->SetFillAmount(c.given);
        EXPECT_EQ(image->fillAmount(), c.kept);
    }
    EXPECT_THROW(image->SetFillAmount(std::nanf("")), std::invalid_argument);
    // NaN has no nearer end and is refused. The fill is still the 1 that the infinity case left
    // behind.
    EXPECT_EQ(image->fillAmount(), 1.0f);
}

TEST_F(SelectionAndFillTest, ImageColourChangeKeepsTheOtherChannels) {
    auto* image = GameObject::Create("image")->AddComponent<Image>();
    image->SetColor({0.2f, 0.4f, 0.6f, 1});
    // The colour is copied out, changed in one channel and written back whole. Exact comparison is
    // fine because red and blue are never recomputed.
    Color c = image->color();
    c.a = 0.5f;
    image->SetColor(c);
    EXPECT_EQ(image->color().r, 0.2f);
    EXPECT_EQ(image->color().b, 0.6f);
    EXPECT_EQ(image->color().a, 0.5f);
}

TEST_F(SelectionAndFillTest, ClickReachesTheTargetAlone) {
    auto* system = GameObject::Create("events")->AddComponent<EventSystem>();
    auto* parent = GameObject::Create("parent")->AddComponent<Button>();
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform(), false);
    auto* childButton = child->AddComponent<Button>();
    // This object has no handler, but its parent does, so a click that climbed would show up in
    // parentClicks.
    GameObject* bare = GameObject::Create("bare");
    bare->transform()->SetParent(parent->transform(), false);
    int parentClicks = 0, childClicks = 0;
    parent->onClick().Add([&] { ++parentClicks; });
    childButton->onClick().Add([&] { ++childClicks; });

    PointerEventData data(system);
    EXPECT_TRUE(ExecuteEvents::Execute(child, data, ExecuteEvents::pointerClickHandler));
    EXPECT_EQ(childClicks, 1);
    EXPECT_EQ(parentClicks, 0);
    // A child without a handler does not pass the click up.
    EXPECT_FALSE(ExecuteEvents::Execute(bare, data, ExecuteEvents::pointerClickHandler));
    EXPECT_EQ(parentClicks, 0);
}
