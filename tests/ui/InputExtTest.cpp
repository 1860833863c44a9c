/*
 * Checks the input facade in its two modes: out of test mode its queries answer from the engine,
 * in test mode from injected touches, a stored position and three flags. UpdateTouch feeds these,
 * with the first touch acting as the mouse pointer, and setters can write the position and flags
 * directly. Leaving test mode through SetOpenTestMode keeps the stored state, while the property's
 * setter drops touches and flags. The tests use this difference to hold injected and engine values
 * side by side, with EngineFrame supplying the engine's and Inject the scripts'.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/Input.h"
#include "engine/Math.h"
#include "ui/input/InputExt.h"
#include "ui/input/InputHelper.h"

namespace {

using Orvel::Touch;
using Orvel::TouchPhase;
using Orvel::Vector2;
using Orvel::Vector3;

Touch MakeTouch(int32_t fingerId, Vector2 position, TouchPhase phase) {
    Touch t = InputExt::getNewTouch();
    t.fingerId = fingerId;
    t.position = position;
    t.phase = phase;
    return t;
}

struct Flags {
    bool down, move, up;
    friend bool operator==(const Flags&, const Flags&) = default;
};

// Reads the stored flags themselves. Unlike GetMouseButtonDown and its siblings, these getters do
// not switch to the engine's buttons out of test mode.
Flags ReadFlags() {
    return {InputExt::mouseDown(), InputExt::mouseMove(), InputExt::mouseUp()};
}

// The facade's state is process-wide: every test starts from the state it
// has at first use.
class InputExtTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Reset();
    }
    void TearDown() override {
        Reset();
        EngineTest::TearDown();
    }
    static void Reset() {
        // This setter clears touches and flags but leaves the position, which therefore needs its
        // own line.
        InputExt::set_openTestMode(false);
        InputExt::SetMousePosition({0, 0, 0});
    }

    // One engine frame that sees a mouse at (5, 6), the left button going
    // down and two touches.
    static void EngineFrame() {
        Orvel::Input::SetMousePresent(true);
        Orvel::Input::SetMousePosition({5, 6, 0});
        Orvel::Input::SetMouseButtons(0, true, true, false);
        Orvel::Input::SetTouches(
            {MakeTouch(7, {10, 10}, TouchPhase::Began), MakeTouch(8, {20, 20}, TouchPhase::Moved)});
        Orvel::Engine::RunFrame(0.1f);
    }

    // What the scripts would inject: a position and one held touch.
    static void Inject() { InputExt::UpdateTouch(0, MakeTouch(3, {1, 2}, TouchPhase::Moved)); }
};

TEST_F(InputExtTest, ReadsTheEngineOrTheInjectedValuesByMode) {
    struct Case {
        bool testMode;
        bool mousePresent;
        Vector3 mousePosition;
        int32_t touchCount;
        int32_t firstFinger;
        Flags buttons;  // down, held, up as the three queries answer
    };
    // In test mode the held answer comes from the injected Moved phase, and no mouse is reported
    // present although the engine has one.
    const Case cases[] = {
        {false, true, {5, 6, 0}, 2, 7, {true, true, false}},
        {true, false, {1, 2, 0}, 1, 3, {false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.testMode ? "test mode" : "engine");
        Reset();
        // UpdateTouch is ignored out of test mode, so the mode goes on before Inject.
        // SetOpenTestMode then sets the row's mode without dropping the touch, so both sources
        // hold values when the queries run.
        InputExt::SetOpenTestMode(true);
        Inject();
        InputExt::SetOpenTestMode(c.testMode);
        EngineFrame();

        EXPECT_EQ(InputExt::mousePresent(), c.mousePresent);
        EXPECT_EQ(InputExt::mousePosition(), c.mousePosition);
        EXPECT_EQ(InputExt::touchCount(), c.touchCount);
        EXPECT_EQ(InputExt::GetTouch(0).fingerId, c.firstFinger);
        const Flags buttons{InputExt::GetMouseButtonDown(0), InputExt::GetMouseButton(0),
                            InputExt::GetMouseButtonUp(0)};
        EXPECT_EQ(buttons, c.buttons);
    }
}

TEST_F(InputExtTest, UpdateTouchEmptiesTheListUnlessTheIndexIsBeyondItsEnd) {
    struct Case {
        int32_t before;
        int32_t index;
        int32_t after;
    };
    // An index up to and including the current count empties the list before adding: 2 touches and
    // index 2 leave 1. A greater index appends, whatever the gap: 2 touches and index 5 give 3.
    // Index -1 empties the list too.
    const Case cases[] = {
        {0, 0, 1}, {1, 0, 1}, {3, 0, 1}, {1, 1, 1},  {2, 2, 1},
        {2, 3, 3}, {2, 5, 3}, {0, 4, 1}, {1, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " touches, index " << c.index);
        InputExt::set_openTestMode(true);
        InputExt::ClearInput();
        // i + 100 is beyond the end at each step, so this fill appends.
        for (int32_t i = 0; i < c.before; ++i)
            InputExt::UpdateTouch(i + 100, MakeTouch(i, {0, 0}, TouchPhase::Moved));
        ASSERT_EQ(InputExt::touchCount(), c.before);

        InputExt::UpdateTouch(c.index, MakeTouch(42, {0, 0}, TouchPhase::Moved));
        EXPECT_EQ(InputExt::touchCount(), c.after);
        EXPECT_EQ(InputExt::GetTouch(c.after - 1).fingerId, 42);
    }
}

// Index 0 is within the list each time, so a call replaces what the one before left and finger 3
// remains.
TEST_F(InputExtTest, IndexZeroThreeTimesLeavesOneTouch) {
    InputExt::set_openTestMode(true);
    for (int32_t finger = 1; finger <= 3; ++finger)
        InputExt::UpdateTouch(0, MakeTouch(finger, {0, 0}, TouchPhase::Moved));
    EXPECT_EQ(InputExt::touchCount(), 1);
    EXPECT_EQ(InputExt::GetTouch(0).fingerId, 3);
}

TEST_F(InputExtTest, TheFirstTouchIsThePointerAndItsPhaseSetsTheFlags) {
    struct Case {
        TouchPhase before;
        TouchPhase phase;
        Flags flags;
    };
    // In the first four rows the earlier phase sets a flag that the second touch has to change.
    // Canceled counts as a release. In the Stationary rows the flags stay, but the position still
    // moves to (50, 60).
    const Case cases[] = {
        {TouchPhase::Ended, TouchPhase::Began, {true, false, false}},
        {TouchPhase::Began, TouchPhase::Moved, {false, true, false}},
        {TouchPhase::Began, TouchPhase::Ended, {false, false, true}},
        {TouchPhase::Moved, TouchPhase::Canceled, {false, false, true}},
        // Stationary leaves the flags: a press stays down.
        {TouchPhase::Began, TouchPhase::Stationary, {true, false, false}},
        {TouchPhase::Moved, TouchPhase::Stationary, {false, true, false}},
        {TouchPhase::Ended, TouchPhase::Stationary, {false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.before) << " then " << static_cast<int>(c.phase));
        InputExt::set_openTestMode(true);
        InputExt::UpdateTouch(0, MakeTouch(1, {30, 40}, c.before));
        InputExt::UpdateTouch(0, MakeTouch(1, {50, 60}, c.phase));
        EXPECT_EQ(ReadFlags(), c.flags);
        EXPECT_EQ(InputExt::GetMouseButtonDown(0), c.flags.down);
        EXPECT_EQ(InputExt::mousePosition(), (Vector3{50, 60, 0}));
    }
}

TEST_F(InputExtTest, AnAppendedTouchLeavesThePointerOnTheFirst) {
    InputExt::set_openTestMode(true);
    InputExt::UpdateTouch(0, MakeTouch(1, {30, 40}, TouchPhase::Began));
    // Index 5 is beyond the single touch, so this one is appended. If appended touches drove the
    // pointer, its Ended phase would show as a release at (70, 80).
    InputExt::UpdateTouch(5, MakeTouch(2, {70, 80}, TouchPhase::Ended));
    EXPECT_EQ(InputExt::touchCount(), 2);
    EXPECT_EQ(InputExt::mousePosition(), (Vector3{30, 40, 0}));
    EXPECT_EQ(ReadFlags(), (Flags{true, false, false}));
}

TEST_F(InputExtTest, EveryFlagWriterClearsTheOtherTwo) {
    using Writer = void (*)(bool);
    struct Case {
        const char* name;
        Writer write;
        bool value;
        Flags flags;
    };
    // A writer given false clears the other flags as well as its own: after a move,
    // SetMouseDown(false) leaves none set.
    const Case cases[] = {
        {"down", &InputExt::SetMouseDown, true, {true, false, false}},
        {"move", &InputExt::SetMouseMove, true, {false, true, false}},
        {"up", &InputExt::SetMouseUp, true, {false, false, true}},
        {"down false", &InputExt::SetMouseDown, false, {false, false, false}},
        {"up false", &InputExt::SetMouseUp, false, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row is tried from each flag in turn. The mode is off here: storing and reading
        // flags does not depend on it.
        for (Writer before :
             {&InputExt::SetMouseDown, &InputExt::SetMouseMove, &InputExt::SetMouseUp}) {
            before(true);
            c.write(c.value);
            EXPECT_EQ(ReadFlags(), c.flags);
        }
    }
}

TEST_F(InputExtTest, SwitchingTestModeOffDropsTheInjectedStateButSetOpenTestModeKeepsIt) {
    struct Case {
        const char* name;
        void (*switchOff)(bool);
        int32_t touchesAfterSwitchingBackOn;
        Flags flagsAfterSwitchingBackOn;
    };
    // Inject's Moved phase sets the move flag, so kept state reads back as one touch with move,
    // and dropped state as no touch and no flags.
    const Case cases[] = {
        {"property", &InputExt::set_openTestMode, 0, {false, false, false}},
        {"SetOpenTestMode", &InputExt::SetOpenTestMode, 1, {false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        InputExt::set_openTestMode(true);
        Inject();
        c.switchOff(false);
        EXPECT_FALSE(InputExt::openTestMode());
        EngineFrame();
        EXPECT_EQ(InputExt::touchCount(), 2);  // the engine's

        // Both rows switch back on through SetOpenTestMode, which keeps state, so a loss is due to
        // the way the mode was switched off.
        InputExt::SetOpenTestMode(true);
        EXPECT_EQ(InputExt::touchCount(), c.touchesAfterSwitchingBackOn);
        EXPECT_EQ(ReadFlags(), c.flagsAfterSwitchingBackOn);
        // The injected position survives either way.
        EXPECT_EQ(InputExt::mousePosition(), (Vector3{1, 2, 0}));
    }
}

TEST_F(InputExtTest, ClearInputKeepsThePosition) {
    InputExt::set_openTestMode(true);
    Inject();
    // The position (1, 2) came from the touch but is stored apart and outlives it.
    InputExt::ClearInput();
    EXPECT_EQ(InputExt::touchCount(), 0);
    EXPECT_EQ(ReadFlags(), (Flags{false, false, false}));
    EXPECT_EQ(InputExt::mousePosition(), (Vector3{1, 2, 0}));
}

TEST_F(InputExtTest, OutOfTestModeUpdateTouchDoesNothingButWritesAreKept) {
    // Had this touch been accepted, the count below would be 1. The two setters after it work in
    // either mode: their values wait, hidden behind the engine's, until test mode goes on.
    InputExt::UpdateTouch(0, MakeTouch(3, {1, 2}, TouchPhase::Began));
    InputExt::SetMousePosition({9, 8, 7});
    InputExt::SetMouseDown(true);
    EngineFrame();
    EXPECT_EQ(InputExt::mousePosition(), (Vector3{5, 6, 0}));

    InputExt::SetOpenTestMode(true);
    EXPECT_EQ(InputExt::touchCount(), 0);
    EXPECT_EQ(InputExt::mousePosition(), (Vector3{9, 8, 7}));
    EXPECT_TRUE(InputExt::GetMouseButtonDown(0));
}

// The button number is accepted and ignored: with the right button down, asking for button 1
// answers false; with the left down, asking for 7 answers true. In test mode even -3 reads the up
// flag.
TEST_F(InputExtTest, TheButtonArgumentIsNotUsed) {
    // The engine's right button goes down; the primary one is what is read.
    Orvel::Input::SetMouseButtons(1, true, true, false);
    Orvel::Engine::RunFrame(0.1f);
    EXPECT_FALSE(InputExt::GetMouseButtonDown(1));
    EXPECT_FALSE(InputExt::GetMouseButton(1));

    Orvel::Input::SetMouseButtons(0, true, true, false);
    Orvel::Engine::RunFrame(0.1f);
    for (int32_t button : {0, 1, 2, 7}) {
        EXPECT_TRUE(InputExt::GetMouseButtonDown(button)) << button;
        EXPECT_TRUE(InputExt::GetMouseButton(button)) << button;
    }

    InputExt::SetOpenTestMode(true);
    InputExt::SetMouseUp(true);
    for (int32_t button : {0, 1, 2, -3}) EXPECT_TRUE(InputExt::GetMouseButtonUp(button)) << button;
}

TEST_F(InputExtTest, GetTouchOutsideTheInjectedTouchesLogsAndAnswersZeros) {
    InputExt::set_openTestMode(true);
    Inject();
    // One touch is injected, so 1 is the first index past the end. A miss logs once, which makes
    // three messages.
    for (int32_t index : {-1, 1, 100}) {
        SCOPED_TRACE(index);
        // The answer reads as finger 0 in phase Began, so its fields alone do not mark a miss.
        // GetTouchByFingerId answers finger id -1 instead.
        const Touch t = InputExt::GetTouch(index);
        EXPECT_EQ(t.fingerId, 0);
        EXPECT_EQ(t.position, (Vector2{0, 0}));
        EXPECT_EQ(t.phase, TouchPhase::Began);
    }
    EXPECT_EQ(log.errors(), (std::vector<std::string>(3, "inputExt not touch")));
}

TEST_F(InputExtTest, OutOfTestModeABadIndexIsTheEnginesError) {
    // The engine's exception passes through the facade, which logs nothing of its own in this
    // mode.
    EXPECT_THROW(InputExt::GetTouch(0), std::out_of_range);
    EXPECT_TRUE(log.errors().empty());
}

// Phase 0 is Began, so a touch sent on without setting its phase acts as a press when it comes
// first.
TEST_F(InputExtTest, ANewTouchIsAllZeros) {
    const Touch t = InputExt::getNewTouch();
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_EQ(t.position, (Vector2{0, 0}));
    EXPECT_EQ(t.rawPosition, (Vector2{0, 0}));
    EXPECT_EQ(t.deltaPosition, (Vector2{0, 0}));
    EXPECT_EQ(t.deltaTime, 0);
    EXPECT_EQ(t.tapCount, 0);
    EXPECT_EQ(static_cast<int32_t>(t.phase), 0);
    EXPECT_EQ(static_cast<int32_t>(t.type), 0);
    EXPECT_EQ(t.pressure, 0);
    EXPECT_EQ(t.radius, 0);
}

TEST_F(InputExtTest, GetTouchByFingerIdWalksTheFacadesTouches) {
    struct Case {
        const char* name;
        bool testMode;
        int32_t fingerId;
        int32_t found;  // the finger id of the answer
        Vector2 position;
    };
    // The search covers the touches that the current mode shows: finger 8 is found through the
    // engine and missed in test mode. A miss has finger id -1 and position (0, 0).
    const Case cases[] = {
        {"injected", true, 3, 3, {1, 2}},
        {"engine's second", false, 8, 8, {20, 20}},
        {"engine's, hidden in test mode", true, 8, -1, {0, 0}},
        {"missing", false, 4, -1, {0, 0}},
        {"-1 without touches", true, -1, -1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        InputExt::SetOpenTestMode(true);
        // The last row injects nothing: searching for -1, the id that marks a miss, is tried there
        // without adding a touch.
        if (c.fingerId != -1) Inject();
        InputExt::SetOpenTestMode(c.testMode);
        EngineFrame();
        const Touch t = Framework::InputHelper::GetTouchByFingerId(c.fingerId);
        EXPECT_EQ(t.fingerId, c.found);
        EXPECT_EQ(t.position, c.position);
    }
}

}  // namespace
