/*
 * Exercises asset pack downloads against a simulated platform store whose deliveries, failures and
 * call log each test arranges. The first tests call the bridge and the manager from C++; the later
 * ones start the same downloads, and pack state queries, from Lua, where a recorder collects what
 * the tabs return or raise. Time moves only when a test ticks frames of 0.25 s, so the
 * expectations name exact frames: a download checks the store at once and then on every fourth
 * frame, a state query asks on every second. Store and singletons are cleared before and after
 * each test, which keeps the call counts independent.
 */
#include "files/assets/AssetPackMgr.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ScriptBindings.h"
#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "core/tasks/CSTab.h"
#include "core/tasks/TimerMgr.h"
#include "engine/EngineFixture.h"
#include "engine/Time.h"
#include "files/ScriptBindings.h"
#include "files/assets/PlayAssetDeliveryUtils.h"
#include "native/LuaEnv.h"
#include "native/LuaError.h"
#include "platform/AndroidJavaClass.h"
#include "platform/PlayAssetDeliveryUtils.h"
#include "core/ScriptTaskRecorder.h"

namespace {

using Store = Platform::PlayAssetDeliveryUtils;
using Calls = std::vector<std::string>;

// Describes a delivery that is due once the given frames and seconds have passed. With an error
// code, such as the -6 used further down, the pack is expected never to show up as downloaded.
Store::Delivery After(int32_t frames, float seconds = 0,
                      std::optional<int32_t> errorCode = std::nullopt) {
    Store::Delivery delivery;
    delivery.frames = frames;
    delivery.seconds = seconds;
    delivery.errorCode = errorCode;
    return delivery;
}

// Frames of a quarter second: one pack poll per four frames, one state poll
// per two.
constexpr float kFrame = 0.25f;

// The platform's store is reset for every test; its class is registered as
// the application ships it.
class AssetPackTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Store::ResetForTests();
        // The registration has to survive later store resets: the bridge test resets the store
        // before each of its cases and still expects the calls to arrive.
        Platform::AndroidJavaClass::Register(Store::kClassName, Store::Methods());
        SingletonPool::PurgeAllInstances();
        Singleton<TimerMgr>::Instance();
    }
    void TearDown() override {
        SingletonPool::PurgeAllInstances();
        Store::ResetForTests();
        EngineTest::TearDown();
    }

    // One frame as the frame driver runs it: the engine, then the timers.
    static void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // Game time moves on by 0.25 s before the timers look at it, so a one-second poll
            // started before the first tick is due within the fourth, not the fifth.
            Orvel::Engine::RunFrame(kFrame);
            Singleton<TimerMgr>::Instance()->Update();
        }
    }
    static int CallsOf(const std::string& method) {
        int count = 0;
        // The comparison yields 0 or 1, so the sum is the number of recorded calls with that name
        // since the last store reset.
        for (const auto& call : Store::Calls()) count += call.method == method;
        return count;
    }
    // Later matches overwrite earlier ones, which leaves the newest call's arguments. The result
    // is empty if the method was never called, so indexing it with at() then throws.
    static std::vector<std::string> ArgsOfLast(const std::string& method) {
        std::vector<std::string> args;
        for (const auto& call : Store::Calls())
            if (call.method == method) args = call.args;
        return args;
    }

    AssetPackMgr& packs_ = *AssetPackMgr::Instance();
};

// --- The bridge ------------------------------------------------------------

TEST_F(AssetPackTest, EveryBridgeOperationIsOnePlatformCallByName) {
    using P = PlayAssetDeliveryUtils;
    // Pairs a bridge call with the platform call it must turn into. Arguments are recorded as
    // text, hence "5" for the number 5, and the platform names start in lower case even where the
    // bridge's do not.
    struct Case {
        std::function<void()> call;
        Store::Call expected;
    };
    const std::vector<Case> cases{
        {[] { P::registerListener(); }, {"registerListener", {}}},
        {[] { P::unregisterListener(); }, {"unregisterListener", {}}},
        {[] { P::fetch("p"); }, {"fetch", {"p"}}},
        {[] { P::fetchdirectly("p"); }, {"fetchdirectly", {"p"}}},
        {[] { P::cancel("p"); }, {"cancel", {"p"}}},
        {[] { P::remove("p"); }, {"remove", {"p"}}},
        {[] { P::getPackStates("p", 5); }, {"getPackStates", {"p", "5"}}},
        {[] { P::getAbsoluteAssetPath("p", "aa/x"); }, {"getAbsoluteAssetPath", {"p", "aa/x"}}},
        {[] { P::getPackLocation("p"); }, {"getPackLocation", {"p"}}},
        {[] { P::showCellularDataConfirmation(); }, {"showCellularDataConfirmation", {}}},
        {[] { P::IsAssetPackDownloaded("p"); }, {"isAssetPackDownloaded", {"p"}}},
        {[] { P::GetPackStatesRequestResult(5); }, {"getPackStatesRequestResult", {"5"}}},
    };
    for (const Case& c : cases) {
        // Clears the log so that the comparison below also catches a bridge function that makes a
        // second, unwanted platform call.
        Store::ResetForTests();
        c.call();
        EXPECT_EQ(Store::Calls(), std::vector<Store::Call>{c.expected}) << c.expected.method;
    }
}

TEST_F(AssetPackTest, AnswersComeFromThePlatform) {
    Store::InstallPack("maps", "/packs/maps");
    EXPECT_TRUE(packs_.IsAssetPackEnabled());
    EXPECT_TRUE(packs_.IsAssetPackDownloaded("maps"));
    EXPECT_FALSE(packs_.IsAssetPackDownloaded("voice"));
    EXPECT_EQ(PlayAssetDeliveryUtils::getAbsoluteAssetPath("maps", "aa/a.bundle"),
              "/packs/maps/aa/a.bundle");
}

TEST_F(AssetPackTest, EveryPackPathWritesTwoErrorLines) {
    Store::InstallPack("maps", "/packs/maps");
    EXPECT_EQ(packs_.GetAssetPackPath("maps"), "/packs/maps");
    EXPECT_EQ(packs_.GetAssetPackPath("maps"), "/packs/maps");
    // Each lookup logs the platform method's name and then its answer, both at error level
    // although nothing failed. The repeated pair shows that the second lookup asks the platform
    // again instead of reusing the first answer.
    EXPECT_EQ(log.errors(),
              (Calls{"getPackLocation", "/packs/maps", "getPackLocation", "/packs/maps"}));
}

TEST_F(AssetPackTest, PlatformFailuresLeaveTheOperationWithTheError) {
    Store::SetMethodFailure("fetch", "java.lang.IllegalStateException: no store");
    EXPECT_THROW(PlayAssetDeliveryUtils::fetch("p"), Platform::JavaException);
    // The bridge only passes the exception on. Logging belongs to the manager, as the failed
    // download further down shows.
    EXPECT_TRUE(log.errors().empty());
}

// --- Downloads -------------------------------------------------------------

TEST_F(AssetPackTest, APackOnTheDeviceIsReportedAtOnceWithoutFetching) {
    Store::InstallPack("maps", "/packs/maps");
    std::vector<bool> ends;
    const auto download = packs_.DownloadAssetPack("maps", [&](bool ok) { ends.push_back(ok); });
    EXPECT_TRUE(download.IsCompleted());
    // The callback has already run exactly once when DownloadAssetPack returns; no frame is ticked
    // in this test.
    EXPECT_EQ(ends, std::vector<bool>{true});
    EXPECT_EQ(CallsOf("fetchdirectly"), 0);
}

TEST_F(AssetPackTest, AMissingPackIsFetchedAndPolledOncePerSecond) {
    // The pack arrives at 2.5 s, which is frame 10 and lies between the polls of frames 8 and 12.
    // The download can therefore end only at frame 12.
    Store::OfferPack("maps", "/packs/maps", After(0, 2.5f));
    std::vector<bool> ends;
    const auto download = packs_.DownloadAssetPack("maps", [&](bool ok) { ends.push_back(ok); });
    EXPECT_EQ(ArgsOfLast("fetchdirectly"), Calls{"maps"});

    // Polls at 1 s and 2 s find nothing; the one at 3 s finds the pack.
    Tick(11);
    EXPECT_TRUE(ends.empty());
    // One check when the download starts plus the polls at frames 4 and 8.
    EXPECT_EQ(CallsOf("isAssetPackDownloaded"), 3);
    Tick(1);
    EXPECT_EQ(ends, std::vector<bool>{true});
    EXPECT_TRUE(download.IsCompleted());
    EXPECT_EQ(CallsOf("isAssetPackDownloaded"), 4);
    EXPECT_EQ(CallsOf("fetchdirectly"), 1);
}

TEST_F(AssetPackTest, WithoutACallbackTheDownloadStillRunsToTheEnd) {
    Store::OfferPack("maps", "/packs/maps", After(1));
    const auto download = packs_.DownloadAssetPack("maps");
    EXPECT_EQ(CallsOf("fetchdirectly"), 1);
    // The pack is on the device after the first frame, but the download learns of it only at the
    // poll in frame 4.
    Tick(3);
    EXPECT_FALSE(download.IsCompleted());
    Tick(1);
    EXPECT_TRUE(download.IsCompleted());
    EXPECT_NO_THROW(download.GetResult());
}

TEST_F(AssetPackTest, ThePollWaitsOnGameTime) {
    Store::OfferPack("maps", "/packs/maps", After(1));
    // With a time scale of 0 the store still delivers, since its delay here is counted in frames,
    // while the poll's one-second wait makes no progress. Only the check made at the start is
    // recorded.
    Orvel::Time::SetTimeScale(0);
    const auto download = packs_.DownloadAssetPack("maps");
    Tick(40);
    EXPECT_EQ(Store::Status("maps"), Store::PackStatus::Completed);  // on the device
    EXPECT_FALSE(download.IsCompleted());
    EXPECT_EQ(CallsOf("isAssetPackDownloaded"), 1);

    Orvel::Time::SetTimeScale(1);
    // One full second of game time is needed after the scale is restored; the 40 frozen frames
    // count for nothing.
    Tick(4);
    EXPECT_TRUE(download.IsCompleted());
}

TEST_F(AssetPackTest, APackThatNeverArrivesIsPolledForEver) {
    // The delivery ends in an error, which the download does not look at: it asks only whether the
    // pack is there. Over 40 frames that makes ten polls besides the first check, 11 calls in all,
    // and there is no time limit.
    Store::OfferPack("maps", "/packs/maps", After(1, 0, -6));
    bool called = false;
    const auto download = packs_.DownloadAssetPack("maps", [&](bool) { called = true; });
    Tick(40);
    EXPECT_FALSE(download.IsCompleted());
    EXPECT_FALSE(called);
    EXPECT_EQ(CallsOf("isAssetPackDownloaded"), 11);
}

TEST_F(AssetPackTest, APlatformErrorEndsTheDownloadWithoutCallbackAndIsLogged) {
    Store::OfferPack("maps", "/packs/maps", After(100));
    bool called = false;
    const auto download = packs_.DownloadAssetPack("maps", [&](bool) { called = true; });
    // Set after the download has started, so the first check and the fetch succeed and it is the
    // poll in frame 4 that throws.
    Store::SetMethodFailure("isAssetPackDownloaded", "java.lang.RuntimeException: store down");
    Tick(4);

    ASSERT_TRUE(download.IsCompleted());
    // The task completes as faulted and keeps the exception for whoever asks for the result, while
    // the callback is not told even with false. A caller that relies on the callback alone hears
    // nothing of the failure.
    EXPECT_THROW(download.GetResult(), Platform::JavaException);
    EXPECT_FALSE(called);
    EXPECT_EQ(log.errors(),
              Calls{"AssetPackMgr.DownloadAssetPack(maps) failed: java.lang.RuntimeException: "
                    "store down"});
}

// --- Tasks, through the scripts ---------------------------------------------

constexpr const char* kTaskGlobals = R"(
packs = Host.AssetPackMgr.Instance
delivery = Host.PlayAssetDeliveryUtils
)";

// Adds a Lua environment to the store fixture, so tests can start tabs from script code and
// compare what the recorder gathered in the global "calls".
class AssetPackScriptTest : public AssetPackTest {
protected:
    void SetUp() override {
        AssetPackTest::SetUp();
        // Bindings come before the scripts, because kTaskGlobals indexes the Host table as soon as
        // it runs.
        env_.Register(RegisterCoreBindings);
        env_.Register(RegisterFilesBindings);
        env_.DoString(TestScripts::kTaskRecorder);
        env_.DoString(kTaskGlobals);
    }
    void TearDown() override {
        // Purged before the environment is disposed, so that anything the pooled instances still
        // hold from Lua is released while Lua exists. The purge in the base TearDown would come
        // too late for that.
        SingletonPool::PurgeAllInstances();
        env_.Dispose();
        AssetPackTest::TearDown();
    }

    void Run(const std::string& code) { env_.DoString(code); }
    // Reads and empties the record, so each expectation covers only what happened since the
    // previous TakeCalls.
    Calls TakeCalls() {
        Calls calls = env_.GetGlobal<Calls>("calls");
        Run("calls = {}");
        return calls;
    }
    std::shared_ptr<CSTab> Task(const char* name) {
        return env_.GetGlobal<std::shared_ptr<CSTab>>(name);
    }
    // Returns the Lua error's message, or "no error" if the code ran through, so a missing error
    // shows up as a plain text mismatch. Other exception types are not caught here.
    std::string ErrorOf(const std::string& code) {
        try {
            env_.DoString(code);
        } catch (const Lua::Error& e) {
            return e.message();
        }
        return "no error";
    }
    // The query id is the second argument of the newest getPackStates call. It must be read before
    // another query starts, or it names the wrong one.
    int32_t StateQueryId() const { return std::stoi(ArgsOfLast("getPackStates").at(1)); }

    Lua::Env env_;
};

TEST_F(AssetPackScriptTest, DownloadTaskRunsUntilThePackArrives) {
    // Due at 1.5 s, which is frame 6; the poll at frame 4 misses it and the one at frame 8 finds
    // it.
    Store::OfferPack("maps", "/packs/maps", After(0, 1.5f));
    Run("tab = packs:TabDownloadAssetPack('maps') tab:_OnLuaStart(NewTask('dl'))");
    EXPECT_FALSE(Task("tab")->isStoped);
    Tick(7);
    EXPECT_TRUE(TakeCalls().empty());
    Tick(1);
    EXPECT_EQ(TakeCalls(), Calls{"return dl true"});
    EXPECT_TRUE(Task("tab")->isStoped);
}

TEST_F(AssetPackScriptTest, DownloadTaskOfAPackOnTheDeviceReturnsInsideItsStart) {
    Store::InstallPack("maps", "/packs/maps");
    Run("tab = packs:TabDownloadAssetPack('maps') tab:_OnLuaStart(NewTask('dl')) "
        "seen = #calls");
    // The count was taken in the same script chunk, right after the start, so the return was
    // recorded before _OnLuaStart gave control back.
    EXPECT_EQ(env_.GetGlobal<int>("seen"), 1);
    EXPECT_EQ(TakeCalls(), Calls{"return dl true"});
    EXPECT_EQ(CallsOf("fetchdirectly"), 0);
}

TEST_F(AssetPackScriptTest, ACancelledDownloadTaskCallsNothingBack) {
    Store::OfferPack("maps", "/packs/maps", After(1));
    Run("tab = packs:TabDownloadAssetPack('maps') tab:_OnLuaStart(NewTask('dl')) "
        "tab:_OnLuaStop()");
    // Covers the polls of frames 4 and 8, both after the pack has arrived, so a callback that
    // outlived the stop would show.
    Tick(8);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(AssetPackScriptTest, ADownloadTaskWhosePlatformFailsNeverEnds) {
    Store::SetMethodFailure("fetchdirectly", "java.lang.RuntimeException: store down");
    Run("tab = packs:TabDownloadAssetPack('maps') tab:_OnLuaStart(NewTask('dl'))");
    Tick(8);
    EXPECT_TRUE(TakeCalls().empty());
    // The error reaches only the log. The script's task sees neither a return nor an error, and
    // the tab stays marked as running.
    EXPECT_FALSE(Task("tab")->isStoped);
    EXPECT_TRUE(log.HasError("AssetPackMgr.DownloadAssetPack(maps) failed"));
}

TEST_F(AssetPackScriptTest, ScriptDownloadCallsTheScriptBack) {
    Store::OfferPack("maps", "/packs/maps", After(1));
    // Two downloads of the same pack, the second without a callback. Each starts its own fetch;
    // they are not merged into one.
    Run("got = nil packs:DownloadAssetPack('maps', function(ok) got = ok end) "
        "packs:DownloadAssetPack('maps')");
    Tick(4);
    EXPECT_TRUE(env_.GetGlobal<bool>("got"));
    EXPECT_EQ(CallsOf("fetchdirectly"), 2);
}

TEST_F(AssetPackScriptTest, ScriptDownloadHandsBackItsTask) {
    Store::OfferPack("maps", "/packs/maps", After(1));
    Run("dl = packs:DownloadAssetPack('maps')");
    EXPECT_FALSE(env_.DoString("return dl.IsCompleted").at(0).As<bool>());
    Tick(4);
    EXPECT_EQ(env_.DoString("return tostring(dl.IsCompleted) .. ' ' .. tostring(dl.IsFaulted)")
                  .at(0)
                  .As<std::string>(),
              "true false");
}

TEST_F(AssetPackScriptTest, AScriptBodyWaitsForTheDownload) {
    Store::OfferPack("maps", "/packs/maps", After(1));
    // The body sets its output first and then returns the download task. The recorded return must
    // wait for that task, until the poll in frame 4.
    Run(R"(
        tab = Host.CSTab()
        tab.s1_async = function(t) t:output(true) return packs:DownloadAssetPack('maps') end
        tab:_OnLuaStart(NewTask('dl'))
    )");
    Tick(3);
    EXPECT_TRUE(TakeCalls().empty());
    Tick(1);
    EXPECT_EQ(TakeCalls(), Calls{"return dl true"});
}

TEST_F(AssetPackScriptTest, AFailedDownloadFailsTheScriptBody) {
    // The very first check already throws, so the download fails at its start and one frame is
    // enough for the body to notice.
    Store::SetMethodFailure("isAssetPackDownloaded", "java.lang.RuntimeException: store down");
    Run(R"(
        tab = Host.CSTab()
        tab.s1_async = function(t) dl = packs:DownloadAssetPack('maps') return dl end
        tab:_OnLuaStart(NewTask('dl'))
    )");
    Tick(1);
    EXPECT_EQ(env_.DoString("return dl.Exception").at(0).As<std::string>(),
              "java.lang.RuntimeException: store down");
    // Unlike the download tab above, a script body that returns the failed task gets the error
    // reported and is then stopped, in that order.
    EXPECT_EQ(TakeCalls(),
              (Calls{"error dl CSTab Async 异常 java.lang.RuntimeException: store down", "stop dl"}));
}

TEST_F(AssetPackScriptTest, StateQueriesGetConsecutiveIdsAndTheirOwnAnswers) {
    Store::InstallPack("maps", "/packs/maps");
    Store::SetStateAnswerDelay(3);
    Run("a = delivery.TabGetPackStatesAsync('maps') b = delivery.TabGetPackStatesAsync('voice')");
    Run("b:_OnLuaStart(NewTask('b'))");
    const int32_t idB = StateQueryId();
    Run("a:_OnLuaStart(NewTask('a'))");
    const int32_t idA = StateQueryId();
    // Ids are given out when a query is created, not when it starts: a was created first but
    // started second, and still has the lower id.
    EXPECT_EQ(idB, idA + 1);

    // Polled every half second: at frame 2 nothing is ready, at frame 4 both are.
    Tick(3);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(CallsOf("getPackStatesRequestResult"), 2);
    Tick(1);
    // Both answers arrive in frame 4, in the order the queries were started. The store does not
    // know "voice", which gives UNKNOWN with -2 rather than an error.
    EXPECT_EQ(TakeCalls(),
              (Calls{"return b {\"name\":\"voice\",\"status\":\"UNKNOWN\",\"errorCode\":-2}",
                     "return a {\"name\":\"maps\",\"status\":\"COMPLETED\",\"errorCode\":0}"}));
}

TEST_F(AssetPackScriptTest, AFailingStatePollIsReportedAndPollingGoesOn) {
    Store::SetStateAnswerDelay(0);
    Store::SetMethodFailure("getPackStatesRequestResult", "java.lang.RuntimeException: busy");
    Run("q = delivery.TabGetPackStatesAsync('maps') q:_OnLuaStart(NewTask('q'))");
    Tick(4);
    const std::string error = "error q CSTab 执行 Action 异常 java.lang.RuntimeException: busy";
    // One error for each poll, at frames 2 and 4. A failed poll does not stop the tab.
    EXPECT_EQ(TakeCalls(), (Calls{error, error}));
    EXPECT_FALSE(Task("q")->isStoped);

    Store::SetMethodFailure("getPackStatesRequestResult", std::nullopt);
    // With the failure lifted, the next poll at frame 6 gets the answer to the original request.
    Tick(2);
    EXPECT_EQ(TakeCalls(),
              Calls{"return q {\"name\":\"maps\",\"status\":\"UNKNOWN\",\"errorCode\":-2}"});
}

TEST_F(AssetPackScriptTest, ScriptsReachTheBridgeAndItsErrors) {
    Store::InstallPack("maps", "/packs/maps");
    Run("here = delivery.IsAssetPackDownloaded('maps') path = packs:GetAssetPackPath('maps') "
        "enabled = packs:IsAssetPackEnabled()");
    EXPECT_TRUE(env_.GetGlobal<bool>("here"));
    EXPECT_TRUE(env_.GetGlobal<bool>("enabled"));
    EXPECT_EQ(env_.GetGlobal<std::string>("path"), "/packs/maps");

    Store::SetMethodFailure("cancel", "java.lang.IllegalStateException: nope");
    // On its way into Lua the platform's message gains the class and method name as a prefix.
    EXPECT_EQ(ErrorOf("delivery.cancel('maps')"),
              "PlayAssetDeliveryUtils.cancel: java.lang.IllegalStateException: nope");
}

}  // namespace
