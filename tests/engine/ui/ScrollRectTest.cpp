/*
 * These tests drive a ScrollRect through pointer, wheel and setter calls, then step frames of
 * fixed length and compare the content's position with values worked out separately. Dragging and
 * wheel events move the content at once, while inertia, the return from overscroll and the value
 * event come with the frames. The content's y grows from 0 at the top of the list to 200 at the
 * bottom, and the normalized position runs the other way, from 1 to 0. The later tests add a
 * scrollbar, which both follows the content and moves it.
 */
#include "engine/ui/ScrollRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/GameObject.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollFixture.h"
#include "engine/ui/Scrollbar.h"

namespace {

using Orvel::Scrollbar;
using Orvel::ScrollRect;
using Orvel::Vector2;
using ScrollMath::Rubber;
using ScrollMath::SmoothStep;

using ScrollRectTest = ScrollFixture<>;

TEST_F(ScrollRectTest, DragMovesTheContentAndEachMovingFrameRaisesTheValue) {
    Frame();
    EXPECT_TRUE(values.empty()) << "nothing moved yet";
    BeginDrag({0, 0});
    DragTo({0, 40});
    Frame();
    DragTo({0, 100});
    Frame();
    Frame();  // held still: no new value
    // The first entry is the frame before the drag. The content moves one unit for each unit of
    // the pointer, so the positions match exactly.
    EXPECT_EQ(positions, (std::vector<float>{0, 40, 100, 100}));
    ASSERT_EQ(values.size(), 2u);
    // 200 hidden units: 40 scrolled leaves 0.8 of the way to the bottom.
    EXPECT_NEAR(values[0].y, 0.8f, 1e-5f);
    EXPECT_NEAR(values[1].y, 0.5f, 1e-5f);
    EXPECT_EQ(values[1].x, 0) << "the content is exactly as wide as the view";
}

TEST_F(ScrollRectTest, OnlyTheLeftButtonOfAnActiveScrollRectDrags) {
    Frame();
    pointer = Pointer({0, 0});
    pointer.SetButton(Orvel::PointerEventData::InputButton::Right);
    // The right button never starts a drag, so the drag event that follows has nothing to move.
    scroll->OnBeginDrag(pointer);
    pointer.SetPosition({0, 50});
    scroll->OnDrag(pointer);
    EXPECT_EQ(y(), 0);

    scroll->SetEnabled(false);
    Drag({0, 0}, {0, 50});
    EXPECT_EQ(y(), 0);
}

TEST_F(ScrollRectTest, DragPastTheEdgeStretchesByTheRubberBand) {
    Frame();
    Drag({0, 0}, {0, -60});
    EXPECT_NEAR(y(), -Rubber(60, 100), 1e-4f);
    // 0.55 of the way over a small pull, less and less over a long one.
    DragTo({0, -1});
    EXPECT_NEAR(y(), -0.55f / 1.0055f, 1e-4f);
    DragTo({0, -1000});
    EXPECT_GT(y(), -100);
}

TEST_F(ScrollRectTest, ReleasedOverscrollReturnsBySmoothDamping) {
    Frame();
    Drag({0, 0}, {0, -60});
    EndDrag();
    float expected = y();
    // No frame runs between the drag and the release, so the smoothing starts from rest.
    // SmoothStep updates the speed in place, and it has to be carried from frame to frame.
    float speed = 0;
    for (int i = 0; i < 10; ++i) {
        Frame();
        expected = SmoothStep(expected, 0, speed, 0.1f, kDt);
        // Speeds below 1 are cut to zero as in the scroll rectangle; without this the two curves
        // would drift apart.
        if (std::fabs(speed) < 1) speed = 0;
        ASSERT_NEAR(y(), expected, 1e-3f) << "frame " << i;
    }
    Settle();
    EXPECT_NEAR(y(), 0, 0.001f);
    // Entry 0 is the resting frame at y = 0 and entry 1 is already overscrolled, so that first
    // drop is left out of the comparison.
    EXPECT_EQ(scroll->velocity(), Vector2{});
    // From the first frame after the release on, it only rises.
    for (size_t i = 2; i < positions.size(); ++i) EXPECT_GE(positions[i], positions[i - 1]);
}

TEST_F(ScrollRectTest, WheelScrollingReturnsThreeTimesSlower) {
    Frame();
    Orvel::PointerEventData wheel = Pointer({0, 0});
    wheel.SetScrollDelta({0, 60});  // down: the content follows the wheel down
    scroll->OnScroll(wheel);
    // The wheel gets no rubber band: all 60 units show at once.
    EXPECT_EQ(y(), -60);
    Frame();
    float speed = 0;
    // The longer smooth time of 0.3 applies only to the frame that follows a wheel event. The
    // speed reached there carries over into the next step at 0.1.
    const float slow = SmoothStep(-60, 0, speed, 0.3f, kDt);
    EXPECT_NEAR(y(), slow, 1e-3f);
    const float next = SmoothStep(slow, 0, speed, 0.1f, kDt);
    Frame();
    EXPECT_NEAR(y(), next, 1e-3f) << "the wheel stopped: back to the plain smooth time";
}

TEST_F(ScrollRectTest, InertiaDecaysByTheRateToThePowerOfTheFrameTime) {
    scroll->SetContentAnchoredPosition({0, 100});
    Frame();
    scroll->SetVelocity({0, 100});
    float expected = 100;
    float speed = 100;
    int moving = 0;
    while (speed != 0 && moving < 1000) {
        Frame();
        // The order matters: decay first, then the cut below 1, then the move. Each frame keeps
        // 0.135^0.02, about 0.961 of the speed, so 100 falls below 1 after about 115 frames. The
        // content travels less than 50 units from 100 and never meets the edge at 200, where the
        // elastic return would take over.
        speed *= std::pow(0.135f, kDt);
        if (std::fabs(speed) < 1) speed = 0;
        expected += speed * kDt;
        ASSERT_NEAR(y(), expected, 1e-3f) << "frame " << moving;
        ++moving;
    }
    EXPECT_GT(moving, 100) << "a slow decay";
    EXPECT_EQ(scroll->velocity(), Vector2{}) << "dropped below 1";
    const float rest = y();
    Frames(3);
    EXPECT_EQ(y(), rest);
}

TEST_F(ScrollRectTest, WithoutInertiaReleasedContentStops) {
    scroll->SetInertia(false);
    scroll->SetContentAnchoredPosition({0, 100});
    Frame();
    scroll->SetVelocity({0, 500});
    // The speed is dropped before it moves anything, so the content stays at exactly 100.
    Frame();
    EXPECT_EQ(y(), 100);
    EXPECT_EQ(scroll->velocity(), Vector2{});
}

TEST_F(ScrollRectTest, ClampedContentNeverLeavesTheBounds) {
    scroll->SetMovementType(ScrollRect::MovementType::Clamped);
    Frame();
    Drag({0, 0}, {0, -60});
    EXPECT_EQ(y(), 0) << "no rubber band";
    DragTo({0, 300});
    // The limit is the hidden height: 300 of content less 100 of view.
    EXPECT_NEAR(y(), 200, 1e-4f);
    EndDrag();
    scroll->SetContentAnchoredPosition({0, 150});
    // One frame at this speed would carry the content from 150 to about 246, so inertia must be
    // clamped too, not just dragging.
    scroll->SetVelocity({0, 5000});
    Frame();
    EXPECT_NEAR(y(), 200, 1e-4f);
    scroll->SetVelocity({0, -50000});
    Frame();
    EXPECT_NEAR(y(), 0, 1e-4f);
}

// An overshoot of 0.0005 counts as none and one of 0.002 in full, so the limit lies between them.
// The offset is the correction that brings the content back, hence its sign is opposite to the
// overshoot. Unrestricted movement has no edges and reports zero.
TEST_F(ScrollRectTest, OffsetsWithinTheDeadBandCountAsNone) {
    struct Case {
        ScrollRect::MovementType type;
        float y;
        float offset;
    };
    const Case cases[] = {
        {ScrollRect::MovementType::Elastic, -0.0005f, 0},
        {ScrollRect::MovementType::Elastic, -0.002f, 0.002f},
        {ScrollRect::MovementType::Elastic, 200.0005f, 0},
        {ScrollRect::MovementType::Elastic, 200.002f, -0.002f},
        {ScrollRect::MovementType::Clamped, -30, 30},
        {ScrollRect::MovementType::Unrestricted, -30, 0},
    };
    for (const Case& c : cases) {
        scroll->SetMovementType(c.type);
        scroll->SetContentAnchoredPosition({0, c.y});
        // Near 200 neighbouring floats are about 0.000015 apart, so the tolerance cannot be much
        // tighter.
        EXPECT_NEAR(scroll->CalculateOffset({}).y, c.offset, 2e-5f) << c.y;
    }
    scroll->SetMovementType(ScrollRect::MovementType::Elastic);
    scroll->SetContentAnchoredPosition({0, -0.0005f});
    Frames(3);
    // Exact equality, because a return that kept chasing so small an offset would still nudge the
    // content.
    EXPECT_EQ(y(), -0.0005f) << "left where it is";
}

// Content of 40 is treated as if it were 100 tall, grown about its pivot, and that grown box has
// to fill the view from -100 to 0. The pivot therefore rests at -(1 - pivotY) * 100: 0 for the
// top, -50 for the middle, -100 for the bottom. The real content ends up at the top, centred or at
// the bottom.
TEST_F(ScrollRectTest, ContentSmallerThanTheViewCountsAsTheViewAboutItsPivot) {
    struct Case {
        float pivotY;
        float rest;
    };
    for (const Case c : {Case{1, 0}, Case{0.5f, -50}, Case{0, -100}}) {
        content->SetPivot({0.5f, c.pivotY});
        content->SetSizeDelta({100, 40});
        scroll->SetContentAnchoredPosition({0, 0});
        scroll->StopMovement();
        Settle();
        EXPECT_NEAR(y(), c.rest, 0.01f) << c.pivotY;
    }
}

TEST_F(ScrollRectTest, WheelMovesBySensitivityAlongTheEnabledAxis) {
    struct Case {
        Vector2 wheel;
        float sensitivity;
        float moved;
    };
    // A negative vertical wheel moves the content up, so the sign is flipped: -10 at 2.5 gives 25.
    // A sideways wheel used in its place keeps its sign: 15 at 2 gives 30.
    const Case cases[] = {
        {{0, -10}, 1, 10},
        {{0, -10}, 2.5f, 25},
        {{15, 0}, 2, 30},  // a vertical list takes the larger sideways wheel
        {{3, -10}, 1, 10},
    };
    for (const Case& c : cases) {
        // Starting at 100 leaves room both ways, so no case runs into an edge.
        scroll->SetContentAnchoredPosition({0, 100});
        scroll->SetScrollSensitivity(c.sensitivity);
        Orvel::PointerEventData wheel = Pointer({0, 0});
        wheel.SetScrollDelta(c.wheel);
        scroll->OnScroll(wheel);
        EXPECT_NEAR(y(), 100 + c.moved, 1e-4f) << c.wheel.x << "," << c.wheel.y;
        EXPECT_EQ(content->anchoredPosition().x, 0);
    }
}

TEST_F(ScrollRectTest, NormalizedPositionIsSetOnlyWhenItMovesTheContentMoreThanAHundredth) {
    Frame();
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-6f);
    scroll->SetVelocity({0, 40});
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(y(), 100, 1e-3f);
    // Setting the position also stops the speed on that axis, or the content would coast away from
    // where it was put.
    EXPECT_EQ(scroll->velocity().y, 0);
    const float at = y();
    // A step of 0.00004 over 200 hidden units is 0.008, under the threshold of 0.01, so the
    // content keeps its exact position.
    scroll->SetVerticalNormalizedPosition(0.50004f);  // 0.008 units
    EXPECT_EQ(y(), at);
    scroll->SetVerticalNormalizedPosition(0.4999f);  // 0.02 units
    EXPECT_NEAR(y(), 100.02f, 1e-3f);
    scroll->SetNormalizedPosition(Vector2{0, 0});
    EXPECT_NEAR(y(), 200, 1e-3f);
    // The axis can be only 0 or 1.
    EXPECT_THROW(scroll->SetNormalizedPosition(0.5f, 2), std::invalid_argument);
    EXPECT_THROW(scroll->SetVerticalNormalizedPosition(std::nanf("")), std::invalid_argument);
}

TEST_F(ScrollRectTest, StopMovementHaltsInertia) {
    scroll->SetContentAnchoredPosition({0, 100});
    Frame();
    scroll->SetVelocity({0, 300});
    Frame();
    const float at = y();
    scroll->StopMovement();
    Frames(2);
    EXPECT_EQ(y(), at);
}

class ScrollbarTest : public ScrollRectTest {
protected:
    void SetUp() override {
        // The base goes first, since the bar is parented to its view and attached to its scroll
        // rectangle.
        ScrollRectTest::SetUp();
        auto* rect = Orvel::GameObject::Create("Bar")->AddComponent<Orvel::RectTransform>();
        rect->SetParent(view, false);
        rect->SetSizeDelta({20, 100});
        bar = rect->gameObject()->AddComponent<Scrollbar>();
        scroll->SetVerticalScrollbar(bar);
    }
    Scrollbar* bar = nullptr;
};

TEST_F(ScrollbarTest, TheBarFollowsTheContentAndMovesIt) {
    Frame();
    // The bar's size is the visible share of the content, 100 of 300, and its value is 1 at the
    // top.
    EXPECT_NEAR(bar->size(), 1.0f / 3, 1e-5f);
    EXPECT_NEAR(bar->value(), 1, 1e-5f);
    Drag({0, 0}, {0, 100});
    Frame();
    EXPECT_NEAR(bar->value(), 0.5f, 1e-5f);
    EndDrag();
    scroll->StopMovement();
    // The bar moves the content at once, without a frame: value 0 is the bottom, 200 units up.
    bar->SetValue(0);
    EXPECT_NEAR(y(), 200, 1e-3f);
}

TEST_F(ScrollbarTest, OverscrollShrinksTheBarAndIsNotSnappedBackByIt) {
    scroll->SetContentAnchoredPosition({0, 100});
    Frame();
    ASSERT_NEAR(bar->value(), 0.5f, 1e-5f);
    // A drag of 160 down from 100 goes 60 past the top, which the rubber band shows as about 24.8.
    Drag({0, 0}, {0, -160});
    Frame();
    // The bar moves to its end (and tells its listeners); the content stays
    // where the drag put it, past the end.
    EXPECT_NEAR(y(), -Rubber(60, 100), 1e-4f);
    // Only the part of the view still covered by content counts: (100 - 24.8) / 300, about 0.25.
    EXPECT_NEAR(bar->size(), (100 - Rubber(60, 100)) / 300, 1e-4f);
    EXPECT_EQ(bar->value(), 1);
}

TEST_F(ScrollbarTest, VisibilityModes) {
    struct Case {
        ScrollRect::ScrollbarVisibility visibility;
        float contentHeight;
        bool vertical;
        bool shown;
    };
    using V = ScrollRect::ScrollbarVisibility;
    // Permanent ignores the content's height but still hides the bar when vertical scrolling is
    // off. In the last case the content is only 0.005 taller than the view, which is too little to
    // count as scrollable.
    const Case cases[] = {
        {V::Permanent, 300, true, true},   {V::Permanent, 50, true, true},
        {V::Permanent, 300, false, false}, {V::AutoHide, 300, true, true},
        {V::AutoHide, 50, true, false},    {V::AutoHide, 100.005f, true, false},
    };
    for (const Case& c : cases) {
        scroll->SetVerticalScrollbarVisibility(c.visibility);
        content->SetSizeDelta({100, c.contentHeight});
        scroll->SetVertical(c.vertical);
        Frame();
        EXPECT_EQ(bar->gameObject()->activeSelf(), c.shown)
            << static_cast<int>(c.visibility) << " " << c.contentHeight;
    }
}

TEST_F(ScrollRectTest, TakesPartInTheLayoutWithoutAnOpinion) {
    const ScrollRect& s = *scroll;
    for (float v : {s.minWidth(), s.preferredWidth(), s.flexibleWidth(), s.minHeight(),
                    s.preferredHeight(), s.flexibleHeight()})
        EXPECT_EQ(v, -1);
    EXPECT_EQ(s.layoutPriority(), -1);
    // A negative size means no opinion, so the layout falls back to its default instead of taking
    // -1 as a height.
    EXPECT_EQ(Orvel::LayoutUtility::GetPreferredHeight(view), 0) << "the default stands";
}

// A viewport and a 20-wide vertical bar side by side under the scroll
// rectangle: the view takes the whole rect and gives way to a shown bar.
TEST_F(EngineTest, ExpandViewportGivesWayToTheShownBar) {
    auto make = [](const char* name, Orvel::Transform* parent, Vector2 size) {
        auto* rect = Orvel::GameObject::Create(name)->AddComponent<Orvel::RectTransform>();
        if (parent) rect->SetParent(parent, false);
        rect->SetSizeDelta(size);
        return rect;
    };
    Orvel::RectTransform* root = make("Scroll", nullptr, {100, 100});
    Orvel::RectTransform* viewport = make("Viewport", root, {60, 60});
    Orvel::RectTransform* content = make("Content", viewport, {100, 300});
    Orvel::RectTransform* barRect = make("Bar", root, {20, 100});
    auto* bar = barRect->gameObject()->AddComponent<Scrollbar>();
    auto* scroll = root->gameObject()->AddComponent<ScrollRect>();
    scroll->SetContent(content);
    scroll->SetViewport(viewport);
    scroll->SetVerticalScrollbar(bar);
    scroll->SetVerticalScrollbarVisibility(
        ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
    scroll->SetVerticalScrollbarSpacing(5);

    Orvel::LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    EXPECT_EQ(viewport->anchorMin(), (Vector2{0, 0}));
    EXPECT_EQ(viewport->anchorMax(), (Vector2{1, 1}));
    // The bar's width of 20 and the spacing of 5 come off the width. The viewport is now stretched
    // over its parent, so its own 60 x 60 no longer counts.
    EXPECT_EQ(viewport->sizeDelta(), (Vector2{-25, 0}));
    EXPECT_TRUE(scroll->tracker().IsDriven(viewport, Orvel::DrivenTransformProperties::SizeDelta));

    content->SetSizeDelta({100, 50});
    Orvel::LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    EXPECT_EQ(viewport->sizeDelta(), (Vector2{0, 0})) << "nothing to scroll: the bar hides";
}

// This test has no fixture, so it resets the engine itself before and after.
TEST(ScrollbarValue, ClampsAndTellsOnlyChanges) {
    Orvel::Engine::Reset();
    auto* bar = Orvel::GameObject::Create("Bar")->AddComponent<Scrollbar>();
    std::vector<float> told;
    bar->onValueChanged().Add([&](float v) { told.push_back(v); });
    bar->SetValue(0.5f);
    bar->SetValue(0.5f);
    bar->SetValue(3);
    bar->SetValue(std::nanf(""));
    bar->SetValueWithoutNotify(0.25f);
    // The repeated 0.5 is no change, 3 is clamped to 1 and reported as such, NaN is not reported,
    // and the quiet setter changes the value without telling anyone.
    EXPECT_EQ(told, (std::vector<float>{0.5f, 1}));
    EXPECT_EQ(bar->value(), 0.25f);
    bar->SetSize(-1);
    EXPECT_EQ(bar->size(), 0);
    Orvel::Engine::Reset();
}

}  // namespace
