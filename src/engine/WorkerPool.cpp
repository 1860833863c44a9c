#include "engine/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <string>

#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/task_arena.h>

#include "engine/Debug.h"

namespace Orvel {

namespace {

// The CPUs the process may run on: TBB's default concurrency follows the
// process's affinity mask, not the machine's core count.
int UsableCpus() {
    return std::max(1, tbb::info::default_concurrency());
}

// An arena of its own with no slot kept for the calling thread, so that work
// always runs on worker threads (the main thread never picks it up while it
// waits), one worker per usable CPU, and a count of unfinished work for
// WaitIdle. TBB lends all arenas together one worker fewer than its
// parallelism limit (and warns when an arena asks for more), so the limit is
// raised by the one thread that the main thread would otherwise count for.
class Pool {
public:
    Pool()
        : workers_(UsableCpus()),
          limit_(tbb::global_control::max_allowed_parallelism,
                 static_cast<std::size_t>(workers_) + 1),
          arena_(workers_, /*reserved_for_masters=*/0) {}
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

    int Concurrency() { return arena_.max_concurrency(); }

    void WaitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    void Finished() {
        std::lock_guard lock(mutex_);
        if (--pending_ == 0) idle_.notify_all();
    }

    int workers_;
    tbb::global_control limit_;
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

int WorkerPool::Concurrency() {
    return ThePool().Concurrency();
}

void WorkerPool::WaitIdle() {
    ThePool().WaitIdle();
}

}  // namespace Orvel
