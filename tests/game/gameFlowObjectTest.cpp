/*
 * Takes a gameFlowObject through boot, frames, messages, restart, quit and teardown, and reads the
 * outcome from the log, the scripts' globals and the component's fields. A test stores its script
 * modules first, then calls Launch, or Create when the component should not have started yet, and
 * advances time with Frames. Launch already runs one frame, so script counters stand at one before
 * the first explicit frame, while timers added afterwards start from zero. Restart and teardown
 * both consult the script function isGameFlowRunning when it exists, and a false answer lets them
 * finish some frames later.
 */
#include "game/gameFlowObject.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/HostSendMsgToLua.h"
#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "core/tasks/TimerMgr.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "game/GameFlowFixture.h"
#include "game/HostCallLuaGlobal.h"
#include "game/lateUpdateDriver.h"
#include "native/NativeLibrary.h"

namespace {

constexpr const char* kBootScene = "Assets/MainScene/MainScene.orvel";

// The order matters: tests of a failed start compare against a prefix of this list. A file system
// failure stops after the first three events, an error in the main script after the first five.
const std::vector<std::string> kAllBootEvents = {"10113030", "10113031", "10113032", "10113033",
                                                 "10113034", "10113035", "10113039"};

// Messages as the scripts receive them: "27", "10{pause=true}".
constexpr const char* kReceivers = R"(
    received = {}
    function HostCallLuaMsgFunc(id) received[#received + 1] = tostring(id) end
    function HostCallLuaMsgExistDataFunc(id, t)
        local parts = {}
        for k, v in pairs(t or {}) do parts[#parts + 1] = k .. '=' .. tostring(v) end
        table.sort(parts)
        received[#received + 1] = id .. '{' .. table.concat(parts, ',') .. '}'
    end
)";

// A singleton that notes which component was running while it was purged.
class PurgeProbe : public Singleton<PurgeProbe> {
public:
    // Reading Instance here, in the middle of the purge, shows whether the component had already
    // given up its place when the singletons went down.
    void UnInit() override {
        purged = true;
        instanceAtPurge = gameFlowObject::Instance;
    }
    // Static, because the probe object itself is gone after the purge and the test still has to
    // read the result. The values therefore outlive a test too, which is why SetUp resets them.
    static inline bool purged = false;
    static inline gameFlowObject* instanceAtPurge = nullptr;
};

class GameFlowObjectTest : public GameFlowTest {
protected:
    void SetUp() override {
        GameFlowTest::SetUp();
        PurgeProbe::purged = false;
        PurgeProbe::instanceAtPurge = nullptr;
    }
    void TearDown() override {
        // The late timers' callbacks capture this fixture, so they are removed by id before the
        // fixture goes away.
        for (uint32_t id : lateTimers_) TimerMgr::LateInstance()->RemoveTimer(id);
        GameFlowTest::TearDown();
    }

    // Compares whole messages, so "gameflow OnDestroy" is not satisfied by the longer "gameflow
    // OnDestroy End".
    bool Logged(const std::string& line) const {
        for (const auto& entry : log.entries())
            if (entry.message == line) return true;
        return false;
    }

    std::string Received() { return Eval<std::string>("return table.concat(received, ';')"); }

    // Counts the ticks of a per-frame timer and of a late-phase one.
    void CountTicks() {
        // An interval of 0 makes the timer tick on each frame its manager is run, so the counters
        // tell how many frames reached each phase.
        Singleton<TimerMgr>::Instance()->CreateTimer([this](float) { ++frameTicks_; }, 0);
        lateTimers_.push_back(
            TimerMgr::LateInstance()->CreateTimer([this](float) { ++lateTicks_; }, 0));
    }

    // Counts the loads of the boot scene.
    void RegisterBootScene() {
        Orvel::SceneManager::RegisterSceneBuilder(kBootScene,
                                                  [this](Orvel::Scene&) { ++bootLoads_; });
    }

    int frameTicks_ = 0;
    int lateTicks_ = 0;
    int bootLoads_ = 0;
    std::vector<uint32_t> lateTimers_;
};

TEST_F(GameFlowObjectTest, StartReportsEveryBootEventInOrder) {
    Script("main", "function HostCallLuaUpdate(dt) end");
    gameFlowObject* flow = Launch();
    EXPECT_EQ(BootEvents(), kAllBootEvents);
    EXPECT_EQ(gameFlowObject::Instance, flow);
    ASSERT_TRUE(flow->LuaGlobal);
    EXPECT_TRUE(flow->LuaGlobal->luaUpdate);
    // Main defines only the update function, so the late one stays empty and a script may leave it
    // out.
    EXPECT_FALSE(flow->LuaGlobal->luaLateUpdate);
    EXPECT_NE(flow->nativeState, 0);
    // The native handle has to lead back to the very Lua state the environment owns. The quit
    // tests use the same lookup to see that the handle was released.
    EXPECT_EQ(Native::ScriptStateOf(flow->nativeState), flow->luaEnv->L());
    EXPECT_EQ(flow->gameObject()->scene(), &Orvel::SceneManager::GetPersistentScene());
    const auto* driver = flow->gameObject()->GetComponent<lateUpdateDriver>();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->m_gameFlow.Get(), flow);
    EXPECT_TRUE(Eval<bool>("return NativeProfiler ~= nil"));
}

TEST_F(GameFlowObjectTest, BuiltInModulesOpenAtTheirFirstRequire) {
    Script("main", "");
    Launch();
    for (const char* module : {"crypt", "cjson", "sproto.core", "lpeg", "xxtea", "luaconfig",
                               "sharearray", "tableaccess"}) {
        SCOPED_TRACE(module);
        // Launch only makes these modules available. Nothing is in package.loaded until a script
        // requires the name, so an unused module is not opened.
        EXPECT_FALSE(Eval<bool>(std::string("return package.loaded['") + module + "'] ~= nil"));
        EXPECT_TRUE(Eval<bool>(std::string("return require('") + module + "') ~= nil"));
    }
}

TEST_F(GameFlowObjectTest, FailingFileSystemEndsTheStartButFramesStillTickTimers) {
    Script("main", "started = true");
    gameFlowObject* flow = Create();  // no catalogue: the file system cannot start
    Frames(1);
    CountTicks();
    Frames(3);
    EXPECT_EQ(BootEvents(),
              std::vector<std::string>(kAllBootEvents.begin(), kAllBootEvents.begin() + 3));
    ASSERT_TRUE(flow->luaEnv);
    EXPECT_FALSE(flow->LuaGlobal);
    // The start stopped before the built-in modules were registered and before main ran. The
    // environment itself already exists, which is what lets this check run at all.
    EXPECT_TRUE(Eval<bool>("return started == nil and package.preload['cjson'] == nil"));
    EXPECT_EQ(frameTicks_, 3);
    EXPECT_EQ(lateTicks_, 3);
}

TEST_F(GameFlowObjectTest, ScriptErrorInMainEndsTheStartAndFramesGoOn) {
    Script("main",
           "function HostCallLuaUpdate(dt) updates = (updates or 0) + 1 end\nerror('main broke')");
    gameFlowObject* flow = Launch();
    CountTicks();
    Frames(2);
    EXPECT_EQ(BootEvents(),
              std::vector<std::string>(kAllBootEvents.begin(), kAllBootEvents.begin() + 5));
    EXPECT_TRUE(log.HasError("main broke"));
    EXPECT_FALSE(flow->LuaGlobal);
    // Main had defined the update function before it failed, so the global exists. It is still not
    // called, because LuaGlobal is left empty when the entry script fails.
    EXPECT_TRUE(Eval<bool>("return updates == nil"));
    EXPECT_EQ(frameTicks_, 2);
    Orvel::Engine::SendLowMemory();  // never subscribed
    // Handling the signal would have created the message singleton, so its absence shows that
    // nothing was listening.
    EXPECT_FALSE(HostSendMsgToLua::HasInstance());
}

TEST_F(GameFlowObjectTest, ScriptErrorInTheUpdateEndsOnlyThatFramesSteps) {
    Script("main", R"(
        calls = 0
        function HostCallLuaUpdate(dt)
            calls = calls + 1
            if calls == 2 then error('update broke') end
        end)");
    Launch();
    CountTicks();
    Frames(2);  // the second call fails
    // Launch made call 1, so these two frames make calls 2 and 3. The error in call 2 ends that
    // frame before its timers run, which leaves one tick. The late phase runs separately and ticks
    // in both frames.
    EXPECT_EQ(frameTicks_, 1);
    EXPECT_EQ(lateTicks_, 2);
    Frames(1);
    EXPECT_EQ(frameTicks_, 2);
    EXPECT_EQ(Eval<int>("return calls"), 4);
    EXPECT_TRUE(log.HasError("update broke"));
}

TEST_F(GameFlowObjectTest, ScriptsGetTheScaledFrameTimeBeforeAndAfterTheUpdates) {
    Script("main", R"(
        calls = {}
        function HostCallLuaUpdate(dt) calls[#calls + 1] = 'u' .. dt end
        function HostCallLuaLateUpdate(dt) calls[#calls + 1] = 'l' .. dt end)");
    Launch(0.25f);
    // The scale applies from the next frame on: 0.25 s of real time becomes 0.5 s for both script
    // functions. The launch frame, run at scale 1, still reports 0.25.
    Orvel::Time::SetTimeScale(2);
    Frames(1, 0.25f);
    EXPECT_EQ(Eval<std::string>("return table.concat(calls, ' ')"), "u0.25 l0.25 u0.5 l0.5");
}

struct HousekeepingCase {
    int frames;        // of 0.25 s each, the starting frame included
    float lastGCTime;  // exactly 1.0 s after the last tick does not tick
};

class HousekeepingTest : public GameFlowTest,
                         public ::testing::WithParamInterface<HousekeepingCase> {};

TEST_P(HousekeepingTest, TicksOnlyOnceMoreThanASecondPassed) {
    Script("main", "");
    gameFlowObject* flow = Launch(0.25f);
    // Launch has already run the first frame, so one fewer is run here.
    Frames(GetParam().frames - 1, 0.25f);
    // Exact comparison is possible because multiples of 0.25 have no rounding error in a float.
    EXPECT_EQ(flow->lastGCTime, GetParam().lastGCTime);
}

// Four frames make 1.0 s, which is not yet more than a second after 0, and the fifth ticks at
// 1.25. Nine frames reach 2.25, again exactly 1.0 s later, so the next tick waits for the tenth at
// 2.5. Each pair of cases thus sits on either side of the limit.
INSTANTIATE_TEST_SUITE_P(Frames, HousekeepingTest,
                         ::testing::Values(HousekeepingCase{4, 0.0f}, HousekeepingCase{5, 1.25f},
                                           HousekeepingCase{9, 1.25f}, HousekeepingCase{10, 2.5f}));

TEST_F(GameFlowObjectTest, PauseLowMemoryAndBackKeyReachTheScriptsAsMessages) {
    Script("main", kReceivers);
    gameFlowObject* flow = Launch();
    Orvel::Engine::Pause(true);
    Orvel::Engine::Pause(false);
    Orvel::Engine::SendLowMemory();
    flow->OnEscKeyDown("ignored");
    // Pause carries its state as data, while low memory (27) and the back key (29) are bare ids.
    // The text passed to OnEscKeyDown does not reach the scripts.
    EXPECT_EQ(Received(), "10{pause=true};10{pause=false};27;29");
}

TEST_F(GameFlowObjectTest, PauseWithoutAnEnvironmentSendsNothing) {
    gameFlowObject* flow = Create();  // not started: no environment
    Orvel::Engine::Pause(true);
    flow->OnEscKeyDown("");
    // With no scripts to tell, neither path may even create the message singleton.
    EXPECT_FALSE(HostSendMsgToLua::HasInstance());
}

TEST_F(GameFlowObjectTest, BackKeyIsIgnoredOncePurged) {
    Script("main", kReceivers);
    gameFlowObject* flow = Launch();
    flow->_IsPurged = true;
    flow->OnEscKeyDown("");
    Orvel::Engine::SendLowMemory();
    // The purge flag silences the back key only; low memory is still passed on while the
    // environment lives.
    EXPECT_EQ(Received(), "27");
}

TEST_F(GameFlowObjectTest, QuitRunsTheQuitScriptBeforeMarkingTheQuit) {
    Script("main", "");
    Script(
        "quit",
        "Host.Common.Log.Info('quit ran, quitting=' .. tostring(Host.gameFlowObject.AppIsQuit))");
    gameFlowObject* flow = Launch();
    // The handle is copied before the quit, so that it can be looked up afterwards without going
    // through the component.
    const auto state = flow->nativeState;
    Orvel::Engine::Quit();
    std::vector<std::string> lines;
    for (const auto& entry : log.entries()) lines.push_back(entry.message);
    const auto quitAt = std::find(lines.begin(), lines.end(), "OnApplicationQuit");
    ASSERT_NE(quitAt, lines.end());
    // Checked before the dereference below, since "OnApplicationQuit" could be the last entry if
    // the quit script had logged nothing.
    ASSERT_NE(quitAt + 1, lines.end());
    EXPECT_EQ(*(quitAt + 1), "quit ran, quitting=false");
    EXPECT_TRUE(gameFlowObject::AppIsQuit);
    // A null state means the handle no longer leads to the Lua state once the quit is over.
    EXPECT_EQ(Native::ScriptStateOf(state), nullptr);
}

TEST_F(GameFlowObjectTest, AFailingQuitScriptStillMarksTheQuit) {
    Script("main", "");
    Script("quit", "error('quit broke')");
    gameFlowObject* flow = Launch();
    const auto state = flow->nativeState;
    // The script's error is logged and must not escape, otherwise the flag and the release of the
    // native handle would be skipped.
    Orvel::Engine::Quit();
    EXPECT_TRUE(log.HasError("quit broke"));
    EXPECT_TRUE(gameFlowObject::AppIsQuit);
    EXPECT_EQ(Native::ScriptStateOf(state), nullptr);
}

TEST_F(GameFlowObjectTest, QuitWhenCompileRunsOnlyTheQuitScript) {
    Script("main", "");
    Script("quit", "quits = (quits or 0) + 1");
    Launch();
    Env().DoString("Host.gameFlowObject.Instance:QuitWhenCompile()");
    EXPECT_EQ(Eval<int>("return quits"), 1);
    // QuitWhenCompile shares the quit script with a real quit but leaves the application flag
    // alone.
    EXPECT_FALSE(gameFlowObject::AppIsQuit);
}

TEST_F(GameFlowObjectTest, RestartWithoutPollingPurgesAndLoadsTheBootSceneAtOnce) {
    RegisterBootScene();
    Script("main", R"(
        updates, lateUpdates = 0, 0
        function HostCallLuaUpdate(dt) updates = updates + 1 end
        function HostCallLuaLateUpdate(dt) lateUpdates = lateUpdates + 1 end)");
    gameFlowObject* flow = Launch();
    CountTicks();
    // Main defines no isGameFlowRunning, so there is nothing to wait for and the purge happens
    // inside this call. The call comes from a script, so the environment has to survive it.
    Env().DoString("Host.gameFlowObject.Instance:GotoUpdateScene()");
    EXPECT_TRUE(flow->_IsPurged);
    Frames(1);
    EXPECT_EQ(bootLoads_, 1);
    // Purged: the per-frame work stops, the after-updates call goes on.
    EXPECT_EQ(frameTicks_, 0);
    EXPECT_EQ(lateTicks_, 0);
    // The single update came from the launch frame. The late update ran then and once more after
    // the purge, hence 2. This scene builder only counts and leaves the component alive, which
    // makes that extra call visible.
    EXPECT_EQ(Eval<int>("return updates"), 1);
    EXPECT_EQ(Eval<int>("return lateUpdates"), 2);
}

struct PollCase {
    float dt;
    int framesUntilPurged;  // the answers wait at least 10 ms of game time, at least one frame
};

class RestartPollTest : public GameFlowTest, public ::testing::WithParamInterface<PollCase> {
protected:
    int bootLoads_ = 0;
};

// A false answer is final, so the function is asked just once, but the purge is held back until
// the wait is over. The scene load follows in the frame after the purge, not in the same one.
TEST_P(RestartPollTest, AFalseAnswerStillWaitsTenMilliseconds) {
    Orvel::SceneManager::RegisterSceneBuilder(kBootScene, [this](Orvel::Scene&) { ++bootLoads_; });
    Script("main", "asked = 0 function isGameFlowRunning() asked = asked + 1 return false end");
    gameFlowObject* flow = Launch(GetParam().dt);
    flow->GotoUpdateScene();
    EXPECT_EQ(Eval<int>("return asked"), 1);
    for (int frame = 1; frame < GetParam().framesUntilPurged; ++frame) {
        Frames(1, GetParam().dt);
        EXPECT_FALSE(flow->_IsPurged) << "frame " << frame;
    }
    Frames(1, GetParam().dt);
    EXPECT_TRUE(flow->_IsPurged);
    EXPECT_EQ(bootLoads_, 0);
    Frames(1, GetParam().dt);
    EXPECT_EQ(bootLoads_, 1);
    EXPECT_EQ(Eval<int>("return asked"), 1);
}

// At 0.004 s a frame, two frames give 8 ms, which is too short, and the third gives 12 ms. A frame
// of 10 ms or longer is enough by itself, yet the purge never happens inside the request itself.
INSTANTIATE_TEST_SUITE_P(FrameTimes, RestartPollTest,
                         ::testing::Values(PollCase{0.1f, 1}, PollCase{0.01f, 1},
                                           PollCase{0.004f, 3}));

TEST_F(GameFlowObjectTest, RestartAsksAgainWhileTheScriptsAnswerTrue) {
    RegisterBootScene();
    Script("main", "asked = 0 function isGameFlowRunning() asked = asked + 1 return asked < 3 end");
    gameFlowObject* flow = Launch();
    flow->GotoUpdateScene();
    // The request asks once and gets true, the first frame asks again and gets true, the second
    // gets false as asked reaches 3. The purge then needs one more frame and the scene load
    // another.
    Frames(2);
    EXPECT_EQ(Eval<int>("return asked"), 3);
    EXPECT_FALSE(flow->_IsPurged);
    Frames(1);
    EXPECT_TRUE(flow->_IsPurged);
    Frames(1);
    EXPECT_EQ(bootLoads_, 1);
}

class RestartAnswerTest : public GameFlowTest, public ::testing::WithParamInterface<const char*> {};

// Lua would treat 1 or 'true' as true and nil as false. The restart refuses to convert them: it
// logs an error and leaves both the component and the scene as they were.
TEST_P(RestartAnswerTest, ANonBooleanAnswerEndsTheRestartWithAnError) {
    int bootLoads = 0;
    Orvel::SceneManager::RegisterSceneBuilder(kBootScene, [&](Orvel::Scene&) { ++bootLoads; });
    Script("main", std::string("function isGameFlowRunning() ") + GetParam() + " end");
    gameFlowObject* flow = Launch();
    flow->GotoUpdateScene();
    Frames(3);
    EXPECT_TRUE(log.HasError("isGameFlowRunning must answer a boolean")) << GetParam();
    EXPECT_FALSE(flow->_IsPurged);
    EXPECT_EQ(bootLoads, 0);
}

// A bare return yields no value at all, a separate case from returning nil.
INSTANTIATE_TEST_SUITE_P(Answers, RestartAnswerTest,
                         ::testing::Values("return", "return nil", "return 1", "return 'true'",
                                           "return {}"));

// A restart that ended with an error is not pending any more: the scripts
// may ask again, and that restart goes through.
TEST_F(GameFlowObjectTest, ARestartCanBeAskedAgainAfterOneFailed) {
    RegisterBootScene();
    Script("main", "function isGameFlowRunning() return 'busy' end");
    gameFlowObject* flow = Launch();
    flow->GotoUpdateScene();
    Frames(2);
    ASSERT_TRUE(log.HasError("isGameFlowRunning must answer a boolean"));
    // Replaces the global in the running environment. The second request must look the function up
    // again to see it, rather than keep the one that answered 'busy'.
    Env().DoString("function isGameFlowRunning() return false end");
    flow->GotoUpdateScene();
    Frames(3);
    EXPECT_TRUE(flow->_IsPurged);
    EXPECT_EQ(bootLoads_, 1);
    // No GotoUpdateScene warning may appear, as the second request is an ordinary restart and not
    // a repeat of a pending one.
    EXPECT_TRUE(Lines(Orvel::LogType::Warning, "GotoUpdateScene").empty());
}

TEST_F(GameFlowObjectTest, RestartReloadsTheBootSceneWhichEndsTheComponentAndEverySingleton) {
    // The boot scene's re-entry destroys the component, as the boot sequence does.
    Orvel::SceneManager::RegisterSceneBuilder(kBootScene, [](Orvel::Scene&) {
        Orvel::Object::Destroy(Orvel::GameObject::Find("gameFlowObject"));
    });
    Script("main", "function HostCallLuaLateUpdate(dt) end");
    gameFlowObject* flow = Launch();
    // A weak pointer watches the environment without keeping it alive; a shared one would make the
    // expiry check below fail.
    const std::weak_ptr<Lua::Env> env = flow->luaEnv;
    // The first use creates the probe and puts it in the pool. Without this call there would be
    // nothing for the purge to report.
    PurgeProbe::Instance();
    flow->GotoUpdateScene();
    Frames(1);
    EXPECT_TRUE(PurgeProbe::purged);
    EXPECT_EQ(SingletonPool::Count(), 0u);
    EXPECT_EQ(gameFlowObject::Instance, nullptr);
    EXPECT_EQ(gameFlowObject::CurrentEnv(), nullptr);
    // No isGameFlowRunning is defined here, so teardown has no answers to wait for and the
    // environment is gone within the same frame.
    EXPECT_TRUE(env.expired());
    EXPECT_TRUE(Logged("gameflow OnDestroy End"));
}

TEST_F(GameFlowObjectTest, TeardownDisposesTheEnvironmentOnlyAfterTheScriptsStopped) {
    // The scripts still load modules while they wind down, after the
    // component itself is gone.
    Script("main", R"(
        asked = 0
        function isGameFlowRunning()
            asked = asked + 1
            if asked == 2 then require 'late' end
            return asked < 2
        end)");
    Script("late", "Host.Common.Log.Info('late module loaded')");
    gameFlowObject* flow = Launch();
    const std::weak_ptr<Lua::Env> env = flow->luaEnv;
    // Fetched while the environment is current and held past its end, to check that a leftover
    // handle throws instead of calling into a closed Lua state.
    const Lua::Function isRunning = Env().GetGlobal<Lua::Function>("isGameFlowRunning");
    PurgeProbe::Instance();
    Orvel::Object::DestroyImmediate(flow->gameObject());

    EXPECT_TRUE(PurgeProbe::purged);
    EXPECT_EQ(gameFlowObject::Instance, nullptr);
    // Destroying the component purges the singletons at once and asks the scripts for the first
    // time. They answer true, so the environment has to stay usable. The next frame's question
    // loads another module and gets false, and disposal comes one frame after that.
    ASSERT_FALSE(env.expired());
    EXPECT_FALSE(env.lock()->IsDisposed());
    Frames(1);  // the second answer is false
    EXPECT_FALSE(env.expired());
    Frames(1);
    EXPECT_TRUE(env.expired());
    EXPECT_THROW(isRunning.Call<bool>(), Lua::DisposedError);
    EXPECT_TRUE(Logged("late module loaded"));
    Orvel::Engine::SendLowMemory();  // unsubscribed with the component
    Orvel::Engine::Pause(true);
    EXPECT_FALSE(HostSendMsgToLua::HasInstance());
    EXPECT_TRUE(Logged("gameflow OnDestroy"));
    EXPECT_TRUE(Logged("gameflow OnDestroy End"));
}

// Teardown is as strict as a restart: 0 is not a boolean, so it logs the error and stops before
// its closing log line.
TEST_F(GameFlowObjectTest, TeardownWithANonBooleanAnswerLeavesTheEnvironmentUndisposed) {
    Script("main", "function isGameFlowRunning() return 0 end");
    gameFlowObject* flow = Launch();
    Orvel::Object::DestroyImmediate(flow->gameObject());
    EXPECT_TRUE(log.HasError("isGameFlowRunning must answer a boolean"));
    EXPECT_FALSE(Logged("gameflow OnDestroy End"));
}

TEST_F(GameFlowObjectTest, ASecondComponentEndsTheFirstBeforeItTakesOver) {
    Script("main", "asked = 0 function isGameFlowRunning() asked = asked + 1 return asked < 2 end");
    gameFlowObject* first = Launch();
    const std::weak_ptr<Lua::Env> firstEnv = first->luaEnv;
    // The reference reads as null once the object is destroyed, whereas the raw pointer in first
    // must not be used after the second component is created.
    const Orvel::Ref<Orvel::GameObject> firstObject = first->gameObject();
    PurgeProbe::Instance();

    gameFlowObject* second = Create();
    EXPECT_TRUE(firstObject.IsNull());
    EXPECT_TRUE(PurgeProbe::purged);
    // The purge ran between the two owners: the first had already cleared Instance and the second
    // had not yet set it.
    EXPECT_EQ(PurgeProbe::instanceAtPurge, nullptr);
    EXPECT_EQ(gameFlowObject::Instance, second);

    // The first environment goes frames later; the second one stays.
    Frames(3);
    EXPECT_TRUE(firstEnv.expired());
    ASSERT_NE(gameFlowObject::CurrentEnv(), nullptr);
    EXPECT_EQ(gameFlowObject::CurrentEnv(), second->luaEnv.get());
    EXPECT_FALSE(second->luaEnv->IsDisposed());
    // Each environment has its own globals. Polling raised the count in the first one, while the
    // second ran main afresh and was never asked, so it still holds 0.
    EXPECT_EQ(Eval<int>("return asked"), 0);
}

TEST_F(GameFlowObjectTest, ASecondComponentOnTheFirstsObjectGoesDownWithIt) {
    Script("main", "");
    gameFlowObject* first = Launch();
    const Orvel::Ref<Orvel::GameObject> object = first->gameObject();
    PurgeProbe::Instance();

    // Taking over destroys the first component's object, and the newcomer sits on that same
    // object. It must not register itself afterwards, or Instance would point to a destroyed
    // component.
    first->gameObject()->AddComponent<gameFlowObject>();
    EXPECT_TRUE(object.IsNull());
    EXPECT_TRUE(PurgeProbe::purged);
    // No destroyed component is left running.
    EXPECT_EQ(gameFlowObject::Instance, nullptr);
    EXPECT_EQ(gameFlowObject::CurrentEnv(), nullptr);
    Frames(1);
    EXPECT_EQ(gameFlowObject::Instance, nullptr);
}

TEST_F(GameFlowObjectTest, ScriptsSeeTheRunningComponent) {
    Script("main", "");
    gameFlowObject* flow = Launch();
    Env().DoString("Host.gameFlowObject.Instance.testMode = 'auto'");
    EXPECT_EQ(flow->testMode, "auto");
    EXPECT_FALSE(Eval<bool>("return Host.gameFlowObject.Instance._IsPurged"));
    EXPECT_EQ(Eval<int64_t>("return Host.gameFlowObject.Instance.nativeState"), flow->nativeState);
    // The check with rawequal ignores metamethods, so Globals has to be the very table the scripts
    // use as _G and not a wrapper that compares equal.
    EXPECT_TRUE(Eval<bool>("return rawequal(Host.gameFlowObject.Instance.luaEnv.Globals, _G)"));
    EXPECT_TRUE(Eval<bool>(R"(
        local t = Host.gameFlowObject.Instance.luaEnv:NewTable()
        return type(t) == 'table' and next(t) == nil)"));
    EXPECT_TRUE(Eval<bool>("return Host.gameFlowObject.Instance.LuaGlobal ~= nil"));
    // These fields exist for C++ only. Reading them from a script gives nil rather than an error.
    for (const char* field : {"m_UseLuac", "m_LuaLoader", "lastGCTime"})
        EXPECT_TRUE(
            Eval<bool>(std::string("return Host.gameFlowObject.Instance.") + field + " == nil"))
            << field;
}

TEST_F(GameFlowObjectTest, ScriptsChangeThePurgeFlagAndTheNativeHandle) {
    Script("main", "");
    gameFlowObject* flow = Launch();
    const std::intptr_t state = flow->nativeState;
    Env().DoString("Host.gameFlowObject.Instance._IsPurged = true");
    EXPECT_TRUE(flow->_IsPurged);
    // The handle is taken as a plain integer without checking that it names a live state. The real
    // value is put back below, so the component ends the test with its own handle.
    Env().DoString("Host.gameFlowObject.Instance.nativeState = 12345");
    EXPECT_EQ(flow->nativeState, 12345);
    Env().DoString("Host.gameFlowObject.Instance.nativeState = " + std::to_string(state));
    EXPECT_EQ(flow->nativeState, state);
    // A string that is not a number is refused with a script error instead of being stored as 0.
    EXPECT_FALSE(LuaTest::ErrorOf(Env(), "Host.gameFlowObject.Instance.nativeState = 'x'").empty());
}

TEST_F(GameFlowObjectTest, ScriptsSeeNoPerFrameFunctionsWhenTheEntryScriptFailed) {
    Script("main", "error('main broke')");
    Launch();
    // Scripts can use this to tell a failed start: the environment is there, but the holder of the
    // per-frame functions is nil.
    EXPECT_TRUE(Eval<bool>("return Host.gameFlowObject.Instance.LuaGlobal == nil"));
    EXPECT_TRUE(Eval<bool>("return Host.gameFlowObject.Instance.luaEnv ~= nil"));
}

}  // namespace
