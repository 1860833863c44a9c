/*
 * Converts the step record between its fields and JSON text, and replaces its file on disk.
 * Reading goes from CreateFromFile to FromJson, which checks the step number and the digest while
 * filling a new record. WriteToFile refreshes two derived fields, serialises with ToJson, moves
 * the old file aside, writes the new one and then drops the backup. The log target set by SetLog
 * is shared by all records.
 */
#include "files/update/UpdateStepRocord.h"

#include <filesystem>
#include <limits>
#include <utility>

#include "core/Log.h"
#include "files/update/AtomicFile.h"
#include "files/update/PackageVersion.h"
#include "files/update/UpdateFileOps.h"
#include "files/update/UpdateJson.h"

namespace {

constexpr std::string_view kWhat = "gameUpdateStepLog.json";

void CheckMd5(const std::string& md5) {
    if (!UpdateJson::IsDigestText(md5))
        UpdateJson::Refuse(kWhat, "member \"md5\" is not 32 hexadecimal characters");
}

// The function-local static is made on first use, so SetLog and WriteToFile find a working log
// whatever the order of static initialisation.
UpdateStepRocord::LogLine& WriteLog() {
    static UpdateStepRocord::LogLine log = [](const std::string& line) { Common::Log::Info(line); };
    return log;
}

}  // namespace

void UpdateStepRocord::SetLog(LogLine log) {
    WriteLog() = std::move(log);
}

void UpdateStepRocord::ResetToDefault() {
    *this = UpdateStepRocord(GameUpdateSteps::None);
}

std::shared_ptr<UpdateStepRocord> UpdateStepRocord::CreateFromFile(const std::string& path) {
    if (!std::filesystem::exists(path)) return std::make_shared<UpdateStepRocord>();
    return FromJson(UpdateJson::ReadWholeFile(path));
}

std::shared_ptr<UpdateStepRocord> UpdateStepRocord::FromJson(std::string_view text) {
    // Null here means the file was empty; callers must test for it, as a missing file gives a
    // record instead.
    if (text.empty()) return nullptr;
    const UpdateJson::Json object = UpdateJson::ParseObject(text, kWhat);
    auto record = std::make_shared<UpdateStepRocord>();
    if (const auto step = UpdateJson::Integer(object, "nextStep", kWhat)) {
        // Checked before the cast, so an unknown number is refused and never becomes an enum
        // value.
        if (!IsKnownGameUpdateStep(*step))
            UpdateJson::Refuse(
                kWhat, "member \"nextStep\" " + std::to_string(*step) + " is not an update step");
        record->nextStep = static_cast<GameUpdateSteps>(*step);
    }
    record->size =
        UpdateJson::Count(object, "size", std::numeric_limits<uint64_t>::max(), kWhat).value_or(0);
    // Missing and null texts become "", which CheckMd5 accepts as no digest.
    const auto text_of = [&](const char* name) {
        return UpdateJson::Text(object, name, kWhat).value_or("");
    };
    record->md5 = text_of("md5");
    CheckMd5(record->md5);
    record->updatingVersion = text_of("updatingVersion");
    record->updatedVersion = text_of("updatedVersion");
    record->baseAppVersion = text_of("baseAppVersion");
    record->fromHash = text_of("fromHash");
    record->toHash = text_of("toHash");
    record->nextStepDesc = text_of("nextStepDesc");
    return record;
}

std::string UpdateStepRocord::ToJson() const {
    // What is written must read back: a record the next start cannot read
    // would clear the update in progress and the applied patch.
    CheckMd5(md5);
    UpdateJson::OrderedJson json;
    json["nextStep"] = static_cast<int32_t>(nextStep);
    json["size"] = size;
    json["md5"] = md5;
    json["updatingVersion"] = updatingVersion;
    json["updatedVersion"] = updatedVersion;
    json["baseAppVersion"] = baseAppVersion;
    json["fromHash"] = fromHash;
    json["toHash"] = toHash;
    json["nextStepDesc"] = nextStepDesc;
    return UpdateJson::Dump(json, kWhat);
}

void UpdateStepRocord::WriteToFile(const std::string& path) {
    nextStepDesc = GameUpdateStepName(nextStep);
    baseAppVersion = PackageVersion::Read(PackageVersion::File).Version;
    // The text is complete before the disk is touched, so a refused digest or a text that is not
    // UTF-8 leaves the old file and its name alone.
    const std::string text = ToJson();
    MapDiskFull([&] {
        const std::string backup = UpdateFileOps::BackupFile(path, WriteLog());
        try {
            AtomicFile::Write(path, text);
        } catch (...) {
            // The new file never reached its name, so the old record can
            // simply go back: readers before the next start see it, not a
            // fresh record. When even that fails the backup waits for the
            // next start, which restores it.
            std::error_code ignored;
            // Restores only when the path is free, so a file that did reach its name is not
            // overwritten by the older backup.
            if (std::filesystem::exists(backup, ignored) && !std::filesystem::exists(path, ignored))
                std::filesystem::rename(backup, path, ignored);
            throw;
        }
        // The backup must go after a successful write: BackupFile raises when one exists, so a
        // leftover would block the next write.
        AtomicFile::Remove(backup);
    });
}
