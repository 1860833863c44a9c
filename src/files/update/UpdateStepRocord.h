#pragma once
// The step record "gameUpdateStepLog.json": which update step runs next, the
// update in progress and the applied patch. Nothing is kept in memory between
// uses: every reader reads the file, every writer writes the whole record.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "files/update/UpdateException.h"

class UpdateStepRocord {
public:
    explicit UpdateStepRocord(GameUpdateSteps step = GameUpdateSteps::None) : nextStep(step) {}

    void ResetToDefault();

    // A fresh record at None when no file exists; none for an empty file.
    // Anything that is not a record raises std::invalid_argument (or the
    // file's read failure) naming the problem.
    static std::shared_ptr<UpdateStepRocord> CreateFromFile(const std::string& path);
    // The same over the file's text.
    static std::shared_ptr<UpdateStepRocord> FromJson(std::string_view text);

    // Sets nextStepDesc and baseAppVersion (the package's version), then
    // replaces the file through its ".backup" (UpdateFileOps::BackupFile,
    // logged where SetLog says). A full disk raises
    // UpdateException DiskSpaceNotEnough; the old record stays in place. A
    // record the reader would refuse (md5 not 32 hexadecimal characters)
    // raises std::invalid_argument before anything is touched.
    void WriteToFile(const std::string& path);

    using LogLine = std::function<void(const std::string&)>;
    // Where the lines of a write go: the engine's log until the update
    // manager, when it is made, hands down its own.
    static void SetLog(LogLine log);

    // The record as its file holds it, compact, members in field order.
    std::string ToJson() const;

    GameUpdateSteps nextStep;
    uint64_t size = 0;
    std::string md5;
    std::string updatingVersion;
    std::string updatedVersion;
    std::string baseAppVersion;
    std::string fromHash;
    std::string toHash;
    std::string nextStepDesc;
};
