#pragma once
// A package of encoded scripts for the script-environment component, and the
// component made as the launch scene makes it. Each test gets a fresh engine,
// file system, SDK simulator and singleton registry.
//
//     Script("main", "function HostCallLuaUpdate(dt) end");
//     gameFlowObject* flow = Launch();          // created and started
//     EXPECT_EQ(Eval<int>("return 1"), 1);      // in the component's environment
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/OrvelUtils.h"
#include "core/SingletonPool.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "files/FileSystemFixture.h"
#include "game/gameFlowObject.h"
#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"
#include "native/NativeLibrary.h"
#include "sdk/core/AnalyticsEcho.h"
#include "sdk/BridgeFixture.h"
#include "sdk/SdkRequests.h"

class GameFlowTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        SingletonPool::PurgeAllInstances();
        Native::SetScriptKey("game-flow-test-key");
        files_ = std::make_unique<FileSystemFixture>();
    }
    void TearDown() override {
        // The components tear down while their package still exists.
        Orvel::Engine::Reset();
        SingletonPool::PurgeAllInstances();
        files_.reset();
        OrvelUtils::EnableScriptDebugger = false;
        gameFlowObject::AppIsQuit = false;
        BridgeTest::TearDown();
    }

    // An encoded script of the package, e.g. Script("ui.panel" as "ui/panel", ...).
    void Script(const std::string& path, const std::string& source) {
        std::string bytes = source;
        Native::EncodeBytes("", reinterpret_cast<uint8_t*>(bytes.data()),
                            static_cast<int32_t>(bytes.size()));
        Add("LuaScripts/Lua/" + path + ".lua.bytes", bytes);
    }
    // A package file as it is, listed in the package catalogue.
    void Add(const std::string& name, const std::string& content) {
        FileSystemFixture::Write(files_->package(), name, content);
        rows_.push_back({.name = name, .size = static_cast<int32_t>(content.size())});
    }
    void WriteCatalogue() const { FileSystemFixture::WriteCatalogue(files_->package(), rows_); }

    // The launch scene's object with the component; it starts in the next frame.
    static gameFlowObject* Create() {
        return Orvel::GameObject::Create("gameFlowObject")->AddComponent<gameFlowObject>();
    }
    // Catalogue, component and the frame that starts it.
    gameFlowObject* Launch(float dt = 0.1f) {
        WriteCatalogue();
        gameFlowObject* flow = Create();
        Frames(1, dt);
        return flow;
    }

    static Lua::Env& Env() { return *gameFlowObject::CurrentEnv(); }
    template <class T>
    static T Eval(const std::string& code) {
        return LuaTest::Eval<T>(Env(), code);
    }

    // The boot events reported to the SDK so far, oldest first.
    static std::vector<std::string> BootEvents() {
        std::vector<std::string> events;
        for (const std::string& text : RequestTexts("ZendriEventReport", "vrk_ZDRReportEvent"))
            if (auto name = Zendri::SDK::AnalyticsEcho::EventName(text)) events.push_back(*name);
        return events;
    }

    std::unique_ptr<FileSystemFixture> files_;
    std::vector<CatalogueRow> rows_;
};
