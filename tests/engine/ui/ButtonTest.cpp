/*
 * Checks when a Button raises onClick and when it stays silent. The fixture puts one button under
 * the canvas and counts its clicks, which most often arrive through ExecuteEvents; the table of
 * refused clicks calls the handler directly on buttons of its own. The remaining tests cover the
 * effect of canvas groups, creation by type name and the range check on transitions.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/ComponentFactory.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasFixture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/Selectable.h"

namespace {

using Orvel::Button;
using Orvel::ExecuteEvents;
using Orvel::PointerEventData;
using Orvel::Selectable;

class ButtonTest : public CanvasFixture {
protected:
    // The base set-up has to come first, since Make parents the button to the canvas created
    // there.
    void SetUp() override {
        CanvasFixture::SetUp();
        button = Make<Button>("Button");
        button->onClick().Add([this] { ++clicks; });
    }

    // A click delivered as the input module delivers it: to the object's
    // click handlers.
    void Click(PointerEventData::InputButton which = PointerEventData::InputButton::Left) {
        // Apart from the mouse button, the event data keeps its defaults, so a click here needs no
        // position or raycast.
        PointerEventData data;
        data.SetButton(which);
        ExecuteEvents::Execute(button->gameObject(), data, ExecuteEvents::pointerClickHandler);
    }

    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(ButtonTest, ClickRaisesOnClickOncePerClick) {
    Click();
    Click();
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, ClickIsIgnoredUnlessActiveInteractableAndLeft) {
    using Which = PointerEventData::InputButton;
    // The text in what names both the parent rect and the failure message. setUp is a plain
    // function pointer, so its lambdas cannot capture anything.
    struct Case {
        const char* what;
        void (*setUp)(Button*);
        Which which;
    };
    const Case cases[] = {
        {"not interactable", [](Button* b) { b->SetInteractable(false); }, Which::Left},
        {"disabled", [](Button* b) { b->SetEnabled(false); }, Which::Left},
        {"object inactive", [](Button* b) { b->gameObject()->SetActive(false); }, Which::Left},
        {"group above not interactable",
         [](Button* b) {
             // The parent is the rect made for this one case, so the group cannot affect the
             // buttons of other cases.
             auto* parent = b->transform()->parent()->gameObject();
             parent->AddComponent<Orvel::CanvasGroup>()->SetInteractable(false);
         },
         Which::Left},
        {"right button", [](Button*) {}, Which::Right},
        {"middle button", [](Button*) {}, Which::Middle},
    };
    for (const Case& c : cases) {
        auto* b = Make<Button>("Button", MakeRect(c.what));
        int n = 0;
        // The button outlives n, which ends with this pass of the loop, so it must not be clicked
        // afterwards.
        b->onClick().Add([&n] { ++n; });
        c.setUp(b);
        // The handler itself: the engine's delivery may skip inactive objects.
        PointerEventData data;
        data.SetButton(c.which);
        b->OnPointerClick(data);
        EXPECT_EQ(n, 0) << c.what;
    }
}

TEST_F(ButtonTest, InteractableAgainClicksAgain) {
    button->SetInteractable(false);
    Click();
    // The refused click is dropped, not kept for later, so only the second one counts.
    button->SetInteractable(true);
    Click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, IsInteractableFollowsCanvasGroupsAbove) {
    auto* group = canvasObject->AddComponent<Orvel::CanvasGroup>();
    EXPECT_TRUE(button->IsInteractable());
    group->SetInteractable(false);
    EXPECT_FALSE(button->IsInteractable());
    // The group changes only the combined answer. The button's own flag stays true, so it recovers
    // once the group allows interaction again.
    EXPECT_TRUE(button->interactable());
}

TEST_F(ButtonTest, FactoryMakesBoth) {
    Orvel::GameObject* obj = Orvel::GameObject::Create("Made");
    // The factory returns a base pointer, so the cast is what proves which type was built.
    auto* made = dynamic_cast<Button*>(Orvel::ComponentFactory::Create(obj, "Button"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->interactable());
    EXPECT_EQ(made->transition(), Selectable::Transition::ColorTint);
    EXPECT_EQ(Orvel::ComponentFactory::TypeNameOf(made), "Button");
    auto* plain = dynamic_cast<Selectable*>(Orvel::ComponentFactory::Create(obj, "Selectable"));
    ASSERT_NE(plain, nullptr);
    // A plain Selectable must not turn out to be a Button, which would also pass the cast above.
    EXPECT_EQ(dynamic_cast<Button*>(plain), nullptr);
}

TEST_F(ButtonTest, TransitionOutsideItsValuesIsRefused) {
    // One value above the range and one below it are refused with an exception, and a valid value
    // can still be set afterwards.
    EXPECT_THROW(button->SetTransition(static_cast<Selectable::Transition>(4)),
                 std::invalid_argument);
    EXPECT_THROW(button->SetTransition(static_cast<Selectable::Transition>(-1)),
                 std::invalid_argument);
    button->SetTransition(Selectable::Transition::SpriteSwap);
    EXPECT_EQ(button->transition(), Selectable::Transition::SpriteSwap);
}

}  // namespace
