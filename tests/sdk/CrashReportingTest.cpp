/*
 * Runs the start-up of crash reporting and the wait for the SDK against simulated platform
 * clients. A test sets up the answer, starts the task and lets Finish alternate between waiting
 * for the workers and running a frame until the task ends. GetResult then either returns quietly
 * or rethrows the failure.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/Task.h"
#include "engine/WorkerPool.h"
#include "platform/CrashReportClient.h"
#include "sdk/BridgeFixture.h"
#include "sdk/core/Utils.h"

namespace {

using Client = Platform::CrashReportClient;

class CrashReportingTest : public BridgeTest {
protected:
    // The client's state is static and outlives a test, so it is reset before and after each one.
    // The base is set up first and torn down last.
    void SetUp() override {
        BridgeTest::SetUp();
        Client::ResetForTests();
    }
    void TearDown() override {
        Client::ResetForTests();
        BridgeTest::TearDown();
    }
    // Frames until the task ends, letting the check's worker finish first; a
    // task that never ends fails the test.
    static void Finish(const Orvel::Task<void>& task) {
        for (int frame = 0; frame < 500 && !task.IsCompleted(); ++frame) {
            Orvel::WorkerPool::WaitIdle();
            Frames(1);
        }
        // A failed ASSERT returns from Finish alone, so the calling test still goes on to its next
        // line.
        ASSERT_TRUE(task.IsCompleted());
    }
};

TEST_F(CrashReportingTest, AvailableDependenciesTurnCollectionOnWithoutFatalUncaughtErrors) {
    const auto task = Utils::InitializeCrashReporting();
    // The check answers off the main thread; nothing is switched before it does.
    EXPECT_EQ(Client::CurrentLogLevel(), Client::LogLevel::Error);
    EXPECT_EQ(Client::DependencyChecks(), 1);
    EXPECT_FALSE(task.IsCompleted());
    // nullopt means that collection was not switched either way, as opposed to false.
    EXPECT_EQ(Client::IsCollectionEnabled(), std::nullopt);
    Finish(task);
    // GetResult would rethrow a failed check, so this line also asserts success.
    task.GetResult();
    EXPECT_TRUE(Client::HasDefaultInstance());
    EXPECT_EQ(Client::ReportsUncaughtExceptionsAsFatal(), false);
    EXPECT_EQ(Client::IsCollectionEnabled(), true);
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(CrashReportingTest, MissingDependenciesLogTheirStatusAndLeaveReportingOff) {
    // The status has to be in place before the task starts, because the check runs on a worker and
    // may answer at once.
    Client::SetDependencyStatus(Client::DependencyStatus::UnavailableMissing);
    const auto task = Utils::InitializeCrashlytics();
    Finish(task);
    // Missing dependencies do not fail the task: GetResult does not throw, and the one error in
    // the log tells the status.
    task.GetResult();
    EXPECT_EQ(log.errors(), std::vector<std::string>{
                                "Could not resolve all Firebase dependencies: UnavailableMissing"});
    EXPECT_FALSE(Client::HasDefaultInstance());
    EXPECT_EQ(Client::IsCollectionEnabled(), std::nullopt);
}

TEST_F(CrashReportingTest, AFailedCheckFailsTheTaskForItsAwaiter) {
    Client::SetDependencyCheckFailure("play services gone");
    const auto task = Utils::InitializeCrashlytics();
    Finish(task);
    try {
        task.GetResult();
        // FAIL records the failure and returns without throwing, so the catch below cannot swallow
        // it.
        FAIL() << "expected the check's failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "play services gone");
    }
    EXPECT_EQ(Client::IsCollectionEnabled(), std::nullopt);
}

TEST_F(CrashReportingTest, WaitingForTheSdkEndsOnceItsStatusIsNotZero) {
    Platform::SdkSimulator::SetReply("ZendriSDK", "vrk_getSdkStatus", R"({"code":1,"result":0})");
    const auto task = Utils::WaitSDKInitComplete();
    // Status 0 keeps the task waiting frame after frame. Both replies have code 1, so it is result
    // that decides.
    Frames(5);
    EXPECT_FALSE(task.IsCompleted());
    EXPECT_TRUE(Logged("当前SDK状态:0"));
    // The running task asks again, so it picks up the changed reply and ends on the 2.
    Platform::SdkSimulator::SetReply("ZendriSDK", "vrk_getSdkStatus", R"({"code":1,"result":2})");
    Finish(task);
    // Each test asks twice: once for the log line, once for the answer.
    EXPECT_EQ(Platform::SdkSimulator::Requests("ZendriSDK", "vrk_getSdkStatus").size() % 2, 0u);
}

}  // namespace
