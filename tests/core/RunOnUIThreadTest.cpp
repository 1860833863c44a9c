/*
 * Checks when deferred work runs relative to the engine's frames. Posted callbacks wait in a queue
 * until the main thread runs a frame, and routines resume at the point in a frame they await. The
 * tests advance frames by hand, so they can look at the state before and after each one.
 */
#include "core/RunOnUIThread.h"

#include <any>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/RoutineHelper.h"
#include "core/WaitForUpdate.h"
#include "engine/Engine.h"
#include "engine/MainThread.h"
#include "engine/Time.h"

namespace {

class LifetimeHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { Orvel::Engine::Reset(); }
    void TearDown() override { Orvel::Engine::Reset(); }
    static void Frame() { Orvel::Engine::RunFrame(1.0f / 30); }
};

TEST_F(LifetimeHelpersTest, PostFromAWorkerThreadRunsOnTheMainThreadInOrder) {
    Framework::RunOnUIThread& poster = Framework::RunOnUIThread::Instance();
    // The test's own thread runs the frames and therefore counts as the main thread.
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> received;
    bool allOnMainThread = true;

    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            poster.Post(
                [&](const std::any& state) {
                    allOnMainThread = allOnMainThread && std::this_thread::get_id() == mainThread;
                    received.push_back(std::any_cast<int>(state));
                },
                i);
        }
    });
    // Joining first guarantees that all 100 posts are queued before the frame. The vector needs no
    // lock, as the worker only posts and the callbacks fill it here.
    worker.join();
    EXPECT_TRUE(received.empty()) << "nothing runs before the main thread's next frame";

    Frame();
    ASSERT_EQ(received.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(received[i], i);
    EXPECT_TRUE(allOnMainThread);
    EXPECT_EQ(&Framework::RunOnUIThread::Instance(), &poster);
}

TEST_F(LifetimeHelpersTest, PostWithoutCallbackIsRefused) {
    EXPECT_THROW(Framework::RunOnUIThread::Instance().Post({}, 1), std::invalid_argument);
}

// The coroutine keeps a reference to the vector, which must outlive its last resumption.
Orvel::Routine RecordWaits(std::vector<std::string>& events) {
    co_await RoutineHelper::EndOfFrame;
    events.push_back("end of frame " + std::to_string(Orvel::Time::frameCount()));
    co_await WaitForUpdate{};
    events.push_back("update " + std::to_string(Orvel::Time::frameCount()));
}

TEST_F(LifetimeHelpersTest, EndOfFrameAndWaitForUpdate) {
    std::vector<std::string> events;
    // Posting makes the routine start inside a frame. Started in frame N, it passes the end of N
    // and then the update of N + 1.
    Orvel::MainThread::Post([&] { Orvel::Engine::StartRoutine(RecordWaits(events)); });
    Frame();
    const int started = Orvel::Time::frameCount();
    Frame();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "end of frame " + std::to_string(started));
    EXPECT_EQ(events[1], "update " + std::to_string(started + 1));
}

}  // namespace
