// Tween and Curve driven by scripts over fixed frames of 0.25 s.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/LuaTestSupport.h"

#include "core/ScriptBindings.h"
#include "core/ScriptTaskRecorder.h"
#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "core/actions/TabAction.h"
#include "core/actions/ValueSetter.h"
#include "core/tasks/TimerMgr.h"
#include "core/toolbox/ScriptBindings.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "native/LuaEnv.h"

namespace {

// `values` collects what the callback `report` receives.
constexpr const char* kReport = R"(
values = {}
function report(v) values[#values + 1] = v end
)";

// Every test here starts its action from Lua. Reports land in `values` and task events in `calls`,
// both Lua globals that the tests copy out and compare.
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::Engine::Reset();
        SingletonPool::PurgeAllInstances();
        Singleton<TimerMgr>::Instance();
        // Bindings first, then the recorder and `report`, so test code finds all of them in place.
        env_.Register(RegisterCoreBindings).Register(RegisterToolboxBindings);
        env_.DoString(TestScripts::kTaskRecorder);
        env_.DoString(kReport);
    }
    void TearDown() override {
        SingletonPool::PurgeAllInstances();
        env_.Dispose();
        Orvel::Engine::Reset();
    }

    void Run(const std::string& code) { env_.DoString(code); }
    std::string ErrorOf(const std::string& code) { return LuaTest::ErrorOf(env_, code); }

    static void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            // 0.25 is exact in binary, and so are its sums up to 1. That is why most tests can
            // compare reported values with ==.
            Orvel::Engine::RunFrame(0.25f);
            Singleton<TimerMgr>::Instance()->Update();
        }
    }

    std::vector<double> Values() { return Doubles("values"); }
    // Copies the list, so a result taken before more frames does not grow with them.
    std::vector<double> Doubles(const std::string& global) {
        return env_.GetGlobal<std::vector<double>>(global.c_str());
    }
    std::vector<std::string> Calls() { return env_.GetGlobal<std::vector<std::string>>("calls"); }
    // Counts timers still registered. Zero shows that an action which ended at its start left none
    // behind.
    static size_t FrameTimers() { return Singleton<TimerMgr>::Instance()->timerList.size(); }

    Lua::Env env_;
};

using Numbers = std::vector<double>;
using Lines = std::vector<std::string>;

TEST_F(TweenTest, ZeroDurationReportsTheEndOnceAtTheStart) {
    // The begin value is never reported. Progress as elapsed / duration would be 0 / 0 here, so a
    // zero duration has to go straight to the end.
    Run("Host.TabAction.Tween(report, 0, 100, 0):_OnLuaStart(NewTask('t'))");
    EXPECT_EQ(Values(), (Numbers{100}));
    EXPECT_EQ(Calls(), (Lines{"stop t"}));
    EXPECT_EQ(FrameTimers(), 0u);  // nothing left running
    Frames(2);
    EXPECT_EQ(Values(), (Numbers{100}));
}

TEST_F(TweenTest, NegativeDurationReportsTheCurveAtZeroAndEnds) {
    // Here the ratio is 0 / -1, a negative zero, so the linear tween reports its begin value of 10
    // and stops without reaching 100.
    Run("Host.TabAction.Tween(report, 10, 100, -1):_OnLuaStart(NewTask('t'))");
    Run("Host.TabAction.Tween(report, 0, 1, -1, Host.TabAction.CurveType.expoEaseIn)"
        ":_OnLuaStart(NewTask('u'))");
    const Numbers values = Values();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], 10);
    // The expected value comes from the curve itself, as an exponential curve need not be exactly
    // 0 at 0.
    EXPECT_NEAR(values[1], TabAction::expoEaseIn(-0.0f), 1e-9);
    EXPECT_EQ(Calls(), (Lines{"stop t", "stop u"}));
    EXPECT_EQ(FrameTimers(), 0u);
}

TEST_F(TweenTest, LinearTweenReportsEveryFrameAndEndsExactlyAtTheEnd) {
    Run("Host.TabAction.Tween(report, 0, 100, 1):_OnLuaStart(NewTask('t'))");
    // The first report is made by _OnLuaStart itself, before any frame.
    EXPECT_EQ(Values(), (Numbers{0}));
    Frames(3);
    EXPECT_EQ(Values(), (Numbers{0, 25, 50, 75}));
    EXPECT_TRUE(Calls().empty());
    // Elapsed time reaches the duration in this frame, which brings both the last report and the
    // stop.
    Frames(1);
    EXPECT_EQ(Values(), (Numbers{0, 25, 50, 75, 100}));
    EXPECT_EQ(Calls(), (Lines{"stop t"}));
    Frames(2);
    EXPECT_EQ(Values().size(), 5u);
}

TEST_F(TweenTest, CurveGivenByTypeOrNumberShapesTheProgress) {
    Run("Host.TabAction.Tween(report, 0, 100, 1, Host.TabAction.CurveType.quadEaseIn)"
        ":_OnLuaStart(NewTask('t'))");
    Frames(4);
    // The curve squares the progress: 0.25 gives 0.0625, so 6.25 of 100, and 0.75 gives 56.25.
    EXPECT_EQ(Values(), (Numbers{0, 6.25, 25, 56.25, 100}));
}

TEST_F(TweenTest, TypeWithoutCurveRunsLinear) {
    // No curve belongs to 31, as GetCurveFunc(31) shows below. The tween falls back to linear
    // instead of failing.
    Run("Host.TabAction.Tween(report, 0, 100, 1, 31):_OnLuaStart(NewTask('t'))");
    Frames(4);
    EXPECT_EQ(Values(), (Numbers{0, 25, 50, 75, 100}));
    EXPECT_EQ(Calls(), (Lines{"stop t"}));
}

TEST_F(TweenTest, TimeScaleZeroHoldsTheTween) {
    Orvel::Time::SetTimeScale(0);
    Run("Host.TabAction.Tween(report, 0, 100, 1):_OnLuaStart(NewTask('t'))");
    Frames(3);
    // One report from the start and one from each of the three frames: a held tween keeps
    // reporting, it just makes no progress.
    EXPECT_EQ(Values(), (Numbers{0, 0, 0, 0}));
    EXPECT_TRUE(Calls().empty());
    Orvel::Time::SetTimeScale(1);
    // None of the held frames counted, so the full second is still to run.
    Frames(4);
    EXPECT_EQ(Values().back(), 100);
    EXPECT_EQ(Calls(), (Lines{"stop t"}));
}

TEST_F(TweenTest, ThrowingCallbackIsReportedAndTheTweenRunsOn) {
    // The second call is the first frame, with v = 25. That value is lost and not repeated, and
    // the next frame goes on with 50.
    Run(R"(
        local n = 0
        Host.TabAction.Tween(function(v)
            n = n + 1
            if n == 2 then error("callback failed") end
            report(v)
        end, 0, 100, 1):_OnLuaStart(NewTask('t'))
    )");
    Frames(4);
    EXPECT_EQ(Values(), (Numbers{0, 50, 75, 100}));
    const Lines calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("error t CSTab 执行 Action 异常 ", 0), 0u) << calls[0];
    // The record carries the script's own message after the fixed prefix.
    EXPECT_NE(calls[0].find("callback failed"), std::string::npos) << calls[0];
    EXPECT_EQ(calls[1], "stop t");
}

TEST_F(TweenTest, NilCallbackOnlySuppressesTheReports) {
    // A nil callback is accepted, and the tween still takes its half second before it stops.
    Run("Host.TabAction.Tween(nil, 0, 100, 0.5):_OnLuaStart(NewTask('t'))");
    Frames(2);
    EXPECT_EQ(Calls(), (Lines{"stop t"}));
}

TEST_F(TweenTest, HostSetterIsDrivenWithoutAScript) {
    std::vector<float> seen;
    // The setter holds `seen` by reference, so it may be invoked only while this test body runs,
    // although the script global keeps the setter until env_ is disposed of.
    env_.SetGlobal("setter",
                   std::make_shared<ValueSetter>([&seen](float v) { seen.push_back(v); }));
    // Two frames of a half second: 1 + 1 * 0.5 = 1.5, then 2.
    Run("Host.TabAction.Tween(setter, 1, 2, 0.5):_OnLuaStart(NewTask('t'))");
    Frames(2);
    EXPECT_EQ(seen, (std::vector<float>{1, 1.5f, 2}));
    EXPECT_EQ(Calls(), (Lines{"stop t"}));
    // The tween keeps no hold on the setter: a script can still invoke it with a value outside the
    // range.
    Run("setter:Invoke(7)");
    EXPECT_EQ(seen.back(), 7);
}

TEST_F(TweenTest, CurveAtRatioHalfPlaysTwiceAsFast) {
    // The ratio scales the time the curve takes: 2 * 0.5 = 1 s, so each frame moves 0.25 / 0.5 =
    // 0.5 along it. `atTwo` is taken from the curve itself, so the last report can be compared
    // exactly.
    Run(R"(
        local curve = Host.Orvel.AnimationCurve({{time = 0, value = 0}, {time = 2, value = 1}})
        atTwo = curve:Evaluate(2)
        Host.TabAction.Curve(report, 0, 100, curve, 0.5):_OnLuaStart(NewTask('c'))
    )");
    Frames(3);
    EXPECT_TRUE(Calls().empty());
    Frames(1);  // 1 s of scaled time: curve time 2
    const Numbers values = Values();
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values.front(), 0);
    EXPECT_EQ(values.back(), 100 * env_.GetGlobal<double>("atTwo"));
    EXPECT_EQ(Calls(), (Lines{"stop c"}));
}

TEST_F(TweenTest, CurveWithoutKeysReportsItsValueAtZeroAndEndsAtTheStart) {
    Run("Host.TabAction.Curve(report, 10, 20, "
        "Host.Orvel.AnimationCurve()):_OnLuaStart(NewTask('c'))");
    // 10 + (20 - 10) * 0 = 10, so it ends on the begin value, where a tween of zero duration ends
    // on its end value.
    EXPECT_EQ(Values(), (Numbers{10}));  // a curve without keys reads 0
    EXPECT_EQ(Calls(), (Lines{"stop c"}));
    EXPECT_EQ(FrameTimers(), 0u);
}

TEST_F(TweenTest, NilCurveFailsAtTheStartAndEveryFrame) {
    // Making the action with nil is allowed; the error comes when it runs. `tab` is global so that
    // a later chunk can stop it.
    Run("tab = Host.TabAction.Curve(report, 0, 1, nil) tab:_OnLuaStart(NewTask('c'))");
    Frames(2);
    EXPECT_TRUE(Values().empty());
    const Lines calls = Calls();
    // One error from the start and one from each frame. It would not end by itself, as it has no
    // curve to reach the end of.
    ASSERT_EQ(calls.size(), 3u);
    for (const std::string& call : calls)
        EXPECT_NE(call.find("the curve is nil"), std::string::npos) << call;
    Run("tab:_OnLuaStop()");
    Frames(1);
    // Stopping by hand ends the errors and adds no "stop" entry.
    EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(TweenTest, BadArgumentsAreScriptErrorsNamingThem) {
    // NaN is refused while the action is being made, so no task is needed to see the error.
    EXPECT_NE(ErrorOf("Host.TabAction.Tween(report, 0 / 0, 1, 1)").find("beginValue is NaN"),
              std::string::npos);
    EXPECT_NE(ErrorOf("Host.TabAction.Tween(report, 0, 0 / 0, 1)").find("endValue is NaN"),
              std::string::npos);
    EXPECT_NE(ErrorOf("Host.TabAction.Tween(report, 0, 1, 0 / 0)").find("duration is NaN"),
              std::string::npos);
    EXPECT_NE(ErrorOf("Host.TabAction.Curve(report, 0, 1, Host.Orvel.AnimationCurve(), 0 / 0)")
                  .find("ratio is NaN"),
              std::string::npos);
    // The callback may be a function, a setter or nil, but not a number. Likewise a curve type
    // must be whole, and a plain table is no curve although nil passes.
    EXPECT_NE(ErrorOf("Host.TabAction.Tween(42, 0, 1, 1)").find("bad argument #1"),
              std::string::npos);
    EXPECT_NE(ErrorOf("Host.TabAction.Tween(report, 0, 1, 1, 1.5)").find("bad argument #5"),
              std::string::npos);
    EXPECT_NE(ErrorOf("Host.TabAction.Curve(report, 0, 1, {})").find("bad argument #4"),
              std::string::npos);
    EXPECT_NE(ErrorOf("Host.TabAction.quadEaseIn(0 / 0)").find("k is NaN"), std::string::npos);
    // A function handed out by GetCurveFunc checks its argument just as the named one does.
    EXPECT_NE(ErrorOf("Host.TabAction.GetCurveFunc(5)(0 / 0)").find("k is NaN"), std::string::npos);
}

TEST_F(TweenTest, ScriptsLookUpCurvesByType) {
    // A number without a curve gives nil and no error, so scripts have to test the result before
    // calling it.
    EXPECT_TRUE(LuaTest::Eval<bool>(env_, "return Host.TabAction.GetCurveFunc(0) == nil"));
    EXPECT_TRUE(LuaTest::Eval<bool>(env_, "return Host.TabAction.GetCurveFunc(31) == nil"));
    // Both sides end in the same C++ function with the same argument, which makes an exact
    // comparison right.
    EXPECT_EQ(LuaTest::Eval<double>(env_,
                                    "return Host.TabAction.GetCurveFunc("
                                    "Host.TabAction.CurveType.easeOutBounce)(1)"),
              TabAction::easeOutBounce(1));
    EXPECT_EQ(LuaTest::Eval<double>(env_, "return Host.TabAction.GetCurveFunc(5)(0.5)"), 0.25);
    EXPECT_EQ(LuaTest::Eval<double>(env_, "return Host.TabAction.sineEaseOut(0.5)"),
              TabAction::sineEaseOut(0.5f));
    // Scripts may pass curve types as bare numbers, as tests here do with 5 and 31. Renumbering
    // the types would silently give them other curves.
    EXPECT_EQ(LuaTest::Eval<int>(env_, "return Host.TabAction.CurveType.easeInOutBounce"), 30);
}

}  // namespace
