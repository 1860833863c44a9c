/*
 * Checks how an item on a scrollable list tells a pick from a scroll or a tap, using simulated
 * presses, a real ScrollRect and script functions that count their calls. A press stays unjudged
 * until it has lasted long enough or moved far enough; it then either picks the item or is left to
 * the list. A release before that calls the release function instead. The other tests cover how
 * the item finds its list and what happens when the script functions are missing or their
 * environment is gone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/PointerFixture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "native/LuaEnv.h"
#include "native/LuaRef.h"
#include "ui/input/ItemOnDrag.h"
#include "ui/scroll/CustomScrollRect.h"

namespace {

using Orvel::Vector2;
using Orvel::Vector3;

// An item on the content of a list (200 x 300 view, 200 x 1000 content)
// centred on the screen; the item's pick and release functions count their
// calls in the script globals picks and ends.
class PointerItemOnDragTest : public PointerFixture {
protected:
    // Runs once more for each case of the four-press test, so it rebuilds the whole scene and sets
    // both script counters back to 0.
    void SetUp() override {
        PointerFixture::SetUp();
        env.DoString(
            "picks, ends = 0, 0 "
            "function pick() picks = picks + 1 end "
            "function release() ends = ends + 1 end");
        Orvel::Image* view = Box("List", {0, 0}, nullptr, {200, 300});
        list = view->gameObject()->AddComponent<Orvel::ScrollRect>();
        content = MakeRect("Content", view->transform(), {200, 1000});
        list->SetContent(content);
        list->SetHorizontal(false);
        list->SetVertical(true);
        // A child of the content, so that the list can be found among its parents.
        item = Box("Item", {0, 0}, content, {200, 100})->gameObject()->AddComponent<ItemOnDrag>();
        item->SetRefreshLuaFunction(env.GetGlobal<std::optional<Lua::Function>>("pick"));
        item->SetReleaseCallback(env.GetGlobal<std::optional<Lua::Function>>("release"));
        Frames(1);  // the canvas is drawn: its graphics can be hit
    }

    int Picks() const { return env.GetGlobal<int>("picks"); }
    int Ends() const { return env.GetGlobal<int>("ends"); }

    Lua::Env env;
    Orvel::ScrollRect* list = nullptr;
    Orvel::RectTransform* content = nullptr;
    ItemOnDrag* item = nullptr;
};

TEST_F(PointerItemOnDragTest, FourPressesOnAVerticalList) {
    struct Case {
        const char* name;
        Vector2 move;  // where the pointer goes in the frame after the press
        bool release;  // released in that frame instead
        int picks, ends;
        bool scrolls;
    };
    const Case cases[] = {
        {"held still for 0.2 s", {0, 0}, false, 1, 0, false},
        {"30 px straight up", {0, 30}, false, 0, 0, true},
        {"30 px to the right", {30, 0}, false, 1, 0, false},
        {"tap", {0, 0}, true, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Orvel::Engine::Reset();
        SetUp();
        const Vector2 start = content->anchoredPosition();

        Mouse({0, 0}, true, true, false);  // 0.1 s
        // One frame of 0.1 s is too short to judge the press; the next brings it to 0.2 s.
        EXPECT_EQ(Picks(), 0);
        if (c.release) {
            Mouse({0, 0}, false, false, true);
        } else {
            Mouse(c.move, false, true, false);  // 0.2 s
            // Keeps moving the same way after the judgement, which gives the list a drag to
            // follow.
            Mouse(c.move * 2, false, true, false);
            Mouse(c.move * 2, false, false, true);
        }
        Frames(3);

        EXPECT_EQ(Picks(), c.picks);
        // Only the tap reaches the release function: in the other cases the press was already
        // judged when the button came up.
        EXPECT_EQ(Ends(), c.ends);
        EXPECT_EQ(item->isMoveScroll, c.scrolls);
        const Vector2 moved = content->anchoredPosition() - start;
        if (c.scrolls) {
            EXPECT_GT(moved.y, 20);
        } else {
            // After a pick the list must not have moved at all, even when the pointer did.
            EXPECT_EQ(moved, (Vector2{0, 0}));
        }
    }
}

TEST_F(PointerItemOnDragTest, EveryPressIsJudgedFromATimeOfZero) {
    Mouse({0, 0}, true, true, false);  // 0.1 s, then released unjudged
    Mouse({0, 0}, false, false, true);
    EXPECT_EQ(Ends(), 1);
    // Had the first press left its 0.1 s behind, this frame would reach 0.2 s and pick at once.
    Mouse({0, 0}, true, true, false);  // 0.1 s again, not 0.2
    EXPECT_EQ(Picks(), 0);
    Mouse({0, 0}, false, true, false);
    EXPECT_EQ(Picks(), 1);
}

TEST_F(PointerItemOnDragTest, TheListsDirectionsDecideWhichMovesPick) {
    struct Case {
        const char* name;
        bool hasList, horizontal, vertical;
        Vector2 move;
        bool picks;
    };
    // The larger of the sideways and upright parts decides: 30 against 29 is enough either way. A
    // move along a direction the list scrolls in goes to the list; with both directions on every
    // move does, and with neither, or no list, every move picks.
    const Case cases[] = {
        {"vertical, along", true, false, true, {0, -30}, false},
        {"vertical, across", true, false, true, {-30, 0}, true},
        {"vertical, a little more along", true, false, true, {29, 30}, false},
        {"vertical, a little more across", true, false, true, {30, 29}, true},
        {"horizontal, along", true, true, false, {30, 0}, false},
        {"horizontal, across", true, true, false, {0, 30}, true},
        {"both", true, true, true, {30, 0}, false},
        {"both, up", true, true, true, {0, 30}, false},
        {"neither", true, false, false, {0, 30}, true},
        {"no list", false, false, false, {0, 30}, true},
        {"within the border", true, false, true, {3, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->SetHorizontal(c.horizontal);
        list->SetVertical(c.vertical);
        item->mScrollRect = c.hasList ? list : nullptr;
        // Clearing the field is not enough, as the item would look for a list among its parents
        // again.
        if (!c.hasList) item->transform()->SetParent(canvas->transform());
        // The script counter runs on through all the cases, so only its growth is compared.
        const int before = Picks();

        Orvel::PointerEventData press;
        item->OnPointerDown(press);
        // The positions are set by hand and the frame lasts only 0.05 s, so the distance decides
        // and not the time held.
        item->mPrevPos = {100, 100, 0};
        item->mCurPos = {100 + c.move.x, 100 + c.move.y, 0};
        Orvel::Engine::RunFrame(0.05f);

        EXPECT_EQ(Picks() - before, c.picks ? 1 : 0);
        // Three outcomes are possible: picked, left to the list, or still open. The move of 3 lies
        // within the border, so the press remains down and neither flag nor counter changes.
        const bool judged = Vector3::Distance(item->mPrevPos, item->mCurPos) > item->mBorderDis;
        EXPECT_EQ(item->isMoveScroll, judged && !c.picks);
        EXPECT_EQ(item->mIsDown, !judged);
        // Ends the press, so that the next case starts afresh.
        item->OnPointerUp(press);
        if (!c.hasList) item->transform()->SetParent(content);
    }
}

TEST_F(PointerItemOnDragTest, TheTargetListIsFoundOnTheParentsOfTheConfiguredKind) {
    EXPECT_EQ(item->TargetScrollRect(), list);
    EXPECT_EQ(item->mScrollRect.Get(), list);  // stored
    EXPECT_EQ(item->TargetCustomScrollRect(), nullptr);

    item->IsCustomCurstomScrollRect = true;
    // The list stored a moment ago is not returned once the flag asks for the other kind.
    EXPECT_EQ(item->TargetScrollRect(), nullptr);
    EXPECT_EQ(item->TargetCustomScrollRect(), nullptr);  // a plain list is not one

    auto* outer = MakeRect("Outer", canvas->transform(), {300, 300});
    auto* custom = outer->gameObject()->AddComponent<CustomScrollRect>();
    // The item now has the custom list above it, by way of the content and the plain list. The
    // search that failed before is made again, not remembered.
    list->transform()->SetParent(outer);
    EXPECT_EQ(item->TargetCustomScrollRect(), custom);
    EXPECT_EQ(item->mCustomScrollRect.Get(), custom);
}

TEST_F(PointerItemOnDragTest, MissingFunctionsAreSkipped) {
    item->selectFunc.reset();
    item->endFunc.reset();
    // First a tap, which would call the release function, then a held press, which would call the
    // pick.
    Mouse({0, 0}, true, true, false);
    Mouse({0, 0}, false, false, true);
    Mouse({0, 0}, true, true, false);
    Mouse({0, 0}, false, true, false);
    Mouse({0, 0}, false, false, true);
    EXPECT_EQ(Picks(), 0);
    EXPECT_EQ(Ends(), 0);
    // The second press was still judged, although there was nothing to call.
    EXPECT_TRUE(item->isTriggerEvent);
}

TEST_F(PointerItemOnDragTest, FunctionsOfADisposedEnvironmentAreDropped) {
    // The item still holds functions of this environment when the pick comes due. It has to notice
    // that they can no longer be called, and drop them without logging an error.
    env.Dispose();
    Mouse({0, 0}, true, true, false);
    Mouse({0, 0}, false, true, false);  // the pick
    EXPECT_FALSE(item->selectFunc.has_value());
    EXPECT_TRUE(log.errors().empty());
}

}  // namespace
