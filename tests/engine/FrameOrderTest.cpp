/*
 * Pins down the order in which an engine frame calls components, routines, posts and render hooks.
 * Several cases hand small behaviours a shared journal, run frames through the fixture and compare
 * the whole journal with an expected list, so an extra, missing or swapped call fails the test.
 * Counter only tallies calls where the order does not matter, and Thrower fails on purpose to show
 * that an error stays with its own component. Entries carry the frame count, which is 0 until the
 * first frame runs.
 */
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/MainThread.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "engine/Transform.h"

using namespace Orvel;

namespace {

using Journal = std::vector<std::string>;

// The frame count in front of the event, as in "2:Update", lets one flat list check both the order
// and the frame.
void Note(Journal& j, const std::string& what) {
    j.push_back(std::to_string(Time::frameCount()) + ":" + what);
}

// The three routines wait before they note, so nothing is written when they are started; each
// entry marks the moment its wait ended. They loop for ever and stop only because their owner is
// destroyed.
Routine EveryFrameStart(Journal& j) {
    for (;;) {
        co_await WaitFrameStart{};
        Note(j, "frameStart");
    }
}
Routine EveryNextFrame(Journal& j) {
    for (;;) {
        co_await NextFrame{};
        Note(j, "routine");
    }
}
Routine EveryEndOfFrame(Journal& j) {
    for (;;) {
        co_await WaitEndOfFrame{};
        Note(j, "endOfFrame");
    }
}

class Recorder : public Behaviour {
public:
    explicit Recorder(Journal& j) : j_(j) {}
    void Awake() override { Note(j_, "Awake"); }
    void OnEnable() override { Note(j_, "OnEnable"); }
    void Start() override { Note(j_, "Start"); }
    void Update() override {
        Note(j_, "Update");
        // Capturing `this` works here because posts are drained in the frame that made them,
        // before the destruction at the end of frame 2.
        MainThread::Post([this] { Note(j_, "post"); });
        // Destroy only marks the object. The rest of frame 2 still reaches it, through LateUpdate
        // and the end-of-frame routine, before OnDisable and OnDestroy come.
        if (Time::frameCount() == 2) Destroy(gameObject());
    }
    void LateUpdate() override { Note(j_, "LateUpdate"); }
    void OnDisable() override { Note(j_, "OnDisable"); }
    void OnDestroy() override { Note(j_, "OnDestroy"); }

private:
    Journal& j_;
};

// Records its events under a name; optionally adds another component from
// its first Update.
class Named : public Behaviour {
public:
    Named(Journal& j, std::string name) : j_(j), name_(std::move(name)) {}
    void Awake() override { Note(j_, name_ + ".Awake"); }
    void OnEnable() override { Note(j_, name_ + ".OnEnable"); }
    void Start() override { Note(j_, name_ + ".Start"); }
    void Update() override {
        Note(j_, name_ + ".Update");
        // The flag holds the addition to one. It is set before AddComponent, which runs the new
        // component's Awake and OnEnable inside the call.
        if (spawnInUpdate && !spawned_) {
            spawned_ = true;
            gameObject()->AddComponent<Named>(j_, "late");
        }
    }
    void OnDisable() override { Note(j_, name_ + ".OnDisable"); }

    bool spawnInUpdate = false;

private:
    Journal& j_;
    std::string name_;
    bool spawned_ = false;
};

class Thrower : public Behaviour {
public:
    void Update() override { throw std::runtime_error("update went wrong"); }
};

class Counter : public Behaviour {
public:
    void Update() override { ++updates; }
    void LateUpdate() override { ++lateUpdates; }
    int updates = 0;
    int lateUpdates = 0;
};

}  // namespace

// The journal outlives the objects: the fixture's reset destroys them after
// the test body.
class FrameOrder : public EngineTest {
protected:
    Journal j;
};

TEST_F(FrameOrder, PhasesRunInOrderAcrossTwoFrames) {
    auto* obj = GameObject::Create("recorder");
    auto* rec = obj->AddComponent<Recorder>(j);
    rec->StartRoutine(EveryFrameStart(j));
    rec->StartRoutine(EveryNextFrame(j));
    rec->StartRoutine(EveryEndOfFrame(j));
    // The hook belongs to the engine and not to the recorder, so it still fires in frame 3, when
    // the object and its routines are gone.
    Engine::AddRenderHook([this] { Note(j, "render"); });

    Frames(3);

    const Journal expected = {
        "0:Awake",      "0:OnEnable",   "1:frameStart", "1:Start",     "1:Update",
        "1:routine",    "1:post",       "1:LateUpdate", "1:render",    "1:endOfFrame",
        "2:frameStart", "2:Update",     "2:routine",    "2:post",      "2:LateUpdate",
        "2:render",     "2:endOfFrame", "2:OnDisable",  "2:OnDestroy", "3:render",
    };
    EXPECT_EQ(j, expected);
}

TEST_F(FrameOrder, StartRunsOnceBeforeTheFirstUpdate) {
    auto* obj = GameObject::Create("o");
    obj->AddComponent<Named>(j, "a")->spawnInUpdate = true;
    Frames(3);
    // "late" was added during frame 1's updates: Awake at once, Start and the
    // first Update in the next frame.
    const Journal expected = {
        "0:a.Awake",     "0:a.OnEnable",    "1:a.Start",     "1:a.Update",
        "1:late.Awake",  "1:late.OnEnable", "2:late.Start",  "2:a.Update",
        "2:late.Update", "3:a.Update",      "3:late.Update",
    };
    // In frame 2 late.Start comes ahead of a.Update: a pending Start runs before the frame's
    // updates begin, not just before its own component's first Update.
    EXPECT_EQ(j, expected);
}

TEST_F(FrameOrder, ComponentAddedAtFrameStartStartsAndUpdatesThatFrame) {
    auto* host = GameObject::Create("host")->AddComponent<Counter>();
    // The journal is passed as a parameter and not captured. A coroutine keeps its parameters in
    // its own frame, but captures live in the lambda object, a temporary that is gone by the time
    // the routine resumes.
    host->StartRoutine([](Journal& j) -> Routine {
        co_await WaitFrameStart{};
        GameObject::Create("spawned")->AddComponent<Named>(j, "s");
    }(j));
    Frames(1);
    const Journal expected = {"1:s.Awake", "1:s.OnEnable", "1:s.Start", "1:s.Update"};
    EXPECT_EQ(j, expected);
}

TEST_F(FrameOrder, InactiveObjectsAndDisabledBehavioursAreNotUpdated) {
    auto* parent = GameObject::Create("parent");
    auto* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    auto* onChild = child->AddComponent<Counter>();
    auto* disabled = parent->AddComponent<Counter>();
    // Disabled on its own account, so it must stay silent even after its object becomes active
    // again.
    disabled->SetEnabled(false);

    parent->SetActive(false);
    // The child's own flag stays true; it is inactive only through its parent, and so wakes again
    // with the parent further down.
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    Frames(2);
    EXPECT_EQ(onChild->updates, 0);
    EXPECT_EQ(onChild->lateUpdates, 0);
    EXPECT_EQ(disabled->updates, 0);

    parent->SetActive(true);
    Frames(2);
    EXPECT_EQ(onChild->updates, 2);
    EXPECT_EQ(onChild->lateUpdates, 2);
    EXPECT_EQ(disabled->updates, 0);
}

TEST_F(FrameOrder, AwakeWaitsForTheObjectToBecomeActive) {
    auto* obj = GameObject::Create("o");
    obj->SetActive(false);
    auto* named = obj->AddComponent<Named>(j, "n");
    Frames(1);
    // Frame 1 has passed without an entry, not even Awake. The frame count is still 1 when
    // SetActive(true) runs, hence "1:n.Awake" at once, and Start only in frame 2.
    EXPECT_TRUE(j.empty());

    obj->SetActive(true);
    Frames(1);
    obj->SetActive(false);
    named->SetEnabled(false);  // on an inactive object: no event
    const Journal expected = {"1:n.Awake", "1:n.OnEnable", "2:n.Start", "2:n.Update",
                              "2:n.OnDisable"};
    EXPECT_EQ(j, expected);
}

TEST_F(FrameOrder, ExceptionInOneComponentIsLoggedAndTheFrameGoesOn) {
    auto* first = GameObject::Create("first")->AddComponent<Counter>();
    GameObject::Create("bad")->AddComponent<Thrower>();
    auto* last = GameObject::Create("last")->AddComponent<Counter>();

    Frames(2);
    EXPECT_EQ(first->updates, 2);
    EXPECT_EQ(last->updates, 2);
    EXPECT_EQ(last->lateUpdates, 2);
    const auto errors = log.errors();
    // Two frames give two errors: a component that threw is called again in the next frame.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("update went wrong"), std::string::npos);
    EXPECT_NE(errors[0].find("Update"), std::string::npos);
}

TEST_F(FrameOrder, ErrorLineOnStandardOutputNamesTheObject) {
    GameObject::Create("bad object")->AddComponent<Thrower>();
    // Output is switched on just for the captured frame and off again afterwards, so the setting
    // does not leak into later tests.
    Debug::SetOutputEnabled(true);
    testing::internal::CaptureStdout();
    Frames(1);
    const std::string out = testing::internal::GetCapturedStdout();
    Debug::SetOutputEnabled(false);
    EXPECT_EQ(out, "[error] Exception in Update: update went wrong (context: bad object)\n");
}

TEST_F(FrameOrder, RunFrameRefusesBadTimeAndNesting) {
    EXPECT_THROW(Engine::RunFrame(-0.1f), std::invalid_argument);
    EXPECT_THROW(Engine::RunFrame(std::numeric_limits<float>::quiet_NaN()), std::invalid_argument);
    // A refused call must not count as a frame.
    EXPECT_EQ(Time::frameCount(), 0);

    struct Nester : Behaviour {
        // The nested call throws inside Update, so the outer frame catches and logs it like any
        // other component error and still finishes, which leaves the frame count at 1.
        void Update() override { Engine::RunFrame(0.1f); }
    };
    GameObject::Create("n")->AddComponent<Nester>();
    Frames(1);
    EXPECT_TRUE(log.HasError("cannot be called inside a frame"));
    EXPECT_EQ(Time::frameCount(), 1);
}
