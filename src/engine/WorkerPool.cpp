#include "engine/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <tbb/task_arena.h>

#include "engine/Debug.h"

namespace Orvel {

namespace {

// An arena of its own with no slot kept for the calling thread, so that work
// always runs on worker threads (the main thread never picks it up while it
// waits), and a count of unfinished work for WaitIdle.
class Pool {
public:
    Pool()
        // TBB lends an arena at most one worker fewer than the machine has
        // threads (and warns when asked for more).
        : arena_(static_cast<int>(std::max(2u, std::thread::hardware_concurrency()) - 1),
                 /*reserved_for_masters=*/0) {}
    ~Pool() { WaitIdle(); }

    void Run(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            ++pending_;
        }
        arena_.enqueue([this, work = std::move(work)] {
            try {
                work();
            } catch (const std::exception& e) {
                Debug::LogError(std::string("Exception in worker-pool work: ") + e.what());
            }
            Finished();
        });
    }

    void WaitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    void Finished() {
        std::lock_guard lock(mutex_);
        if (--pending_ == 0) idle_.notify_all();
    }

    tbb::task_arena arena_;
    std::mutex mutex_;
    std::condition_variable idle_;
    size_t pending_ = 0;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

}  // namespace

void WorkerPool::Run(std::function<void()> work) {
    if (!work) throw std::invalid_argument("WorkerPool::Run: no work given");
    ThePool().Run(std::move(work));
}

void WorkerPool::WaitIdle() {
    ThePool().WaitIdle();
}

}  // namespace Orvel
