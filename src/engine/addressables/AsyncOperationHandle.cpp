/*
 * Settles catalog operations and reports them to whoever waits. Complete stores the outcome once
 * and runs the callbacks collected by AddCompleted, while AwaitOperation lets a coroutine poll the
 * same flags through the engine's scheduler.
 */
#include "engine/addressables/AsyncOperationHandle.h"

#include "engine/SceneManager.h"
#include "engine/Scheduler.h"
#include "engine/addressables/AddressablesImpl.h"

namespace Orvel::AddressableAssets {

namespace detail {

void OperationCore::AddCompleted(std::function<void()> callback) {
    if (done) {
        callback();
        return;
    }
    completed.push_back(std::move(callback));
}

void OperationCore::Complete(AsyncOperationStatus outcome, std::exception_ptr error) {
    if (done) return;
    status = outcome;
    exception = std::move(error);
    done = true;
    // A callback may add further callbacks or release the operation.
    auto callbacks = std::move(completed);
    completed.clear();
    for (auto& callback : callbacks) callback();
}

// The predicate also ends on `destroyed`, since an operation released before completion would
// otherwise leave the coroutine waiting.
void AwaitOperation(std::shared_ptr<OperationCore> op, std::coroutine_handle<> frame) {
    Orvel::detail::ScheduleTask(
        Orvel::detail::WaitSpec(Orvel::detail::WaitKind::Until, 0,
                                [op = std::move(op)] { return op->done || op->destroyed; }),
        frame);
}

}  // namespace detail

std::string ExceptionText(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        // Only the catalog's own failures are stored here; anything else has no text.
        return "unknown error";
    }
}

Scene* SceneInstance::GetScene() const {
    if (!scene_) return nullptr;
    // An emptied scene can be reused by a later load, so the pointer alone does not identify this
    // one.
    if (AddressablesImpl::Current()->SceneOf(id_) != scene_) return nullptr;
    // scene_ is dereferenced only after it is found among the loaded scenes.
    for (Scene* loaded : SceneManager::GetLoadedScenes())
        if (loaded == scene_) return scene_->isLoaded() ? scene_ : nullptr;
    return nullptr;
}

}  // namespace Orvel::AddressableAssets
