/*
 * Suspends an awaiting task by scheduling its coroutine to resume once the operation is done; the
 * condition shares ownership of the state, so it outlives the AsyncOperation.
 */
#include "engine/AsyncOperation.h"

#include "engine/Scheduler.h"

namespace Orvel {

void AsyncOperation::TaskAwaiter::await_suspend(std::coroutine_handle<> frame) const {
    detail::ScheduleTask(
        detail::WaitSpec(detail::WaitKind::Until, 0, [state = state] { return state->done; }),
        frame);
}

}  // namespace Orvel
