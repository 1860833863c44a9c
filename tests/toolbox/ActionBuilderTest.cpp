/*
 * Builds tasks from plain functions and a state record, starts and stops them by hand through
 * _OnLuaStart and _OnLuaStop, and checks which callbacks ran and with which steps. The callbacks
 * write to a Counter that the builder holds and state() reads back. Time moves through Frame,
 * which advances the engine by half a second and then updates both timer managers, so the expected
 * steps are 0 or 0.5.
 */
#include "core/actions/ActionBuilder.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ScriptBindings.h"
#include "core/ScriptTaskRecorder.h"
#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "core/tasks/TimerMgr.h"
#include "engine/Engine.h"
#include "native/LuaEnv.h"

namespace {

struct Counter {
    std::vector<float> steps;
    int starts = 0;
    int finals = 0;
};

void CountStart(Counter& state, CSTab&) {
    ++state.starts;
}
void CountStep(Counter& state, CSTab&, float step) {
    state.steps.push_back(step);
}
void CountFinal(Counter& state, CSTab&) {
    ++state.finals;
}
void Ignore(CSTab&, float) {}

class ActionBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::Engine::Reset();
        SingletonPool::PurgeAllInstances();
        // The late manager outlives the engine's restarts: its frame starts again too.
        TimerMgr::LateInstance()->Init(false);
        env_.Register(RegisterCoreBindings);
        env_.DoString(TestScripts::kTaskRecorder);
        // DoString returns the chunk's results as a list; the first is the script-side task table
        // that the tests pass to _OnLuaStart.
        task_ = env_.DoString("return NewTask('a')").front().As<Lua::Table>();
    }
    void TearDown() override {
        SingletonPool::PurgeAllInstances();
        env_.Dispose();
        Orvel::Engine::Reset();
    }
    static void Frame() {
        Orvel::Engine::RunFrame(0.5f);
        Singleton<TimerMgr>::Instance()->Update();
        TimerMgr::LateInstance()->Update();
    }

    Lua::Env env_;
    Lua::Table task_;
};

TEST_F(ActionBuilderTest, FirstStepRunsTheUpdateAtTheStartWithAStepOfZero) {
    ActionBuilder<Counter> action(Counter{});
    action.OnUpdate(&CountStep).OnStart(&CountStart, FirstStep::Update);
    const std::shared_ptr<CSTab> task = action.Task();
    EXPECT_TRUE(task->isStoped);  // made stopped
    task->_OnLuaStart(task_);
    EXPECT_EQ(action.state().starts, 1);
    EXPECT_EQ(action.state().steps, (std::vector<float>{0}));
    Frame();
    EXPECT_EQ(action.state().steps, (std::vector<float>{0, 0.5f}));
}

TEST_F(ActionBuilderTest, LateFirstStepAndFinalUseTheSameRecord) {
    ActionBuilder<Counter> action(Counter{});
    // A null start function is accepted: the late update still gets its zero step when the task
    // starts.
    action.OnLateUpdate(&CountStep).OnStart(nullptr, FirstStep::LateUpdate).OnFinal(&CountFinal);
    const Counter& state = action.state();
    action.Task()->_OnLuaStart(task_);
    Frame();
    EXPECT_EQ(state.steps, (std::vector<float>{0, 0.5f}));
    action.Task()->_OnLuaStop();
    EXPECT_EQ(state.finals, 1);
    // The task is stopped, so this frame must leave the count at the 2 steps taken before it.
    Frame();
    EXPECT_EQ(state.steps.size(), 2u);
}

TEST_F(ActionBuilderTest, EachCallHasItsOwnRecord) {
    ActionBuilder<Counter> first(Counter{});
    ActionBuilder<Counter> second(Counter{});
    first.OnUpdate(&CountStep);
    second.OnUpdate(&CountStep);
    first.Task()->_OnLuaStart(task_);
    Frame();
    // The first task has had one frame by now, so the next one brings it to 2 steps and the second
    // to 1. A shared record would show 3 in both.
    second.Task()->_OnLuaStart(task_);
    Frame();
    EXPECT_EQ(first.state().steps.size(), 2u);
    EXPECT_EQ(second.state().steps.size(), 1u);
}

TEST_F(ActionBuilderTest, FirstStepNeedsItsUpdate) {
    ActionBuilder<Counter> action(Counter{});
    // No update was given, so the zero step has nothing to call; the error comes while building,
    // before a task starts.
    EXPECT_THROW(action.OnStart(&CountStart, FirstStep::Update), std::logic_error);
}

TEST_F(ActionBuilderTest, StatelessActionsAreMadeOncePerKind) {
    EXPECT_EQ(&StatelessUpdate<&Ignore>(), &StatelessUpdate<&Ignore>());
    auto task = std::make_shared<CSTab>();
    task->s1_update = StatelessUpdate<&Ignore>();
    EXPECT_TRUE(task->s1_update);
}

// A shared action may clear its own slot while it runs: the call holds the
// action alive.
TEST_F(ActionBuilderTest, SharedActionSurvivesClearingItsOwnSlot) {
    ActionBuilder<Counter> action(Counter{});
    action.OnUpdate([](Counter& state, CSTab& task, float step) {
        // The slot is cleared before the state is written, so the rest of the body runs after the
        // task has let go of the action. The second frame finds the slot empty, which leaves a
        // single 0.5.
        task.s1_update = nullptr;
        state.steps.push_back(step);
    });
    action.Task()->_OnLuaStart(task_);
    Frame();
    Frame();
    EXPECT_EQ(action.state().steps, (std::vector<float>{0.5f}));
}

}  // namespace
