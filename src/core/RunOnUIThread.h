#pragma once
#include <any>
#include <functional>
#include <memory>

#include <tbb/concurrent_queue.h>

namespace Framework {

struct SyncCallbackResult {};

// Hands work from any thread to the main thread. Lives for the whole process
// and survives restarts; it is not a pool singleton.
class RunOnUIThread {
public:
    using Callback = std::function<void(const std::any& state)>;

    // Made at first use, which is on the main thread.
    static RunOnUIThread& Instance();

    // Any thread. The callback runs on the main thread during a later frame,
    // in the order of posting. An empty callback is refused here rather than
    // failing later on the main thread.
    void Post(Callback callback, std::any state = {});
    // Nothing to release: the poster lives for the process.
    void Dispose() {}

    // Reusable result records; nothing takes one yet.
    tbb::concurrent_queue<std::unique_ptr<SyncCallbackResult>> objectPool;

    RunOnUIThread(const RunOnUIThread&) = delete;
    RunOnUIThread& operator=(const RunOnUIThread&) = delete;

private:
    RunOnUIThread() = default;
};

}  // namespace Framework
