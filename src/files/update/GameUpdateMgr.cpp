/*
 * Looks after a patch on disk: checks it, unpacks it, merges it, copies it into Hotfix, and at
 * start-up settles what an earlier run left behind. The folders Updating and Hotfix and the record
 * at StepRecoderLogFile are the shared state, and surviving a stop depends on the order in which
 * they change. Initialize repairs the record, drops patches that no longer suit the app, then
 * resumes a cut copy, in that order. The unpack, merge and copy steps come both as CSTab tasks and
 * as blocking calls built on the same bodies.
 */
#include "files/update/GameUpdateMgr.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/AppPath.h"
#include "core/Log.h"
#include "core/tasks/CSTab.h"
#include "engine/ZipArchive.h"
#include "files/MD5Utils.h"
#include "files/update/AtomicFile.h"
#include "files/update/PackageVersion.h"
#include "files/update/PatchCopier.h"
#include "files/update/PatchMerger.h"
#include "files/update/PatchUnpacker.h"
#include "files/update/StepJob.h"
#include "files/update/StepRunner.h"
#include "files/update/UpdateFileOps.h"
#include "files/update/UpdateStepRocord.h"

namespace fs = std::filesystem;

namespace {

using LogLine = std::function<void(const std::string&)>;

// What each step logs its failure with.
constexpr StepRunner::Texts kUnpackTexts{"<color=#ff0000>[热更日志]</color>{0}\n{1}",
                                         "<color=#ff0000>[热更日志]</color>解压异常\n"};
constexpr StepRunner::Texts kMergeTexts{"<color=#ff0000>[热更日志]应用补丁异常</color>{0}\n{1}",
                                        "<color=#ff0000>[热更日志]</color>应用补丁异常\n"};
constexpr StepRunner::Texts kCopyTexts{"<color=#ff0000>[热更日志]拷贝到Hotfix异常</color>{0}\n{1}",
                                       "<color=#ff0000>[热更日志]</color>拷贝到Hotfix异常\n"};

constexpr std::string_view kCleanupFailed = "<color=#ff0000>[热更日志-清理过期热更异常]</color>\n";
constexpr std::string_view kRecoveryFailed = "<color=#ff0000>[热更日志-恢复上次热更异常]</color>\n";

// The log line of a failure: its message, then where it came from. C++
// keeps no stack trace in an exception, so its type stands in for one.
std::string FailureText(std::string_view prefix, const std::exception& error) {
    return std::string(prefix) + error.what() + "\n" + ExceptionTypeName(error);
}

// Turns what the unpacking throws into an UpdateException with a code the caller can act on. The
// strings are taken by value because a coroutine keeps its parameters in its frame, while
// references could dangle after a suspension.
Orvel::Task<void> UnpackBody(LogLine log, std::string patchFile, std::string ouputPath,
                             bool onWorker) {
    log("[热更日志]开始解压文件");
    try {
        auto unpack = StepJob(
            onWorker, [patchFile, ouputPath] { PatchUnpacker::Unpack(patchFile, ouputPath); });
        co_await unpack;
    } catch (const UpdateException&) {
        // Passed on unchanged, so the code it already carries is not replaced by Other further
        // down.
        throw;
    } catch (const Orvel::ZipError& e) {
        throw UpdateException(UpdateExceptionCode::UnZipPatchError, FullDescription(e));
    } catch (const std::system_error& e) {
        // A full disk gets its own code, apart from the other system errors, which end as Other.
        throw UpdateException(IsDiskFull(e.code()) ? UpdateExceptionCode::DiskSpaceNotEnough
                                                   : UpdateExceptionCode::Other,
                              FullDescription(e));
    } catch (const std::exception& e) {
        throw UpdateException(UpdateExceptionCode::Other, FullDescription(e));
    }
}

// Has no suspension point of its own: the copy runs in one go on whichever thread resumes it. The
// co_return is what makes this a coroutine, so StepRunner can take it like the other bodies.
Orvel::Task<void> CopyBody(LogLine log, std::string srcRootPath, std::string destRootPath) {
    PatchCopier::Copy(log, srcRootPath, destRootPath);
    co_return;
}

bool Exists(const std::string& path) {
    std::error_code error;
    // Links are not followed, so a dangling link counts as existing. A path whose status cannot be
    // read counts as absent instead of throwing.
    return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

GameUpdateMgr::GameUpdateMgr()
    : StepRecoderLogFile(AppPath::persistentDataPath() + "/gameUpdateStepLog.json"),
      m_Logger(std::make_unique<GameUpdateLogger>()) {
    // The record's writes log as the manager does, into the update log
    // while it is open; without a manager their lines reach the engine's log.
    UpdateStepRocord::SetLog([](const std::string& line) {
        // The callback captures no manager and looks it up for each line, so it may outlive the
        // object that installed it.
        if (HasInstance())
            Instance()->Log(line);
        else
            Common::Log::Info(line);
    });
}

void GameUpdateMgr::UnInit() {
    // After the first call m_Logger is null: a second call does nothing, Log writes to the
    // engine's log alone, and Initialize opens no file.
    if (!m_Logger) return;
    m_Logger->Close();
    m_Logger.reset();
}

void GameUpdateMgr::Log(std::string_view value) {
    Common::Log::Info(std::string(value));
    if (m_Logger) m_Logger->Log(value);
}

// The result has no trailing slash, so appending "Trash" to DataFolder("Updating") names the
// sibling UpdatingTrash, the same folder DeleteTrashDir removes.
std::string GameUpdateMgr::DataFolder(std::string_view name) const {
    return AppPath::persistentDataPath() + "/" + std::string(name);
}

// ---- start-up -------------------------------------------------------------

void GameUpdateMgr::Initialize() {
    if (m_Logger) m_Logger->Init();
    try {
        // Has to come first: DeleteInvalidUpdates reads the record, and an unreadable half-written
        // one would count as none and cost both folders.
        RestoreCoreFiles();
        DeleteInvalidUpdates();
    } catch (const std::exception& e) {
        Log(FailureText(kCleanupFailed, e));
    }
    Log("[热更日志] 清理过期完成");
    try {
        // Has its own try block, so it is attempted even when the cleanup above threw. After a
        // successful cleanup, the update it may resume is newer than the app.
        RestoreInteruptedUpdate();
    } catch (const std::exception& e) {
        const std::string failure = FailureText(kRecoveryFailed, e);
        DiscardFailedRecovery();
        Log(failure);
    }
    Log("[热更日志] 初始化完成");
}

void GameUpdateMgr::DiscardFailedRecovery() {
    // Each part on its own: a copy that cannot be kept must not keep a
    // half-copied patch alive.
    try {
        // Has to come before Clear, which moves away the Updating folder copied here.
        BackupLastErrorUpdatingDir();
    } catch (const std::exception& e) {
        Log(FailureText(kRecoveryFailed, e));
    }
    try {
        Clear(true, true);
    } catch (const std::exception& e) {
        Log(FailureText(kRecoveryFailed, e));
    }
}

void GameUpdateMgr::RestoreCoreFiles() {
    for (const std::string& path : {StepRecoderLogFile}) {
        // A backup still on disk is taken as the sign of a write that did not finish, so it wins
        // over the file whether or not that file exists.
        const std::string backup = fs::absolute(path).string() + ".backup";
        if (!Exists(backup)) {
            Log("[热更日志]没有" + backup + ", " + path + "是完整的");
            continue;
        }
        // Checked before the rename, since afterwards path exists in both cases and the two could
        // not be told apart.
        const std::string note = Exists(path) ? ",有备份且有写一半的文件" : ",只有备份";
        // One rename replaces a half-written file with the backup.
        AtomicFile::Rename(backup, path);
        Log("[热更日志]恢复" + path + note);
    }
}

// A clear stopped after moving its folders aside and before writing the
// record leaves the record naming a patch that is gone (the start-up's own
// clears are repeated anyway; the scripts' are not): finish it first.
void GameUpdateMgr::FinishInterruptedClear() {
    const auto record = ReadRecord();
    if (!record) return;
    const auto cut = [this](const std::string& version, std::string_view folder) {
        const std::string path = DataFolder(folder);
        // All three signs are needed. A Trash folder beside a live folder is only the rest of an
        // earlier deletion, and an empty version means the record was already cleared. With
        // updatedVersion set, HotfixTrash present and Hotfix gone, the result is Clear(false,
        // true).
        return !version.empty() && Exists(path + "Trash") && !Exists(path);
    };
    const bool updating = cut(record->updatingVersion, "Updating");
    const bool updated = cut(record->updatedVersion, "Hotfix");
    if (updating || updated) Clear(updating, updated);
}

void GameUpdateMgr::DeleteInvalidUpdates() {
    // Has to run before DeleteTrashDir, because the Trash folders are the evidence by which it
    // recognises a cut clear.
    FinishInterruptedClear();
    DeleteTrashDir();
    Log("[热更日志]DeleteInvalidUpdates");
    Log("[热更日志]获取版本号");
    const Versions versions = GetAllVersions();
    const UpdateVersion& app = versions.appVersion;
    const auto record = ReadRecord();
    // The validity test stands before the construction of UpdateVersion, so a malformed string is
    // never parsed here. A patch belongs to the app version it was based on: any difference, newer
    // or older, drops both folders.
    if (!record || !UpdateVersion::IsVersionStringValid(record->baseAppVersion) ||
        app.Compare(UpdateVersion(record->baseAppVersion)) != 0) {
        Log("[热更日志] appVersion与热更的baseAppVersion不同");
        return Clear(true, true);
    }
    // A finished recovery leaves updatingVersion empty, so this is no reason to touch Hotfix: only
    // the Updating side is cleared and the checks on the applied patch still follow.
    if (!UpdateVersion::IsVersionStringValid(record->updatingVersion)) {
        Log("[热更日志] updatingVersion == null");
        ClearUpdatingVersion();
    } else if (app.Compare(UpdateVersion(record->updatingVersion)) >= 0) {
        // Equal versions count as outdated too: Compare gives 0 when the app already is the
        // version the patch leads to.
        Log("[热更日志] appVersion大于updatingVersion");
        return Clear(true, true);
    }
    // versions was read before the possible ClearUpdatingVersion above, but that call leaves
    // updatedVersion alone, so the value still matches the record.
    if (versions.updatedVersion && app.Compare(*versions.updatedVersion) >= 0) {
        Log("[热更日志] appVersion大于updatedVersion");
        return Clear(true, true);
    }
    if (versions.updatedVersion && !fs::is_directory(DataFolder("Hotfix/StreamingAssets"))) {
        // The package's files run without the patch's folder: a record still
        // naming the patch would report its version, and a game comparing
        // versions would restart for ever.
        Log("[热更日志] updatedVersion " + versions.updatedVersion->Version +
            " 没有Hotfix/StreamingAssets, 按未应用处理");
        Clear(true, true);
    }
}

void GameUpdateMgr::RestoreInteruptedUpdate() {
    const std::string updating = DataFolder("Updating");
    const bool hasUpdating = Exists(updating);
    const auto record = ReadRecord();
    // Only a cut copy is resumed. For any other step the folders and the record stay as they are.
    if (!record || record->nextStep != GameUpdateSteps::CopyMergedFilesToHotfix) return;
    if (!hasUpdating) {
        // Nothing is left to finish the copy from, nor a catalog to tell how
        // much of it reached the patch folder: every later copy would fail
        // the same way. The patch folder may hold part of it, so neither it
        // nor the update counts as applied.
        Log("[热更日志]nextStep是CopyMergedFilesToHotfix但Updating不存在, 按未应用处理");
        return Clear(true, true);
    }
    Log("[热更日志]恢复上次被的热更-合并文件");
    // The archive itself need not exist, as only its path is used: this yields
    // Updating/updating/StreamingAssets.
    const std::string srcRootPath = DataTreeOf(updating + "/updating.zip");
    // Read before the copy starts, so a missing catalog throws while Hotfix is still untouched by
    // this run. Initialize then discards the update.
    const auto catalog = HotfixCatalog::ReadFormFile(HotfixCatalog::PathBeside(srcRootPath));
    if (!catalog) throw std::invalid_argument(HotfixCatalog::PathBeside(srcRootPath) + " is empty");
    CopyMergedFilesToHotfixAsync(srcRootPath, DataFolder("Hotfix/StreamingAssets"));

    // Reached only when the copy did not throw. Until WriteToFile the record on disk still asks
    // for the copy, so a stop in between makes the next start repeat it.
    record->nextStep = GameUpdateSteps::Complete;
    // Has to precede the clear on the next line, which would otherwise leave an empty
    // updatedVersion.
    record->updatedVersion = record->updatingVersion;
    record->updatingVersion.clear();
    record->md5.clear();
    record->size = 0;
    record->fromHash = catalog->from_hash.value_or("");
    record->toHash = catalog->to_hash.value_or("");
    record->WriteToFile(StepRecoderLogFile);
    Log("[热更日志]恢复上次被的热更-完成");
    // Comes after the record is written. Were Updating deleted first, a stop in between would
    // leave a record asking for a copy without a source, and the next start would clear the
    // finished patch as well.
    DeleteUpdatingDir();
}

void GameUpdateMgr::BackupLastErrorUpdatingDir() {
    const std::string temp = DataFolder("UpdateErrorTemp");
    // Removed even when there is no Updating to copy, so the folder never shows an older failure
    // as the latest one.
    UpdateFileOps::RemoveTree(temp);
    const std::string updating = DataFolder("Updating");
    if (fs::is_directory(updating)) UpdateFileOps::CopyTree(updating, temp);
}

// ---- versions -------------------------------------------------------------

UpdateVersion GameUpdateMgr::ReadAppVersion() {
    return PackageVersion::Read(resVersionFile);
}

GameUpdateMgr::Versions GameUpdateMgr::GetAllVersions() {
    Versions versions;
    versions.appVersion = ReadAppVersion();
    // The app version is the fallback. A valid updatedVersion replaces it without any comparison:
    // app 5 with a recorded patch 4 would report 4, and it is DeleteInvalidUpdates that weeds out
    // such a record.
    versions.curActiveVersion = versions.appVersion;
    const auto record = ReadRecord();
    if (record && UpdateVersion::IsVersionStringValid(record->updatedVersion)) {
        versions.updatedVersion = UpdateVersion(record->updatedVersion);
        versions.updatedVersion->Oringin = "patch";
        versions.curActiveVersion = *versions.updatedVersion;
    }
    return versions;
}

// Nothing is cached here: each call goes through ReadRecord again, so the answer follows the
// record after a Clear or a finished recovery.
std::string GameUpdateMgr::GetVersionString() {
    return GetAllVersions().curActiveVersion.Version;
}

std::string GameUpdateMgr::GetCurActiveVersion() {
    return GetAllVersions().curActiveVersion.Version;
}

std::string GameUpdateMgr::GetCurAppVersion() {
    return ReadAppVersion().Version;
}

std::shared_ptr<UpdateStepRocord> GameUpdateMgr::ReadRecord() {
    try {
        return UpdateStepRocord::CreateFromFile(StepRecoderLogFile);
    } catch (const std::exception& e) {
        // A record nobody can read says nothing about the folders: its
        // readers treat it as none, and the start-up clears both.
        Log(std::string("[热更日志]") + e.what());
        return nullptr;
    }
}

// ---- clearing -------------------------------------------------------------

void GameUpdateMgr::ClearUpdatingVersion() {
    Clear(true, false);
}

void GameUpdateMgr::ClearUpdatedVersion() {
    Clear(false, true);
}

// The folders leave first, each by one rename, and the record is written
// once: a stop at any point leaves the record still naming what is to be
// cleared, so the next start clears it again, and never a folder alive that
// the record no longer accounts for.
void GameUpdateMgr::Clear(bool updating, bool updated) {
    const std::string updatingDir = DataFolder("Updating");
    const std::string hotfixDir = DataFolder("Hotfix");
    if (updating) MoveToTrash(updatingDir);
    if (updated) MoveToTrash(hotfixDir);

    // With no readable record a fresh one is written, so later starts find a file that names no
    // patch.
    auto record = ReadRecord();
    if (!record) record = std::make_shared<UpdateStepRocord>();
    // Reset whichever side is cleared. Even Clear(false, true) therefore cancels a pending copy,
    // and RestoreInteruptedUpdate will not resume it.
    record->nextStep = GameUpdateSteps::None;
    // Each side owns its fields: updatingVersion, md5 and size go with Updating, while
    // updatedVersion and the two hashes go with Hotfix. baseAppVersion is left as it was.
    if (updating) {
        record->updatingVersion.clear();
        record->md5.clear();
        record->size = 0;
    }
    if (updated) {
        record->updatedVersion.clear();
        record->fromHash.clear();
        record->toHash.clear();
    }
    // From here on the clear counts as done. The slow deletions follow, and if they are cut short,
    // DeleteTrashDir removes the rest at the next start.
    record->WriteToFile(StepRecoderLogFile);

    if (updating) {
        UpdateFileOps::RemoveTree(updatingDir + "Trash");
        Log("[热更日志]完成清理Updating文件");
    }
    if (updated) {
        UpdateFileOps::RemoveTree(hotfixDir + "Trash");
        Log("[热更日志]完成清理Hotfix文件");
    }
}

// Unlike Clear, this leaves the record alone, so the caller has to bring the record in line
// itself, as RestoreInteruptedUpdate does beforehand.
void GameUpdateMgr::DeleteUpdatingDir() {
    DeleteDirectoryAtomic(DataFolder("Updating"));
    Log("[热更日志]完成清理Updating文件");
}

void GameUpdateMgr::DeleteUpdatedDir() {
    DeleteDirectoryAtomic(DataFolder("Hotfix"));
    Log("[热更日志]完成清理Hotfix文件");
}

void GameUpdateMgr::DeleteTrashDir() {
    Log("[热更日志]清理要删除但没删完的文件夹");
    UpdateFileOps::RemoveTree(DataFolder("UpdatingTrash"));
    UpdateFileOps::RemoveTree(DataFolder("HotfixTrash"));
}

// The rename takes the folder from its live name in one step, so a stop during the deletion leaves
// leftovers under Trash and no half-emptied folder in use.
void GameUpdateMgr::DeleteDirectoryAtomic(const std::string& path) {
    MoveToTrash(path);
    UpdateFileOps::RemoveTree(fs::absolute(path).string() + "Trash");
}

void GameUpdateMgr::MoveToTrash(const std::string& path) {
    // A missing folder is not an error, which lets Clear be repeated. A plain file under that name
    // is left in place.
    if (!fs::is_directory(path)) return;
    // path must not end in a slash: "/a/b/" would give "/a/b/Trash", a folder inside the one to be
    // moved.
    const std::string trash = fs::absolute(path).string() + "Trash";
    // What an earlier deletion left under that name goes first: a folder
    // cannot be renamed over a folder that still holds files.
    UpdateFileOps::RemoveTree(trash);
    UpdateFileOps::Move(path, trash);
}

// Maps "/d/Updating/updating.zip" to "/d/Updating/updating/StreamingAssets". stem drops the last
// extension only, so "a.b.zip" becomes "a.b".
std::string GameUpdateMgr::DataTreeOf(const std::string& archivePath) {
    const fs::path archive(archivePath);
    return (archive.parent_path() / archive.stem() / "StreamingAssets").string();
}

std::string GameUpdateMgr::BackupFile(const std::string& path) {
    return UpdateFileOps::BackupFile(path, [this](const std::string& line) { Log(line); });
}

// ---- the steps ------------------------------------------------------------

bool GameUpdateMgr::IsPatchFileValid(const std::string& filePath, const std::string& md5,
                                     uint64_t size) {
    std::error_code error;
    if (!fs::is_regular_file(filePath, error)) return false;
    const uintmax_t length = fs::file_size(filePath, error);
    // The cheap length test comes first, so a truncated download is refused without hashing. error
    // is tested as well because a failed file_size returns a huge number, not a length.
    if (error || length != size) return false;
    try {
        // A plain string comparison: md5 has to be in the same letter case as GetFileMD5 returns.
        return Framework::MD5Utils::GetFileMD5(filePath) == md5;
    } catch (const std::system_error&) {
        return false;
    }
}

GameUpdateMgr::LogLine GameUpdateMgr::LogLineOf() {
    // The line goes through the manager even after a purge: its log is then
    // closed and the line reaches the engine's log alone.
    auto self = std::static_pointer_cast<GameUpdateMgr>(shared_from_this());
    // The captured shared_ptr keeps the manager alive for as long as a step holds its log line. It
    // also means the manager must itself be owned by a shared_ptr, or shared_from_this throws.
    return [self](const std::string& line) { self->Log(line); };
}

std::shared_ptr<CSTab> GameUpdateMgr::TabUncompressPatch(const std::string& patchFile,
                                                         const std::string& ouputPath,
                                                         TableMaker makeTable) {
    // Each lambda layer copies what it captures, because the step may run after this method has
    // returned and references to its parameters would dangle.
    return StepRunner::Tab(StepRunner::OrNoEnvironment(std::move(makeTable)),
                           [log = LogLineOf(), patchFile, ouputPath](CSTab&) {
                               return StepRunner::Run(
                                   log, kUnpackTexts, [log, patchFile, ouputPath] {
                                       return UnpackBody(log, patchFile, ouputPath, true);
                                   });
                           });
}

std::shared_ptr<CSTab> GameUpdateMgr::TabReadHotFixCatalog(const std::string& srcRootPath) {
    auto tab = std::make_shared<CSTab>();
    tab->s1 = [srcRootPath](CSTab& task) {
        // A missing catalog sets no output and the task still stops, so whoever reads the result
        // must expect none.
        if (auto catalog = HotfixCatalog::ReadFormFile(HotfixCatalog::PathBeside(srcRootPath)))
            task.output(std::move(catalog));
        task.stop();
    };
    return tab;
}

std::shared_ptr<CSTab> GameUpdateMgr::TabGenerateFilesToMerge(
    const std::string& srcRootPath, std::shared_ptr<HotfixCatalog> catalog, TableMaker makeTable) {
    return StepRunner::Tab(StepRunner::OrNoEnvironment(std::move(makeTable)), [log = LogLineOf(),
                                                                               srcRootPath,
                                                                               catalog](CSTab&) {
        return StepRunner::Run(log, kMergeTexts, [log, srcRootPath, catalog] {
            // The empty braces pass no progress callback. The NewThread variant below differs in
            // its mode and in reporting progress to its task.
            return PatchMerger::Run(log, srcRootPath, catalog, PatchMerger::Mode::MainThread, {});
        });
    });
}

std::shared_ptr<CSTab> GameUpdateMgr::TabGenerateFilesToMergeNewThread(
    const std::string& srcRootPath, std::shared_ptr<HotfixCatalog> catalog, TableMaker makeTable) {
    // Settled first because it is used twice: run keeps a copy for its progress reports, and Tab
    // takes the original. The move at the end must therefore stay after run is built.
    makeTable = StepRunner::OrNoEnvironment(std::move(makeTable));
    auto run = [log = LogLineOf(), srcRootPath, catalog, makeTable](CSTab& task) {
        return StepRunner::Run(
            log, kMergeTexts,
            [log, srcRootPath, catalog, progress = StepRunner::ProgressTo(task, makeTable)] {
                return PatchMerger::Run(log, srcRootPath, catalog, PatchMerger::Mode::NewThread,
                                        progress);
            });
    };
    return StepRunner::Tab(std::move(makeTable), std::move(run));
}

std::shared_ptr<CSTab> GameUpdateMgr::TabCopyMergedFilesToHotfix(const std::string& srcRootPath,
                                                                 const std::string& destRootPath,
                                                                 TableMaker makeTable) {
    return StepRunner::Tab(StepRunner::OrNoEnvironment(std::move(makeTable)),
                           [log = LogLineOf(), srcRootPath, destRootPath](CSTab&) {
                               return StepRunner::Run(
                                   log, kCopyTexts, [log, srcRootPath, destRootPath] {
                                       return CopyBody(log, srcRootPath, destRootPath);
                                   });
                           });
}

UpdateStepResult GameUpdateMgr::UncompressPatch(const std::string& patchFile,
                                                const std::string& ouputPath) {
    const LogLine log = LogLineOf();
    // The same body as the tab form, but with false for onWorker, and RunToEnd hands back the
    // result directly.
    return StepRunner::RunToEnd(StepRunner::Run(log, kUnpackTexts, [log, patchFile, ouputPath] {
        return UnpackBody(log, patchFile, ouputPath, false);
    }));
}

std::shared_ptr<HotfixCatalog> GameUpdateMgr::ReadHotFixCatalog(const std::string& srcRootPath) {
    return HotfixCatalog::ReadFormFile(HotfixCatalog::PathBeside(srcRootPath));
}

UpdateStepResult GameUpdateMgr::GenerateFilesToMerge(const std::string& srcRootPath,
                                                     const HotfixCatalog& catalog,
                                                     const MergeProgress& progress) {
    const LogLine log = LogLineOf();
    // The step takes a shared catalog, so the caller's object is copied and need not outlive the
    // step.
    auto shared = std::make_shared<const HotfixCatalog>(catalog);
    return StepRunner::RunToEnd(
        StepRunner::Run(log, kMergeTexts, [log, srcRootPath, shared, progress] {
            return PatchMerger::Run(log, srcRootPath, shared, PatchMerger::Mode::Inline, progress);
        }));
}

UpdateStepResult GameUpdateMgr::CopyMergedFilesToHotfix(const std::string& srcRootPath,
                                                        const std::string& destRootPath) {
    const LogLine log = LogLineOf();
    return StepRunner::RunToEnd(StepRunner::Run(log, kCopyTexts, [log, srcRootPath, destRootPath] {
        return CopyBody(log, srcRootPath, destRootPath);
    }));
}

void GameUpdateMgr::CopyMergedFilesToHotfixAsync(const std::string& srcRootPath,
                                                 const std::string& destRootPath) {
    // Bypasses StepRunner, unlike CopyMergedFilesToHotfix, so a failure leaves as an exception
    // instead of an UpdateStepResult. RestoreInteruptedUpdate relies on this to skip marking the
    // update Complete.
    PatchCopier::Copy(LogLineOf(), srcRootPath, destRootPath);
}
