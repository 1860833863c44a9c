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
#include "platform/PlayAssetDeliveryUtils.h"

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

// Runs the real script bindings on the fixture's folders. Tests start steps with DoString, drive
// frames until the result tables arrive in Lua, then inspect them with Eval and the files on disk
// directly.
class UpdateStepsTabTest : public UpdateFixture {
public:
    // The order matters: the base class prepares the folders whose paths become Lua globals, and
    // the singletons left by an earlier test go before new ones are made.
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
        // Runs last because the scripts read Host.GameUpdateMgr.Instance as they load, which needs
        // the bindings to be registered already.
        env.DoString(kScripts);
    }
    // Worker jobs are drained first, since a running job could still use the singletons or the
    // files. The singletons then go while the Lua environment they may refer to still exists, and
    // the folders go last.
    void TearDown() override {
        Orvel::WorkerPool::WaitIdle();
        SingletonPool::PurgeAllInstances();
        env.Dispose();
        Orvel::Engine::Reset();
        UpdateFixture::TearDown();
    }
    // The code is a whole Lua chunk, so it needs its own "return" to hand a value back.
    template <class T>
    T Eval(const std::string& code) {
        return LuaTest::Eval<T>(env, code);
    }
    // Frames until the scripts have `count` results (or give up). Each frame
    // waits for the worker jobs first, so no test depends on their speed.
    bool RunUntilResults(int count = 1) {
        // The limit of 200 frames turns a result that never comes into a failed assertion instead
        // of a hang.
        for (int frame = 0; frame < 200; ++frame) {
            // The count is cumulative over the test: a second step waits for 2, not for 1 again.
            // It is checked before a frame runs, so results already delivered cost no extra frame.
            if (Eval<int>("return #results") >= count) return true;
            Orvel::WorkerPool::WaitIdle();
            Orvel::Engine::RunFrame(0.02f);
        }
        return false;
    }

    // One environment serves the whole test, so globals such as results and notes carry over from
    // one DoString to the next.
    Lua::Env env;
};

TEST_F(UpdateStepsTabTest, UnpackReadCatalogMergeAndCopyFromTheScripts) {
    if (!HaveBsdiff()) GTEST_SKIP() << "bsdiff is not installed";
    const std::string oldText(400, 'o');
    // 390 + 10 characters give the same length of 400 as the old text, so only the content and its
    // digest tell the two apart.
    const std::string newText = std::string(390, 'o') + "new ending";
    files.Write(files.package(), "cfg/a.txt", oldText);
    // A modified file (M) travels as a diff and names two digests, the new file's and that of the
    // installed copy it applies to. An added file (A) travels whole and needs neither here.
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
    // This step returns the catalog itself instead of an outcome table, and the later steps take
    // that object as results[2].
    EXPECT_EQ(Eval<std::string>("return results[2].to_hash"), "to-hash");

    env.DoString("Start(mgr:TabGenerateFilesToMergeNewThread(tree, results[2]))");
    ASSERT_TRUE(RunUntilResults(3));
    EXPECT_EQ(Eval<std::string>("return Outcome(results[3])"), "ok");
    // Only the modified file counts towards the total: one report before the work and one after
    // it. The added b.txt needs no merge.
    EXPECT_EQ(Eval<std::string>("return table.concat(notes, ' ')"), "0/1 1/1");
    // Both reports use the same Lua table, so a script that keeps it sees the latest values. The
    // notes stay distinct because they are turned into text at once.
    EXPECT_TRUE(Eval<bool>("return noteTables[1] == noteTables[2]"));
    EXPECT_TRUE(Logged("合并开始"));
    EXPECT_TRUE(Logged("合并结束"));

    // The other variant runs over a tree that is already merged, so repeating the merge must
    // succeed too.
    env.DoString("Start(mgr:TabGenerateFilesToMerge(tree, results[2]))");
    ASSERT_TRUE(RunUntilResults(4));
    EXPECT_EQ(Eval<std::string>("return Outcome(results[4])"), "ok");

    env.DoString("Start(mgr:TabCopyMergedFilesToHotfix(tree, patch))");
    ASSERT_TRUE(RunUntilResults(5));
    EXPECT_EQ(Eval<std::string>("return Outcome(results[5])"), "ok");
    EXPECT_EQ(ScratchDir::Read(files.patch() + "/cfg/a.txt"), newText);
    EXPECT_EQ(ScratchDir::Read(files.patch() + "/b.txt"), "added");
    // Neither count can be negative, so a sum of 0 proves that no step was stopped and none
    // reported a script error.
    EXPECT_EQ(Eval<int>("return stops + #errors"), 0);
}

TEST_F(UpdateStepsTabTest, AFailedStepStillDeliversItsResultTable) {
    files.Write(updating(), "updating.zip", "not a zip at all");
    env.DoString(
        "Start(mgr:TabUncompressPatch(updating .. '/updating.zip', updating .. '/updating'))");
    // Nothing has been unpacked at this point, so the copy fails as well, with the general code.
    env.DoString("Start(mgr:TabCopyMergedFilesToHotfix(tree, patch))");
    ASSERT_TRUE(RunUntilResults(2));
    // The copy runs on the main thread and ends first.
    EXPECT_EQ(Eval<int>("return results[1].error.errorCode"),
              static_cast<int>(UpdateExceptionCode::Other));
    EXPECT_EQ(Eval<int>("return results[2].error.errorCode"),
              static_cast<int>(UpdateExceptionCode::UnZipPatchError));
    // Scripts compare against this exported constant, so its number has to match the C++
    // enumerator.
    EXPECT_EQ(Eval<int>("return Host.UpdateExceptionCode.UnZipPatchError"),
              static_cast<int>(UpdateExceptionCode::UnZipPatchError));
    EXPECT_FALSE(Eval<bool>("return results[2].result"));
    EXPECT_NE(Eval<std::string>("return results[2].error.Message"), "");
}

TEST_F(UpdateStepsTabTest, AMergeWithoutModifiedFilesReportsOnceAndSucceeds) {
    // The empty list is set explicitly. The total is then 0 and a single 0/0 is reported, so a
    // script that turns progress into a fraction must allow for a zero total.
    env.DoString(
        "local c = Host.HotfixCatalog() c.files = {} "
        "Start(mgr:TabGenerateFilesToMergeNewThread(tree, c))");
    ASSERT_TRUE(RunUntilResults(1));
    EXPECT_EQ(Eval<std::string>("return Outcome(results[1])"), "ok");
    EXPECT_EQ(Eval<std::string>("return table.concat(notes, ' ')"), "0/0");
}

TEST_F(UpdateStepsTabTest, AMissingCatalogGoesToTheErrorReportWithoutOutput) {
    env.DoString("Start(mgr:TabReadHotFixCatalog(tree))");
    // The counts are read without running a frame: the step ends inside Start. RunUntilResults
    // would not help, as this failure delivers no result to wait for.
    EXPECT_EQ(Eval<int>("return #results"), 0);
    EXPECT_EQ(Eval<int>("return stops"), 1);
    EXPECT_EQ(Eval<int>("return #errors"), 1);
}

// A name leading outside does not stop the reading: the scripts get the
// catalog, and the merge and copy steps refuse it with Other.
TEST_F(UpdateStepsTabTest, ACatalogNamingAFileOutsideReadsAndTheStepsRefuseIt) {
    files.Write(tree(), "ok.txt", "good");
    // Seen from the tree, "../escape-m.bin" leads to this file. Both it and its diff exist, so a
    // merge that followed the name would find its input and change the content checked below.
    files.Write(updating() + "/updating", "escape-m.bin", "must stay");
    files.Write(updating() + "/updating", "escape-m.bin.diff", "must stay too");
    files.Write(updating() + "/updating", "hotfix_catalog.json",
                R"({"to_hash":"th","files":[{"file":"ok.txt","op":"A"},)"
                R"({"file":"../escape-m.bin","op":"M","md5":")" +
                    Md5("new") + R"(","src_md5":")" + Md5("old") + R"("}]})");

    env.DoString("Start(mgr:TabReadHotFixCatalog(tree))");
    ASSERT_TRUE(RunUntilResults(1));
    EXPECT_EQ(Eval<std::string>("return results[1]:GetFileListWithOp('M')[1]"), "../escape-m.bin");
    env.DoString("Start(mgr:TabGenerateFilesToMerge(tree, results[1]))");
    ASSERT_TRUE(RunUntilResults(2));
    env.DoString("Start(mgr:TabCopyMergedFilesToHotfix(tree, patch))");
    ASSERT_TRUE(RunUntilResults(3));

    const int other = static_cast<int>(UpdateExceptionCode::Other);
    EXPECT_EQ(Eval<int>("return results[2].error.errorCode"), other);
    EXPECT_EQ(Eval<int>("return results[3].error.errorCode"), other);
    // The refusals arrive as ordinary result tables, unlike a missing catalog, which ends in the
    // error report.
    EXPECT_EQ(Eval<int>("return stops + #errors"), 0);
    EXPECT_EQ(ScratchDir::Read(updating() + "/updating/escape-m.bin"), "must stay");
    // One bad name refuses the whole catalog: ok.txt is valid and listed first, yet it is not left
    // in the patch folder.
    EXPECT_FALSE(fs::exists(files.patch() + "/ok.txt"));
    // The same relative name, taken from the patch folder, would have landed here.
    EXPECT_FALSE(fs::exists(files.data() + "/Hotfix/escape-m.bin"));
}

TEST_F(UpdateStepsTabTest, ACancelledUnpackRunsToItsEndWithoutCallingBack) {
    Zip(updating() + "/updating.zip", {{"StreamingAssets/b.txt", "added"}});
    // Start and stop share one chunk, so no frame runs between them and the cancel comes before
    // any result can be delivered.
    env.DoString(
        "local tab = mgr:TabUncompressPatch(updating .. '/updating.zip', updating .. "
        "'/updating') Start(tab) tab:_OnLuaStop()");
    // The loop watches for the unpacked file, because a cancelled task never adds to results.
    for (int frame = 0; frame < 200 && !fs::exists(tree() + "/b.txt"); ++frame) {
        Orvel::WorkerPool::WaitIdle();
        Orvel::Engine::RunFrame(0.02f);
    }
    EXPECT_EQ(ScratchDir::Read(tree() + "/b.txt"), "added");
    // One more frame gives a late callback the chance to show up before the counts are checked.
    Orvel::Engine::RunFrame(0.02f);
    // stops stays at 0 as well: a cancel that comes from the scripts does not call onCSStop back.
    EXPECT_EQ(Eval<int>("return #results + stops"), 0);
}

// Once the scripts cancelled the merge its progress reaches nobody: the step
// runs to its end instead of failing in a callback without its task table.
TEST_F(UpdateStepsTabTest, ACancelledMergeRunsToItsEndWithoutReportingProgress) {
    if (!HaveBsdiff()) GTEST_SKIP() << "bsdiff is not installed";
    const std::string oldText(400, 'o');
    const std::string newText = std::string(390, 'o') + "new ending";
    std::vector<std::shared_ptr<HotfixFileDesc>> entries;
    // With two files the merge still has progress to report after the cancel. The diffs go
    // straight into the tree, so no unpack is needed first.
    for (const std::string name : {"cfg/a.txt", "cfg/b.txt"}) {
        files.Write(files.package(), name, oldText);
        files.Write(tree(), name + ".diff", Diff(oldText, newText));
        entries.push_back(Entry(name, "M", Md5(newText), Md5(oldText)));
    }
    Catalog(entries)->WriteToFile(catalogPath());
    env.SetGlobal("catalogPath", catalogPath());
    // This onCSNotify writes to self, so a report made without the task table would raise a Lua
    // error rather than pass unnoticed.
    env.DoString(R"(
        function Task:onCSNotify(value) self.cur = value.cur end
        local tab = mgr:TabGenerateFilesToMergeNewThread(tree, Host.HotfixCatalog.ReadFormFile(catalogPath))
        Start(tab)
        tab:_OnLuaStop()
    )");
    // The second entry is the one to wait for: its merged file shows that the step went on past
    // the first.
    for (int frame = 0; frame < 200 && !fs::exists(tree() + "/cfg/b.txt"); ++frame) {
        Orvel::WorkerPool::WaitIdle();
        Orvel::Engine::RunFrame(0.02f);
    }
    EXPECT_EQ(ScratchDir::Read(tree() + "/cfg/b.txt"), newText);
    Orvel::Engine::RunFrame(0.02f);
    EXPECT_EQ(Eval<int>("return #results + stops + #errors"), 0);
    EXPECT_TRUE(LinesStartingWith("<color=#ff0000>[热更日志]").empty());
}

// A patched file whose installed copy lives in an asset pack: the platform
// answers asset-pack questions on the main thread only (debug builds stop a
// call from a worker), so both variants ask them once, before their work.
TEST_F(UpdateStepsTabTest, BothMergesReadAnInstalledCopyFromAnAssetPack) {
    if (!HaveBsdiff()) GTEST_SKIP() << "bsdiff is not installed";
    const std::string oldText(400, 'p');
    const std::string newText = std::string(390, 'p') + "new ending";
    // The catalogue places the file in pack "p", so the old text is found through the pack and not
    // in the package folder. It has to be written before the file system is initialized.
    FileSystemFixture::WriteCatalogue(
        files.package(),
        {{.name = "packed/p.bin", .pathType = FileDatabase::PathType::AssetPack, .pack = "p"}},
        false, {"p"});
    files.Install("p");
    files.Write(files.pack("p"), "packed/p.bin", oldText);
    ASSERT_TRUE(Singleton<Framework::FileSystem>::Instance()->Initialize());
    files.Write(tree(), "packed/p.bin.diff", Diff(oldText, newText));
    Catalog({Entry("packed/p.bin", "M", Md5(newText), Md5(oldText))})->WriteToFile(catalogPath());
    env.SetGlobal("catalogPath", catalogPath());

    // Counts the recorded platform calls with this name; each comparison adds 1 or 0.
    const auto asked = [](const std::string& method) {
        int count = 0;
        for (const auto& call : Platform::PlayAssetDeliveryUtils::Calls())
            count += call.method == method;
        return count;
    };
    // Grows across both rounds, because the Lua results table is not cleared between them: the
    // first waits for 1, the second for 2.
    int results = 0;
    for (const char* merge : {"TabGenerateFilesToMergeNewThread", "TabGenerateFilesToMerge"}) {
        SCOPED_TRACE(merge);
        // Removes the output of the previous round, so the second variant has to produce the file
        // itself.
        fs::remove(tree() + "/packed/p.bin");
        // Clears the recorded calls so that each round counts its own. The pack is installed again
        // after the reset, since the merge still needs it.
        Platform::PlayAssetDeliveryUtils::ResetForTests();
        files.Install("p");
        env.DoString(std::string("Start(mgr:") + merge +
                     "(tree, Host.HotfixCatalog.ReadFormFile(catalogPath)))");
        ASSERT_TRUE(RunUntilResults(++results));
        EXPECT_EQ(Eval<std::string>("return Outcome(results[#results])"), "ok");
        EXPECT_EQ(ScratchDir::Read(tree() + "/packed/p.bin"), newText);
        // Exactly one of each: a second question would mean that the merge asks again during its
        // work, possibly from a worker.
        EXPECT_EQ(asked("isAssetPackDownloaded"), 1);
        EXPECT_EQ(asked("getPackLocation"), 1);
    }
}

TEST_F(UpdateStepsTabTest, TheScriptsGetThreeVersionsAndTheStartUp) {
    env.DoString("mgr:Initialize()");
    EXPECT_TRUE(Logged("[热更日志] 初始化完成"));
    // The patch version is nil as no patch is applied, and the current version is then the
    // package's 1.2.3. tostring is needed because Lua cannot concatenate nil.
    EXPECT_EQ(
        Eval<std::string>("local app, patch, cur = mgr:GetAllVersions() "
                          "return app.Oringin .. ' ' .. tostring(patch) .. ' ' .. cur.Version"),
        "stream nil 1.2.3");
    // Two values in one text: the platform name "Android" followed by the boolean "true".
    EXPECT_EQ(Eval<std::string>("return mgr:GetPlatformName() .. tostring(mgr.UpdateEnabled)"),
              "Androidtrue");
}
