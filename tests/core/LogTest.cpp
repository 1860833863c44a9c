/*
 * Checks that each log operation obeys its own switch and reaches the right engine channel with
 * the right text. Cases() pairs every tested operation with its switch and expected result, and
 * one test runs each twice: with only that switch on, then with only that switch off. A LogCapture
 * in the fixture records what gets through. The switches are shared by the whole process, so they
 * are turned back on after each test.
 */
#include "core/Log.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/LogCapture.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace {

using Orvel::LogType;
using Switch = std::atomic<bool>;

// An empty channel means that nothing may be written even with the switch on; the expected text is
// then not looked at. The context is passed in at the call, because the object is created by the
// fixture.
struct LogCase {
    const char* name;
    Switch* flag;  // null: no switch lets it write
    std::function<void(const Orvel::Object* context)> write;
    std::optional<LogType> channel;
    std::string expected;
};

// SetAll works from this list, so a switch missing here would keep its old state and could not be
// shown to be independent of the others.
std::vector<Switch*> AllSwitches() {
    return {&Common::Log::EnableLogTrace, &Common::Log::EnableLogDebug,
            &Common::Log::EnableLogInfo,  &Common::Log::EnableLogWarning,
            &Common::Log::EnableLogError, &Common::Log::EnableLogFatal};
}

std::vector<LogCase> Cases() {
    using L = Common::Log;
    // Fatal shares the Error channel, and FatalFormat is expected to write nothing. "{1}{0}" with
    // x and y gives "yx", which shows that arguments are chosen by index and not by order.
    return {
        {"Trace", &L::EnableLogTrace, [](auto) { L::Trace("t"); }, LogType::Log, "t"},
        {"Debug text", &L::EnableLogDebug, [](auto) { L::Debug("d"); }, LogType::Log, "d"},
        {"Debug object", &L::EnableLogDebug, [](auto) { L::Debug(42); }, LogType::Log, "42"},
        {"Debug context", &L::EnableLogDebug, [](auto c) { L::Debug("dc", c); }, LogType::Log,
         "dc"},
        {"Info text", &L::EnableLogInfo, [](auto) { L::Info("i"); }, LogType::Log, "i"},
        {"Info context", &L::EnableLogInfo, [](auto c) { L::Info("ic", c); }, LogType::Log, "ic"},
        {"Warning text", &L::EnableLogWarning, [](auto) { L::Warning("w"); }, LogType::Warning,
         "w"},
        {"Warning context", &L::EnableLogWarning, [](auto c) { L::Warning("wc", c); },
         LogType::Warning, "wc"},
        {"Error object", &L::EnableLogError, [](auto) { L::Error(2.5); }, LogType::Error, "2.5"},
        {"Error context", &L::EnableLogError, [](auto c) { L::Error("ec", c); }, LogType::Error,
         "ec"},
        {"Fatal", &L::EnableLogFatal, [](auto) { L::Fatal("f"); }, LogType::Error, "f"},
        {"TraceFormat", &L::EnableLogTrace, [](auto) { L::TraceFormat("{0}-{1}", "a", 1); },
         LogType::Log, "a-1"},
        {"DebugFormat", &L::EnableLogDebug, [](auto) { L::DebugFormat("{1}{0}", "x", "y"); },
         LogType::Log, "yx"},
        {"InfoFormat", &L::EnableLogInfo, [](auto) { L::InfoFormat("n={0}", 7); }, LogType::Log,
         "n=7"},
        {"WarningFormat", &L::EnableLogWarning, [](auto) { L::WarningFormat("w{0}", 1); },
         LogType::Warning, "w1"},
        {"ErrorFormat", &L::EnableLogError, [](auto) { L::ErrorFormat("e{0}", 2); }, LogType::Error,
         "e2"},
        {"FatalFormat", &L::EnableLogFatal, [](auto) { L::FatalFormat("f{0}", 3); }, std::nullopt,
         ""},
    };
}

class LogSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::Engine::Reset();
        context_ = Orvel::GameObject::Create("Context");
    }
    void TearDown() override {
        // A switch left off would silence log calls in tests that run later in the same process.
        SetAll(true);
        Orvel::Engine::Reset();
    }
    static void SetAll(bool on) {
        for (Switch* flag : AllSwitches()) *flag = on;
    }

    LogCapture log_;
    Orvel::GameObject* context_ = nullptr;
};

// Each operation writes to its channel, unchanged, exactly when its own switch
// is on, whatever the other switches say.
TEST_F(LogSwitchTest, EachOperationFollowsOnlyItsOwnSwitch) {
    for (const LogCase& c : Cases()) {
        SCOPED_TRACE(c.name);

        SetAll(false);
        *c.flag = true;
        // Removes the lines of the previous case, so that the count below belongs to this call
        // alone.
        log_.Clear();
        c.write(context_);
        const std::vector<LoggedLine> onlyOwnOn = log_.Lines();
        if (c.channel) {
            // Must stop the test on failure, because the next lines read element 0.
            ASSERT_EQ(onlyOwnOn.size(), 1u);
            EXPECT_EQ(onlyOwnOn[0].type, *c.channel);
            EXPECT_EQ(onlyOwnOn[0].message, c.expected);
        } else {
            EXPECT_TRUE(onlyOwnOn.empty());
        }

        // The reverse setting: with all others on, a line here would mean that the operation
        // follows a foreign switch.
        SetAll(true);
        *c.flag = false;
        log_.Clear();
        c.write(context_);
        EXPECT_TRUE(log_.Lines().empty()) << "written with its switch off";
    }
}

TEST_F(LogSwitchTest, DebugOffLeavesInfoWriting) {
    Common::Log::EnableLogDebug = false;
    Common::Log::Debug("hidden");
    // The plain and the format variant share one switch, so both must stay silent and only the
    // Info line may arrive.
    Common::Log::DebugFormat("hidden {0}", 1);
    Common::Log::Info("shown");
    ASSERT_EQ(log_.Lines().size(), 1u);
    EXPECT_EQ(log_.Lines()[0].message, "shown");
}

}  // namespace
