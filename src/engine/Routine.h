#pragma once

#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/AsyncOperation.h"

// Routines: C++20 coroutines that the engine resumes in later phases and
// frames, started on a behaviour (Behaviour::StartRoutine) or free-standing
// (Engine::StartRoutine).
//
//   Orvel::Routine Blink(Light* light) {
//       for (;;) {
//           light->Toggle();
//           co_await Orvel::WaitSeconds{0.5f};
//       }
//   }
//
// Inside a routine only these can be awaited: NextFrame, WaitSeconds,
// WaitUntil, WaitEndOfFrame, WaitFrameStart, another Routine (it runs at once
// and the caller goes on when it ends; its exception reaches the caller) and
// an AsyncOperation. An exception leaving the outermost routine is logged on
// the error channel and ends the routine.
namespace Orvel {

namespace detail {
class RoutineRun;
class RoutinePromise;
struct NestedRoutine;
using RoutineFrame = std::coroutine_handle<RoutinePromise>;
}  // namespace detail

// Resumes in the routine phase of the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineFrame frame) const;
    void await_resume() const noexcept {}
};

// Resumes in the routine phase of the first frame in which `seconds` of scaled
// time have passed (at the earliest the next frame).
struct WaitSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineFrame frame) const;
    void await_resume() const noexcept {}
};

// Resumes in the routine phase of the first frame, from the next one on, in
// which the condition holds. A condition that throws ends the routine with a
// logged error.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineFrame frame);
    void await_resume() const noexcept {}
};

// Resumes at the end of the current frame, after rendering; awaited at the
// end of a frame or between frames, at the end of the next one.
struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineFrame frame) const;
    void await_resume() const noexcept {}
};

// Resumes at the start of the next frame, before input and updates.
struct WaitFrameStart {
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineFrame frame) const;
    void await_resume() const noexcept {}
};

// The coroutine type of a routine. A routine does not run until started or
// awaited; an unstarted one is simply dropped.
class Routine {
public:
    using promise_type = detail::RoutinePromise;

    Routine() = default;
    Routine(Routine&& other) noexcept : frame_(std::exchange(other.frame_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    ~Routine();

    explicit operator bool() const { return static_cast<bool>(frame_); }

private:
    friend class detail::RoutinePromise;
    friend class detail::RoutineRun;
    friend struct detail::NestedRoutine;
    explicit Routine(detail::RoutineFrame frame) : frame_(frame) {}

    detail::RoutineFrame frame_;
};

// Identifies a started routine; stays valid (and reads as not running) after
// the routine ended.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsRunning() const;

private:
    friend class Behaviour;
    friend class Engine;
    explicit RoutineHandle(std::weak_ptr<detail::RoutineRun> run) : run_(std::move(run)) {}
    std::weak_ptr<detail::RoutineRun> run_;
};

namespace detail {

struct NestedRoutine {
    Routine child;
    bool await_ready() const noexcept { return !child; }
    std::coroutine_handle<> await_suspend(RoutineFrame parent);
    void await_resume();
};

struct OperationWait {
    std::shared_ptr<OperationState> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(RoutineFrame frame) const;
    void await_resume() const noexcept {}
};

template <class A>
concept RoutineAwaitable = std::same_as<std::remove_cvref_t<A>, NextFrame> ||
    std::same_as<std::remove_cvref_t<A>, WaitSeconds> ||
    std::same_as<std::remove_cvref_t<A>, WaitUntil> ||
    std::same_as<std::remove_cvref_t<A>, WaitEndOfFrame> ||
    std::same_as<std::remove_cvref_t<A>, WaitFrameStart> ||
    std::same_as<std::remove_cvref_t<A>, AsyncOperation> ||
    (std::same_as<std::remove_cvref_t<A>, Routine> && !std::is_lvalue_reference_v<A>);

class RoutinePromise {
public:
    Routine get_return_object() noexcept { return Routine(RoutineFrame::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(RoutineFrame frame) const noexcept;
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception();

    NextFrame await_transform(NextFrame a) const noexcept { return a; }
    WaitSeconds await_transform(WaitSeconds a) const noexcept { return a; }
    WaitUntil await_transform(WaitUntil a) const noexcept { return a; }
    WaitEndOfFrame await_transform(WaitEndOfFrame a) const noexcept { return a; }
    WaitFrameStart await_transform(WaitFrameStart a) const noexcept { return a; }
    NestedRoutine await_transform(Routine&& child) const noexcept { return {std::move(child)}; }
    OperationWait await_transform(const AsyncOperation& op) const { return {op.state()}; }
    // Tasks and other awaitables cannot be awaited inside a routine: the
    // engine could not stop the routine while they hold it.
    template <class A>
    requires(!RoutineAwaitable<A>) void await_transform(A&&) = delete;

    RoutineRun* run = nullptr;
    RoutineFrame parent;       // the routine awaiting this one, when nested
    std::exception_ptr error;  // handed to the parent of a nested routine
};

}  // namespace detail
}  // namespace Orvel
