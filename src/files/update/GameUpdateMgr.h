#pragma once
// The patch applier's manager. This much of it serves the step record and
// the update log; the start-up recovery and the step tasks build on it.
#include <memory>
#include <string>
#include <string_view>

#include "core/Singleton.h"
#include "files/update/GameUpdateLogger.h"

class GameUpdateMgr : public Singleton<GameUpdateMgr> {
public:
    GameUpdateMgr();

    void UnInit() override;

    // Moves the file at path aside to path + ".backup" and answers that name
    // (also when there was nothing to move). A backup already there is not
    // overwritten: the move raises filesystem_error.
    std::string BackupFile(const std::string& path);

    // The package's version text, from "resVersion/resversion.json"; raises
    // "Missing Verinfo In StreamAssert" when the package has no such file.
    std::string GetCurAppVersion();

    // A line in the engine's log and, while the manager has one, the update log.
    void Log(std::string_view value);

    const std::string resVersionFile = "resVersion/resversion.json";
    const std::string StepRecoderLogFile;
    std::unique_ptr<GameUpdateLogger> m_Logger;
};
