/*
 * Checks that input injected by code shows from the next frame on, whichever thread injected it,
 * and that an engine reset drops both what is in force and what is waiting. Presses, releases,
 * scroll and touches last one frame, while held buttons, mouse position and axes stay until
 * changed. Bad values throw and leave nothing behind. The last tests hold the real-time clock at a
 * chosen value, which takes effect at once and not with a frame.
 */
#include "engine/Input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>

#include "engine/EngineFixture.h"
#include "engine/Time.h"

using namespace Orvel;

namespace {

class InjectedInputTest : public EngineTest {};

// Sets the fields these tests look at; the others keep Touch's zero defaults, which a later test
// checks.
Touch At(int32_t finger, Vector2 p, TouchPhase phase) {
    Touch t;
    t.fingerId = finger;
    t.position = p;
    t.phase = phase;
    return t;
}

TEST_F(InjectedInputTest, InjectedInputIsSeenFromTheNextFrame) {
    EXPECT_TRUE(Input::mousePresent());
    EXPECT_EQ(Input::mousePosition(), Vector3::zero());
    Input::SetMousePosition({10, 20, 0});
    // The three flags mean pressed in this frame, held, and released in this frame, in that order.
    Input::SetMouseButtons(0, true, true, false);
    Input::SetMouseScrollDelta({0, 2});
    Input::SetTouches({At(4, {1, 2}, TouchPhase::Began)});
    Input::SetAxis("Horizontal", -0.5f);
    // The old values still answer here, so reads made before the next frame agree with each other.
    EXPECT_EQ(Input::mousePosition(), Vector3::zero());
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0);

    Frames(1);
    EXPECT_EQ(Input::mousePosition(), (Vector3{10, 20, 0}));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{0, 2}));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 4);
    EXPECT_EQ(Input::GetAxis("Horizontal"), -0.5f);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0);
}

TEST_F(InjectedInputTest, EventsLastOneFrameAndStatesStay) {
    Input::SetMousePosition({10, 20, 0});
    Input::SetMouseButtons(2, true, true, false);
    Input::SetMouseScrollDelta({1, 0});
    Input::SetTouches({At(1, {0, 0}, TouchPhase::Began)});
    Input::SetAxis("Vertical", 1);
    Input::InjectKeyDown(KeyCode::Space);
    Frames(1);
    // The first frame delivers the press, scroll, touch and key. The second gets no new injection
    // and has to end them, while the held button, position and axis carry on.
    Frames(1);
    EXPECT_FALSE(Input::GetMouseButtonDown(2));
    EXPECT_TRUE(Input::GetMouseButton(2));
    EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{0, 0}));
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_EQ(Input::mousePosition(), (Vector3{10, 20, 0}));
    EXPECT_EQ(Input::GetAxis("Vertical"), 1);

    // A release has to clear held as well as raise the up flag, since the held state does not end
    // by itself.
    Input::SetMouseButtons(2, false, false, true);
    Input::SetMousePresent(false);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonUp(2));
    EXPECT_FALSE(Input::GetMouseButton(2));
    EXPECT_FALSE(Input::mousePresent());
}

TEST_F(InjectedInputTest, BadQueriesAndValuesAreRefused) {
    // Buttons 0 to 2 are accepted; -1 and 3 are the nearest values outside that range.
    for (int32_t button : {-1, 3, 1000}) {
        SCOPED_TRACE(button);
        EXPECT_THROW(Input::GetMouseButton(button), std::out_of_range);
        EXPECT_THROW(Input::GetMouseButtonDown(button), std::out_of_range);
        EXPECT_THROW(Input::GetMouseButtonUp(button), std::out_of_range);
        EXPECT_THROW(Input::SetMouseButtons(button, true, true, false), std::out_of_range);
    }
    EXPECT_THROW(Input::GetTouch(0), std::out_of_range);
    EXPECT_THROW(Input::GetTouch(-1), std::out_of_range);
    // Axis names are checked on reading and on setting alike, so an unknown name throws instead of
    // reading as 0.
    EXPECT_THROW(Input::GetAxis("Jump"), std::invalid_argument);
    EXPECT_THROW(Input::SetAxis("Mouse X", 0), std::invalid_argument);
    // NaN compares false with both limits, so a plain test for below -1 or above 1 would let it
    // through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {nan, 1.5f, -1.01f, std::numeric_limits<float>::infinity()})
        EXPECT_THROW(Input::SetAxis("Horizontal", bad), std::invalid_argument);
    EXPECT_THROW(Input::SetMousePosition({nan, 0, 0}), std::invalid_argument);
    EXPECT_THROW(Input::SetMouseScrollDelta({0, nan}), std::invalid_argument);
    EXPECT_THROW(Input::SetTouches({At(0, {nan, 0}, TouchPhase::Began)}), std::invalid_argument);
    EXPECT_THROW(Input::SetTouches({At(0, {0, 0}, static_cast<TouchPhase>(5))}),
                 std::invalid_argument);
    // The checks below need this frame: even accepted input would not show before it.
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0) << "a refused list injects nothing";
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
}

TEST_F(InjectedInputTest, InjectionFromAnotherThreadReachesTheNextFrame) {
    // The join makes sure the injection is complete before the frame runs, so the result does not
    // depend on timing.
    std::thread([] {
        Input::SetMousePosition({3, 4, 0});
        Input::SetTouches({At(9, {5, 6}, TouchPhase::Moved)});
    }).join();
    Frames(1);
    EXPECT_EQ(Input::mousePosition(), (Vector3{3, 4, 0}));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
}

TEST_F(InjectedInputTest, AResetForgetsEverythingInjected) {
    Input::SetMousePosition({3, 4, 0});
    Input::SetMouseButtons(0, false, true, false);
    Input::SetMousePresent(false);
    // This frame puts the mouse values in force, while the touch set after it is still waiting
    // when the reset comes. Both have to be gone afterwards.
    Frames(1);
    Input::SetTouches({At(9, {5, 6}, TouchPhase::Moved)});
    Engine::Reset();
    Frames(1);
    EXPECT_EQ(Input::mousePosition(), Vector3::zero());
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::mousePresent());
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InjectedInputTest, ADefaultTouchHasEveryFieldZero) {
    // There is no initialiser, so the zeros have to come from Touch itself.
    const Touch t;
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_EQ(static_cast<int32_t>(t.phase), 0);
    EXPECT_EQ(static_cast<int32_t>(t.type), 0);
    EXPECT_EQ(t.position, (Vector2{0, 0}));
    EXPECT_EQ(t.deltaPosition, (Vector2{0, 0}));
    EXPECT_EQ(t.tapCount, 0);
    EXPECT_EQ(t.pressure, 0);
}

class DrivenClockTest : public EngineTest {};

TEST_F(DrivenClockTest, TestsHoldTheRealClockWhereTheySetIt) {
    Time::SetRealtimeForTests(2.5);
    EXPECT_EQ(Time::realtimeSinceStartup(), 2.5f) << "at once";
    EXPECT_EQ(Time::realtimeMilliseconds(), 2500);
    Frames(3);
    EXPECT_EQ(Time::realtimeSinceStartupAsDouble(), 2.5) << "frames do not move it";
    Time::SetRealtimeForTests(3.0015);
    Frames(1);
    EXPECT_EQ(Time::realtimeSinceStartupAsDouble(), 3.0015);
    // Part of a millisecond is cut off, not rounded up: 3.0015 seconds is 3001.5 ms and reads as
    // 3001.
    EXPECT_EQ(Time::realtimeMilliseconds(), 3001);

    // An empty value hands the clock back. A reading below 2 cannot be the held 3.0015; the check
    // counts on the test taking less than two seconds since the reset.
    Time::SetRealtimeForTests(std::nullopt);
    EXPECT_LT(Time::realtimeSinceStartup(), 2.0f) << "back on the wall clock since the reset";
}

TEST_F(DrivenClockTest, BadTimesAreRefusedAndAResetEndsTheDriving) {
    for (double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_THROW(Time::SetRealtimeForTests(bad), std::invalid_argument);
    // Far longer than the test takes, so a reading below 1000 after the reset shows that the held
    // time is gone.
    Time::SetRealtimeForTests(1000);
    Engine::Reset();
    Frames(1);
    EXPECT_LT(Time::realtimeSinceStartup(), 1000.0f);
}

}  // namespace
