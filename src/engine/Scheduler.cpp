/*
 * Keeps suspended routines and tasks until their phase comes, then resumes them. Both public Add
 * overloads check the wait, and the private one stamps it with the current frame and files it in
 * one of three lists. The run methods take a list's contents before walking it, so waits begun
 * during a resume go into the emptied list and cannot disturb the loop.
 */
#include "engine/Scheduler.h"

#include <cmath>
#include <iterator>
#include <stdexcept>

#include "engine/Debug.h"
#include "engine/RoutineRun.h"
#include "engine/World.h"

namespace Orvel::detail {

namespace {

// No time compares as at or past NaN, so such a wait would stay queued. Negative seconds pass and
// are due at the next frame's check.
void Validate(const WaitSpec& spec) {
    if (spec.kind == WaitKind::Seconds && std::isnan(spec.seconds))
        throw std::invalid_argument("A wait of NaN seconds never ends");
    if (spec.kind == WaitKind::Until && !spec.until)
        throw std::invalid_argument("WaitUntil needs a condition");
}

}  // namespace

void Scheduler::Add(WaitSpec spec, std::shared_ptr<RoutineRun> routine,
                    std::coroutine_handle<> leaf) {
    Validate(spec);
    Waiter w;
    w.spec = std::move(spec);
    w.routine = std::move(routine);
    w.leaf = leaf;
    Add(std::move(w));
}

void Scheduler::Add(WaitSpec spec, TaskFrame task) {
    Validate(spec);
    Waiter w;
    w.spec = std::move(spec);
    w.task = std::move(task);
    Add(std::move(w));
}

void Scheduler::Add(Waiter w) {
    const TimeState& time = World::Get().time;
    w.frame = time.frameCount;
    // A wait of 0.5 seconds begun at time 2.0 is due at 2.5. Only the Seconds kind reads this.
    w.dueTime = time.time + w.spec.seconds;
    switch (w.spec.kind) {
        case WaitKind::FrameStart:
            frameStart_.push_back(std::move(w));
            break;
        case WaitKind::EndOfFrame:
            endOfFrame_.push_back(std::move(w));
            break;
        default:
            update_.push_back(std::move(w));
    }
}

bool Scheduler::Dropped(const Waiter& w) {
    return w.routine && w.routine->done();
}

bool Scheduler::Ready(Waiter& w) {
    // Tested first, so a cancelled wait ends even in the frame it began, without calling its
    // condition.
    if (w.spec.token.IsCancellationRequested()) return true;
    const TimeState& time = World::Get().time;
    // A wait begun in frame 10 before this phase is already listed when it runs; this holds it
    // until frame 11.
    if (time.frameCount <= w.frame) return false;
    switch (w.spec.kind) {
        case WaitKind::Seconds:
            return time.time >= w.dueTime;
        case WaitKind::Until:
            return w.spec.until();
        default:
            return true;
    }
}

void Scheduler::Resume(Waiter& w) {
    if (w.routine)
        w.routine->Resume(w.leaf);
    else
        w.task.Resume();
}

void Scheduler::RunUpdate() {
    auto pending = std::exchange(update_, {});
    std::vector<Waiter> waiting;
    for (auto& w : pending) {
        // Checked just before each turn, because a routine resumed earlier in this pass may have
        // ended this one.
        if (Dropped(w)) continue;
        bool ready = false;
        try {
            ready = Ready(w);
        } catch (const std::exception& e) {
            // Only routines wait on conditions of their own.
            Debug::LogError(std::string("Exception in a WaitUntil condition: ") + e.what(),
                            w.routine ? w.routine->context() : nullptr);
            if (w.routine) w.routine->Stop();
            continue;
        }
        if (ready)
            Resume(w);
        else
            waiting.push_back(std::move(w));
    }
    // Waits begun while resuming come after those still waiting.
    waiting.insert(waiting.end(), std::make_move_iterator(update_.begin()),
                   std::make_move_iterator(update_.end()));
    update_ = std::move(waiting);
}

// Neither token nor frame is checked here: each waiter still alive is resumed. One that waits
// again for the same phase goes into the emptied list for the next run.
void Scheduler::RunSnapshot(std::vector<Waiter>& list) {
    auto pending = std::exchange(list, {});
    for (auto& w : pending)
        if (!Dropped(w)) Resume(w);
}

void ScheduleTask(WaitSpec spec, std::coroutine_handle<> frame) {
    // Checked before the frame is owned: a refused wait throws into the task.
    Validate(spec);
    World::Get().scheduler.Add(std::move(spec), TaskFrame(frame));
}

}  // namespace Orvel::detail
