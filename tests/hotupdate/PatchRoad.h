#pragma once
// The game scripts' side of the road of a patch, written once for every test
// that drives it: which step runs next is read from the step record each
// time, the host runs the step, and only after the step succeeded does the
// record name the step after it. So a run stopped anywhere is continued by
// the next run from the step the record names, as the game's scripts do
// after a restart.
//
//     None → DownloadPatch → VerifyPatchMd5AndSize → UncompressPatchZip
//          → GenerateFilesToMerge → CopyMergedFilesToHotfix → Complete
//
// Starting an update records its version, digest and size with
// DownloadPatch; a finished copy records what the start-up recovery records
// when it finishes one (Complete, the version applied, the catalog's hashes,
// no update in progress), then deletes "Updating".
#include <cstdint>
#include <string>
#include <utility>

#include "files/update/GameUpdateMgr.h"
#include "files/update/UpdateException.h"

class PatchRoad {
public:
    // What the update server offers: the patch's version, the archive's
    // digest and size, and where the download finds the archive.
    struct Offer {
        std::string version;
        std::string md5;
        uint64_t size = 0;
        std::string download;
    };

    explicit PatchRoad(Offer offer) : offer_(std::move(offer)) {}

    // The update folders under the persistent-data folder.
    static std::string Archive();      // Updating/updating.zip
    static std::string Unpacked();     // Updating/updating
    static std::string DataTree();     // Updating/updating/StreamingAssets
    static std::string PatchFolder();  // Hotfix/StreamingAssets

    // The record's nextStep; None when there is no record to read.
    static GameUpdateSteps NextStep();
    // The record names this offer's patch as the applied one.
    bool Applied() const;

    // The host's work for one step; the record is not touched, so a step can
    // be run again. None and Complete have nothing to do.
    UpdateStepResult RunStep(GameUpdateSteps step) const;
    // What the scripts record once the step succeeded. None, and Complete
    // with an older patch applied, start this offer's update.
    void RecordDone(GameUpdateSteps step) const;

    // Steps from the record's nextStep until the offer is applied; the first
    // failure ends the run and is answered.
    UpdateStepResult RunToEnd() const;

private:
    static UpdateStepResult Failed(UpdateExceptionCode code, const std::string& message);
    UpdateStepResult Download() const;
    UpdateStepResult Verify() const;
    static UpdateStepResult Merge();
    void RecordStarted() const;
    static void RecordNext(GameUpdateSteps next);
    static void RecordApplied();

    Offer offer_;
};
