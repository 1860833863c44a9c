/*
 * Checks which UI object InputHelper finds under the pointer, by mouse, by touch and in test mode.
 * A frame draws three boxes on a canvas, then a test places the pointer and asks the static
 * queries. The test mode flag outlives a single test, so it is cleared both before and after. Some
 * queries look at the first pick and its parents, while IsPointerOverTarget also counts hits
 * behind it.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerFixture.h"
#include "ui/input/InputExt.h"
#include "ui/input/InputHelper.h"

namespace {

using Framework::InputHelper;
using Orvel::Vector2;

// A box left of the centre with a child, and an empty spot right of it.
class InputHelperTest : public PointerFixture {
protected:
    void SetUp() override {
        PointerFixture::SetUp();
        InputExt::set_openTestMode(false);
        box = Box("Box", {-200, 0})->gameObject();
        child = Box("Child", {0, 0}, box->transform(), {50, 50})->gameObject();
        other = Box("Other", {200, 0})->gameObject();
        Frames(1);  // the canvas is drawn: its graphics can be hit
    }
    void TearDown() override {
        InputExt::set_openTestMode(false);
        PointerFixture::TearDown();
    }

    // Offsets from the canvas centre. The child reaches 25 units each way from (-200, 0), so
    // (-230, 30) misses it on both axes yet still lies on the box.
    static constexpr Vector2 kOnChild{-200, 0};
    static constexpr Vector2 kOnBoxOnly{-230, 30};
    static constexpr Vector2 kOnNothing{0, 200};

    Orvel::GameObject* box = nullptr;
    Orvel::GameObject* child = nullptr;
    Orvel::GameObject* other = nullptr;
};

TEST_F(InputHelperTest, WithoutAnEventSystemEveryQueryAnswersNone) {
    Mouse(kOnChild);
    // The pointer is already over the child, so the empty answers below come from the missing
    // event system and not from an empty spot.
    Orvel::Object::DestroyImmediate(systemObject);
    ASSERT_EQ(Orvel::EventSystem::current(), nullptr);

    EXPECT_FALSE(InputHelper::IsPointerOverSceneObject());
    EXPECT_FALSE(InputHelper::IsPointerOverSceneObjectEx());
    EXPECT_EQ(InputHelper::GetFirstPickSceneObject(), nullptr);
    EXPECT_FALSE(InputHelper::IsPointerSelectedTarget(box));
    EXPECT_FALSE(InputHelper::IsPointerOverTarget(box));
}

TEST_F(InputHelperTest, PointerOverTheUiByMouseOrTouchesAndByTestMode) {
    struct Case {
        const char* name;
        bool mouse;  // a mouse present, else touches
        Vector2 at;  // the mouse or the second finger
        bool testMode;
        // Test mode turns the plain query off but leaves the Ex one answering.
        bool over, overEx;
    };
    const Case cases[] = {
        {"mouse over", true, kOnChild, false, true, true},
        {"mouse off", true, kOnNothing, false, false, false},
        {"mouse over in test mode", true, kOnChild, true, false, true},
        {"second finger over", false, kOnChild, false, true, true},
        {"no finger over", false, kOnNothing, false, false, false},
        {"finger over in test mode", false, kOnChild, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Orvel::Input::SetMousePresent(true);
        // In a touch case the mouse is first parked on the empty spot, so a true answer can come
        // from the fingers alone.
        Mouse(c.mouse ? c.at : kOnNothing);
        if (!c.mouse) {
            Orvel::Input::SetMousePresent(false);
            // The first finger touches nothing, so the query has to look past it to the second.
            Orvel::Input::SetTouches({Finger(1, kOnNothing, Orvel::TouchPhase::Began),
                                      Finger(2, c.at, Orvel::TouchPhase::Began)});
            Orvel::Engine::RunFrame(0.1f);
        }
        InputExt::SetOpenTestMode(c.testMode);
        EXPECT_EQ(InputHelper::IsPointerOverSceneObject(), c.over);
        EXPECT_EQ(InputHelper::IsPointerOverSceneObjectEx(), c.overEx);
        InputExt::SetOpenTestMode(false);
    }
}

TEST_F(InputHelperTest, PicksAtTheEnginesMousePositionNotTheInjectedOne) {
    Mouse(kOnChild);
    InputExt::SetOpenTestMode(true);
    InputExt::SetMousePosition({640 + 200, 360, 0});  // over Other: not used

    EXPECT_EQ(InputHelper::GetFirstPickSceneObject(), child);
    // A target is selected when the first pick is the target itself or lies beneath it: the child,
    // its parent box and the canvas match, the box's sibling does not.
    EXPECT_TRUE(InputHelper::IsPointerSelectedTarget(child));
    EXPECT_TRUE(InputHelper::IsPointerSelectedTarget(box));
    EXPECT_TRUE(InputHelper::IsPointerSelectedTarget(canvasObject));
    EXPECT_FALSE(InputHelper::IsPointerSelectedTarget(other));
    EXPECT_FALSE(InputHelper::IsPointerSelectedTarget(nullptr));

    Mouse(kOnNothing);
    EXPECT_EQ(InputHelper::GetFirstPickSceneObject(), nullptr);
    // With no pick there is no parent chain to follow, so even the canvas is not selected.
    EXPECT_FALSE(InputHelper::IsPointerSelectedTarget(canvasObject));
}

TEST_F(InputHelperTest, OverTargetCountsAnyHitOfTheTargetsOwnRaycaster) {
    // A second overlay canvas in front, with a box over the first one's box.
    auto* frontObject = Orvel::GameObject::Create("Front");
    auto* front = frontObject->AddComponent<Orvel::Canvas>();
    front->SetSortingOrder(5);
    frontObject->AddComponent<Orvel::GraphicRaycaster>();
    // The cover spans x -400 to 0 and y -200 to 200, so it contains (-230, 30), and sorting order
    // 5 puts it ahead of the box.
    auto* cover = Make<Orvel::Image>("Cover", front->transform(), {400, 400});
    cover->rectTransform()->SetAnchoredPosition({-200, 0});
    Frames(1);

    Mouse(kOnBoxOnly);
    ASSERT_EQ(InputHelper::GetFirstPickSceneObject(), cover->gameObject());
    EXPECT_TRUE(InputHelper::IsPointerOverTarget(box));  // hit behind the cover
    EXPECT_TRUE(InputHelper::IsPointerOverTarget(cover->gameObject()));
    EXPECT_FALSE(InputHelper::IsPointerOverTarget(child));  // not under the pointer
    EXPECT_FALSE(InputHelper::IsPointerOverTarget(other));
    EXPECT_FALSE(InputHelper::IsPointerOverTarget(nullptr));
    EXPECT_FALSE(InputHelper::IsPointerSelectedTarget(box));

    // Without a raycaster serving it, a target is never over.
    auto* loose = Orvel::GameObject::Create("Loose");
    EXPECT_FALSE(InputHelper::IsPointerOverTarget(loose));
}

}  // namespace
