/*
 * Drives a started routine from one wait to the next. Each awaitable hands the scheduler a wait
 * and the innermost frame, and Resume later continues that frame directly. Nested routines share
 * the run of their parent and pass control back to it when they end. However a run ends, by
 * finishing, by an exception or by Stop, it goes through Conclude once, which takes it off its
 * owner's list and destroys the frame.
 */
#include "engine/Routine.h"

#include "engine/Behaviour.h"
#include "engine/Debug.h"
#include "engine/RoutineRun.h"
#include "engine/World.h"

namespace Orvel {

namespace detail {

RoutineRun::RoutineRun(Routine routine, Behaviour* owner)
    : routine_(std::move(routine)), owner_(owner), free_(owner == nullptr) {
    routine_.frame_.promise().run = this;
}

RoutineRun::~RoutineRun() = default;

const Object* RoutineRun::context() const {
    return owner_.Get();
}

void RoutineRun::Start() {
    Resume(routine_.frame_);
}

void RoutineRun::Resume(std::coroutine_handle<> leaf) {
    if (concluded_) return;
    auto self = shared_from_this();  // concluding drops the owner's share
    struct Running {
        RoutineRun* run;
        // The count at entry is the baseline, since Resume may itself be called while another
        // exception unwinds: 1 before and 1 after is a normal return, 2 means one escaped.
        int exceptions = std::uncaught_exceptions();
        ~Running() {
            run->running_ = false;
            // Something other than a std::exception went through: the
            // coroutine cannot go on.
            if (std::uncaught_exceptions() > exceptions) run->finished_ = true;
            // Runs after control has left the coroutine, so its frame is suspended and can be
            // destroyed.
            if (run->finished_ || run->stopRequested_) run->Conclude();
        }
    } running{this};
    running_ = true;
    leaf.resume();
}

void RoutineRun::Suspend(WaitSpec spec, std::coroutine_handle<> leaf) {
    World::Get().scheduler.Add(std::move(spec), shared_from_this(), leaf);
}

void RoutineRun::Stop() {
    if (concluded_) return;
    if (running_) {
        // A routine that stops itself is still executing, and its frame must not be destroyed
        // then. It goes on to its next suspension, where Resume concludes it.
        stopRequested_ = true;
        return;
    }
    Conclude();
}

void RoutineRun::Conclude() {
    if (concluded_) return;
    concluded_ = true;
    auto self = shared_from_this();
    if (free_)
        World::Get().ForgetFreeRoutine(this);
    else if (Behaviour* owner = owner_.Get())
        owner->Forget(this);
    // Destroying the frame runs the routine's destructors, which may reach
    // back into the engine; the run is already off every list.
    Routine finished = std::move(routine_);
}

std::coroutine_handle<> NestedRoutine::await_suspend(RoutineFrame parent) {
    auto& promise = child.frame_.promise();
    // Copied at each level, so a wait in a deeply nested routine reaches the outermost run.
    promise.run = parent.promise().run;
    promise.parent = parent;
    return child.frame_;
}

void NestedRoutine::await_resume() {
    // An empty routine is ready at once and has no promise to read.
    if (!child) return;
    if (auto error = child.frame_.promise().error) std::rethrow_exception(error);
}

void OperationWait::await_suspend(RoutineFrame frame) const {
    // The condition holds its own share of the state, so the state lasts as long as the wait.
    frame.promise().run->Suspend(
        WaitSpec(WaitKind::Until, 0, [state = state] { return state->done; }), frame);
}

std::coroutine_handle<> RoutinePromise::FinalAwaiter::await_suspend(
    RoutineFrame frame) const noexcept {
    auto& promise = frame.promise();
    if (promise.parent) return promise.parent;
    promise.run->MarkFinished();
    // The outermost routine has nowhere to go on, so control returns to Resume, which concludes
    // the run.
    return std::noop_coroutine();
}

void RoutinePromise::unhandled_exception() {
    if (parent) {
        // Kept until the parent resumes and await_resume rethrows it there.
        error = std::current_exception();
        return;
    }
    try {
        // Rethrown to sort it by type: what is not a std::exception passes this handler and leaves
        // through Resume.
        throw;
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Unhandled routine exception: ") + e.what(), run->context());
    }
}

}  // namespace detail

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (frame_) frame_.destroy();
        frame_ = std::exchange(other.frame_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (frame_) frame_.destroy();
}

bool RoutineHandle::IsRunning() const {
    auto run = run_.lock();
    return run && !run->done();
}

void NextFrame::await_suspend(detail::RoutineFrame frame) const {
    frame.promise().run->Suspend(detail::WaitSpec(detail::WaitKind::NextFrame), frame);
}

void WaitSeconds::await_suspend(detail::RoutineFrame frame) const {
    frame.promise().run->Suspend(detail::WaitSpec(detail::WaitKind::Seconds, seconds), frame);
}

void WaitUntil::await_suspend(detail::RoutineFrame frame) {
    frame.promise().run->Suspend(detail::WaitSpec(detail::WaitKind::Until, 0, std::move(condition)),
                                 frame);
}

void WaitEndOfFrame::await_suspend(detail::RoutineFrame frame) const {
    frame.promise().run->Suspend(detail::WaitSpec(detail::WaitKind::EndOfFrame), frame);
}

void WaitFrameStart::await_suspend(detail::RoutineFrame frame) const {
    frame.promise().run->Suspend(detail::WaitSpec(detail::WaitKind::FrameStart), frame);
}

}  // namespace Orvel
