#include "game/GameComponents.h"

#include <cstdint>
#include <optional>
#include <string>

#include "core/CoreComponents.h"
#include "core/Log.h"
#include "engine/ComponentFactory.h"
#include "engine/DebugConsole.h"
#include "engine/SceneManager.h"
#include "game/DebugConsoleInstaller.h"
#include "game/MainScene.h"
#include "game/gameFlowObject.h"
#include "mapui/MapUIComponents.h"
#include "native/NativeLibrary.h"
#include "sdk/debug/SdkDebugComponents.h"
#include "sdk/game/Account.h"
#include "sdk/game/IAPMgr.h"
#include "sdk/game/IMCallBack.h"
#include "ui/camera/CameraComponents.h"
#include "ui/input/InputComponents.h"
#include "ui/layout/ListLayoutComponents.h"
#include "ui/scroll/ScrollComponents.h"
#include "worldmap/WorldMapComponents.h"

namespace {

// A scene file is a few object trees; anything larger is not one.
constexpr int32_t kMaxSceneFileBytes = 16 << 20;

std::optional<std::string> ReadSceneFile(const std::string& path) {
    const int32_t length = Native::ReadPackageFile(path.c_str(), nullptr, 0, 0);
    if (length < 0) return std::nullopt;
    if (length > kMaxSceneFileBytes) {
        Common::Log::Error("scene file '" + path + "' is larger than a scene file can be");
        return std::nullopt;
    }
    std::string text(static_cast<size_t>(length), '\0');
    const int32_t read =
        Native::ReadPackageFile(path.c_str(), reinterpret_cast<uint8_t*>(text.data()), 0, length);
    if (read != length) return std::nullopt;
    return text;
}

}  // namespace

void RegisterGameComponents() {
    Orvel::ComponentFactory::Register<MainScene>("MainScene");
    Orvel::ComponentFactory::Register<gameFlowObject>("gameFlowObject");
    Orvel::ComponentFactory::Register<DebugConsoleInstaller>("DebugConsoleInstaller");
    // The console itself, for a boot scene that carries it: listed before
    // MainScene, it exists when the boot switches it off in a release build
    // (an installer adds it only when the scene starts, after the boot began).
    Orvel::ComponentFactory::Register<Orvel::DebugConsole>("DebugConsole");
    RegisterSdkDebugComponents();
    RegisterAccountComponent();
    Orvel::ComponentFactory::Register<IAPMgr>(IAPMgr::TypeName);
    Orvel::ComponentFactory::Register<IMCallBack>(IMCallBack::TypeName);
    RegisterWorldMapComponents();
    RegisterListLayoutComponents();
    RegisterInputComponents();
    RegisterCameraComponents();
    RegisterScrollComponents();
    MapUI::RegisterMapUIComponents();
    RegisterCoreComponents();
}

void UsePackageSceneFiles() {
    Orvel::SceneManager::SetSceneFileReader(&ReadSceneFile);
}
