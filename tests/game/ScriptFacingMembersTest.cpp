// Members scripts reach in the running game (every subsystem's bindings
// registered): the managers' singleton members and the host tasks that the
// toolbox and the launch video answer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/EngineObjectBinding.h"
#include "core/SingletonPool.h"
#include "engine/GameObject.h"
#include "engine/WorkerPool.h"
#include "engine/render/Camera.h"
#include "game/GameFlowFixture.h"
#include "platform/CrashReportClient.h"
#include "platform/SdkSimulator.h"
#include "worldmap/WorldCameraSystem.h"

namespace {

using Client = Platform::CrashReportClient;
using Platform::SdkSimulator;

// Paths below the Host table, pasted into Lua expressions by the tests that loop over them. A
// manager added here must offer the same static and instance members as the others.
const char* const kScriptSingletons[] = {"Framework.AudioManager", "Framework.FileSystem",
                                         "GameUpdateMgr", "ResMgr"};

// Launches the game with an empty main script, so the tests run against the full set of bindings.
// The crash-report client's state is static, hence the reset on both sides of each test.
class ScriptMembersTest : public GameFlowTest {
protected:
    void SetUp() override {
        GameFlowTest::SetUp();
        Client::ResetForTests();
        Script("main", "");
        Launch();
    }
    void TearDown() override {
        Client::ResetForTests();
        GameFlowTest::TearDown();
    }

    // HasInstance only looks, whereas reading Instance makes a missing manager, so checks of
    // absence must go through here.
    static bool Has(const std::string& path) {
        return Eval<bool>("return Host." + path + ".HasInstance()");
    }
    // Frames until the script's task `t` ends, letting workers finish first.
    static void FinishTask() {
        // Expects the script to have stored its task in the global t. Workers are drained before
        // each frame so that their results are there for it to pick up, and the cap of 500 turns a
        // task that never ends into a failed assertion instead of a hang.
        for (int frame = 0; frame < 500 && !Eval<bool>("return t.IsCompleted"); ++frame) {
            Orvel::WorkerPool::WaitIdle();
            Frames(1);
        }
        // A failed assertion returns from this helper only; the calling test carries on with its
        // next line.
        ASSERT_TRUE(Eval<bool>("return t.IsCompleted"));
    }
};

TEST_F(ScriptMembersTest, ScriptsMakeFindAndDestroyEachManager) {
    for (const std::string path : kScriptSingletons) {
        const std::string cls = "Host." + path;
        // The launch may already have made the manager, so it is destroyed first to start from a
        // known state.
        Env().DoString(cls + ".DestroyInstance()");
        EXPECT_FALSE(Has(path)) << path;
        // Reading the instance makes it again, and rawequal, which skips metamethods, shows that
        // both ways hand out the very same Lua object.
        EXPECT_TRUE(Eval<bool>("return rawequal(" + cls + ".GetInstance(), " + cls + ".Instance)"))
            << path;
        Env().DoString(cls + ".Instance:Purge()");
        EXPECT_FALSE(Has(path)) << path;
        Env().DoString(cls + ".CreateInstance()");
        EXPECT_TRUE(Has(path)) << path;
        // Unlike Purge, UnInit leaves the instance in place.
        Env().DoString(cls + ".Instance:UnInit()");
        EXPECT_TRUE(Has(path)) << path;
        // A manager's own start-up runs only from CreateInstance.
        EXPECT_TRUE(Eval<bool>("local ok, v = pcall(function() return " + cls +
                               ".Instance.Init end) return not ok or v == nil"))
            << path;
    }
}

TEST_F(ScriptMembersTest, ScriptsTakeAManagerOutOfThePurgeAndPutItBack) {
    for (const std::string path : kScriptSingletons) {
        const std::string cls = "Host." + path;
        // OnDestroy called by a script does not delete the manager; it only takes it out of the
        // pool's reach, so the purge passes it by until OnConstruct enters it again. The purges
        // hit the other managers too, which is why each round starts from Instance, which makes a
        // missing one.
        Env().DoString(cls + ".Instance:OnDestroy()");
        SingletonPool::PurgeAllInstances();
        EXPECT_TRUE(Has(path)) << path;
        Env().DoString(cls + ".Instance:OnConstruct()");
        SingletonPool::PurgeAllInstances();
        EXPECT_FALSE(Has(path)) << path;
    }
}

TEST_F(ScriptMembersTest, WaitingForTheSdkIsAHostTaskThatEndsWithANonZeroStatus) {
    // A result of 0 means the wait goes on. The reply is set before the task starts, so the first
    // poll already sees it, and the five frames show that polling alone does not end the task.
    SdkSimulator::SetReply("ZendriSDK", "vrk_getSdkStatus", R"({"code":1,"result":0})");
    Env().DoString("t = Host.Utils.WaitSDKInitComplete()");
    Frames(5);
    EXPECT_FALSE(Eval<bool>("return t.IsCompleted"));
    SdkSimulator::SetReply("ZendriSDK", "vrk_getSdkStatus", R"({"code":1,"result":2})");
    FinishTask();
    // GetResult raises the error of a failed task, so this line also checks that the wait ended
    // well.
    Env().DoString("t:GetResult()");
}

TEST_F(ScriptMembersTest, StartingCrashReportingIsAHostTask) {
    Env().DoString("t = Host.Utils.InitializeCrashlytics()");
    FinishTask();
    Env().DoString("t:GetResult()");
    EXPECT_EQ(Client::IsCollectionEnabled(), true);
}

TEST_F(ScriptMembersTest, AFailedCrashReportingStartFailsTheScriptsTask) {
    // Set before the script starts the task, so that the dependency check runs into it.
    Client::SetDependencyCheckFailure("play services gone");
    Env().DoString("t = Host.Utils.InitializeCrashlytics()");
    FinishTask();
    // A failed task counts as completed too, so FinishTask passes and the failure shows only when
    // the result is fetched.
    EXPECT_NE(LuaTest::ErrorOf(Env(), "t:GetResult()").find("play services gone"),
              std::string::npos);
    // Empty is not the same as false: the start failed before collection was switched either way.
    EXPECT_EQ(Client::IsCollectionEnabled(), std::nullopt);
}

TEST_F(ScriptMembersTest, TheLaunchVideoWaitIsAHostTaskThatEndsAtItsTimeOut) {
    Env().DoString("t = Host.GameLaunchVideoPlayer.Instance:WaitVideoPlay(0.25)");
    // Checked before any frame runs, so the wait is shown to be pending and not to have ended at
    // once.
    EXPECT_FALSE(Eval<bool>("return t.IsCompleted"));
    FinishTask();
    Env().DoString("t:GetResult()");
}

TEST_F(ScriptMembersTest, ScriptsMakeALaunchVideoPlayerOfTheirOwn) {
    // Calling the class makes a separate player, which scripts can update without touching the
    // shared instance.
    EXPECT_TRUE(Eval<bool>(R"(
        local own = Host.GameLaunchVideoPlayer()
        own:Update()
        return not own.isPlaying and not rawequal(own, Host.GameLaunchVideoPlayer.Instance))"));
}

// A bound engine class the host does not know at run time reaches scripts
// as its bound base (an object handed over by a base pointer loses its own
// members) and cannot be named to GetComponent.
TEST_F(ScriptMembersTest, EveryBoundEngineClassIsKnownAtRunTime) {
    // Walks the tree of bound classes down from Orvel::Object and looks up each one's key in the
    // run-time list. A newly bound engine class therefore has to be in that list as well, or its
    // name turns up in unknown.
    Lua::detail::EnvCore& core = Env().Core();
    const Lua::detail::ClassInfo* root = core.FindClass(Lua::detail::KeyOf<Orvel::Object>());
    ASSERT_NE(root, nullptr);
    std::vector<const Lua::detail::ClassInfo*> pending{root};
    std::vector<std::string> unknown;
    while (!pending.empty()) {
        const Lua::detail::ClassInfo* info = pending.back();
        pending.pop_back();
        bool known = false;
        for (const Lua::EngineClass& c : Lua::detail::EngineClasses()) known |= c.key == info->key;
        if (!known) unknown.push_back(info->name);
        pending.insert(pending.end(), info->derived.begin(), info->derived.end());
    }
    // Names are gathered over the whole walk, so one failure prints every class that is missing.
    EXPECT_TRUE(unknown.empty()) << ::testing::PrintToString(unknown);
    Orvel::GameObject* camera = Orvel::GameObject::Create("map camera");
    camera->AddComponent<Orvel::Camera>();
    auto* system = camera->AddComponent<WorldCameraSystem>();
    Env().SetGlobal("mapCamera", camera);
    // The metatable's name shows that the script got the component as its own class and not as a
    // bound base; the pointer check below shows it is the same object.
    EXPECT_TRUE(
        Eval<bool>("return getmetatable(mapCamera:GetComponent('WorldCameraSystem')).__name == "
                   "'WorldCameraSystem'"));
    EXPECT_EQ(Eval<Orvel::Object*>("return mapCamera:GetComponent('WorldCameraSystem')"), system);
}

}  // namespace
