// A press selects the control it lands on, or clears the selection.
#include <gtest/gtest.h>

#include <string>

#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerFixture.h"
#include "engine/ui/Slider.h"

using namespace Orvel;

namespace {

// The controls sit at fixed offsets from the point (640, 360), far enough apart that a press lands
// on one of them at most. Tests share the layout but not the state: SetUp builds it anew for each
// test, and the pointers stay valid as long as no test destroys the objects.
class SelectOnPressTest : public PointerFixture {
protected:
    // A button "Ok" at the centre with a plain image "Icon" inside it, a
    // plain image "Plain" and a slider "Volume" beside it.
    void SetUp() override {
        PointerFixture::SetUp();
        // The button's box reaches 100 from the centre and the icon's reaches 25, so a press at
        // (60, 60) hits the button itself while (0, 0) hits the icon lying on it.
        ok = Box("Ok", {0, 0}, nullptr, {200, 200})->gameObject()->AddComponent<Button>();
        icon = Box("Icon", {0, 0}, ok->transform(), {50, 50})->gameObject();
        plain = Box("Plain", {300, 0})->gameObject();
        volume = Box("Volume", {-300, 0})->gameObject()->AddComponent<Slider>();
        Frames(1);
    }

    // A left press and release at (640, 360) + at.
    static void Tap(Vector2 at) {
        Mouse(at, true, true);
        Mouse(at, false, false, true);
    }

    Button* ok = nullptr;
    GameObject* icon = nullptr;
    GameObject* plain = nullptr;
    Slider* volume = nullptr;
};

TEST_F(SelectOnPressTest, ThePressedControlBecomesTheSelectedObject) {
    struct Case {
        const char* what;
        Vector2 at;
        GameObject* selected;
    };
    const Case cases[] = {
        {"the button itself", {60, 60}, ok->gameObject()},
        {"a plain image clears it", {300, 0}, nullptr},
        {"an image inside the button selects the button", {0, 0}, ok->gameObject()},
        {"another kind of control", {-300, 0}, volume->gameObject()},
        {"empty screen clears it", {0, 300}, nullptr},
    };
    // The cases run on one event system, so their order matters. Each case that expects null
    // follows one that selected something: the plain image comes after the button, the empty
    // screen after the slider. Null is then a cleared selection and not the starting state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mouse(c.at, true, true);
        EXPECT_EQ(system->currentSelectedGameObject(), c.selected) << "on the press";
        // Checking again after the release shows that the press alone decides the selection.
        Mouse(c.at, false, false, true);
        EXPECT_EQ(system->currentSelectedGameObject(), c.selected) << "after the release";
    }
}

TEST_F(SelectOnPressTest, AControlThatTakesNoInputIsNotSelected) {
    Tap({0, 0});
    ok->SetInteractable(false);
    // Selecting the slider in between means the next press, on the button that takes no input, has
    // a selection to clear.
    Tap({-300, 0});
    Tap({0, 0});
    EXPECT_EQ(system->currentSelectedGameObject(), nullptr);

    // Input is allowed again first, so being disabled is the one remaining reason to refuse the
    // button.
    ok->SetInteractable(true);
    ok->SetEnabled(false);
    Tap({0, 0});
    EXPECT_EQ(system->currentSelectedGameObject(), nullptr) << "a disabled control is no control";
}

TEST_F(SelectOnPressTest, OtherButtonsKeepTheSelectedControlAndSelectNothingElse) {
    Tap({0, 0});
    // Sends a non-left button over two frames, first going down and held, then released. Tap
    // cannot do this because it drives the left button.
    auto press = [](int32_t button, Vector2 at) {
        Input::SetMousePosition(Screen(at));
        Input::SetMouseButtons(button, true, true, false);
        Frames(1);
        Input::SetMouseButtons(button, false, false, true);
        Frames(1);
    };
    press(1, {0, 0});
    EXPECT_EQ(system->currentSelectedGameObject(), ok->gameObject());
    // Pressing button 2 over another control drops the old selection without choosing the slider.
    press(2, {-300, 0});
    EXPECT_EQ(system->currentSelectedGameObject(), nullptr);
}

TEST_F(SelectOnPressTest, AFingerSelectsLikeTheMouse) {
    Input::SetTouches({Finger(3, {0, 0}, TouchPhase::Began)});
    Frames(1);
    EXPECT_EQ(system->currentSelectedGameObject(), ok->gameObject());
    // The first finger is lifted before another id lands, so the second press comes from a new
    // pointer.
    Input::SetTouches({Finger(3, {0, 0}, TouchPhase::Ended)});
    Frames(1);
    Input::SetTouches({Finger(4, {300, 0}, TouchPhase::Began)});
    Frames(1);
    EXPECT_EQ(system->currentSelectedGameObject(), nullptr);
}

}  // namespace
