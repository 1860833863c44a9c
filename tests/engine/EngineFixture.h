#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/addressables/Addressables.h"

// Every test starts on a fresh engine with standard output silenced; the log
// is captured through a callback.
class EngineLogCapture {
public:
    struct Entry {
        std::string message;
        Orvel::LogType type;
    };

    EngineLogCapture() {
        id_ = Orvel::Application::AddLogMessageReceivedThreaded(
            [this](const std::string& message, const std::string&, Orvel::LogType type) {
                std::lock_guard lock(mutex_);
                entries_.push_back({message, type});
            });
    }
    ~EngineLogCapture() { Orvel::Application::RemoveLogMessageReceivedThreaded(id_); }
    EngineLogCapture(const EngineLogCapture&) = delete;
    EngineLogCapture& operator=(const EngineLogCapture&) = delete;

    std::vector<Entry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> found;
        for (auto& e : entries())
            if (e.type == Orvel::LogType::Error) found.push_back(e.message);
        return found;
    }
    bool HasError(const std::string& part) const {
        for (auto& e : errors())
            if (e.find(part) != std::string::npos) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    int32_t id_;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::Debug::SetOutputEnabled(false);
        Orvel::Engine::Reset();
    }
    // The asset catalog is process-wide too: a test that loaded by address
    // must not hand the next one its catalog (or its failure to find one).
    void TearDown() override {
        Orvel::Engine::Reset();
        Orvel::AddressableAssets::AddressableUninitialize::Uninitialize();
    }

    static void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) Orvel::Engine::RunFrame(dt);
    }

    EngineLogCapture log;
};
