#pragma once
// The patch applier. The scripts download a patch archive and drive its steps
// (check, unpack, read the catalog, merge, copy into the applied-patch
// folder); the boot calls Initialize at every start, before the file system
// loads its catalogue, so that what the last run left behind becomes either a
// whole applied patch or none.
//
// Persistent-data layout (all under AppPath::persistentDataPath()):
//     gameUpdateStepLog.json      the step record (UpdateStepRocord)
//     Updating/updating.zip       the downloaded archive
//     Updating/updating/          the unpacked archive: hotfix_catalog.json
//                                 beside the data tree StreamingAssets/
//     Hotfix/StreamingAssets/     the applied patch the file system reads
//     UpdatingTrash, HotfixTrash  a folder whose deletion was cut short
//     UpdateErrorTemp/            a copy of Updating kept after a failed recovery
//
// Every step exists twice:
//   - Tab...(): an unstarted CSTab for the scripts. Its one result table
//     {result = bool, error = UpdateException (only when result is false)}
//     reaches the scripts through onCSReturn whatever the outcome; the merge's
//     new-thread variant also reports {total, cur} through upwardNotify.
//   - the host form without Lua: UncompressPatch, ReadHotFixCatalog,
//     GenerateFilesToMerge, CopyMergedFilesToHotfix run the same step to its
//     end on the calling thread (no worker threads, no script environment),
//     log exactly as the task does and answer an UpdateStepResult. A child
//     process with only AppPath set up can run the whole road with them.
//
// Every step may be rerun after an interruption or a success: unpacking
// starts from an empty folder, the merge keeps results whose digest is
// already right, the copy moves only what is still there. Every file change
// on the road passes FileOpProbe::Reach right before it acts, and every file
// is written under a temporary name and renamed, so a kill at any point
// leaves each name with its old content or its complete new one.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/Singleton.h"
#include "files/update/GameUpdateLogger.h"
#include "files/update/HotfixCatalog.h"
#include "files/update/PackageVersion.h"
#include "files/update/StepRunner.h"
#include "files/update/UpdateException.h"
#include "files/update/UpdateVersion.h"
#include "native/LuaRef.h"

class CSTab;
class UpdateStepRocord;

class GameUpdateMgr : public Singleton<GameUpdateMgr> {
public:
    // Makes an empty table in the script environment the result goes to.
    // The bindings pass the environment the scripts called from (in the game
    // the one environment); a task started without one fails with a clear
    // error and touches nothing.
    using TableMaker = StepRunner::TableMaker;
    // (total, cur) of the merge: cur 0 before the first "M" entry, then the
    // 1-based number of the entry being merged.
    using MergeProgress = std::function<void(int32_t total, int32_t cur)>;

    struct Versions {
        UpdateVersion appVersion;                     // Oringin "stream"
        std::optional<UpdateVersion> updatedVersion;  // Oringin "patch"; none without a patch
        UpdateVersion curActiveVersion;               // the patch's when there is one
    };

    GameUpdateMgr();

    // Closes the update log and drops the logger.
    void UnInit() override;

    // ---- start-up -------------------------------------------------------

    // Opens the update log, puts back a step record cut short, removes
    // leftover and outdated folders, finishes an interrupted copy step (or,
    // when that fails, keeps Updating in UpdateErrorTemp and clears both the
    // update in progress and the applied patch). Never raises.
    void Initialize();
    // Puts the step record back from its ".backup" when there is one.
    void RestoreCoreFiles();
    // Finishes a clear that stopped before its record write, removes the
    // Trash folders, then clears the update in progress and/or the applied
    // patch when the record was written by another application version or
    // they are not newer than the application. A record naming an applied
    // patch whose folder Hotfix/StreamingAssets is gone clears both too.
    void DeleteInvalidUpdates();
    // With the record at CopyMergedFilesToHotfix: finishes the copy from
    // Updating, records Complete and deletes Updating; without Updating,
    // clears both (nothing is left to finish the copy from). Raises.
    void RestoreInteruptedUpdate();
    // Replaces UpdateErrorTemp with a copy of Updating (Updating stays).
    void BackupLastErrorUpdatingDir();

    // ---- versions -------------------------------------------------------
    // Each reads the package's version file and the step record afresh; no
    // version file raises "Missing Verinfo In StreamAssert".

    Versions GetAllVersions();
    std::string GetVersionString();
    std::string GetCurActiveVersion();
    std::string GetCurAppVersion();

    bool UpdateEnabled() const { return true; }
    std::string GetPlatformName() const { return "Android"; }

    // ---- clearing -------------------------------------------------------

    // Record to None without an update in progress, then deletes Updating.
    void ClearUpdatingVersion();
    // Record to None without an applied patch, then deletes Hotfix.
    void ClearUpdatedVersion();
    void DeleteUpdatingDir();
    void DeleteUpdatedDir();
    // Removes UpdatingTrash and HotfixTrash.
    void DeleteTrashDir();
    // Renames the folder to its name + "Trash", then deletes that: the
    // folder's own name is gone at once, so no reader sees it half deleted.
    void DeleteDirectoryAtomic(const std::string& path);

    // Moves the file at path aside to path + ".backup" and answers that name
    // (also when there was nothing to move). A backup already there is not
    // overwritten: the move raises filesystem_error.
    std::string BackupFile(const std::string& path);

    // ---- the steps ------------------------------------------------------

    // The file exists, its MD5 text equals md5 exactly and its length is size.
    bool IsPatchFileValid(const std::string& filePath, const std::string& md5, uint64_t size);

    // Unpacks the archive into ouputPath (emptied first) on a worker thread.
    // Entries that would land outside ouputPath (absolute, "..", "\", NUL,
    // links) fail the step with Other; so does an archive whose entries
    // really hold more than MaxUnpackedBytes; data beyond the free disk space
    // fails with DiskSpaceNotEnough; unreadable zip data, and entries that
    // hold less than they claim, with UnZipPatchError; a missing archive
    // with Other.
    std::shared_ptr<CSTab> TabUncompressPatch(const std::string& patchFile,
                                              const std::string& ouputPath,
                                              TableMaker makeTable = {});
    // Output: the catalog beside the data tree srcRootPath (srcRootPath/..
    // /hotfix_catalog.json), none for an empty file; a read failure goes to
    // the task's error report without output.
    std::shared_ptr<CSTab> TabReadHotFixCatalog(const std::string& srcRootPath);
    // Builds every "M" file of the catalog in srcRootPath from its ".diff"
    // and the installed copy, checking digests before and after; patches on
    // the main thread, digests of results on workers.
    std::shared_ptr<CSTab> TabGenerateFilesToMerge(const std::string& srcRootPath,
                                                   std::shared_ptr<HotfixCatalog> catalog,
                                                   TableMaker makeTable = {});
    // The same with every patch and digest on workers, reporting progress
    // tables {total, cur} through upwardNotify before the result.
    std::shared_ptr<CSTab> TabGenerateFilesToMergeNewThread(const std::string& srcRootPath,
                                                            std::shared_ptr<HotfixCatalog> catalog,
                                                            TableMaker makeTable = {});
    // Moves the "A" and "M" files into destRootPath and deletes the "D" ones.
    std::shared_ptr<CSTab> TabCopyMergedFilesToHotfix(const std::string& srcRootPath,
                                                      const std::string& destRootPath,
                                                      TableMaker makeTable = {});

    // Host forms: the same steps on the calling thread, logged as the tasks
    // log them.
    UpdateStepResult UncompressPatch(const std::string& patchFile, const std::string& ouputPath);
    // Raises what the read raises.
    std::shared_ptr<HotfixCatalog> ReadHotFixCatalog(const std::string& srcRootPath);
    UpdateStepResult GenerateFilesToMerge(const std::string& srcRootPath,
                                          const HotfixCatalog& catalog,
                                          const MergeProgress& progress = {});
    UpdateStepResult CopyMergedFilesToHotfix(const std::string& srcRootPath,
                                             const std::string& destRootPath);
    // The copy step itself, without the task's logging: raises its failures
    // (a full disk as UpdateException DiskSpaceNotEnough). The start-up
    // recovery runs it too.
    void CopyMergedFilesToHotfixAsync(const std::string& srcRootPath,
                                      const std::string& destRootPath);

    // A line in the engine's log and, while the manager has one, the update log.
    void Log(std::string_view value);

    const std::string resVersionFile = PackageVersion::File;
    const std::string StepRecoderLogFile;
    std::unique_ptr<GameUpdateLogger> m_Logger;

    // Updating/updating/StreamingAssets for Updating/updating.zip: the data
    // tree the unpack step makes of an archive.
    static std::string DataTreeOf(const std::string& archivePath);

private:
    void FinishInterruptedClear();
    using LogLine = std::function<void(const std::string&)>;

    std::string DataFolder(std::string_view name) const;
    LogLine LogLineOf();
    UpdateVersion ReadAppVersion();
    // The step record, or none when the file is empty or unreadable.
    std::shared_ptr<UpdateStepRocord> ReadRecord();
    void Clear(bool updating, bool updated);
    void MoveToTrash(const std::string& path);
    void DiscardFailedRecovery();
};
