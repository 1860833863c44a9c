// The start-up: what Initialize makes of the step record and the folders the
// last run left, and the version queries.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/UpdateFixture.h"
#include "files/update/FileOpProbe.h"
#include "files/update/UpdateStepRocord.h"

namespace fs = std::filesystem;

namespace {

// Puts a step record and matching or contradicting folders on disk, runs the start-up, and checks
// that record, folders and reported version agree afterwards. A case usually calls WriteRecord
// with these fields, creates files under Updating and Hotfix, calls Initialize, and reads the
// record back from disk. Updating holds a patch in progress and belongs to updatingVersion; Hotfix
// holds the applied patch and belongs to updatedVersion. Some cases throw from a FileOpProbe
// observer at a chosen write, which stands for the process stopping there. The defaults describe a
// record of the installed 1.2.3 with no update begun.
struct RecordFields {
    GameUpdateSteps nextStep = GameUpdateSteps::None;
    std::string updatingVersion{};
    std::string updatedVersion{};
    std::string baseAppVersion = "1.2.3";
};

// The record as the scripts would have left it, written without the
// manager's help so that baseAppVersion is what the case says.
void WriteRecord(const std::string& path, const RecordFields& f) {
    UpdateStepRocord record(f.nextStep);
    record.updatingVersion = f.updatingVersion;
    record.updatedVersion = f.updatedVersion;
    record.baseAppVersion = f.baseAppVersion;
    // Size and digest describe the download in progress, so they are set only along with
    // updatingVersion; a start that drops the update must bring the 99 back to 0.
    if (!f.updatingVersion.empty()) {
        record.size = 99;
        record.md5 = "0123456789ABCDEF0123456789ABCDEF";
    }
    // The hashes belong to the applied patch and must disappear together with updatedVersion.
    if (!f.updatedVersion.empty()) record.fromHash = record.toHash = "old-hash";
    record.nextStepDesc = GameUpdateStepName(f.nextStep);
    // The temporary stream closes at the end of the statement, so the record is completely on disk
    // before the start-up reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << record.ToJson();
}

}  // namespace

class UpdateRecoveryTest : public UpdateFixture {
public:
    void TearDown() override {
        // The observer is set through a static function and would outlive the test. Removing it
        // here also covers a test that an ASSERT ended early, and lets the base class clean up
        // without an exception from it.
        FileOpProbe::SetObserver(nullptr);
        UpdateFixture::TearDown();
    }
    std::string hotfix() const { return files.data() + "/Hotfix"; }
    // One marker file in each folder; whether it is still there tells if the start-up kept or
    // cleared that folder.
    void Folders() {
        files.Write(tree(), "a.txt", "unpacked");
        files.Write(files.patch(), "p.txt", "applied");
    }
    // Reads from disk on each call, so it shows what the next start would find, not what the
    // manager has in memory.
    std::shared_ptr<UpdateStepRocord> Record() {
        return UpdateStepRocord::CreateFromFile(record());
    }
};

TEST_F(UpdateRecoveryTest, FirstStartWritesTheFirstRecord) {
    // Without a record there is no base version equal to 1.2.3, so a first start takes the same
    // path as a replaced application and clears both folders.
    manager()->Initialize();
    for (const char* line :
         {"[热更日志] appVersion与热更的baseAppVersion不同", "[热更日志]完成清理Updating文件",
          "[热更日志]完成清理Hotfix文件", "[热更日志] 清理过期完成", "[热更日志] 初始化完成"})
        EXPECT_TRUE(Logged(line)) << line;
    const auto r = Record();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->nextStep, GameUpdateSteps::None);
    EXPECT_EQ(r->baseAppVersion, "1.2.3");
    // The whole folder is compared, so a trash folder or a temporary file left behind would fail
    // here. The names are sorted by byte, which puts "Logs" before the lower-case name.
    EXPECT_EQ(Names(files.data()), (std::vector<std::string>{"Logs", "gameUpdateStepLog.json"}));
}

namespace {

// One row of the table: the record found at the start, which of the two folders survives, and the
// line that gives the reason.
struct Outcome {
    const char* name;
    RecordFields record;
    bool updatingKept;
    bool hotfixKept;
    const char* line;  // logged by the check, or nullptr
};

}  // namespace

class UpdateStartOutcome : public UpdateRecoveryTest,
                           public testing::WithParamInterface<Outcome> {};

TEST_P(UpdateStartOutcome, KeepsOnlyWhatIsNewerThanTheApplication) {
    const Outcome& c = GetParam();
    // Both folders exist in every case, so a missing one was removed by the start-up.
    Folders();
    WriteRecord(record(), c.record);
    manager()->Initialize();

    EXPECT_EQ(fs::exists(tree() + "/a.txt"), c.updatingKept);
    EXPECT_EQ(fs::exists(files.patch() + "/p.txt"), c.hotfixKept);
    if (c.line) {
        EXPECT_TRUE(Logged(c.line)) << c.line;
    }
    const auto r = Record();
    ASSERT_TRUE(r);
    // The record must follow the folders: a version stays only if its folder does, and is
    // otherwise cleared to an empty string.
    EXPECT_EQ(r->updatingVersion, c.updatingKept ? c.record.updatingVersion : "");
    EXPECT_EQ(r->updatedVersion, c.hotfixKept ? c.record.updatedVersion : "");
    // Hotfix can be kept although the record has no updatedVersion; WriteRecord set no hash in
    // that case, so an empty one is expected.
    EXPECT_EQ(r->fromHash, c.hotfixKept && !c.record.updatedVersion.empty() ? "old-hash" : "");
    EXPECT_EQ(r->size, c.updatingKept ? 99u : 0u);
    // Folders on their way out pass through these names, and a completed start leaves neither
    // behind.
    EXPECT_FALSE(fs::exists(files.data() + "/UpdatingTrash"));
    EXPECT_FALSE(fs::exists(files.data() + "/HotfixTrash"));
}

INSTANTIATE_TEST_SUITE_P(
    Records, UpdateStartOutcome,
    testing::Values(
        Outcome{"ApplicationReplaced",
                {.updatingVersion = "1.2.5", .updatedVersion = "1.2.4", .baseAppVersion = "1.2.2"},
                false,
                false,
                "[热更日志] appVersion与热更的baseAppVersion不同"},
        Outcome{"BaseVersionNotAVersion",
                {.updatingVersion = "1.2.5", .baseAppVersion = "1.2"},
                false,
                false,
                "[热更日志] appVersion与热更的baseAppVersion不同"},
        Outcome{"NoUpdateInProgress",
                {.updatedVersion = "1.2.4"},
                false,
                true,
                "[热更日志] updatingVersion == null"},
        Outcome{"NoUpdateInProgressAndAnOldPatch",
                {.updatedVersion = "1.2.3"},
                false,
                false,
                "[热更日志] appVersion大于updatedVersion"},
        Outcome{"UpdateNotNewer",
                {.updatingVersion = "1.2.3", .updatedVersion = "1.2.4"},
                false,
                false,
                "[热更日志] appVersion大于updatingVersion"},
        Outcome{"PatchNotNewer",
                {.updatingVersion = "1.2.5", .updatedVersion = "1.0.9"},
                false,
                false,
                "[热更日志] appVersion大于updatedVersion"},
        Outcome{"BothNewer",
                {.updatingVersion = "1.2.5", .updatedVersion = "1.2.4"},
                true,
                true,
                nullptr},
        Outcome{
            "NewerUpdateWithoutAPatchVersion", {.updatingVersion = "1.10.0"}, true, true, nullptr},
        Outcome{"StoppedAtTheMerge",
                {.nextStep = GameUpdateSteps::GenerateFilesToMerge, .updatingVersion = "1.2.5"},
                true,
                true,
                nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateRecoveryTest, RecordsThatCannotBeReadClearBothAndTheStartCompletes) {
    // Three ways to be unreadable: an empty file, text that is not JSON, and valid JSON with a
    // step number that no step has.
    for (const char* content : {"", "{not json", R"({"nextStep":99})"}) {
        // The previous round cleared both folders, so they have to be built again for each
        // content.
        Folders();
        files.Write(files.data(), "gameUpdateStepLog.json", content);
        manager()->Initialize();
        EXPECT_FALSE(fs::exists(updating())) << content;
        EXPECT_FALSE(fs::exists(hotfix())) << content;
        const auto r = Record();
        ASSERT_TRUE(r) << content;
        EXPECT_EQ(r->baseAppVersion, "1.2.3");
        EXPECT_TRUE(Logged("[热更日志] 初始化完成"));
    }
}

namespace {

// One row: which of the two files exist beforehand and how the log describes it. The line is used
// only when there is a backup, so the other rows leave it null.
struct CoreFileCase {
    const char* name;
    bool record;
    bool backup;
    const char* line;  // after "[热更日志]恢复" + path, or the whole line
};

}  // namespace

class UpdateRestoreCoreFiles : public UpdateRecoveryTest,
                               public testing::WithParamInterface<CoreFileCase> {};

TEST_P(UpdateRestoreCoreFiles, PutsTheBackupBack) {
    const CoreFileCase& c = GetParam();
    const std::string backup = record() + ".backup";
    // Cut off in the middle of the JSON, as an interrupted write would leave it.
    if (c.record) files.Write(files.data(), "gameUpdateStepLog.json", R"({"nextStep":)");
    if (c.backup) files.Write(files.data(), "gameUpdateStepLog.json.backup", R"({"nextStep":5})");
    manager()->RestoreCoreFiles();

    if (c.backup) {
        EXPECT_TRUE(Logged("[热更日志]恢复" + record() + c.line));
        // The backup wins over a record that is present, and its content arrives unchanged.
        EXPECT_EQ(ScratchDir::Read(record()), R"({"nextStep":5})");
    } else {
        // The absence of a backup decides this, not the content: the row with only a record gets
        // the same line although its JSON is cut off.
        EXPECT_TRUE(Logged("[热更日志]没有" + backup + ", " + record() + "是完整的"));
    }
    // The backup must be used up, or a later start would put this old record over a newer one.
    EXPECT_FALSE(fs::exists(backup));
}

INSTANTIATE_TEST_SUITE_P(Files, UpdateRestoreCoreFiles,
                         testing::Values(CoreFileCase{"HalfWrittenAndBackup", true, true,
                                                      ",有备份且有写一半的文件"},
                                         CoreFileCase{"OnlyBackup", false, true, ",只有备份"},
                                         CoreFileCase{"OnlyRecord", true, false, nullptr},
                                         CoreFileCase{"Nothing", false, false, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateRecoveryTest, LeftoverTrashGoesAtTheNextStart) {
    WriteRecord(record(), {.updatingVersion = "1.2.5", .updatedVersion = "1.2.4"});
    // Stands for a deletion that was stopped halfway: the folder has its trash name already, but
    // some of its files are still there.
    files.Write(files.data(), "UpdatingTrash/a/b.txt", "half deleted");
    files.Write(files.data(), "HotfixTrash/c.txt", "half deleted");
    manager()->Initialize();
    EXPECT_TRUE(Logged("[热更日志]清理要删除但没删完的文件夹"));
    EXPECT_FALSE(fs::exists(files.data() + "/UpdatingTrash"));
    EXPECT_FALSE(fs::exists(files.data() + "/HotfixTrash"));
}

TEST_F(UpdateRecoveryTest, AnInterruptedCopyIsFinished) {
    files.Write(tree(), "b.txt", "new b");
    files.Write(tree(), "sub/c.txt", "new c");
    // Listed in the catalog but no longer in the unpacked tree, which means the earlier run had
    // already moved it. The copy must accept the missing source and go on.
    files.Write(files.patch(), "a.txt", "moved before the stop");
    files.Write(files.patch(), "d.txt", "deleted by the patch");
    // Not in the catalog, so the copy must leave it alone; patches build on the files of earlier
    // ones.
    files.Write(files.patch(), "keep.txt", "earlier patch");
    Catalog(
        {Entry("a.txt", "A"), Entry("b.txt", "A"), Entry("sub/c.txt", "M"), Entry("d.txt", "D")})
        ->WriteToFile(catalogPath());
    // This step tells the start-up to finish the copy instead of merely comparing versions.
    WriteRecord(record(), {.nextStep = GameUpdateSteps::CopyMergedFilesToHotfix,
                           .updatingVersion = "1.2.5",
                           .updatedVersion = "1.2.4"});
    manager()->Initialize();

    // b.txt and sub/c.txt are moved in, d.txt is deleted, and a.txt and keep.txt stay as they
    // were.
    EXPECT_EQ(Tree(files.patch()),
              (std::vector<std::string>{"a.txt", "b.txt", "keep.txt", "sub/c.txt"}));
    EXPECT_EQ(ScratchDir::Read(files.patch() + "/sub/c.txt"), "new c");
    EXPECT_FALSE(fs::exists(updating()));
    const auto r = Record();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->nextStep, GameUpdateSteps::Complete);
    // Finishing the copy moves 1.2.5 from updatingVersion to updatedVersion and clears the
    // download's size and digest; the hashes come from the catalog.
    EXPECT_EQ(r->updatedVersion, "1.2.5");
    EXPECT_EQ(r->updatingVersion, "");
    EXPECT_EQ(r->md5, "");
    EXPECT_EQ(r->size, 0u);
    EXPECT_EQ(r->fromHash, "from-hash");
    EXPECT_EQ(r->toHash, "to-hash");
    EXPECT_TRUE(Logged("[热更日志]恢复上次被的热更-合并文件"));
    EXPECT_TRUE(Logged("[热更日志]恢复上次被的热更-完成"));
    // The version reported has to change in the same start that completed the files.
    EXPECT_EQ(manager()->GetCurActiveVersion(), "1.2.5");
}

TEST_F(UpdateRecoveryTest, AFailedRecoveryKeepsUpdatingAsideAndClearsBoth) {
    files.Write(tree(), "b.txt", "new b");  // no catalog: the copy cannot run
    files.Write(files.patch(), "a.txt", "half of a patch");
    // Must be gone afterwards: the folder keeps the latest failure only, not a mixture of several.
    files.Write(files.data(), "UpdateErrorTemp/older.txt", "from an older failure");
    WriteRecord(record(), {.nextStep = GameUpdateSteps::CopyMergedFilesToHotfix,
                           .updatingVersion = "1.2.5",
                           .updatedVersion = "1.2.4"});
    manager()->Initialize();

    // The unpacked tree is kept here under its path inside Updating, which requires saving it
    // before Updating is cleared.
    EXPECT_EQ(Tree(files.data() + "/UpdateErrorTemp"),
              std::vector<std::string>{"updating/StreamingAssets/b.txt"});
    EXPECT_FALSE(fs::exists(updating()));
    // The patch folder may hold files of two versions after a broken copy, so it is given up as
    // well and the application runs its own 1.2.3.
    EXPECT_FALSE(fs::exists(hotfix()));
    const auto r = Record();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->nextStep, GameUpdateSteps::None);
    EXPECT_EQ(r->updatingVersion, "");
    EXPECT_EQ(r->updatedVersion, "");
    // Matched by prefix because the text of the exception follows the heading; exactly one failure
    // may be reported.
    EXPECT_EQ(LinesStartingWith("<color=#ff0000>[热更日志-恢复上次热更异常]</color>\n").size(), 1u);
    // A failed recovery does not stop the start-up from reaching its end.
    EXPECT_TRUE(Logged("[热更日志] 初始化完成"));
}

namespace {

// A record that its folders contradict, and what every start after it runs.
struct ContradictedRecord {
    const char* name;
    RecordFields record;
    // Updating still holds the catalog, its data tree emptied by the copy.
    bool updatingLeft;
    std::vector<std::string> patchBefore;  // files in Hotfix/StreamingAssets
    // The step in the record after the first start; the second start is expected to find and leave
    // None.
    GameUpdateSteps nextStep;
    // The version reported by both starts, which has to belong to the files in patchAfter.
    const char* activeVersion;
    std::vector<std::string> patchAfter;
    const char* line;  // logged by the first start only
};

}  // namespace

class UpdateContradictedRecord : public UpdateRecoveryTest,
                                 public testing::WithParamInterface<ContradictedRecord> {};

// Each start runs one whole version and the next start agrees with it: the
// version reported is the one whose files run, and nothing fails again.
TEST_P(UpdateContradictedRecord, EveryStartRunsTheVersionItReports) {
    const ContradictedRecord& c = GetParam();
    WriteRecord(record(), c.record);
    // Makes Hotfix exist even where the patch folder below it does not, so a check for Hotfix
    // alone would wrongly find an applied patch.
    files.Write(hotfix(), "leftover.txt", "beside the patch folder");
    for (const std::string& name : c.patchBefore) files.Write(files.patch(), name, name);
    if (c.updatingLeft) {
        // An empty data tree beside a full catalog: both listed sources have been moved and the
        // file to delete is already gone, so nothing is left to do except complete the record.
        fs::create_directories(tree());
        Catalog({Entry("a.txt", "A"), Entry("b.txt", "M"), Entry("d.txt", "D")})
            ->WriteToFile(catalogPath());
    }
    // The shared beginning of the failure headings, so a failure in any start-up stage with such a
    // heading is counted.
    const auto failures = [this] { return LinesStartingWith("<color=#ff0000>[热更日志-").size(); };

    // The second start works on what the first one left, which shows that the repair lasts and is
    // not repeated.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        // Without this the second start would count the first one's lines again.
        ForgetLines();
        manager()->Initialize();
        EXPECT_EQ(LinesStartingWith(c.line).size(), start == 1 ? 1u : 0u);
        EXPECT_EQ(failures(), 0u);
        EXPECT_EQ(manager()->GetCurActiveVersion(), c.activeVersion);
        EXPECT_EQ(Tree(files.patch()), c.patchAfter);
        // When no patch is left, the whole Hotfix folder goes, including the leftover file beside
        // the patch folder.
        EXPECT_EQ(fs::exists(hotfix()), !c.patchAfter.empty());
        EXPECT_FALSE(fs::exists(updating()));
        const auto r = Record();
        ASSERT_TRUE(r);
        // A later start clears the finished step as every start does.
        EXPECT_EQ(r->nextStep, start == 1 ? c.nextStep : GameUpdateSteps::None);
        EXPECT_EQ(r->updatingVersion, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, UpdateContradictedRecord,
    testing::Values(
        ContradictedRecord{
            "AppliedPatchWithoutItsFolder",
            {.nextStep = GameUpdateSteps::Complete, .updatedVersion = "1.2.4"},
            false,
            {},
            GameUpdateSteps::None,
            "1.2.3",
            {},
            "[热更日志] updatedVersion 1.2.4 没有Hotfix/StreamingAssets, 按未应用处理"},
        ContradictedRecord{
            "AppliedPatchWithoutItsFolderUnderAnUpdate",
            {.nextStep = GameUpdateSteps::GenerateFilesToMerge,
             .updatingVersion = "1.2.5",
             .updatedVersion = "1.2.4"},
            true,
            {},
            GameUpdateSteps::None,
            "1.2.3",
            {},
            "[热更日志] updatedVersion 1.2.4 没有Hotfix/StreamingAssets, 按未应用处理"},
        ContradictedRecord{
            "CopyWithoutUpdating",
            {.nextStep = GameUpdateSteps::CopyMergedFilesToHotfix,
             .updatingVersion = "1.2.5",
             .updatedVersion = "1.2.4"},
            false,
            {"a.txt", "old.txt"},
            GameUpdateSteps::None,
            "1.2.3",
            {},
            "[热更日志]nextStep是CopyMergedFilesToHotfix但Updating不存在, 按未应用处理"},
        ContradictedRecord{"CopyStoppedAfterItsLastMove",
                           {.nextStep = GameUpdateSteps::CopyMergedFilesToHotfix,
                            .updatingVersion = "1.2.5",
                            .updatedVersion = "1.2.4"},
                           true,
                           {"a.txt", "b.txt", "keep.txt"},
                           GameUpdateSteps::Complete,
                           "1.2.5",
                           {"a.txt", "b.txt", "keep.txt"},
                           "[热更日志]恢复上次被的热更-完成"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateRecoveryTest, WithoutAVersionFileTheStartIsLoggedAndCompletes) {
    // Without this file the application's own version is unknown, so no record can be compared
    // with it.
    fs::remove(files.package() + "/resVersion/resversion.json");
    manager()->Initialize();
    const auto failures = LinesStartingWith("<color=#ff0000>[热更日志-清理过期热更异常]</color>\n");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("Missing Verinfo In StreamAssert"), std::string::npos);
    // The start-up logs the failure and carries on, whereas the direct query below passes the
    // exception to its caller.
    EXPECT_TRUE(Logged("[热更日志] 初始化完成"));
    EXPECT_THROW(manager()->GetVersionString(), std::runtime_error);
}

// A stop right before the record is written: the folders are already gone
// from their names, and the next start clears them for good.
TEST_F(UpdateRecoveryTest, AStopWhileClearingNeverLeavesAPatchTheRecordDoesNotName) {
    Folders();
    // The base version 1.0.0 differs from the installed 1.2.3, so both folders are due to be
    // cleared.
    WriteRecord(record(),
                {.updatingVersion = "1.2.5", .updatedVersion = "1.2.4", .baseAppVersion = "1.0.0"});
    // Only the write of the record is stopped; the moves before it and the writes to other files
    // go through.
    FileOpProbe::SetObserver([](std::string_view kind, std::string_view path) {
        if (kind == "write" && path.ends_with("gameUpdateStepLog.json"))
            throw std::runtime_error("stopped");
    });
    // Called directly so that the exception reaches the test and the state at the moment of the
    // stop can be examined.
    EXPECT_THROW(manager()->DeleteInvalidUpdates(), std::runtime_error);
    EXPECT_FALSE(fs::exists(updating()));
    EXPECT_FALSE(fs::exists(hotfix()));
    // The old record still has the differing base version, so the next start comes to the same
    // decision and repeats the clearing.
    EXPECT_EQ(Record()->baseAppVersion, "1.0.0");

    FileOpProbe::SetObserver(nullptr);
    manager()->Initialize();
    // The second run also removes the trash folders that the stopped one left.
    EXPECT_EQ(Names(files.data()), (std::vector<std::string>{"Logs", "gameUpdateStepLog.json"}));
    EXPECT_EQ(Record()->updatedVersion, "");
}

TEST_F(UpdateRecoveryTest, AScriptsClearStoppedBeforeItsRecordIsFinishedAtTheNextStart) {
    Folders();
    WriteRecord(record(), {.updatingVersion = "1.2.5", .updatedVersion = "1.2.4"});
    FileOpProbe::SetObserver([](std::string_view kind, std::string_view path) {
        if (kind == "write" && path.ends_with("gameUpdateStepLog.json"))
            throw std::runtime_error("stopped");
    });
    EXPECT_THROW(manager()->ClearUpdatedVersion(), std::runtime_error);
    // The patch was renamed before the record was written. In the opposite order, a stop in
    // between would leave patch files that no record names.
    ASSERT_TRUE(fs::exists(hotfix() + "Trash"));
    EXPECT_EQ(Record()->updatedVersion, "1.2.4");  // names what is gone

    FileOpProbe::SetObserver(nullptr);
    manager()->Initialize();
    // The record names 1.2.4 but its folder is gone, so the start completes what the script began
    // and drops the version.
    EXPECT_EQ(Record()->updatedVersion, "");
    EXPECT_EQ(Record()->updatingVersion, "1.2.5");  // the update in progress stays
    // Compare the table row with a missing patch folder under an update: it has no HotfixTrash and
    // a merge pending, and there Updating is cleared. Here the trash folder is present, no step is
    // pending, and the update survives.
    EXPECT_TRUE(fs::exists(updating()));
    EXPECT_FALSE(fs::exists(hotfix() + "Trash"));
}

TEST_F(UpdateRecoveryTest, VersionQueriesReadThePackageAndThePatch) {
    auto v = manager()->GetAllVersions();
    EXPECT_EQ(v.appVersion.Version, "1.2.3");
    EXPECT_EQ(v.appVersion.Oringin, "stream");
    EXPECT_EQ(v.appVersion.CommitHash, "c0ffee");
    // No record has been written yet, so there is no patch version and the active one falls back
    // to the application's.
    EXPECT_FALSE(v.updatedVersion);
    EXPECT_EQ(v.curActiveVersion.Version, "1.2.3");

    // No Hotfix folder is created here, yet 1.2.4 is reported below: the queries go by the record
    // alone, and bringing it in line with the folders is left to Initialize. The new record also
    // takes effect without a restart.
    WriteRecord(record(), {.updatedVersion = "1.2.4"});
    v = manager()->GetAllVersions();
    ASSERT_TRUE(v.updatedVersion);
    EXPECT_EQ(v.updatedVersion->Oringin, "patch");
    // A fixed text in place of a hash; only the package's version file supplies a real CommitHash.
    EXPECT_EQ(v.updatedVersion->CommitHash, "unuse");
    EXPECT_EQ(manager()->GetVersionString(), "1.2.4");
    EXPECT_EQ(manager()->GetCurActiveVersion(), "1.2.4");
    // The application's version stays 1.2.3 while a patch is active.
    EXPECT_EQ(manager()->GetCurAppVersion(), "1.2.3");
    EXPECT_TRUE(manager()->UpdateEnabled());
    EXPECT_EQ(manager()->GetPlatformName(), "Android");
}

TEST_F(UpdateRecoveryTest, BackupOfUpdatingReplacesTheLastOne) {
    files.Write(tree(), "x.txt", "x");
    files.Write(files.data(), "UpdateErrorTemp/old.txt", "old");
    manager()->BackupLastErrorUpdatingDir();
    // The older file is gone, so the backup replaces the folder's content instead of adding to it.
    EXPECT_EQ(Tree(files.data() + "/UpdateErrorTemp"),
              std::vector<std::string>{"updating/StreamingAssets/x.txt"});
    // The backup is a copy: Updating keeps its files, and clearing them is a separate step of the
    // recovery.
    EXPECT_TRUE(fs::exists(tree() + "/x.txt"));
}
