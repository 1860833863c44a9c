#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/CancellationToken.h"

// The engine's waiting lists for suspended routines and tasks. Awaitables
// register here; Engine::RunFrame resumes them in their phases. Not for use
// outside the engine's awaitables.
namespace Orvel::detail {

class RoutineRun;

// Owns a suspended task coroutine until it is resumed. A frame that is never
// resumed (the engine was reset under it) is destroyed with its owner, so
// nothing leaks.
class TaskFrame {
public:
    TaskFrame() = default;
    explicit TaskFrame(std::coroutine_handle<> frame) : frame_(frame) {}
    TaskFrame(TaskFrame&& other) noexcept : frame_(std::exchange(other.frame_, {})) {}
    TaskFrame& operator=(TaskFrame&& other) noexcept {
        if (this != &other) {
            Drop();
            frame_ = std::exchange(other.frame_, {});
        }
        return *this;
    }
    ~TaskFrame() { Drop(); }

    explicit operator bool() const { return static_cast<bool>(frame_); }
    void Resume() {
        if (auto frame = std::exchange(frame_, {})) frame.resume();
    }

private:
    void Drop() {
        if (auto frame = std::exchange(frame_, {})) frame.destroy();
    }
    std::coroutine_handle<> frame_;
};

enum class WaitKind {
    FrameStart,  // next frame's start, before the updates
    NextFrame,   // next frame's routine phase
    Seconds,     // routine phase once the scaled time has passed
    Until,       // routine phase once the condition holds (checked from the next frame)
    EndOfFrame,  // this frame's end (or the next one's when already there)
};

struct WaitSpec {
    WaitSpec() = default;
    explicit WaitSpec(WaitKind kind, float seconds = 0, std::function<bool()> until = {},
                      CancellationToken token = {})
        : kind(kind), seconds(seconds), until(std::move(until)), token(std::move(token)) {}

    WaitKind kind = WaitKind::NextFrame;
    float seconds = 0;
    std::function<bool()> until;
    CancellationToken token;  // a cancelled token ends the wait in the next routine phase
};

// What a finished wait resumes.
struct Waiter {
    WaitSpec spec;
    int64_t frame = 0;   // frame the wait began in
    double dueTime = 0;  // for Seconds
    std::shared_ptr<RoutineRun> routine;
    std::coroutine_handle<> leaf;  // the innermost routine frame to resume
    TaskFrame task;
};

class Scheduler {
public:
    void Add(WaitSpec spec, std::shared_ptr<RoutineRun> routine, std::coroutine_handle<> leaf);
    void Add(WaitSpec spec, TaskFrame task);

    void RunFrameStart() { RunSnapshot(frameStart_); }
    void RunUpdate();
    void RunEndOfFrame() { RunSnapshot(endOfFrame_); }

private:
    void Add(Waiter waiter);
    void RunSnapshot(std::vector<Waiter>& list);
    static bool Ready(Waiter& w);
    static void Resume(Waiter& w);
    static bool Dropped(const Waiter& w);

    std::vector<Waiter> frameStart_, update_, endOfFrame_;
};

// Suspends a task coroutine (any coroutine the engine may own until resumed).
void ScheduleTask(WaitSpec spec, std::coroutine_handle<> frame);

}  // namespace Orvel::detail
