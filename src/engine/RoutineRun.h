#pragma once

#include <coroutine>
#include <memory>

#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Scheduler.h"

namespace Orvel {
class Behaviour;
}

namespace Orvel::detail {

// One started routine: its outermost coroutine (nested ones live in its
// frame), its owner, and whether it still runs. Internal to src/engine.
class RoutineRun : public std::enable_shared_from_this<RoutineRun> {
public:
    // owner is null for a free-standing routine.
    RoutineRun(Routine routine, Behaviour* owner);
    ~RoutineRun();
    RoutineRun(const RoutineRun&) = delete;
    RoutineRun& operator=(const RoutineRun&) = delete;

    void Start();
    // Resumes the innermost suspended coroutine.
    void Resume(std::coroutine_handle<> leaf);
    // Called by the awaitables: parks the routine on the engine's lists.
    void Suspend(WaitSpec spec, std::coroutine_handle<> leaf);
    // Ends the routine now, or when it next suspends if it is running.
    void Stop();
    // The outermost coroutine reached its end.
    void MarkFinished() { finished_ = true; }

    bool done() const { return concluded_; }
    const Behaviour* owner() const { return owner_.Get(); }
    bool isFree() const { return free_; }
    // The object to name when the routine's errors are logged.
    const Object* context() const;

private:
    void Conclude();

    Routine routine_;
    Ref<Behaviour> owner_;
    bool free_;
    bool running_ = false;
    bool stopRequested_ = false;
    bool finished_ = false;
    bool concluded_ = false;
};

}  // namespace Orvel::detail
