// The patch steps as the scripts run them: tasks started from Lua, with one
// result table through onCSReturn whatever the outcome and the merge's
// progress tables through onCSNotify.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ScriptBindings.h"
#include "core/SingletonPool.h"
#include "core/tasks/TimerMgr.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/WorkerPool.h"
#include "files/ScriptBindings.h"
#include "files/UpdateFixture.h"
#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The scripts' task class: result tables go to `results`, progress tables
// to `notes` as "cur/total" (and the table itself to `noteTables`).
constexpr const char* kScripts = R"(
results, notes, noteTables, stops, errors = {}, {}, {}, 0, {}
Task = {}
Task.__index = Task
function Task:onCSReturn(result) results[#results + 1] = result end
function Task:onCSStop() stops = stops + 1 end
function Task:onCSNotify(value)
    notes[#notes + 1] = value.cur .. "/" .. value.total
    noteTables[#noteTables + 1] = value
end
function Task:printCSTabError(text) errors[#errors + 1] = text end
function Start(tab) local task = setmetatable({}, Task); tab:_OnLuaStart(task); return task end
mgr = Host.GameUpdateMgr.Instance
function Outcome(r)
    if r.result then return r.error == nil and "ok" or "ok with an error" end
    return tostring(r.error.errorCode) .. " " .. r.error.Message
end
)";

}  // namespace

class UpdateStepsTabTest : public UpdateFixture {
public:
    void SetUp() override {
        UpdateFixture::SetUp();
        Orvel::Debug::SetOutputEnabled(false);
        Orvel::Engine::Reset();
        SingletonPool::PurgeAllInstances();
        Singleton<TimerMgr>::Instance();
        env.Register(RegisterCoreBindings);
        env.Register(RegisterUpdateBindings);
        env.SetGlobal("tree", tree());
        env.SetGlobal("updating", updating());
        env.SetGlobal("patch", files.patch());
        env.DoString(kScripts);
    }
    void TearDown() override {
        Orvel::WorkerPool::WaitIdle();
        SingletonPool::PurgeAllInstances();
        env.Dispose();
        Orvel::Engine::Reset();
        UpdateFixture::TearDown();
    }
    template <class T>
    T Eval(const std::string& code) {
        return LuaTest::Eval<T>(env, code);
    }
    // Frames until the scripts have `count` results (or give up). Each frame
    // waits for the worker jobs first, so no test depends on their speed.
    bool RunUntilResults(int count = 1) {
        for (int frame = 0; frame < 200; ++frame) {
            if (Eval<int>("return #results") >= count) return true;
            Orvel::WorkerPool::WaitIdle();
            Orvel::Engine::RunFrame(0.02f);
        }
        return false;
    }

    Lua::Env env;
};

TEST_F(UpdateStepsTabTest, UnpackReadCatalogMergeAndCopyFromTheScripts) {
    if (!HaveBsdiff()) GTEST_SKIP() << "bsdiff is not installed";
    const std::string oldText(400, 'o');
    const std::string newText = std::string(390, 'o') + "new ending";
    files.Write(files.package(), "cfg/a.txt", oldText);
    Zip(updating() + "/updating.zip",
        {{"hotfix_catalog.json",
          Catalog({Entry("cfg/a.txt", "M", Md5(newText), Md5(oldText)), Entry("b.txt", "A")})
              ->ToJson()},
         {"StreamingAssets/cfg/a.txt.diff", Diff(oldText, newText)},
         {"StreamingAssets/b.txt", "added"}});

    env.DoString(
        "task = Start(mgr:TabUncompressPatch(updating .. '/updating.zip', updating .. "
        "'/updating'))");
    EXPECT_EQ(Eval<int>("return #results"), 0);  // the unpack runs on a worker
    ASSERT_TRUE(RunUntilResults(1));
    EXPECT_EQ(Eval<std::string>("return Outcome(results[1])"), "ok");

    env.DoString("Start(mgr:TabReadHotFixCatalog(tree))");
    ASSERT_TRUE(RunUntilResults(2));
    EXPECT_EQ(Eval<std::string>("return results[2].to_hash"), "to-hash");

    env.DoString("Start(mgr:TabGenerateFilesToMergeNewThread(tree, results[2]))");
    ASSERT_TRUE(RunUntilResults(3));
    EXPECT_EQ(Eval<std::string>("return Outcome(results[3])"), "ok");
    EXPECT_EQ(Eval<std::string>("return table.concat(notes, ' ')"), "0/1 1/1");
    EXPECT_TRUE(Eval<bool>("return noteTables[1] == noteTables[2]"));
    EXPECT_TRUE(Logged("合并开始"));
    EXPECT_TRUE(Logged("合并结束"));

    env.DoString("Start(mgr:TabGenerateFilesToMerge(tree, results[2]))");
    ASSERT_TRUE(RunUntilResults(4));
    EXPECT_EQ(Eval<std::string>("return Outcome(results[4])"), "ok");

    env.DoString("Start(mgr:TabCopyMergedFilesToHotfix(tree, patch))");
    ASSERT_TRUE(RunUntilResults(5));
    EXPECT_EQ(Eval<std::string>("return Outcome(results[5])"), "ok");
    EXPECT_EQ(ScratchDir::Read(files.patch() + "/cfg/a.txt"), newText);
    EXPECT_EQ(ScratchDir::Read(files.patch() + "/b.txt"), "added");
    EXPECT_EQ(Eval<int>("return stops + #errors"), 0);
}

TEST_F(UpdateStepsTabTest, AFailedStepStillDeliversItsResultTable) {
    files.Write(updating(), "updating.zip", "not a zip at all");
    env.DoString(
        "Start(mgr:TabUncompressPatch(updating .. '/updating.zip', updating .. '/updating'))");
    env.DoString("Start(mgr:TabCopyMergedFilesToHotfix(tree, patch))");
    ASSERT_TRUE(RunUntilResults(2));
    // The copy runs on the main thread and ends first.
    EXPECT_EQ(Eval<int>("return results[1].error.errorCode"),
              static_cast<int>(UpdateExceptionCode::Other));
    EXPECT_EQ(Eval<int>("return results[2].error.errorCode"),
              static_cast<int>(UpdateExceptionCode::UnZipPatchError));
    EXPECT_EQ(Eval<int>("return Host.UpdateExceptionCode.UnZipPatchError"),
              static_cast<int>(UpdateExceptionCode::UnZipPatchError));
    EXPECT_FALSE(Eval<bool>("return results[2].result"));
    EXPECT_NE(Eval<std::string>("return results[2].error.Message"), "");
}

TEST_F(UpdateStepsTabTest, AMergeWithoutModifiedFilesReportsOnceAndSucceeds) {
    env.DoString(
        "local c = Host.HotfixCatalog() c.files = {} "
        "Start(mgr:TabGenerateFilesToMergeNewThread(tree, c))");
    ASSERT_TRUE(RunUntilResults(1));
    EXPECT_EQ(Eval<std::string>("return Outcome(results[1])"), "ok");
    EXPECT_EQ(Eval<std::string>("return table.concat(notes, ' ')"), "0/0");
}

TEST_F(UpdateStepsTabTest, AMissingCatalogGoesToTheErrorReportWithoutOutput) {
    env.DoString("Start(mgr:TabReadHotFixCatalog(tree))");
    EXPECT_EQ(Eval<int>("return #results"), 0);
    EXPECT_EQ(Eval<int>("return stops"), 1);
    EXPECT_EQ(Eval<int>("return #errors"), 1);
}

TEST_F(UpdateStepsTabTest, ACancelledUnpackRunsToItsEndWithoutCallingBack) {
    Zip(updating() + "/updating.zip", {{"StreamingAssets/b.txt", "added"}});
    env.DoString(
        "local tab = mgr:TabUncompressPatch(updating .. '/updating.zip', updating .. "
        "'/updating') Start(tab) tab:_OnLuaStop()");
    for (int frame = 0; frame < 200 && !fs::exists(tree() + "/b.txt"); ++frame) {
        Orvel::WorkerPool::WaitIdle();
        Orvel::Engine::RunFrame(0.02f);
    }
    EXPECT_EQ(ScratchDir::Read(tree() + "/b.txt"), "added");
    Orvel::Engine::RunFrame(0.02f);
    EXPECT_EQ(Eval<int>("return #results + stops"), 0);
}

// Once the scripts cancelled the merge its progress reaches nobody: the step
// runs to its end instead of failing in a callback without its task table.
TEST_F(UpdateStepsTabTest, ACancelledMergeRunsToItsEndWithoutReportingProgress) {
    if (!HaveBsdiff()) GTEST_SKIP() << "bsdiff is not installed";
    const std::string oldText(400, 'o');
    const std::string newText = std::string(390, 'o') + "new ending";
    std::vector<std::shared_ptr<HotfixFileDesc>> entries;
    for (const std::string name : {"cfg/a.txt", "cfg/b.txt"}) {
        files.Write(files.package(), name, oldText);
        files.Write(tree(), name + ".diff", Diff(oldText, newText));
        entries.push_back(Entry(name, "M", Md5(newText), Md5(oldText)));
    }
    Catalog(entries)->WriteToFile(catalogPath());
    env.SetGlobal("catalogPath", catalogPath());
    env.DoString(R"(
        function Task:onCSNotify(value) self.cur = value.cur end
        local tab = mgr:TabGenerateFilesToMergeNewThread(tree, Host.HotfixCatalog.ReadFormFile(catalogPath))
        Start(tab)
        tab:_OnLuaStop()
    )");
    for (int frame = 0; frame < 200 && !fs::exists(tree() + "/cfg/b.txt"); ++frame) {
        Orvel::WorkerPool::WaitIdle();
        Orvel::Engine::RunFrame(0.02f);
    }
    EXPECT_EQ(ScratchDir::Read(tree() + "/cfg/b.txt"), newText);
    Orvel::Engine::RunFrame(0.02f);
    EXPECT_EQ(Eval<int>("return #results + stops + #errors"), 0);
    EXPECT_TRUE(LinesStartingWith("<color=#ff0000>[热更日志]").empty());
}

TEST_F(UpdateStepsTabTest, TheScriptsGetThreeVersionsAndTheStartUp) {
    env.DoString("mgr:Initialize()");
    EXPECT_TRUE(Logged("[热更日志] 初始化完成"));
    EXPECT_EQ(
        Eval<std::string>("local app, patch, cur = mgr:GetAllVersions() "
                          "return app.Oringin .. ' ' .. tostring(patch) .. ' ' .. cur.Version"),
        "stream nil 1.2.3");
    EXPECT_EQ(Eval<std::string>("return mgr:GetPlatformName() .. tostring(mgr.UpdateEnabled)"),
              "Androidtrue");
}
