#include "core/RunOnUIThread.h"

#include <stdexcept>
#include <utility>

#include "engine/MainThread.h"

namespace Framework {

RunOnUIThread& RunOnUIThread::Instance() {
    static RunOnUIThread instance;
    return instance;
}

// The engine has one main-thread queue for the whole process, so there is no
// per-poster context to remember.
void RunOnUIThread::Post(Callback callback, std::any state) {
    if (!callback) throw std::invalid_argument("RunOnUIThread::Post: no callback");
    Orvel::MainThread::Post(
        [callback = std::move(callback), state = std::move(state)] { callback(state); });
}

}  // namespace Framework
