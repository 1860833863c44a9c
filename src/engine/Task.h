#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/CancellationToken.h"
#include "engine/Scheduler.h"

// Tasks: awaitable coroutines that resume on the main thread.
//
//   Orvel::Task<int> CountAsync(Orvel::CancellationToken token) {
//       co_await Orvel::Delay(1.0f, token);
//       int n = co_await Orvel::RunOnWorker([] { return CountFiles(); });
//       co_return n;
//   }
//
// A task starts at once when called (it runs up to its first wait) and keeps
// itself alive until it ends, whether or not anyone holds the Task. An
// exception leaving the task is kept and rethrown by GetResult() and by
// whoever awaits it. Main thread only, except RunOnWorker's function.
// If the engine is reset while a task waits, its frame (and the frames of the
// tasks awaiting it) are destroyed without resuming.
namespace Orvel {

template <class T = void>
class Task;

namespace detail {

class TaskStateBase {
public:
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> awaiting;
    std::vector<std::function<void()>> callbacks;

    void ThrowIfFailed() const {
        if (error) std::rethrow_exception(error);
    }
    void ThrowIfRunning() const {
        if (!done) throw std::logic_error("The task has not completed yet");
    }
    void AddCallback(std::function<void()> callback);
    // Once the task's frame is gone: runs the callbacks, resumes the awaiting
    // coroutines and hands back the last of them to resume by transfer.
    std::coroutine_handle<> Finish() noexcept;
    // The frame was destroyed without finishing: so are the awaiting frames.
    void Abandon() noexcept;
};

template <class T>
struct TaskState : TaskStateBase {
    std::optional<T> value;
};
template <>
struct TaskState<void> : TaskStateBase {};

template <class T>
class TaskPromiseBase {
public:
    TaskPromiseBase() = default;
    TaskPromiseBase(const TaskPromiseBase&) = delete;
    ~TaskPromiseBase() {
        if (!state->done) state->Abandon();
    }

    std::suspend_never initial_suspend() const noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> frame) const noexcept {
            auto state = frame.promise().state;
            state->done = true;
            frame.destroy();
            return state->Finish();
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { state->error = std::current_exception(); }

    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
};

template <class T>
struct TaskPromise : TaskPromiseBase<T> {
    Task<T> get_return_object();
    template <class U>
    void return_value(U&& value) {
        this->state->value.emplace(std::forward<U>(value));
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
    Task<void> get_return_object();
    void return_void() const noexcept {}
};

}  // namespace detail

template <class T>
class Task {
public:
    using promise_type = detail::TaskPromise<T>;

    // An empty task: never completes; awaiting it is an error.
    Task() = default;

    bool IsCompleted() const { return state_ && state_->done; }
    // The result (a copy), or the task's exception rethrown; std::logic_error
    // while the task still runs.
    T GetResult() const {
        if (!state_) throw std::logic_error("The task is empty");
        state_->ThrowIfRunning();
        state_->ThrowIfFailed();
        if constexpr (!std::is_void_v<T>) return *state_->value;
    }
    // For host code that does not await: runs when the task ends, at once when
    // it already has. Exceptions (std::exception) from the callback are logged.
    void OnCompleted(std::function<void()> callback) const {
        if (!state_) throw std::logic_error("The task is empty");
        state_->AddCallback(std::move(callback));
    }

    struct Awaiter {
        std::shared_ptr<detail::TaskState<T>> state;
        bool await_ready() const noexcept { return !state || state->done; }
        void await_suspend(std::coroutine_handle<> frame) const {
            state->awaiting.push_back(frame);
        }
        T await_resume() const {
            if (!state) throw std::logic_error("Awaiting an empty task");
            state->ThrowIfFailed();
            if constexpr (!std::is_void_v<T>) return *state->value;
        }
    };
    Awaiter operator co_await() const { return {state_}; }

private:
    friend struct detail::TaskPromise<T>;
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::TaskState<T>> state_;
};

namespace detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() {
    return Task<T>(this->state);
}
inline Task<void> TaskPromise<void>::get_return_object() {
    return Task<void>(this->state);
}

// Waits on the engine's lists; a cancelled token ends the wait with
// OperationCanceledException.
struct EngineWait {
    WaitSpec spec;
    bool await_ready() const noexcept { return spec.token.IsCancellationRequested(); }
    void await_suspend(std::coroutine_handle<> frame) const { ScheduleTask(spec, frame); }
    void await_resume() const { spec.token.ThrowIfCancellationRequested(); }
};

template <class R>
struct WorkerResult {
    std::optional<R> value;
    std::exception_ptr error;
};
template <>
struct WorkerResult<void> {
    std::exception_ptr error;
};

// Runs `work` on the worker pool, then resumes `frame` on the main thread.
void RunOnWorkerThenResume(std::function<void()> work, std::coroutine_handle<> frame);

template <class F>
struct WorkerWait {
    using R = std::invoke_result_t<F&>;

    F fn;
    std::shared_ptr<WorkerResult<R>> result = std::make_shared<WorkerResult<R>>();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> frame) {
        RunOnWorkerThenResume(
            [fn = std::move(fn), result = result]() mutable {
                // Everything is caught to be rethrown on the main thread, in
                // the awaiting task (await_resume); nothing is swallowed.
                try {
                    if constexpr (std::is_void_v<R>)
                        fn();
                    else
                        result->value.emplace(fn());
                } catch (...) {
                    result->error = std::current_exception();
                }
            },
            frame);
    }
    R await_resume() {
        if (result->error) std::rethrow_exception(result->error);
        if constexpr (!std::is_void_v<R>) return std::move(*result->value);
    }
};

}  // namespace detail

// Resumes in the routine phase of the first frame (from the next one) in which
// `seconds` of scaled time have passed. Cancelling the token ends the wait in
// the next routine phase with OperationCanceledException; awaiting with an
// already cancelled token throws at once.
inline detail::EngineWait Delay(float seconds, CancellationToken token = {}) {
    return {detail::WaitSpec(detail::WaitKind::Seconds, seconds, {}, std::move(token))};
}
// Resumes in the routine phase of the next frame.
inline detail::EngineWait NextFrameAsync(CancellationToken token = {}) {
    return {detail::WaitSpec(detail::WaitKind::NextFrame, 0, {}, std::move(token))};
}
// Runs fn on the worker pool and resumes on the main thread (in the frame's
// main-thread posts) with its result, or rethrows its exception there.
// g++ 12 destroys a lambda temporary with non-trivial captures twice when it
// is written inside the co_await operand; name the awaiter first:
//     auto work = Orvel::RunOnWorker([s = std::move(text)] { ... });
//     co_await work;
template <class F>
detail::WorkerWait<std::decay_t<F>> RunOnWorker(F&& fn) {
    return {std::forward<F>(fn)};
}

}  // namespace Orvel
