/*
 * Passes callables from any thread through a concurrent queue to whichever thread calls Drain. A
 * count of finished pushes, less the count of items taken, limits each drain, so both Drain and
 * Clear must count every item they pop. The main thread's identity is kept separately and is not
 * checked by Drain.
 */
#include "engine/MainThread.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include <tbb/concurrent_queue.h>

#include "engine/Debug.h"

namespace Orvel {

namespace {

struct PostQueue {
    tbb::concurrent_queue<std::function<void()>> queue;
    // Counted after each push, so a drain runs only what was fully posted
    // before it began; posts made while it runs wait for the next frame.
    std::atomic<uint64_t> posted{0};
    uint64_t taken = 0;  // main thread only
};

PostQueue& Posts() {
    static PostQueue posts;
    return posts;
}

// The default id belongs to no running thread, so IsMainThread answers false everywhere until one
// is bound.
std::atomic<std::thread::id> mainThread{};

}  // namespace

void MainThread::Post(std::function<void()> work) {
    if (!work) throw std::invalid_argument("MainThread::Post: no work given");
    auto& posts = Posts();
    posts.queue.push(std::move(work));
    posts.posted.fetch_add(1, std::memory_order_release);
}

bool MainThread::IsMainThread() {
    return mainThread.load() == std::this_thread::get_id();
}

void MainThread::Bind() {
    mainThread.store(std::this_thread::get_id());
}

void MainThread::BindIfUnbound() {
    std::thread::id none{};
    mainThread.compare_exchange_strong(none, std::this_thread::get_id());
}

void MainThread::Drain() {
    auto& posts = Posts();
    // With 5 posted and 3 taken, this drain runs 2; a post made by either of them raises the count
    // to 6 but not this limit.
    const uint64_t available = posts.posted.load(std::memory_order_acquire) - posts.taken;
    std::function<void()> work;
    for (uint64_t i = 0; i < available && posts.queue.try_pop(work); ++i) {
        ++posts.taken;
        try {
            work();
        } catch (const std::exception& e) {
            Debug::LogError(std::string("Exception in a main-thread post: ") + e.what());
        }
        // Destroys the callable and its captures now, also after an exception, instead of keeping
        // them until the next pop.
        work = nullptr;
    }
}

void MainThread::Clear() {
    auto& posts = Posts();
    std::function<void()> work;
    while (posts.queue.try_pop(work)) {
        ++posts.taken;
        work = nullptr;
    }
}

}  // namespace Orvel
