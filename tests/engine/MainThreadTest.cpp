/*
 * Shows that callbacks posted to MainThread from any thread wait in a queue and run in posting
 * order on the main thread when a frame is run. It also covers posts made while the queue is being
 * drained, failing posts and worker jobs, and the emptying of the queue by a reset.
 */
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "engine/MainThread.h"
#include "engine/WorkerPool.h"

using namespace Orvel;

using MainThreadPosts = EngineTest;

TEST_F(MainThreadPosts, PostsFromWorkersRunOnTheMainThreadInOrder) {
    EXPECT_TRUE(MainThread::IsMainThread());
    std::vector<int> order;
    // Starts as true, so the check below passes only if the worker really ran and wrote false.
    std::atomic<bool> workerWasMain{true};
    bool allOnMain = true;
    WorkerPool::Run([&] {
        workerWasMain = MainThread::IsMainThread();
        for (int i = 0; i < 100; ++i)
            MainThread::Post([&, i] {
                allOnMain = allOnMain && MainThread::IsMainThread();
                order.push_back(i);
            });
    });
    WorkerPool::WaitIdle();
    EXPECT_FALSE(workerWasMain);
    EXPECT_TRUE(order.empty());  // nothing runs before a frame
    Frames(1);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_TRUE(allOnMain);
}

TEST_F(MainThreadPosts, PostMadeWhileDrainingWaitsForTheNextFrame) {
    int runs = 0;
    // Each run posts itself again. If the drain took new posts in the same frame it would never
    // end; so three frames give exactly three runs.
    std::function<void()> again = [&] {
        ++runs;
        MainThread::Post(again);
    };
    MainThread::Post(again);
    Frames(3);
    EXPECT_EQ(runs, 3);
}

TEST_F(MainThreadPosts, FailingPostIsLoggedAndOthersRun) {
    int ran = 0;
    MainThread::Post([] { throw std::runtime_error("post failed"); });
    MainThread::Post([&] { ++ran; });
    Frames(1);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(log.HasError("post failed"));
    EXPECT_THROW(MainThread::Post(nullptr), std::invalid_argument);
}

TEST_F(MainThreadPosts, ManyThreadsPostingKeepEachThreadsOrder) {
    constexpr int kThreads = 8, kPosts = 500;
    // Sized before the threads start and filled only by the posts, which run on the main thread,
    // so it needs no lock.
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i) MainThread::Post([&, t, i] { seen[t].push_back(i); });
        });
    for (auto& th : threads) th.join();
    Frames(1);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPosts));
        for (int i = 0; i < kPosts; ++i) EXPECT_EQ(seen[t][i], i);
    }
}

TEST_F(MainThreadPosts, ResetDropsPendingPosts) {
    int ran = 0;
    MainThread::Post([&] { ++ran; });
    // The reset comes between the post and the frame, so the callback must never run.
    Engine::Reset();
    Frames(1);
    EXPECT_EQ(ran, 0);
}

TEST_F(MainThreadPosts, WorkerExceptionIsLogged) {
    WorkerPool::Run([] { throw std::runtime_error("worker failed"); });
    WorkerPool::WaitIdle();
    EXPECT_TRUE(log.HasError("worker failed"));
}
