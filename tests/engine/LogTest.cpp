/*
 * Checks the text that Debug::Format builds and the two ways a message leaves Debug: to subscribed
 * callbacks and to standard output. The fixture's `log` keeps what was delivered, while standard
 * output is captured only around the calls under test. Further cases log and unsubscribe from
 * inside a callback, log from many threads while subscribers come and go, and check Application's
 * settings and its low-memory event.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Math.h"

using namespace Orvel;

namespace {

struct Point {
    int x, y;
};
// Being streamable is all a type of the test's own needs to be formatted or logged.
std::ostream& operator<<(std::ostream& out, const Point& p) {
    return out << "(" << p.x << ", " << p.y << ")";
}

}  // namespace

TEST(DebugFormat, FillsNumberedPlaceholders) {
    struct Case {
        const char* format;
        std::string expected;
    };
    // All rows get the arguments 1, 2.5 and "three". A placeholder without a matching argument, or
    // one that is not a plain number in braces, stays as written. In "{{0}}" only the inner "{0}"
    // is replaced, which gives "{1}", and an index too large for an int is left alone instead of
    // overflowing.
    const Case cases[] = {
        {"{0} + {1} = {2}", "1 + 2.5 = three"},
        {"{2}{1}{0}", "three2.51"},
        {"{0}{0}", "11"},
        {"{3} stays", "{3} stays"},
        {"{x} {} {-1} {0", "{x} {} {-1} {0"},
        {"{{0}}", "{1}"},
        {"no placeholders", "no placeholders"},
        {"{99999999999} big", "{99999999999} big"},
        {"tail {", "tail {"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Debug::Format(c.format, 1, 2.5, "three"), c.expected) << c.format;
    EXPECT_EQ(Debug::Format("{0}", Point{3, 4}), "(3, 4)");
    EXPECT_EQ(Debug::Format("{0} {1}", true, std::string("s")), "True s");
    EXPECT_EQ(Debug::Format("{0}"), "{0}");
}

using DebugLog = EngineTest;

TEST_F(DebugLog, EveryChannelReachesCallbacksAndStandardOutput) {
    auto* obj = GameObject::Create("ctx");
    Debug::SetOutputEnabled(true);
    testing::internal::CaptureStdout();
    Debug::Log("plain");
    Debug::LogWarning(Point{1, 2}, obj);
    Debug::LogError(std::string("bad"));
    Debug::LogFormat("{0}-{1}", "a", 7);
    Debug::LogWarningFormat("w{0}", 1);
    Debug::LogErrorFormat("e{0}", 2);
    // An object logged as the message prints its name, and gets no context suffix because none was
    // passed.
    Debug::Log(obj);
    const std::string out = testing::internal::GetCapturedStdout();
    Debug::SetOutputEnabled(false);

    EXPECT_EQ(out,
              "[log] plain\n"
              "[warning] (1, 2) (context: ctx)\n"
              "[error] bad\n"
              "[log] a-7\n"
              "[warning] w1\n"
              "[error] e2\n"
              "[log] ctx\n");
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[1].message, "(1, 2)");
    EXPECT_EQ(entries[1].type, LogType::Warning);
    EXPECT_EQ(entries[2].type, LogType::Error);
    EXPECT_EQ(entries[3].message, "a-7");
    EXPECT_EQ(entries[3].type, LogType::Log);
}

TEST_F(DebugLog, SilencedOutputStillReachesCallbacks) {
    testing::internal::CaptureStdout();
    Debug::Log("quiet");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(log.entries().size(), 1u);
}

TEST_F(DebugLog, CallbackMayLogAndUnsubscribeItself) {
    int calls = 0;
    // Declared before the callback, which reads it by reference to remove itself once the id has
    // been assigned.
    int32_t id = 0;
    id = Application::AddLogMessageReceivedThreaded(
        [&](const std::string&, const std::string& stack, LogType) {
            ++calls;
            EXPECT_TRUE(stack.empty());
            Debug::Log("from inside a callback");  // not handed back to callbacks
            Application::RemoveLogMessageReceivedThreaded(id);
        });
    Debug::Log("first");
    Debug::Log("second");
    EXPECT_EQ(calls, 1);
    std::vector<std::string> seen;
    for (auto& e : log.entries()) seen.push_back(e.message);
    // The message logged from inside the callback is missing here too, since nested messages go to
    // no callback at all.
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

TEST_F(DebugLog, CallbacksFromEightThreadsWhileSubscribing) {
    constexpr int kThreads = 8;
    constexpr int kMessages = 400;
    std::atomic<int> seenByChurn{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kMessages; ++i) Debug::LogFormat("thread {0} message {1}", t, i);
        });
    }
    // Subscribers come and go while the threads log.
    std::thread churn([&] {
        // Adds and removes a subscriber for as long as the others log, so the callback list
        // changes while messages are being delivered.
        while (!stop.load()) {
            const int32_t id = Application::AddLogMessageReceivedThreaded(
                [&](const std::string&, const std::string&, LogType) { seenByChurn.fetch_add(1); });
            std::this_thread::yield();
            Application::RemoveLogMessageReceivedThreaded(id);
        }
    });
    for (auto& th : threads) th.join();
    // Set only after the logging threads have ended, so that the churn overlaps their whole run.
    stop = true;
    churn.join();

    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), static_cast<size_t>(kThreads * kMessages));
    // Each thread's messages arrive whole and in its own order.
    std::vector<int> next(kThreads, 0);
    for (auto& e : entries) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(e.message.c_str(), "thread %d message %d", &t, &i), 2) << e.message;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        // `next` holds the number expected from each thread. Threads may interleave freely, but a
        // lost, doubled or swapped message breaks the count of its own thread.
        EXPECT_EQ(i, next[t]++);
    }
    // Only an upper bound can hold, because messages logged between two subscriptions are missed.
    EXPECT_LE(seenByChurn.load(), kThreads * kMessages);
}

// Runs without the fixture, so it silences the output, resets the engine and captures the log by
// itself.
TEST(ApplicationTest, SettingsAndEvents) {
    Debug::SetOutputEnabled(false);
    Engine::Reset();
    Application::Configure({"/pkg/content", "/data/user", true, "Android"});
    EXPECT_EQ(Application::streamingAssetsPath(), "/pkg/content");
    EXPECT_EQ(Application::persistentDataPath(), "/data/user");
    EXPECT_TRUE(Application::isDebugBuild());
    EXPECT_EQ(Application::platform(), "Android");

    int lowMemory = 0;
    const int32_t id = Application::lowMemory().Add([&] { ++lowMemory; });
    // Throws after the counting listener has run; the error must end up in the log and not escape
    // SendLowMemory.
    Application::lowMemory().Add([] { throw std::runtime_error("listener failed"); });
    EngineLogCapture log;
    Engine::SendLowMemory();
    EXPECT_EQ(lowMemory, 1);
    EXPECT_TRUE(log.HasError("listener failed"));
    EXPECT_TRUE(Application::lowMemory().Remove(id));
    EXPECT_FALSE(Application::lowMemory().Remove(id));
    Engine::SendLowMemory();
    EXPECT_EQ(lowMemory, 1);

    // Replaces the paths and flags set above, so that they do not reach later tests.
    Application::Configure({});
    Engine::Reset();
    EXPECT_EQ(Application::lowMemory().size(), 0u);
}
