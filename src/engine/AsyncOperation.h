#pragma once

#include <coroutine>
#include <memory>
#include <string>

namespace Orvel {

namespace detail {
struct OperationState {
    bool done = false;
    float progress = 0;
    std::string error;  // empty when the operation succeeded
};
}  // namespace detail

// Progress of something the engine finishes in a later frame (a scene load).
// Copies share the same operation. Awaitable from routines and tasks.
class AsyncOperation {
public:
    AsyncOperation() : state_(std::make_shared<detail::OperationState>()) {}

    bool isDone() const { return state_->done; }
    float progress() const { return state_->progress; }
    // Why the operation failed; empty when it succeeded or is still running.
    const std::string& error() const { return state_->error; }

    // Awaiting from a task (routines have their own form).
    struct TaskAwaiter {
        std::shared_ptr<detail::OperationState> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> frame) const;
        void await_resume() const noexcept {}
    };
    TaskAwaiter operator co_await() const { return {state_}; }

    const std::shared_ptr<detail::OperationState>& state() const { return state_; }

    // For the engine: settles the operation.
    void Complete(std::string error = {}) const {
        state_->error = std::move(error);
        state_->progress = 1;
        state_->done = true;
    }

private:
    std::shared_ptr<detail::OperationState> state_;
};

}  // namespace Orvel
