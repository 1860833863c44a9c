#pragma once
// A package whose version file says 1.2.3, a persistent-data folder for the
// step record and the update log, and the engine's log lines as they come.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Singleton.h"
#include "engine/Application.h"
#include "files/FileSystemFixture.h"
#include "files/update/GameUpdateMgr.h"

class UpdateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        files.Write(
            files.package(), "resVersion/resversion.json",
            R"({"VersionH":"1","VersionM":"2","VersionL":"3","Version":"1.2.3","CommitHash":"c0ffee"})");
        listener = Orvel::Application::AddLogMessageReceivedThreaded(
            [this](const std::string& message, const std::string&, Orvel::LogType) {
                std::lock_guard lock(mutex);
                lines.push_back(message);
            });
    }
    void TearDown() override {
        Orvel::Application::RemoveLogMessageReceivedThreaded(listener);
        Singleton<GameUpdateMgr>::DestroyInstance();
    }

    bool Logged(const std::string& line) {
        std::lock_guard lock(mutex);
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }
    std::string record() const { return files.data() + "/gameUpdateStepLog.json"; }
    // Every name in the folder, to see that nothing was left beside a file.
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    FileSystemFixture files;
    int32_t listener = 0;
    std::mutex mutex;
    std::vector<std::string> lines;
};
