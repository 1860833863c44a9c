/*
 * Tests coroutine routines: when they start and resume, how they nest and fail, and what ends
 * them. StartRoutine runs a routine at once up to its first wait, and Frames then advances the
 * engine, with steps recorded as frame numbers starting from 0. A routine started on a Host ends
 * with that host's object, while one started on Engine lives until it finishes, is stopped or the
 * engine is reset. Failures that a routine does not catch end up in the log.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"

using namespace Orvel;

namespace {

// Adds nothing to Behaviour; it gives the tests a component that can own routines.
class Host : public Behaviour {};

// Frame numbers at which a routine passed each of its steps.
using Steps = std::vector<int>;

void Step(Steps& s) {
    s.push_back(Time::frameCount());
}

// The routine keeps a reference to the caller's steps, so the vector must outlive it. The same
// holds for the routines below.
Routine Waits(Steps& s, float seconds) {
    co_await WaitSeconds{seconds};
    Step(s);
}

Routine Child(Steps& s) {
    Step(s);
    co_await NextFrame{};
    Step(s);
}

// Awaits two children in turn, so its own steps show in which frame a finished child hands control
// back.
Routine Parent(Steps& s) {
    co_await Child(s);
    Step(s);
    co_await Child(s);
    Step(s);
}

Routine Forever(Steps& s) {
    for (;;) {
        co_await NextFrame{};
        Step(s);
    }
}

// Reports when the coroutine frame that holds it is destroyed. It must not be copied, since the
// copy's destructor would set the flag too early.
struct Flag {
    bool* destroyed;
    ~Flag() { *destroyed = true; }
};

// Never finishes by itself, so the flag can be set only by destroying the suspended routine.
Routine HoldsFlag(bool* destroyed) {
    Flag flag{destroyed};
    for (;;) co_await NextFrame{};
}

class RoutineTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host = GameObject::Create("host")->AddComponent<Host>();
    }
    Host* host = nullptr;
};

}  // namespace

// The first step is recorded inside StartRoutine, in frame 0 before any frame has run.
TEST_F(RoutineTest, RunsAtOnceUpToItsFirstWait) {
    Steps s;
    auto handle = host->StartRoutine(Child(s));
    EXPECT_EQ(s, Steps{0});
    EXPECT_TRUE(handle.IsRunning());
    Frames(1);
    EXPECT_EQ(s, (Steps{0, 1}));
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(RoutineTest, WaitSecondsCountsScaledTime) {
    struct Case {
        float timeScale;
        float seconds;
        int frame;  // with dt 0.1
    };
    // Each frame adds 0.1 times the scale. At scale 1 the wait of 0.25 is passed at 0.3 in frame
    // 3, at 0.5 in frame 5, and at 2 by 0.4 in frame 2. Zero or negative waits still last until
    // the next frame.
    for (const Case c : {Case{1, 0.25f, 3}, Case{0.5f, 0.25f, 5}, Case{2, 0.25f, 2}, Case{1, 0, 1},
                         Case{1, -1, 1}}) {
        // The expected frame numbers need the count to start again from 0 in each case.
        Engine::Reset();
        Time::SetTimeScale(c.timeScale);
        Steps s;
        Engine::StartRoutine(Waits(s, c.seconds));
        Frames(8);
        EXPECT_EQ(s, Steps{c.frame}) << "scale " << c.timeScale << " seconds " << c.seconds;
    }
}

TEST_F(RoutineTest, TimeScaleZeroHoldsWaitSeconds) {
    Time::SetTimeScale(0);
    Steps s;
    Engine::StartRoutine(Waits(s, 0.1f));
    Frames(5);
    EXPECT_TRUE(s.empty());
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.5f);
    // Five frames added nothing to scaled time, so the full 0.1 is still to wait, and frame 6
    // supplies it.
    Time::SetTimeScale(1);
    Frames(1);
    EXPECT_EQ(s, Steps{6});
}

TEST_F(RoutineTest, WaitUntilIsCheckedFromTheNextFrame) {
    bool open = true;  // already true: still waits for the next frame
    int checks = 0;
    Steps s;
    // The lambda captures nothing and takes references as parameters: parameters are kept in the
    // coroutine frame, but captures would die with the temporary lambda at the end of this
    // statement, while the routine is still waiting.
    Engine::StartRoutine([](Steps& s, bool& open, int& checks) -> Routine {
        co_await WaitUntil{[&] {
            ++checks;
            return open;
        }};
        Step(s);
        open = false;
        // This wait begins in frame 1 but is first checked in frame 2, by the same rule as the
        // first wait.
        co_await WaitUntil{[&] {
            ++checks;
            return open;
        }};
        Step(s);
    }(s, open, checks));
    EXPECT_EQ(checks, 0);
    Frames(3);
    EXPECT_EQ(s, Steps{1});
    EXPECT_EQ(checks, 3);  // frame 1, then frames 2 and 3 for the second wait
    open = true;
    Frames(1);
    EXPECT_EQ(s, (Steps{1, 4}));
}

// The exception comes from the condition and not from the routine's own body, yet it has the same
// result: it is logged, and the step after the wait never runs.
TEST_F(RoutineTest, ThrowingConditionEndsTheRoutineWithAnError) {
    Steps s;
    auto handle = host->StartRoutine([](Steps& s) -> Routine {
        co_await WaitUntil{[]() -> bool { throw std::runtime_error("bad condition"); }};
        Step(s);
    }(s));
    Frames(2);
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(log.HasError("bad condition"));
}

TEST_F(RoutineTest, EndOfFrameAndFrameStartWaits) {
    std::vector<std::string> seen;
    Engine::AddRenderHook([&] { seen.push_back("render" + std::to_string(Time::frameCount())); });
    Engine::StartRoutine([](std::vector<std::string>& seen) -> Routine {
        co_await WaitEndOfFrame{};  // between frames: the end of frame 1
        seen.push_back("end" + std::to_string(Time::frameCount()));
        co_await WaitEndOfFrame{};  // at an end of frame: the next one
        seen.push_back("end" + std::to_string(Time::frameCount()));
        co_await WaitFrameStart{};
        seen.push_back("start" + std::to_string(Time::frameCount()));
        co_await WaitEndOfFrame{};  // inside a frame: the same frame
        seen.push_back("end" + std::to_string(Time::frameCount()));
    }(seen));
    Frames(3);
    // Render hooks run before the end-of-frame waits of the same frame, and frame-start waits run
    // before the hooks, as frame 3 shows.
    const std::vector<std::string> expected = {"render1", "end1",    "render2", "end2",
                                               "start3",  "render3", "end3"};
    EXPECT_EQ(seen, expected);
}

// A child runs at once when awaited, and its end resumes the parent in the same frame, so nesting
// adds no frames of its own.
TEST_F(RoutineTest, NestedRoutinesRunInLineAndResumeTheirCaller) {
    Steps s;
    auto handle = host->StartRoutine(Parent(s));
    Frames(3);
    // Child 0..1, parent goes on in frame 1 and starts the second child at
    // once, which ends in frame 2.
    EXPECT_EQ(s, (Steps{0, 1, 1, 1, 2, 2}));
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(RoutineTest, NestedExceptionReachesTheCallerWhichMayCatchIt) {
    std::string caught;
    Engine::StartRoutine([](std::string& caught) -> Routine {
        try {
            // The child throws in frame 1, after it was suspended, and the exception comes out of
            // this co_await in the parent.
            co_await []() -> Routine {
                co_await NextFrame{};
                throw std::runtime_error("inner failure");
            }();
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    }(caught));
    Frames(2);
    EXPECT_EQ(caught, "inner failure");
    // A caught exception counts as handled and leaves no trace in the log.
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(RoutineTest, UncaughtExceptionIsLoggedAndEndsTheRoutine) {
    Steps s;
    auto handle = host->StartRoutine([](Steps& s) -> Routine {
        co_await []() -> Routine {
            co_await NextFrame{};
            throw std::runtime_error("deep failure");
        }();
        Step(s);
    }(s));
    Frames(2);
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(handle.IsRunning());
    // The exception passes through two routines but is logged once, when it leaves the outermost
    // one.
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(log.errors()[0], "Unhandled routine exception: deep failure");
}

TEST_F(RoutineTest, StopRoutineAndStopAllRoutinesDestroyTheFrames) {
    bool firstGone = false, secondGone = false;
    auto first = host->StartRoutine(HoldsFlag(&firstGone));
    host->StartRoutine(HoldsFlag(&secondGone));

    auto* other = GameObject::Create("other")->AddComponent<Host>();
    // A behaviour can stop only its own routines; with another's handle the call does nothing.
    other->StopRoutine(first);  // not its routine
    EXPECT_TRUE(first.IsRunning());

    host->StopRoutine(first);
    // The frame is destroyed during StopRoutine itself, not in a later update.
    EXPECT_TRUE(firstGone);
    EXPECT_FALSE(secondGone);
    host->StopAllRoutines();
    EXPECT_TRUE(secondGone);
    // Runs the engine once more, to show that it copes with both routines being gone.
    Frames(1);
}

TEST_F(RoutineTest, RoutineCanStopItselfWhileRunning) {
    Steps s;
    // Taken by reference because the handle is assigned only after StartRoutine returns, when the
    // routine has already run to its first wait. It must not read the handle before that wait.
    RoutineHandle self;
    self = host->StartRoutine([](Host* host, RoutineHandle& self, Steps& s) -> Routine {
        co_await NextFrame{};
        // Stopping a running routine cannot cut it off in mid-step; it takes effect at the next
        // wait, so frame 1 is recorded and nothing after it.
        host->StopRoutine(self);
        Step(s);  // runs on to the next wait
        co_await NextFrame{};
        Step(s);
    }(host, self, s));
    Frames(3);
    EXPECT_EQ(s, Steps{1});
    EXPECT_FALSE(self.IsRunning());
}

TEST_F(RoutineTest, DestroyedOrDeactivatedOwnerStopsItsRoutines) {
    Steps destroyedSteps, inactiveSteps;
    bool destroyedGone = false;
    host->StartRoutine(Forever(destroyedSteps));
    host->StartRoutine(HoldsFlag(&destroyedGone));
    auto* sleeper = GameObject::Create("sleeper")->AddComponent<Host>();
    auto handle = sleeper->StartRoutine(Forever(inactiveSteps));

    Frames(1);
    // Destroy is deferred while SetActive(false) acts at once, so the host's routine gets one more
    // step, in frame 2, and the sleeper's gets none.
    Object::Destroy(host->gameObject());
    sleeper->gameObject()->SetActive(false);
    EXPECT_FALSE(handle.IsRunning());
    Frames(3);
    // Destroy waits for the end of the frame: the routine still ran in it.
    EXPECT_EQ(destroyedSteps, (Steps{1, 2}));
    EXPECT_TRUE(destroyedGone);
    EXPECT_EQ(inactiveSteps, Steps{1});

    // Starting on an inactive object is refused.
    EXPECT_FALSE(sleeper->StartRoutine(Forever(inactiveSteps)).IsRunning());
    EXPECT_TRUE(log.HasError("inactive or destroyed"));
}

// Enabling is a matter of the component, and does not affect its routines; deactivating or
// destroying the object does.
TEST_F(RoutineTest, DisablingTheBehaviourKeepsItsRoutines) {
    Steps s;
    host->StartRoutine(Forever(s));
    host->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(s, (Steps{1, 2}));
}

TEST_F(RoutineTest, FreeRoutineLivesUntilStoppedOrReset) {
    Steps s;
    bool gone = false;
    auto handle = Engine::StartRoutine(Forever(s));
    Engine::StartRoutine(HoldsFlag(&gone));
    // Neither routine belongs to the host, so destroying it must not touch them.
    Object::Destroy(host->gameObject());
    Frames(2);
    EXPECT_EQ(s, (Steps{1, 2}));
    Engine::StopRoutine(handle);
    EXPECT_FALSE(handle.IsRunning());
    Frames(1);
    EXPECT_EQ(s, (Steps{1, 2}));
    EXPECT_FALSE(gone);
    // Reset destroys routines that are still suspended, which sets the flag through HoldsFlag.
    Engine::Reset();
    EXPECT_TRUE(gone);
}

TEST_F(RoutineTest, AwaitsASceneLoad) {
    SceneManager::RegisterSceneBuilder("Scenes/Next.scene", [](Scene&) {});
    std::vector<std::string> seen;
    Engine::StartRoutine([](std::vector<std::string>& seen) -> Routine {
        // The load does not finish within this call, even with an empty builder. It completes in
        // frame 1, and the routine resumes in that frame with the new scene already active.
        AsyncOperation op = SceneManager::LoadSceneAsync("Scenes/Next.scene");
        seen.push_back(op.isDone() ? "done" : "loading");
        co_await op;
        seen.push_back(SceneManager::GetActiveScene().name() + "@" +
                       std::to_string(Time::frameCount()));
    }(seen));
    Frames(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"loading", "Next@1"}));
}
