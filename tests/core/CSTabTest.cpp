/*
 * Drives CSTab tasks through start, frames and end, and compares the exact sequence of callbacks
 * that reaches the Lua side. Task slots are set from C++ or from script, Tick advances the engine
 * and the timers, and both sides write to one Lua list, so order across the boundary can be
 * checked. The callback functions are cached statically for the whole process, so the fixture
 * purges the singletons around each test. Later tests cover coroutine bodies, worker threads, a
 * disposed environment and the pool of cancellation sources.
 */
#include "core/tasks/CSTab.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "native/LuaTestSupport.h"

#include "core/LogCapture.h"
#include "core/ScriptBindings.h"
#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "core/tasks/CSTabAsycSourceMgr.h"
#include "core/tasks/CSTabCallBackMgr.h"
#include "core/tasks/TimerMgr.h"
#include "engine/CancellationToken.h"
#include "engine/Engine.h"
#include "engine/Task.h"
#include "native/LuaEnv.h"

namespace {

using namespace std::chrono_literals;

// The scripts' task class: every callback is written to `calls` as
// "<callback> <task name> <argument>"; a task table may carry an `after`
// hook that runs inside the callback.
constexpr const char* kTaskClass = R"(
calls = {}
local function show(v)
    if type(v) == "table" then return v.tag or "table" end
    if type(v) == "userdata" then return "userdata" end
    return tostring(v)
end
local function record(kind, task, value)
    local line = kind .. " " .. (task and task.name or "nil")
    if value ~= nil then line = line .. " " .. show(value) end
    calls[#calls + 1] = line
    if task and task.after then task.after(task, kind, value) end
end
TaskClass = {}
TaskClass.__index = TaskClass
function TaskClass:onCSReturn(result) record("return", self, result) end
function TaskClass:onCSStop() record("stop", self) end
function TaskClass:onCSNotify(value) record("notify", self, value) end
function TaskClass:printCSTabError(text) record("error", self, text) end
function NewTask(name) return setmetatable({ name = name }, TaskClass) end
)";

using Calls = std::vector<std::string>;

// Gives each test a fresh engine, fresh singletons and a Lua environment with the task class
// loaded.
class CSTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::Engine::Reset();
        // Clears callbacks cached by an earlier test; they would belong to that test's
        // environment.
        SingletonPool::PurgeAllInstances();
        Singleton<TimerMgr>::Instance();
        env_.Register(RegisterCoreBindings);
        env_.DoString(kTaskClass);
    }
    void TearDown() override {
        // Must come before the environment goes: the callback cache holds Lua functions of env_,
        // and the purge empties it while they can still be released.
        SingletonPool::PurgeAllInstances();
        env_.Dispose();
        Orvel::Engine::Reset();
    }

    void Run(const std::string& code) { env_.DoString(code); }
    std::string ErrorOf(const std::string& code) { return LuaTest::ErrorOf(env_, code); }
    // A task of the host, known to the scripts as `tab`.
    std::shared_ptr<CSTab> HostTask() {
        // The script global and the returned pointer share one task. Calling it again rebinds
        // `tab`, so scripts then see the new task only.
        auto tab = std::make_shared<CSTab>();
        env_.SetGlobal("tab", tab);
        return tab;
    }
    // The name is pasted into a single-quoted Lua string, so it must not contain a quote or
    // backslash.
    void Start(const std::string& name) { Run("tab:_OnLuaStart(NewTask('" + name + "'))"); }
    Calls TakeCalls() {
        // Reads and empties the list in one step, so each check sees only what happened since the
        // last one. The class looks `calls` up as a global on each write and thus picks up the new
        // table.
        Calls calls = env_.GetGlobal<Calls>("calls");
        Run("calls = {}");
        return calls;
    }
    void Record(const std::string& line) {
        // Appends to the same list the scripts use, which puts host events and script callbacks in
        // one order.
        const auto calls = env_.GetGlobal<Lua::Table>("calls");
        calls.Set(calls.Length() + 1, line);
    }
    // One frame as the frame driver runs it: the engine's frame, then the
    // per-frame and late timers.
    static void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // Each frame lasts 0.1 seconds. The fixed-update timers are not driven here, and tests
            // rely on that.
            Orvel::Engine::RunFrame(0.1f);
            Singleton<TimerMgr>::Instance()->Update();
            TimerMgr::LateInstance()->Update();
        }
    }
    // A timer may be flagged first and removed from the list later, so a missing id counts as
    // killed. The id 0 of a task that got no timer therefore gives true as well.
    static bool TimerKilled(const TimerMgr& manager, uint32_t id) {
        for (const auto& timer : manager.timerList)
            if (timer.Id == id) return timer.IsKilled;
        for (const auto& timer : manager.invertalTimeList)
            if (timer.Id == id) return timer.IsKilled;
        return true;  // gone already
    }

    LogCapture log_;
    Lua::Env env_;
};

// --- Keep-alive rule -------------------------------------------------------

struct KeepAliveCase {
    const char* slots;  // script run on a fresh `tab` before the start
    Calls expected;
};

TEST_F(CSTabTest, TaskWithoutKeepingSlotEndsInsideTheStart) {
    // A result decides which callback comes: with one it is onCSReturn, without one onCSStop. The
    // final action runs before either. In the last case s1 stores 'x', the final action writes its
    // line, and then 'x' is handed over.
    const KeepAliveCase cases[] = {
        {"", {"stop a"}},
        {"tab.s1 = function(t) calls[#calls + 1] = 's1' end", {"s1", "stop a"}},
        {"tab.s1 = function(t) t:output(42) end", {"return a 42"}},
        {"tab.s1_final = function(t) calls[#calls + 1] = 'final' end", {"final", "stop a"}},
        {"tab.s1 = function(t) t:output('x') end tab.s1_final = function(t) "
         "calls[#calls + 1] = 'final' end",
         {"final", "return a x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slots);
        const auto tab = HostTask();
        Run(c.slots);
        Start("a");
        EXPECT_EQ(TakeCalls(), c.expected);
        // TakeCalls already showed the callback, so the end happened within the start call with no
        // frame in between. The task is not reused, so its table and slots are released.
        EXPECT_TRUE(tab->isStoped);
        EXPECT_TRUE(tab->luaTab.IsNil());
        EXPECT_FALSE(tab->s1 || tab->s1_final);
    }
}

TEST_F(CSTabTest, EventFlagKeepsTheTaskUntilHostCodeStopsIt) {
    const auto tab = HostTask();
    // The flag alone keeps the task alive, with no timer or body behind it. The result set in s1
    // waits until stop hands it over.
    tab->s1_event = true;
    tab->s1 = [](CSTab& t) { t.output(std::string("done")); };
    Start("a");
    Tick(3);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_FALSE(tab->isStoped);
    tab->stop();
    EXPECT_EQ(TakeCalls(), Calls{"return a done"});
}

TEST_F(CSTabTest, StartActionThatStopsItsTaskCallsBackOnce) {
    for (const bool reuse : {false, true}) {
        SCOPED_TRACE(reuse ? "reused" : "not reused");
        const auto tab = HostTask();
        tab->IsReuse = reuse;
        // s1 ends the run while the start is still going through the slots, so the start has to
        // notice and leave the update and the asynchronous body alone.
        Run(R"(
            tab.s1 = function(t) t:output('early') t:stop() end
            tab.s1_update = function() calls[#calls + 1] = 'tick' end
        )");
        tab->s1_async = [](CSTab&, Orvel::CancellationToken token) -> Orvel::Task<void> {
            co_await Orvel::Delay(100, token);
        };
        Start("a");
        Tick(2);
        // One callback, although both s1 and the start's own end check could have ended the task.
        EXPECT_EQ(TakeCalls(), Calls{"return a early"});
        // Nothing of the ended run was started after s1.
        EXPECT_EQ(tab->timerId, 0u);
        EXPECT_EQ(tab->asyncSource, nullptr);
        // A reused task keeps its slots after the end; the other gives them up.
        EXPECT_EQ(static_cast<bool>(tab->s1_update), reuse);
    }
}

// --- End of a run ----------------------------------------------------------

TEST_F(CSTabTest, EndOfRunRemovesTimersCancelsRunsFinalThenCallsBackThenReleases) {
    const auto tab = HostTask();
    // Shared with the body and the final action, so the final action can look at the state of the
    // run's token.
    auto token = std::make_shared<Orvel::CancellationToken>();
    tab->s1_update = [](CSTab&, float) {};
    tab->s1_async = [token](CSTab&, Orvel::CancellationToken t) -> Orvel::Task<void> {
        *token = t;
        co_await Orvel::Delay(100, t);
    };
    // Writes down what is already done when the final action runs: the timer removed and the token
    // cancelled, with the result and the slots still there.
    tab->s1_final = [this, token](CSTab& t) {
        const bool killed = TimerKilled(*Singleton<TimerMgr>::Instance(), t.timerId);
        Record(std::string("final") + (killed ? " timer-removed" : "") +
               (token->IsCancellationRequested() ? " cancelled" : "") +
               (t.outputObj.HasValue() ? " result" : "") + (t.s1_update ? " slots" : ""));
    };
    // The callback sees the slots still in place.
    Run(R"(
        local task = NewTask('a')
        task.after = function() calls[#calls + 1] = 'slots ' .. tostring(tab.s1_update ~= nil) end
        tab:_OnLuaStart(task)
        tab:output('r')
    )");
    Tick();
    tab->stop();
    // The last entry comes from the hook inside the callback and shows the update slot is still
    // set at that point. Only after the callback are the table and the slots released, as the
    // checks below confirm.
    EXPECT_EQ(TakeCalls(),
              (Calls{"final timer-removed cancelled result slots", "return a r", "slots true"}));
    EXPECT_TRUE(tab->luaTab.IsNil());
    EXPECT_FALSE(tab->s1_update || tab->s1_async || tab->s1_final);
    // The cancelled wait resumes in a later frame. The run is over by then, so neither an error
    // nor a second callback may follow.
    Tick(2);  // the body ends with its cancellation: nothing more
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(tab->asyncSource, nullptr);
}

TEST_F(CSTabTest, CallbackMayStartAReusedTaskAgainAndItKeepsTheNewTable) {
    const auto tab = HostTask();
    tab->IsReuse = true;
    tab->s1_event = true;
    Run(R"(
        first = NewTask('a')
        first.after = function(self, kind)
            if kind == 'stop' then tab:_OnLuaStart(NewTask('b')) end
        end
        tab:_OnLuaStart(first)
    )");
    // The stop callback starts the task again with table b before this call returns. The cleanup
    // that follows the callback must therefore leave the new run and its table in place.
    tab->stop();
    EXPECT_FALSE(tab->isStoped);
    ASSERT_FALSE(tab->luaTab.IsNil());
    EXPECT_EQ(tab->luaTab.Get<std::string>("name"), "b");
    tab->stop();
    EXPECT_EQ(TakeCalls(), (Calls{"stop a", "stop b"}));
}

TEST_F(CSTabTest, CancelRunsFinalWithoutCallbackAndReleasesTheTable) {
    for (const bool reuse : {false, true}) {
        SCOPED_TRACE(reuse ? "reused" : "not reused");
        const auto tab = HostTask();
        tab->IsReuse = reuse;
        Run(R"(
            tab.s1_update = function() end
            tab.s1_final = function(t) calls[#calls + 1] = 'final' end
            tab:_OnLuaStart(NewTask('a'))
            tab:output(1)
            tab:_OnLuaStop()
        )");
        // Although a result was set, _OnLuaStop makes no callback; the final action still runs
        // once. Reuse changes only whether the slots survive.
        EXPECT_EQ(TakeCalls(), Calls{"final"});
        EXPECT_TRUE(tab->isStoped);
        EXPECT_TRUE(tab->luaTab.IsNil());
        EXPECT_TRUE(TimerKilled(*Singleton<TimerMgr>::Instance(), tab->timerId));
        EXPECT_EQ(static_cast<bool>(tab->s1_update), reuse);
        EXPECT_EQ(static_cast<bool>(tab->s1_final), reuse);
    }
}

TEST_F(CSTabTest, StopOnANeverStartedTaskRunsFinalOnlyAndKeepsTheSlots) {
    const auto tab = HostTask();
    int finals = 0;
    tab->s1_final = [&finals](CSTab&) { ++finals; };
    tab->s1_update = [](CSTab&, float) {};
    tab->output(true);
    tab->stop();
    // Without a start there is no table to call back to, so the final action is the sole effect of
    // stop. The slots stay even though the task is not marked for reuse.
    EXPECT_EQ(finals, 1);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_TRUE(tab->s1_final && tab->s1_update);
    EXPECT_EQ(tab->timerId, 0u);
}

TEST_F(CSTabTest, ReusedTaskGetsNewTimersAndKeepsTheEarlierResult) {
    const auto tab = HostTask();
    tab->IsReuse = true;
    int starts = 0;
    tab->s1 = [&starts](CSTab& t) {
        // The result is set in the first run only, so the second run can return it only if it was
        // kept.
        if (++starts == 1) t.output(std::string("first"));
    };
    std::vector<float> steps;
    tab->s1_update = [&steps](CSTab&, float step) { steps.push_back(step); };
    Start("a");
    const uint32_t firstId = tab->timerId;
    Tick();
    tab->stop();
    Start("b");
    const uint32_t secondId = tab->timerId;
    Tick();
    tab->stop();
    EXPECT_NE(firstId, 0u);
    EXPECT_NE(secondId, firstId);
    // One frame in each run gives two steps in total; a timer left over from the first run would
    // add a third.
    EXPECT_EQ(steps.size(), 2u);
    EXPECT_EQ(TakeCalls(), (Calls{"return a first", "return b first"}));
}

TEST_F(CSTabTest, StartingARunningTaskAgainDropsTheEarlierRunsTimersAndBody) {
    const auto tab = HostTask();
    int ticks = 0;
    tab->s1_update = [&ticks](CSTab&, float) { ++ticks; };
    std::vector<Orvel::CancellationToken> tokens;
    tab->s1_async = [&tokens](CSTab&, Orvel::CancellationToken token) -> Orvel::Task<void> {
        // Stored before the first wait, so both tokens are already there after the two starts.
        tokens.push_back(token);
        co_await Orvel::Delay(100, token);
    };
    Start("a");
    const uint32_t firstId = tab->timerId;
    Start("b");
    Tick(3);
    // Three frames give three ticks; had the first run's timer survived, there would be six.
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(TimerKilled(*Singleton<TimerMgr>::Instance(), firstId));
    ASSERT_EQ(tokens.size(), 2u);
    // The second start cancels the first run's body but not its own.
    EXPECT_TRUE(tokens[0].IsCancellationRequested());
    EXPECT_FALSE(tokens[1].IsCancellationRequested());
    EXPECT_FALSE(tab->isStoped);
    EXPECT_NE(tab->asyncSource, nullptr);
    // Table a is replaced without a stop callback.
    EXPECT_TRUE(TakeCalls().empty());
    tab->stop();
    EXPECT_EQ(TakeCalls(), Calls{"stop b"});
}

// --- Guarded slots and their errors ----------------------------------------

TEST_F(CSTabTest, FailingActionsReportTheExactTextAndTheTaskGoesOn) {
    const auto tab = HostTask();
    tab->s1 = [](CSTab&) { throw std::runtime_error("boom"); };
    tab->s1_update = [](CSTab&, float) { throw std::runtime_error("tick failed"); };
    Start("a");
    // The update slot keeps the task alive after s1 failed, and it fails again in each of the
    // three frames, which makes four error lines before the stop.
    Tick(3);
    EXPECT_FALSE(tab->isStoped);
    tab->stop();
    EXPECT_EQ(TakeCalls(), (Calls{"error a CSTab 执行 Action 异常 boom",
                                  "error a CSTab 执行 Action 异常 tick failed",
                                  "error a CSTab 执行 Action 异常 tick failed",
                                  "error a CSTab 执行 Action 异常 tick failed", "stop a"}));
}

TEST_F(CSTabTest, ActionMayEndItsOwnTaskWhileItRuns) {
    const auto tab = HostTask();
    const auto count = std::make_shared<int>(0);
    // stop clears the slot this action lives in; its captures must outlast the call.
    tab->s1_update = [count](CSTab& t, float) {
        t.stop();
        // Runs after stop has cleared the slot, so it touches the capture at the very moment it
        // could be gone. The second frame must not call the action again.
        ++*count;
    };
    Start("a");
    Tick(2);
    EXPECT_EQ(*count, 1);
    EXPECT_EQ(TakeCalls(), Calls{"stop a"});
}

TEST_F(CSTabTest, ScriptErrorInASlotIsReportedWithItsTraceback) {
    HostTask();
    Run(R"(
        tab.s1 = function(t) error('bad start') end
        tab:_OnLuaStart(NewTask('a'))
    )");
    const Calls calls = TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    // Script errors carry a source position and a traceback, so the fixed prefix and parts of the
    // text are checked instead of the whole line.
    EXPECT_EQ(calls[0].rfind("error a CSTab 执行 Action 异常 ", 0), 0u) << calls[0];
    EXPECT_NE(calls[0].find("bad start"), std::string::npos);
    EXPECT_NE(calls[0].find("stack traceback"), std::string::npos);
    EXPECT_EQ(calls[1], "stop a");
}

TEST_F(CSTabTest, FailingFinalActionReachesTheCallerAndNothingAfterItRuns) {
    const auto tab = HostTask();
    tab->s1_event = true;
    tab->s1_final = [](CSTab&) { throw std::runtime_error("final failed"); };
    Start("a");
    // Unlike the other actions, the final one is not guarded: its exception leaves stop. The
    // callback and the release come after it in the end sequence, so the table and the slot are
    // still there.
    EXPECT_THROW(tab->stop(), std::runtime_error);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_FALSE(tab->luaTab.IsNil());
    EXPECT_TRUE(tab->s1_final);
}

// --- Asynchronous body -----------------------------------------------------

TEST_F(CSTabTest, BodyThatCompletesWithoutWaitingEndsTheTaskInsideTheStart) {
    const auto tab = HostTask();
    tab->s1_async = [](CSTab& t, Orvel::CancellationToken) -> Orvel::Task<void> {
        // No wait comes before the result, so the body is finished when the start looks at it, and
        // the run ends without a frame.
        t.output(int64_t{7});
        co_return;
    };
    Start("a");
    EXPECT_EQ(TakeCalls(), Calls{"return a 7"});
    EXPECT_TRUE(tab->isStoped);
    EXPECT_EQ(tab->asyncSource, nullptr);
}

TEST_F(CSTabTest, BodyThatCompletesWithoutWaitingLeavesAnUpdatingTaskRunning) {
    const auto tab = HostTask();
    tab->s1_async = [](CSTab&, Orvel::CancellationToken) -> Orvel::Task<void> { co_return; };
    // This slot keeps the task alive, so the finished body does not end it.
    tab->s1_lateUpdate = [](CSTab&, float) {};
    Start("a");
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_FALSE(tab->isStoped);
    EXPECT_NE(tab->lateTimerId, 0u);
    tab->stop();
}

TEST_F(CSTabTest, BodyThatWaitsEndsTheTaskWhenItFinishes) {
    const auto tab = HostTask();
    tab->s1_async = [](CSTab& t, Orvel::CancellationToken token) -> Orvel::Task<void> {
        // Suspends until the next frame, so the start returns with the task still running; the
        // body's end then stops the task and passes on the result.
        co_await Orvel::NextFrameAsync(token);
        t.output(0.5);
    };
    Start("a");
    EXPECT_TRUE(TakeCalls().empty());
    Tick();
    EXPECT_EQ(TakeCalls(), Calls{"return a 0.5"});
}

TEST_F(CSTabTest, StopWhileTheBodyWaitsCancelsInsideStopAndReportsNothing) {
    const auto tab = HostTask();
    tab->s1_async = [this](CSTab&, Orvel::CancellationToken token) -> Orvel::Task<void> {
        // The registered function runs during the cancellation, which shows that stop cancels the
        // token before it calls back to the script.
        token.Register([this] { Record("cancelled"); });
        co_await Orvel::Delay(100, token);
    };
    Start("a");
    Tick();
    tab->stop();
    EXPECT_EQ(TakeCalls(), (Calls{"cancelled", "stop a"}));
    // The body wakes up cancelled in these frames; a cancellation caused by the run's own end is
    // not reported as an error.
    Tick(3);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(tab->asyncSource, nullptr);
}

TEST_F(CSTabTest, FaultInTheBodyIsReportedAndStopsTheTask) {
    const auto tab = HostTask();
    tab->s1_async = [](CSTab&, Orvel::CancellationToken token) -> Orvel::Task<void> {
        co_await Orvel::NextFrameAsync(token);
        // Thrown after the first wait, so it cannot reach the caller of the start. It goes to
        // printCSTabError instead, and the task ends without a result.
        throw std::runtime_error("late fault");
    };
    Start("a");
    Tick();
    EXPECT_EQ(TakeCalls(), (Calls{"error a CSTab Async 异常 late fault", "stop a"}));
    EXPECT_TRUE(tab->isStoped);
}

TEST_F(CSTabTest, BodyThatReturnsNoTaskCountsAsFailing) {
    const auto tab = HostTask();
    // A default-constructed Task has no coroutine behind it and cannot be waited for, so the start
    // must treat it as a failed body.
    tab->s1_async = [](CSTab&, Orvel::CancellationToken) { return Orvel::Task<void>(); };
    Start("a");
    const Calls calls = TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("error a CSTab Async 异常 ", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1], "stop a");
}

TEST_F(CSTabTest, ScriptBodyCannotHandBackAHostTask) {
    HostTask();
    Run(R"(
        tab.s1_async = function(t) calls[#calls + 1] = 'body' return {} end
        tab:_OnLuaStart(NewTask('a'))
    )");
    // The script function itself ran, as its line shows; it is the returned Lua table that makes
    // the body fail.
    const Calls calls = TakeCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "body");
    EXPECT_EQ(calls[1].rfind("error a CSTab Async 异常 ", 0), 0u) << calls[1];
    EXPECT_EQ(calls[2], "stop a");
}

// Host tasks as the scripts get them from the host's operations: done after
// some frames, failing with `failure` when it is given.
Orvel::Task<void> AfterFrames(int frames, std::string failure = {}) {
    // With 0 frames and no failure nothing suspends, so the task is already finished when the call
    // returns. The text is taken by value because the coroutine needs its own copy after the first
    // wait.
    for (int i = 0; i < frames; ++i) co_await Orvel::NextFrameAsync();
    if (!failure.empty()) throw std::runtime_error(failure);
}

Orvel::Task<void> CancelledAfterAFrame(Orvel::CancellationSource source) {
    // The source is cancelled before the second wait uses its token, so the task ends as cancelled
    // and not as faulted.
    co_await Orvel::NextFrameAsync();
    source.Cancel();
    co_await Orvel::NextFrameAsync(source.Token());
}

void ShareTask(Lua::Env& env, const char* name, Orvel::Task<void> task) {
    // Scripts hold the task through a shared pointer, so it can outlive the run that waits for it.
    env.SetGlobal(name, std::make_shared<Orvel::Task<void>>(std::move(task)));
}

TEST_F(CSTabTest, ScriptBodyReturningAnythingButAHostTaskFails) {
    // Each pair is a script expression and the type name expected in the error. The last two are
    // userdata as a host task is, so the check must look at the object's type and not just at the
    // Lua type.
    const char* results[][2] = {
        {"42", "number"},
        {"nil", "nil"},
        {"'task'", "string"},
        {"Host.CSTab()", "userdata"},
        {"token", "userdata"},
    };
    for (const auto& [result, type] : results) {
        SCOPED_TRACE(result);
        HostTask();
        Run(std::string("tab.s1_async = function(t, token) return ") + result +
            " end tab:_OnLuaStart(NewTask('a'))");
        EXPECT_EQ(TakeCalls(), (Calls{std::string("error a CSTab Async 异常 the s1_async function "
                                                  "returned ") +
                                          type + ", not an awaitable task of the host",
                                      "stop a"}));
    }
}

TEST_F(CSTabTest, ScriptBodyWaitsForTheHostTaskItReturns) {
    ShareTask(env_, "hostTask", AfterFrames(2));
    HostTask();
    Run(R"(
        tab.s1_async = function(t, token)
            calls[#calls + 1] = 'body'
            t:output('copied')
            return hostTask
        end
        tab:_OnLuaStart(NewTask('a'))
    )");
    // The host task needs two frames: none of the task's callbacks may come in the start or after
    // the first frame, and the second one ends it with the result set earlier.
    EXPECT_EQ(TakeCalls(), Calls{"body"});
    Tick();
    EXPECT_TRUE(TakeCalls().empty());
    Tick();
    EXPECT_EQ(TakeCalls(), Calls{"return a copied"});
}

TEST_F(CSTabTest, ScriptBodyReturningAFinishedHostTaskEndsInsideTheStart) {
    // Completed before the script returns it, so the start finds nothing to wait for.
    ShareTask(env_, "hostTask", AfterFrames(0));
    HostTask();
    Run("tab.s1_async = function() return hostTask end tab:_OnLuaStart(NewTask('a'))");
    EXPECT_EQ(TakeCalls(), Calls{"stop a"});
}

TEST_F(CSTabTest, HostTaskThatFailsIsReportedThroughTheTask) {
    // Factories, because a host task starts running when it is created and each case needs its
    // own. The second one is cancelled through a foreign source: that is a failure of the body,
    // unlike the silent cancellation made by stopping the run.
    const std::pair<const char*, std::function<Orvel::Task<void>()>> cases[] = {
        {"error a CSTab Async 异常 disk full", [] { return AfterFrames(1, "disk full"); }},
        {"error a CSTab Async 异常 The operation was canceled.",
         [] { return CancelledAfterAFrame({}); }},
    };
    for (const auto& [error, make] : cases) {
        SCOPED_TRACE(error);
        ShareTask(env_, "hostTask", make());
        HostTask();
        Run("tab.s1_async = function() return hostTask end tab:_OnLuaStart(NewTask('a'))");
        Tick(3);
        EXPECT_EQ(TakeCalls(), (Calls{error, "stop a"}));
    }
}

TEST_F(CSTabTest, ScriptBodyGetsTheTokenOfItsRun) {
    ShareTask(env_, "hostTask", AfterFrames(3));
    HostTask();
    Run(R"(
        tab.s1_async = function(t, token) heldToken = token return hostTask end
        tab:_OnLuaStart(NewTask('a'))
    )");
    // No frame has run since the start, so the body still waits and its token is live.
    EXPECT_TRUE(env_.DoString("return heldToken.CanBeCanceled").at(0).As<bool>());
    EXPECT_FALSE(env_.DoString("return heldToken.IsCancellationRequested").at(0).As<bool>());
    Run("heldToken:ThrowIfCancellationRequested()");
    Run("tab:stop()");
    EXPECT_TRUE(env_.DoString("return heldToken.IsCancellationRequested").at(0).As<bool>());
    // Stopping cancelled the very token the script kept. The error text starts with the bound
    // method's name.
    EXPECT_EQ(ErrorOf("heldToken:ThrowIfCancellationRequested()"),
              "Orvel.CancellationToken.ThrowIfCancellationRequested: The operation was canceled.");
}

TEST_F(CSTabTest, StopWhileTheScriptBodyWaitsEndsTheRunOnce) {
    struct Case {
        const char* end;
        Calls expected;
    };
    // stop hands over the result, _OnLuaStop says nothing.
    const Case cases[] = {{"tab:stop()", {"return a x"}}, {"tab:_OnLuaStop()", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        // The host task fails after the end: a stopped run reports nothing.
        ShareTask(env_, "hostTask", AfterFrames(2, "too late"));
        const auto tab = HostTask();
        Run("tab.s1_async = function(t) t:output('x') return hostTask end "
            "tab:_OnLuaStart(NewTask('a'))");
        Tick();
        Run(c.end);
        EXPECT_EQ(TakeCalls(), c.expected);
        Tick(3);
        EXPECT_TRUE(TakeCalls().empty());
        // Ending the run does not stop the host task itself: it goes on to its failure in the
        // second frame, and nothing listens any more.
        EXPECT_TRUE(env_.DoString("return hostTask.IsFaulted").at(0).As<bool>());
        EXPECT_EQ(tab->asyncSource, nullptr);
    }
}

TEST_F(CSTabTest, ScriptsSeeWhetherAndHowAHostTaskEnded) {
    struct Case {
        const char* name;
        std::function<Orvel::Task<void>()> make;
        const char* state;   // IsCompleted IsFaulted IsCanceled Exception, after two frames
        const char* result;  // GetResult's error; none for a success
    };
    const Case cases[] = {
        {"running", [] { return AfterFrames(5); }, "false false false nil",
         "Orvel.Task.GetResult: The task has not completed yet"},
        {"done", [] { return AfterFrames(1); }, "true false false nil", nullptr},
        {"failed", [] { return AfterFrames(1, "disk full"); }, "true true false disk full",
         "Orvel.Task.GetResult: disk full"},
        {"cancelled", [] { return CancelledAfterAFrame({}); },
         "true false true The operation was canceled.",
         "Orvel.Task.GetResult: The operation was canceled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShareTask(env_, "hostTask", c.make());
        // Two frames are enough for all but the first case, which needs five.
        Tick(2);
        // IsCompleted is true for a failed or cancelled task too; the other two flags tell how it
        // ended.
        EXPECT_EQ(env_.DoString("local t = hostTask return tostring(t.IsCompleted) .. ' ' .. "
                                "tostring(t.IsFaulted) .. ' ' .. tostring(t.IsCanceled) .. "
                                "' ' .. tostring(t.Exception)")
                      .at(0)
                      .As<std::string>(),
                  c.state);
        // For the successful case the plain Run is the check, since a script error would fail the
        // test.
        if (c.result)
            EXPECT_EQ(ErrorOf("hostTask:GetResult()"), c.result);
        else
            Run("hostTask:GetResult()");
    }
}

TEST_F(CSTabTest, ReusedTaskStartedBeforeTheEarlierBodyEndedKeepsItsOwnSource) {
    const auto tab = HostTask();
    tab->IsReuse = true;
    tab->s1_async = [](CSTab&, Orvel::CancellationToken token) -> Orvel::Task<void> {
        co_await Orvel::Delay(100, token);
    };
    Start("a");
    tab->stop();
    Start("b");
    const auto source = tab->asyncSource;
    Tick(3);  // the first body ends with its cancellation now
    // The end of the first body must not clear or cancel a source that belongs to the second run.
    EXPECT_EQ(tab->asyncSource, source);
    EXPECT_FALSE(source->IsCancellationRequested());
    EXPECT_FALSE(tab->isStoped);
    tab->stop();
    EXPECT_EQ(TakeCalls(), (Calls{"stop a", "stop b"}));
}

// --- Fixed update ------------------------------------------------------------

TEST_F(CSTabTest, OnlyFixedUpdateTaskRunsUntilStoppedWithoutTicking) {
    const auto tab = HostTask();
    int ticks = 0;
    // A fixed-update slot keeps the task alive like the other update slots, but it sits in a timer
    // manager that Tick does not advance, so the count stays 0.
    tab->s1_fixedUpdate = [&ticks](CSTab&, float) { ++ticks; };
    Start("a");
    Tick(5);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(tab->isStoped);
    const auto& fixed = TimerMgr::FixedInstance()->timerList;
    // The timer was registered there exactly once, under the id the task remembers.
    ASSERT_EQ(fixed.size(), 1u);
    EXPECT_EQ(fixed[0].Id, tab->fixedTimerId);
    tab->stop();
    EXPECT_TRUE(TimerKilled(*TimerMgr::FixedInstance(), tab->fixedTimerId));
    EXPECT_EQ(TakeCalls(), Calls{"stop a"});
}

// --- Callbacks, progress and errors --------------------------------------

TEST_F(CSTabTest, MissingCallbackIsLookedUpAgainFromTheNextTable) {
    const auto tab = HostTask();
    tab->s1_event = true;
    Run(R"(
        Silent = setmetatable({}, { __index = { onCSStop = TaskClass.onCSStop } })
        Silent.name = 's'
        tab:_OnLuaStart(Silent)
        tab:upwardNotify(1)
    )");
    // The Silent table offers onCSStop only. A lookup that finds nothing leaves the cache empty,
    // so the next table can still supply the function.
    EXPECT_FALSE(CSTabCallBackMgr::_onCSNotify.has_value());
    tab->stop();
    Start("b");
    tab->upwardNotify(2);
    EXPECT_TRUE(CSTabCallBackMgr::_onCSNotify.has_value());
    tab->stop();
    EXPECT_EQ(TakeCalls(), (Calls{"stop s", "notify b 2", "stop b"}));
}

TEST_F(CSTabTest, FirstTablesCallbacksServeEveryTask) {
    const auto tab = HostTask();
    tab->s1_event = true;
    Start("a");
    tab->stop();
    // Other has an onCSStop of its own, which must not run: the function found in the first table
    // was cached and now receives Other as its self.
    Run(R"(
        Other = setmetatable({ name = 'o' }, { __index = {
            onCSStop = function() calls[#calls + 1] = 'other class' end } })
        tab:_OnLuaStart(Other)
        tab:stop()
    )");
    EXPECT_EQ(TakeCalls(), (Calls{"stop a", "stop o"}));
}

TEST_F(CSTabTest, CallbackCacheIsRefilledFromTheNextEnvironmentAfterAPurge) {
    HostTask();
    Start("a");
    EXPECT_TRUE(CSTabCallBackMgr::_onCSStop.has_value());
    SingletonPool::PurgeAllInstances();
    // All four cached functions belonged to env_; one left behind would be called for tasks of the
    // next environment.
    EXPECT_FALSE(CSTabCallBackMgr::_onCSStop || CSTabCallBackMgr::_onCSReturn ||
                 CSTabCallBackMgr::_onCSNotify || CSTabCallBackMgr::_printCSTabError);

    Lua::Env next;
    next.Register(RegisterCoreBindings);
    next.DoString(kTaskClass);
    next.DoString("Host.CSTab():_OnLuaStart(NewTask('n'))");
    EXPECT_EQ(next.GetGlobal<Calls>("calls"), Calls{"stop n"});
    // `next` is destroyed at the end of this test, so its cached functions must be dropped first.
    SingletonPool::PurgeAllInstances();
}

TEST_F(CSTabTest, NotifyAndErrorOutsideARunUseTheCachedFunctionWithNoTable) {
    const auto tab = HostTask();
    Start("a");
    // No table has been asked for this function yet and the task's own table is gone, so the call
    // finds nothing to run and leaves no line.
    tab->PrintError("without table");  // printCSTabError was never looked up
    Run("tab:upwardNotify(5)");        // neither was onCSNotify
    const auto other = HostTask();
    other->s1_event = true;
    Start("b");
    other->upwardNotify(std::string("progress"));
    other->PrintError("oops");
    other->stop();
    // The other task's run has filled the cache by now. This task still has no table, so the
    // functions get nil in its place and the recorder writes "nil" for the name.
    tab->upwardNotify(true);
    tab->PrintError("late");
    EXPECT_EQ(TakeCalls(), (Calls{"stop a", "notify b progress", "error b oops", "stop b",
                                  "notify nil true", "error nil late"}));
}

TEST_F(CSTabTest, ResultsReachTheScriptsAsTheirOwnValues) {
    Run("other = Host.CSTab() marked = { tag = 'marked' }");
    const auto other = env_.GetGlobal<std::shared_ptr<CSTab>>("other");
    const auto marked = env_.GetGlobal<Lua::Table>("marked");
    struct Case {
        CSTab::Value value;
        const char* expected;
    };
    const Case cases[] = {
        {true, "return a true"},
        {int64_t{-3}, "return a -3"},
        {2.5f, "return a 2.5"},
        {"text", "return a text"},
        {marked, "return a marked"},
        {other, "return a userdata"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const auto tab = HostTask();
        // Set before the start and still delivered: starting a task does not clear its result.
        tab->output(c.value);
        Start("a");
        EXPECT_EQ(TakeCalls(), Calls{c.expected});
    }
    const auto tab = HostTask();
    tab->output(other);
    Run(R"(
        local task = NewTask('a')
        task.after = function(self, kind, result) calls[#calls + 1] = tostring(result == other) end
        tab:_OnLuaStart(task)
    )");
    // The second line comes from comparing the result with the original global inside the
    // callback: the script gets the same object back, not another wrapper that compares as
    // different.
    EXPECT_EQ(TakeCalls(), (Calls{"return a userdata", "true"}));
    EXPECT_EQ(tab->outputObj.TryGetObject<CSTab>(), other);
    // Asking for the wrong type gives null instead of a cast pointer.
    EXPECT_EQ(tab->outputObj.TryGetObject<TimerMgr>(), nullptr);
}

TEST_F(CSTabTest, ScriptOutputOfNilEndsWithoutResult) {
    HostTask();
    Run(R"(
        tab.s1 = function(t) t:output(1) t:output(nil) end
        tab:_OnLuaStart(NewTask('a'))
    )");
    // The nil removes the earlier 1, so the task ends through onCSStop.
    EXPECT_EQ(TakeCalls(), Calls{"stop a"});
}

// --- Script-facing slots ----------------------------------------------------

TEST_F(CSTabTest, SlotsReadBackAsTheScriptFunctionOrAsHostActions) {
    const auto tab = HostTask();
    tab->s1_final = [](CSTab&) {};
    tab->s1_thread = [](CSTab&) {};
    Run(R"(
        local f = function() end
        tab.s1 = f
        calls[#calls + 1] = tostring(tab.s1 == f)
        calls[#calls + 1] = tostring(tab.s1_final)
        calls[#calls + 1] = tostring(tab.s1_thread)
        calls[#calls + 1] = tostring(tab.s1_update)
        tab.s1 = nil
        calls[#calls + 1] = tostring(tab.s1)
    )");
    EXPECT_EQ(TakeCalls(), (Calls{"true", "true", "true", "nil", "nil"}));
    EXPECT_FALSE(tab->s1);
}

TEST_F(CSTabTest, ScriptSlotsGetTheSameTaskObjectAndTheTimeStep) {
    HostTask();
    Run(R"(
        tab.s1 = function(t) calls[#calls + 1] = 'same ' .. tostring(t == tab) end
        tab.s1_update = function(t, step)
            calls[#calls + 1] = string.format('step %.1f', step)
            t:stop()
        end
        tab:_OnLuaStart(NewTask('a'))
    )");
    // The first frame stops the task, so the second must add no step. The step is formatted to one
    // decimal because 0.1 as a float is not exact.
    Tick(2);
    EXPECT_EQ(TakeCalls(), (Calls{"same true", "step 0.1", "stop a"}));
}

TEST_F(CSTabTest, ScriptTaskTableAndIntervalsAreCheckedByTheBinding) {
    HostTask();
    // Wrong types are refused at the binding with an ordinary Lua error, before the task itself is
    // involved.
    EXPECT_NE(ErrorOf("tab:_OnLuaStart(5)").find("table expected"), std::string::npos);
    EXPECT_NE(ErrorOf("tab.s1 = 5").find("function expected"), std::string::npos);
    Run("tab.s1_updateInterval = 0.5 tab.IsReuse = true tab.s1_event = true");
    const auto tab = env_.GetGlobal<std::shared_ptr<CSTab>>("tab");
    EXPECT_FLOAT_EQ(tab->s1_updateInterval, 0.5f);
    EXPECT_TRUE(tab->IsReuse && tab->s1_event);
}

// --- Thread body -------------------------------------------------------------

class CSTabThreadTest : public CSTabTest {
protected:
    // Waits until the worker has let go of the task and the main thread has
    // run what it handed back.
    static void Settle(const CSTab& tab) {
        while (tab.thread.IsAlive()) std::this_thread::yield();
        Tick();
    }
};

TEST_F(CSTabThreadTest, BodyRunsOnItsOwnThreadAndTheTaskDoesNotWaitForIt) {
    const auto tab = HostTask();
    std::promise<std::thread::id> ran;
    std::promise<void> gate;
    tab->s1_thread = [&ran, opened = gate.get_future().share()](CSTab&) {
        ran.set_value(std::this_thread::get_id());
        opened.wait();
    };
    Start("a");
    // The body is held at the gate, so the stop callback cannot have waited for it.
    EXPECT_EQ(TakeCalls(), Calls{"stop a"});  // ended while the body still runs
    EXPECT_NE(ran.get_future().get(), std::this_thread::get_id());
    EXPECT_TRUE(tab->thread.IsAlive());
    gate.set_value();
    // The body uses promises that live on this test's stack, so the worker has to be finished
    // before they go out of scope.
    Settle(*tab);
    EXPECT_FALSE(tab->thread.IsAlive());
}

TEST_F(CSTabThreadTest, CancelInterruptsTheBodysWait) {
    const auto tab = HostTask();
    tab->s1_event = true;
    std::promise<void> waiting;
    std::promise<bool> interrupted;
    tab->s1_thread = [&waiting, &interrupted](CSTab&) {
        waiting.set_value();
        try {
            CSTab::InterruptibleSleep(std::chrono::hours(1));
            interrupted.set_value(false);
        } catch (const CSTab::ThreadInterrupted&) {
            interrupted.set_value(true);
            // Rethrown so that the code running the body sees the interruption as well; the log
            // check below depends on this.
            throw;
        }
    };
    Start("a");
    // Makes sure the body is running before the cancel, so it is the wait that gets interrupted
    // and not the start of the thread.
    waiting.get_future().wait();
    Run("tab:_OnLuaStop()");
    EXPECT_TRUE(interrupted.get_future().get());
    Settle(*tab);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(log_.Count(Orvel::LogType::Error), 0u);  // an interruption is no failure
}

TEST_F(CSTabThreadTest, FailureOfTheBodyGoesToTheLog) {
    const auto tab = HostTask();
    tab->s1_thread = [](CSTab&) { throw std::runtime_error("worker broke"); };
    Start("a");
    // The message comes from another thread, so the log can be read only after the worker is done.
    Settle(*tab);
    const auto lines = log_.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "CSTab Thread 异常 worker broke");
    // The failure does not go through printCSTabError: the run had already ended when the worker
    // broke.
    EXPECT_EQ(TakeCalls(), Calls{"stop a"});
}

TEST_F(CSTabThreadTest, ScriptFunctionIsRefusedAsThreadBody) {
    const auto tab = HostTask();
    EXPECT_NE(ErrorOf("tab.s1_thread = function() end").find("cannot be a thread body"),
              std::string::npos);
    EXPECT_FALSE(tab->s1_thread);
    tab->s1_thread = [](CSTab&) {};
    // Assigning nil is still allowed and clears a host action, though a script function is
    // refused.
    Run("tab.s1_thread = nil");
    EXPECT_FALSE(tab->s1_thread);
}

TEST(CSTabSleep, OutsideAThreadBodyIsAPlainSleep) {
    // The test's main thread is not a task body, so there is nothing to interrupt and the call
    // must simply return.
    EXPECT_NO_THROW(CSTab::InterruptibleSleep(0ms));
}

// --- Environment gone ---------------------------------------------------------

TEST_F(CSTabTest, DisposedEnvironmentFailsCleanly) {
    const auto tab = HostTask();
    Run(R"(
        tab.s1_update = function() end
        tab:_OnLuaStart(NewTask('a'))
    )");
    env_.Dispose();
    // The end of the run needs Lua for the callback, so the disposed environment raises an error
    // out of stop; the task must count as stopped all the same.
    EXPECT_THROW(tab->stop(), Lua::DisposedError);
    EXPECT_TRUE(tab->isStoped);
}

// --- Source manager -------------------------------------------------------------

TEST(CSTabAsycSourceMgrTest, HandsOutFreshSourcesAndCancelsPooledOnesAtPurge) {
    SingletonPool::PurgeAllInstances();
    const auto manager = Singleton<CSTabAsycSourceMgr>::Instance();
    const auto a = manager->DequeueAsyncSource();
    const auto b = manager->DequeueAsyncSource();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_FALSE(a->IsCancellationRequested());
    // Both containers are filled by hand, one source as pooled and one as in use, to show how the
    // purge treats them differently.
    manager->asyncSourcePool.push(a);
    manager->executeSourceDic[b] = true;
    SingletonPool::PurgeAllInstances();
    EXPECT_TRUE(a->IsCancellationRequested());
    EXPECT_TRUE(manager->asyncSourcePool.empty());
    EXPECT_TRUE(manager->executeSourceDic.empty());
    // The purge forgets a source in use without cancelling it; only the pooled one is cancelled.
    EXPECT_FALSE(b->IsCancellationRequested());
}

}  // namespace
