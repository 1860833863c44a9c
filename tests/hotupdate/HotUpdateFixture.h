#pragma once
// The installed old package, the new one and the patch between them, with
// the engine's log captured (and kept off standard output).
#include <string>

#include <gtest/gtest.h>

#include "PatchRoad.h"
#include "PatchedPackages.h"
#include "core/LogCapture.h"
#include "core/Singleton.h"
#include "files/FileSystem.h"
#include "files/FileSystemFixture.h"
#include "files/update/GameUpdateMgr.h"

class HotUpdateFixture : public ::testing::Test {
protected:
    void TearDown() override {
        Singleton<GameUpdateMgr>::DestroyInstance();
        Singleton<Framework::FileSystem>::DestroyInstance();
    }

    static std::shared_ptr<GameUpdateMgr> Manager() { return Singleton<GameUpdateMgr>::Instance(); }
    static std::shared_ptr<Framework::FileSystem> Files() {
        return Singleton<Framework::FileSystem>::Instance();
    }

    bool Logged(const std::string& text) const {
        for (const LoggedLine& line : log.Lines())
            if (line.message == text) return true;
        return false;
    }

    LogCapture log;
    FileSystemFixture files;
    PatchedPackages packages{files};
    PatchRoad road{packages.offer()};
};
