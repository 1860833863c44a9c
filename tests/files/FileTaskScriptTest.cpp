// The file utilities' tasks in the hands of a script: as the asynchronous
// body of a task object, and looked at directly.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ScriptBindings.h"
#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "core/tasks/CSTab.h"
#include "core/tasks/TimerMgr.h"
#include "engine/EngineFixture.h"
#include "engine/WorkerPool.h"
#include "files/ScratchDir.h"
#include "files/ScriptBindings.h"
#include "native/LuaEnv.h"
#include "core/ScriptTaskRecorder.h"

namespace {

using Calls = std::vector<std::string>;

constexpr const char* kTaskGlobals = R"(
files = Host.Framework.FileUtils
)";

// Scripts and assertions meet in Lua globals: the snippets leave the task object in tab, the file
// task in held and the cancellation token in heldToken, and the recorder's lines gather in calls.
class FileTaskScriptTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Instances left by an earlier test go first, so the timer manager made on the next line
        // starts fresh.
        SingletonPool::PurgeAllInstances();
        Singleton<TimerMgr>::Instance();
        env_.Register(RegisterCoreBindings);
        env_.Register(RegisterFilesBindings);
        env_.DoString(TestScripts::kTaskRecorder);
        env_.DoString(kTaskGlobals);
        env_.SetGlobal("src", dir_.Write("a/save.dat", "level 7"));
        env_.SetGlobal("dest", dir_ / "b/save.dat");
        env_.SetGlobal("missing", dir_ / "nowhere");
        std::filesystem::create_directories(dir_.path() / "b");
    }
    void TearDown() override {
        SingletonPool::PurgeAllInstances();
        env_.Dispose();
        EngineTest::TearDown();
    }

    void Run(const std::string& code) { env_.DoString(code); }
    bool Eval(const std::string& code) { return env_.DoString(code).at(0).As<bool>(); }
    Calls TakeCalls() {
        // Taking the calls empties the list too, so the next check sees just what was recorded
        // since this one.
        Calls calls = env_.GetGlobal<Calls>("calls");
        Run("calls = {}");
        return calls;
    }
    // Frames until the file task the script holds as `held` has come back
    // from its worker.
    void FinishHeld() {
        // Waiting alone would not do: the worker's part ends in WaitIdle, but its completion needs
        // a frame to arrive. The cap of 1000 frames turns a task that hangs into a failed
        // assertion.
        for (int frame = 0; frame < 1000 && !Eval("return held.IsCompleted"); ++frame) {
            Orvel::WorkerPool::WaitIdle();
            Frames(1);
        }
        ASSERT_TRUE(Eval("return held.IsCompleted"));
    }
    // Starts a task whose body hands back `held`, made by `operation`.
    void StartWithBody(const std::string& operation, const std::string& before = "") {
        // The pieces are pasted in as Lua source, so operation and before may use t, token and the
        // globals; before runs ahead of the operation.
        Run("tab = Host.CSTab() tab.s1_async = function(t, token) heldToken = token " + before +
            " held = " + operation + " return held end tab:_OnLuaStart(NewTask('a'))");
    }

    ScratchDir dir_{"file-task-script"};
    Lua::Env env_;
};

TEST_F(FileTaskScriptTest, DeletingAMissingFolderEndsTheTaskWithoutError) {
    StartWithBody("files.DeleteDirectoryAsync(missing)");
    FinishHeld();
    Frames(1);
    EXPECT_EQ(TakeCalls(), Calls{"stop a"});
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(FileTaskScriptTest, ACopyDeliversTheResultOnceTheFileIsThere) {
    StartWithBody("files.CopyFileAsync(src, dest)", "t:output(dest)");
    EXPECT_TRUE(TakeCalls().empty()) << "the task waits for the copy";
    FinishHeld();
    Frames(1);
    EXPECT_EQ(TakeCalls(), Calls{"return a " + (dir_ / "b/save.dat")});
    EXPECT_EQ(ScratchDir::Read(dir_ / "b/save.dat"), "level 7");
}

TEST_F(FileTaskScriptTest, AFailedCopyIsReportedAndStopsTheTask) {
    // The body looks src up when it runs, so reassigning the global first is enough to make the
    // copy fail.
    Run("src = missing");
    StartWithBody("files.CopyFileAsync(src, dest)");
    FinishHeld();
    Frames(1);
    // The expected text is taken from the failed task itself, so the check does not depend on the
    // system's wording.
    const std::string failure = env_.DoString("return held.Exception").at(0).As<std::string>();
    EXPECT_TRUE(Eval("return held.IsFaulted"));
    EXPECT_EQ(TakeCalls(), (Calls{"error a CSTab Async 异常 " + failure, "stop a"}));
}

TEST_F(FileTaskScriptTest, StopDuringTheCopyCancelsTheRunAndNothingFollows) {
    struct Case {
        const char* end;
        Calls expected;
    };
    // The two endings differ in what the recorder hears: stop() reports a stop, _OnLuaStop()
    // reports nothing. Both must cancel the token.
    const Case cases[] = {{"tab:stop()", {"stop a"}}, {"tab:_OnLuaStop()", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        StartWithBody("files.CopyFileAsync(src, dest)");
        Run(c.end);
        EXPECT_EQ(TakeCalls(), c.expected);
        EXPECT_TRUE(Eval("return heldToken.IsCancellationRequested"));
        // held still completes after the cancellation; the further frames show that its late
        // completion is not passed on.
        FinishHeld();
        Frames(2);
        EXPECT_TRUE(TakeCalls().empty());
        EXPECT_EQ(env_.GetGlobal<std::shared_ptr<CSTab>>("tab")->asyncSource, nullptr);
    }
}

TEST_F(FileTaskScriptTest, ABodyReturningANumberStillFails) {
    Run("tab = Host.CSTab() tab.s1_async = function() return 42 end "
        "tab:_OnLuaStart(NewTask('a'))");
    // No frame has run: the returned value is rejected inside _OnLuaStart, with the error ahead of
    // the stop.
    EXPECT_EQ(TakeCalls(), (Calls{"error a CSTab Async 异常 the s1_async function returned number, "
                                  "not an awaitable task of the host",
                                  "stop a"}));
}

}  // namespace
