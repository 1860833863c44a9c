#pragma once

#include <functional>

namespace Orvel {

// Background work on the shared thread pool. An exception (std::exception)
// leaving the work is logged on the error channel. Work must not call into
// the engine's objects or Lua: hand results back with MainThread::Post.
class WorkerPool {
public:
    WorkerPool() = delete;

    static void Run(std::function<void()> work);
    // How many pieces of work run at the same time: one per CPU the process
    // may use (its affinity mask), at least one.
    static int Concurrency();
    // Blocks until all work run so far (and work it started) has finished.
    // Not from inside the pool's own work.
    static void WaitIdle();
};

}  // namespace Orvel
