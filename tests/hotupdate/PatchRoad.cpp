#include "PatchRoad.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/AppPath.h"
#include "files/update/AtomicFile.h"
#include "files/update/UpdateStepRocord.h"

namespace {

std::shared_ptr<GameUpdateMgr> Manager() {
    return Singleton<GameUpdateMgr>::Instance();
}

// Every reader reads the file afresh; a record that reads as none counts as
// no update at all.
std::shared_ptr<UpdateStepRocord> ReadRecord() {
    auto record = UpdateStepRocord::CreateFromFile(Manager()->StepRecoderLogFile);
    return record ? record : std::make_shared<UpdateStepRocord>();
}

void Write(UpdateStepRocord& record) {
    record.WriteToFile(Manager()->StepRecoderLogFile);
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::string PatchRoad::Archive() {
    return AppPath::persistentDataPath() + "/Updating/updating.zip";
}
std::string PatchRoad::Unpacked() {
    return AppPath::persistentDataPath() + "/Updating/updating";
}
std::string PatchRoad::DataTree() {
    return Unpacked() + "/StreamingAssets";
}
std::string PatchRoad::PatchFolder() {
    return AppPath::updatePersistentDataPath();
}

GameUpdateSteps PatchRoad::NextStep() {
    return ReadRecord()->nextStep;
}

// Each start clears the finished step (the update in progress is gone), so
// the applied version is what tells that the offer needs nothing more.
bool PatchRoad::Applied() const {
    return ReadRecord()->updatedVersion == offer_.version;
}

UpdateStepResult PatchRoad::Failed(UpdateExceptionCode code, const std::string& message) {
    return {false, std::make_shared<UpdateException>(code, message)};
}

UpdateStepResult PatchRoad::RunStep(GameUpdateSteps step) const {
    switch (step) {
        case GameUpdateSteps::DownloadPatch:
            return Download();
        case GameUpdateSteps::VerifyPatchMd5AndSize:
            return Verify();
        case GameUpdateSteps::UncompressPatchZip:
            return Manager()->UncompressPatch(Archive(), Unpacked());
        case GameUpdateSteps::GenerateFilesToMerge:
            return Merge();
        case GameUpdateSteps::CopyMergedFilesToHotfix:
            return Manager()->CopyMergedFilesToHotfix(DataTree(), PatchFolder());
        case GameUpdateSteps::None:
        case GameUpdateSteps::Complete:
            return {true, nullptr};
    }
    return Failed(UpdateExceptionCode::Other, "no such step");
}

// The download task writes the file under another name and renames it when
// complete, so the archive's name never holds part of an archive.
UpdateStepResult PatchRoad::Download() const {
    const std::string bytes = ReadWhole(offer_.download);
    if (bytes.size() != offer_.size)
        return Failed(UpdateExceptionCode::HttpRequestError, "cannot download " + offer_.download);
    AtomicFile::Write(Archive(), bytes);
    return {true, nullptr};
}

UpdateStepResult PatchRoad::Verify() const {
    if (Manager()->IsPatchFileValid(Archive(), offer_.md5, offer_.size)) return {true, nullptr};
    return Failed(UpdateExceptionCode::DownloadedZipMd5Error, Archive() + " is not the patch");
}

UpdateStepResult PatchRoad::Merge() {
    try {
        const auto catalog = Manager()->ReadHotFixCatalog(DataTree());
        if (!catalog) return Failed(UpdateExceptionCode::Other, "the patch's catalog is empty");
        return Manager()->GenerateFilesToMerge(DataTree(), *catalog);
    } catch (const std::exception& e) {
        return Failed(UpdateExceptionCode::Other, e.what());
    }
}

void PatchRoad::RecordDone(GameUpdateSteps step) const {
    switch (step) {
        case GameUpdateSteps::None:
        case GameUpdateSteps::Complete:
            if (!Applied()) RecordStarted();
            return;
        case GameUpdateSteps::DownloadPatch:
            return RecordNext(GameUpdateSteps::VerifyPatchMd5AndSize);
        case GameUpdateSteps::VerifyPatchMd5AndSize:
            return RecordNext(GameUpdateSteps::UncompressPatchZip);
        case GameUpdateSteps::UncompressPatchZip:
            return RecordNext(GameUpdateSteps::GenerateFilesToMerge);
        case GameUpdateSteps::GenerateFilesToMerge:
            return RecordNext(GameUpdateSteps::CopyMergedFilesToHotfix);
        case GameUpdateSteps::CopyMergedFilesToHotfix:
            return RecordApplied();
    }
}

void PatchRoad::RecordStarted() const {
    const auto record = ReadRecord();
    record->nextStep = GameUpdateSteps::DownloadPatch;
    record->updatingVersion = offer_.version;
    record->md5 = offer_.md5;
    record->size = offer_.size;
    Write(*record);
}

void PatchRoad::RecordNext(GameUpdateSteps next) {
    const auto record = ReadRecord();
    record->nextStep = next;
    Write(*record);
}

void PatchRoad::RecordApplied() {
    const auto catalog = Manager()->ReadHotFixCatalog(DataTree());
    const auto record = ReadRecord();
    record->nextStep = GameUpdateSteps::Complete;
    record->updatedVersion = record->updatingVersion;
    record->updatingVersion.clear();
    record->md5.clear();
    record->size = 0;
    record->fromHash = catalog && catalog->from_hash ? *catalog->from_hash : "";
    record->toHash = catalog && catalog->to_hash ? *catalog->to_hash : "";
    Write(*record);
    Manager()->DeleteUpdatingDir();
}

UpdateStepResult PatchRoad::RunToEnd() const {
    while (!Applied()) {
        const GameUpdateSteps step = NextStep();
        UpdateStepResult result = RunStep(step);
        if (!result.result) return result;
        RecordDone(step);
    }
    return {true, nullptr};
}
