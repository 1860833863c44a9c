#pragma once
// A map scene test with the scripts' side of a command table: a script
// environment whose HostCallLuaMsgFunc records every message id in the
// global `received`, the message bus bound to it, the SDF settings, a
// synthetic font, the widget layer (MapUIScene) and a map camera made by
// the scene type. Tests build their manager's scene in their own SetUp,
// after this one, and write records with Write.
#include <string>
#include <vector>

#include "core/HostSendMsgToLua.h"
#include "core/HostState.h"
#include "core/Singleton.h"
#include "engine/render/Camera.h"
#include "engine/text/SdfFontAsset.h"
#include "engine/text/SdfSettings.h"
#include "mapui/MapUIFixture.h"
#include "native/LuaEnv.h"
#include "support/SyntheticSdfFont.h"

using Records = std::vector<std::vector<double>>;

template <class Base, class Scene>
class MapScriptSceneTest : public MapUIScene<Base> {
protected:
    void SetUp() override {
        MapUIScene<Base>::SetUp();
        // The bus binds the scripts' receiver of this test's environment.
        Singleton<HostSendMsgToLua>::DestroyInstance();
        HostState::CurrentEnv = &env_;
        env_.DoString(
            "received = {} function HostCallLuaMsgFunc(id) received[#received + 1] = id end");
        Orvel::SdfSettings::SetInstance(Orvel::SdfSettings::Create("settings"));
        font_ = TestSupport::MakeSyntheticSdfFont();
        this->MakeManager();
        camera_ = Scene::MakeCamera();
        table_ = env_.NewTable();
    }
    void TearDown() override {
        MapUIScene<Base>::TearDown();
        Singleton<HostSendMsgToLua>::DestroyInstance();
        HostState::CurrentEnv = nullptr;
        Orvel::SdfSettings::SetInstance(nullptr);
    }

public:
    Lua::Table List(const std::vector<std::string>& items) {
        Lua::Table t = env_.NewTable();
        for (size_t i = 0; i < items.size(); ++i) t.Set(static_cast<int32_t>(i + 1), items[i]);
        return t;
    }
    // Writes the records into the table from slot 1 on and raises the
    // manager's flag, with the buffer index after the last record.
    template <class Manager>
    void Write(Manager& mgr, const Records& records) {
        int32_t slot = 1;
        for (const auto& record : records)
            for (double v : record) table_.Set(slot++, v);
        mgr.SetBufferIndex(slot);
        mgr.SetRefreshTag(true);
    }

protected:
    Lua::Env env_;
    Orvel::SdfFontAsset* font_ = nullptr;
    Orvel::Camera* camera_ = nullptr;
    Lua::Table table_;
};
