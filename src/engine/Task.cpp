/*
 * Ends tasks and brings worker results home. A task that finishes runs its callbacks, then resumes
 * the coroutines waiting on it; one destroyed midway destroys those coroutines too. Worker jobs
 * resume their frame through a post to the main thread.
 */
#include "engine/Task.h"

#include <string>

#include "engine/Debug.h"
#include "engine/MainThread.h"
#include "engine/WorkerPool.h"

namespace Orvel::detail {

namespace {

void RunCallback(const std::function<void()>& callback) {
    // Finish is noexcept, so a std::exception let out of here would end the program.
    try {
        callback();
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Exception in a task completion callback: ") + e.what());
    }
}

}  // namespace

void TaskStateBase::AddCallback(std::function<void()> callback) {
    if (!callback) throw std::invalid_argument("Task::OnCompleted: no callback given");
    if (done)
        RunCallback(callback);
    else
        callbacks.push_back(std::move(callback));
}

std::coroutine_handle<> TaskStateBase::Finish() noexcept {
    for (auto& callback : std::exchange(callbacks, {})) RunCallback(callback);
    auto resume = std::exchange(awaiting, {});
    if (resume.empty()) return std::noop_coroutine();
    // With three waiters, two resume here and the third is returned, so it resumes by transfer
    // without nesting on this stack.
    for (size_t i = 0; i + 1 < resume.size(); ++i) resume[i].resume();
    return resume.back();
}

void TaskStateBase::Abandon() noexcept {
    for (auto frame : std::exchange(awaiting, {})) frame.destroy();
}

void RunOnWorkerThenResume(std::function<void()> work, std::coroutine_handle<> frame) {
    auto owned = std::make_shared<TaskFrame>(frame);
    WorkerPool::Run([work = std::move(work), owned]() mutable {
        work();
        // The post holds the only share: a frame whose post is dropped (the
        // engine was reset) is destroyed with it, on the main thread.
        MainThread::Post([owned = std::move(owned)] { owned->Resume(); });
    });
}

}  // namespace Orvel::detail
