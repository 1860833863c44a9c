#pragma once
// A fresh engine, a fresh simulator and fresh transports for every test, with
// the bridge's log switched on so its lines can be read.
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "platform/SdkSimulator.h"
#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/bridge/OrvelAgent.h"
#include "sdk/bridge/SDKLog.h"

class BridgeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ResetBridge();
        Zendri::SDK::Log::SDKLog::SetLogEnabled(true);
    }
    void TearDown() override {
        ResetBridge();
        Zendri::SDK::Log::SDKLog::SetLogEnabled(!EnvConfig::IsRelease);
        EngineTest::TearDown();
    }

    static void ResetBridge() {
        Platform::SdkSimulator::ResetForTests();
        Zendri::SDK::NativeAgentManager::ResetForTests();
        Zendri::SDK::OrvelAgent::ResetForTests();
    }

    // Log lines of one channel that contain `part`.
    std::vector<std::string> Lines(Orvel::LogType type, const std::string& part = "") const {
        std::vector<std::string> found;
        for (const auto& entry : log.entries())
            if (entry.type == type && entry.message.find(part) != std::string::npos)
                found.push_back(entry.message);
        return found;
    }
    bool Logged(const std::string& part) const {
        for (const auto& entry : log.entries())
            if (entry.message.find(part) != std::string::npos) return true;
        return false;
    }
};
