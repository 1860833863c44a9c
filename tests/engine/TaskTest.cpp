/*
 * Runs coroutine tasks through engine frames and checks when they start, suspend, resume, fail and
 * get destroyed. A task runs inside the call that creates it up to its first real wait; after
 * that, Frames(n) moves it on, and the expected frame numbers fit a step of 0.1 s. The coroutine
 * lambdas here take parameters and capture nothing: the closure is a temporary that dies at the
 * end of its statement, while parameters live in the coroutine frame for as long as the task is
 * suspended.
 */
#include <atomic>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "engine/CancellationToken.h"
#include "engine/MainThread.h"
#include "engine/SceneManager.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "engine/WorkerPool.h"

using namespace Orvel;

namespace {

Task<int> Answer() {
    co_return 42;
}

// The token goes straight to Delay, so cancelling it ends the wait with an exception and co_return
// is not reached.
Task<int> DelayedValue(float seconds, int value, CancellationToken token = {}) {
    co_await Delay(seconds, token);
    co_return value;
}

// The wait comes first so that the exception is raised in a later frame, not inside the call that
// creates the task.
Task<> Fails() {
    co_await NextFrameAsync();
    throw std::runtime_error("task failed");
}

// Keeps a reference to the caller's vector across two suspensions, so the vector must outlive the
// task. Each entry records the frame in which the coroutine resumed.
Task<int> Sum(std::vector<std::string>& seen) {
    const int a = co_await DelayedValue(0.1f, 1);
    seen.push_back("a@" + std::to_string(Time::frameCount()));
    const int b = co_await DelayedValue(0.2f, 2);
    seen.push_back("b@" + std::to_string(Time::frameCount()));
    co_return a + b;
}

// Lives as a local of a coroutine, so its destructor tells when that coroutine's frame ends or is
// destroyed while suspended. The bool it points to must outlive the frame.
struct Flag {
    bool* destroyed;
    ~Flag() { *destroyed = true; }
};

// The wait is far longer than the frames the test runs, so the flag can only be set by destroying
// the suspended frame.
Task<> HoldsFlag(bool* destroyed) {
    Flag flag{destroyed};
    co_await Delay(1000);
}

// Its own flag stays unset while the inner task waits. The pair of flags shows whether destroying
// a waiting task also takes down the task awaiting it.
Task<> AwaitsHolder(bool* outer, bool* inner) {
    Flag flag{outer};
    co_await HoldsFlag(inner);
}

}  // namespace

using Tasks = EngineTest;

TEST_F(Tasks, StartsHotAndCompletesSynchronouslyWhenNothingWaits) {
    Task<int> t = Answer();
    EXPECT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.GetResult(), 42);
    bool called = false;
    t.OnCompleted([&] { called = true; });  // already done: at once
    EXPECT_TRUE(called);
}

TEST_F(Tasks, AwaitingTasksChainsResults) {
    std::vector<std::string> seen;
    Task<int> sum = Sum(seen);
    bool completed = false;
    sum.OnCompleted([&] { completed = true; });
    EXPECT_FALSE(sum.IsCompleted());
    // Reading a result early is an error, not a blocking wait; blocking here would hang, since the
    // same thread has to run the frames.
    EXPECT_THROW(sum.GetResult(), std::logic_error);
    Frames(3);
    EXPECT_TRUE(sum.IsCompleted());
    EXPECT_TRUE(completed);
    EXPECT_EQ(sum.GetResult(), 3);
    // The first delay of 0.1 s ends in frame 1. The second starts there and needs 0.2 s, two more
    // steps, so it ends in frame 3.
    EXPECT_EQ(seen, (std::vector<std::string>{"a@1", "b@3"}));
}

TEST_F(Tasks, ExceptionIsKeptAndRethrownToAwaiters) {
    Task<> failing = Fails();
    std::string caught;
    // The task is passed by value: the copy and `failing` refer to the same coroutine, so both see
    // its outcome.
    Task<> awaiter = [](Task<> inner, std::string& caught) -> Task<> {
        try {
            co_await inner;
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    }(failing, caught);
    Frames(1);
    EXPECT_TRUE(failing.IsCompleted());
    // Delivering the exception to the awaiter did not use it up; it is thrown again for a later
    // reader.
    EXPECT_THROW(failing.GetResult(), std::runtime_error);
    EXPECT_EQ(caught, "task failed");
    EXPECT_NO_THROW(awaiter.GetResult());
}

TEST_F(Tasks, CancellationReactionsRunSynchronouslyInOrder) {
    CancellationSource source;
    std::vector<int> order;
    // The returned registration is dropped here, yet the reaction still runs: only Dispose takes
    // it off the list.
    source.Token().Register([&] { order.push_back(1); });
    auto disposed = source.Token().Register([&] { order.push_back(99); });
    source.Token().Register([&] { order.push_back(2); });
    // Placed before reaction 3 to show that a throwing reaction neither stops the later ones nor
    // escapes from Cancel; it ends up in the log.
    source.Token().Register([] { throw std::runtime_error("reaction failed"); });
    source.Token().Register([&] { order.push_back(3); });
    disposed.Dispose();
    EXPECT_FALSE(source.Token().IsCancellationRequested());

    source.Cancel();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(log.HasError("reaction failed"));
    EXPECT_TRUE(source.IsCancellationRequested());
    source.Cancel();  // once only
    EXPECT_EQ(order.size(), 3u);

    // Registering on a cancelled token reacts at once.
    source.Token().Register([&] { order.push_back(4); });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(CancellationToken::None().IsCancellationRequested());
}

TEST_F(Tasks, ReactionMayDisposeALaterRegistration) {
    CancellationSource source;
    // Declared before the first reaction so that the lambda can refer to it; it gets its
    // registration in the statement after. Cancel therefore has to notice a disposal made while it
    // is already running reactions.
    CancellationRegistration later;
    bool laterRan = false;
    source.Token().Register([&] { later.Dispose(); });
    later = source.Token().Register([&] { laterRan = true; });
    source.Cancel();
    EXPECT_FALSE(laterRan);
}

TEST_F(Tasks, DelayCancelledWhileWaitingThrowsOperationCanceled) {
    CancellationSource source;
    Task<int> t = DelayedValue(10, 5, source.Token());
    Frames(2);
    EXPECT_FALSE(t.IsCompleted());
    source.Cancel();
    EXPECT_FALSE(t.IsCompleted());  // the wait ends in the next routine phase
    Frames(1);
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_THROW(t.GetResult(), OperationCanceledException);
}

// With the token cancelled beforehand, the await throws inside the creating call, so both tasks
// are complete without a single frame.
TEST_F(Tasks, AwaitingWithAnAlreadyCancelledTokenThrowsAtOnce) {
    CancellationSource source;
    source.Cancel();
    Task<int> delayed = DelayedValue(1, 5, source.Token());
    ASSERT_TRUE(delayed.IsCompleted());
    EXPECT_THROW(delayed.GetResult(), OperationCanceledException);

    Task<> nextFrame = [](CancellationToken token) -> Task<> {
        co_await NextFrameAsync(token);
    }(source.Token());
    ASSERT_TRUE(nextFrame.IsCompleted());
    EXPECT_THROW(nextFrame.GetResult(), OperationCanceledException);
}

TEST_F(Tasks, DelayHonoursTimeScale) {
    // At half speed a 0.1 s frame adds 0.05 s of scaled time: 0.15 s after three frames, 0.2 s
    // after four.
    Time::SetTimeScale(0.5f);
    Task<int> t = DelayedValue(0.2f, 1);
    Frames(3);
    EXPECT_FALSE(t.IsCompleted());
    Frames(1);
    EXPECT_TRUE(t.IsCompleted());
}

TEST_F(Tasks, RunOnWorkerResumesOnTheMainThreadWithTheResult) {
    std::atomic<std::thread::id> workerThread{};
    bool resumedOnMain = false;
    Task<int> t = [](std::atomic<std::thread::id>& worker, bool& onMain) -> Task<int> {
        const int v = co_await RunOnWorker([&worker] {
            worker = std::this_thread::get_id();
            return 7;
        });
        onMain = MainThread::IsMainThread();
        co_return v * 6;
    }(workerThread, resumedOnMain);
    // Waits for the worker's function, so the thread id is set before it is read. The coroutine
    // itself is still suspended, because its continuation needs a frame.
    WorkerPool::WaitIdle();
    EXPECT_NE(workerThread.load(), std::this_thread::get_id());
    EXPECT_FALSE(t.IsCompleted());  // resumes in the frame's posts
    Frames(1);
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_TRUE(resumedOnMain);
    EXPECT_EQ(t.GetResult(), 42);
}

TEST_F(Tasks, RunOnWorkerRethrowsTheWorkersException) {
    Task<> t = []() -> Task<> {
        co_await RunOnWorker([] { throw std::runtime_error("worker broke"); });
    }();
    WorkerPool::WaitIdle();
    Frames(1);
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_THROW(t.GetResult(), std::runtime_error);
    // An exception that has a task to carry it is not logged as well.
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(Tasks, FireAndForgetKeepsItselfAlive) {
    int done = 0;
    [](int& done) -> Task<> {
        co_await NextFrameAsync();
        co_await Delay(0.1f);
        ++done;
    }(done);  // the Task is dropped at once
    // Nobody holds the task, so the pending wait has to keep the coroutine alive. The next-frame
    // wait and the 0.1 s delay fit into three frames, and `done` shows the body finished once.
    Frames(3);
    EXPECT_EQ(done, 1);
}

TEST_F(Tasks, AwaitsASceneLoad) {
    // The builder is registered before the load that asks for this path. The scene's name is the
    // file name without folder and extension, "Task", and the scene is already active when the
    // coroutine resumes.
    SceneManager::RegisterSceneBuilder("Scenes/Task.scene", [](Scene&) {});
    Task<std::string> t = []() -> Task<std::string> {
        co_await SceneManager::LoadSceneAsync("Scenes/Task.scene");
        co_return SceneManager::GetActiveScene().name();
    }();
    Frames(1);
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.GetResult(), "Task");
}

TEST_F(Tasks, ResetDestroysWaitingTasksAndTheirAwaiters) {
    bool outer = false, inner = false;
    Task<> t = AwaitsHolder(&outer, &inner);
    bool workerFrameGone = false;
    [](bool* gone) -> Task<> {
        Flag flag{gone};
        co_await RunOnWorker([] {});
    }(&workerFrameGone);
    Frames(1);
    EXPECT_FALSE(inner);
    EXPECT_FALSE(outer);
    Engine::Reset();
    EXPECT_TRUE(inner);
    EXPECT_TRUE(outer);
    EXPECT_TRUE(workerFrameGone);  // its resumption was posted, then dropped
    // The handle stays usable after its coroutine was destroyed, and a destroyed task does not
    // count as completed.
    EXPECT_FALSE(t.IsCompleted());
}

// Comparisons with NaN are false, so no elapsed time could ever be found to reach it. Delay
// refuses the value at the await, before any frame runs.
TEST_F(Tasks, NaNDelayThrowsIntoTheTask) {
    Task<> t = []() -> Task<> { co_await Delay(std::numeric_limits<float>::quiet_NaN()); }();
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_THROW(t.GetResult(), std::invalid_argument);
}

// A default-constructed task has no coroutine behind it and never reads as completed; GetResult is
// what reports the mistake.
TEST_F(Tasks, EmptyTaskIsAnError) {
    Task<int> empty;
    EXPECT_FALSE(empty.IsCompleted());
    EXPECT_THROW(empty.GetResult(), std::logic_error);
    Task<int> t = [](Task<int> e) -> Task<int> { co_return co_await e; }(empty);
    EXPECT_THROW(t.GetResult(), std::logic_error);
}
