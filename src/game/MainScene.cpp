#include "game/MainScene.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "config/NativeConfigIntf.h"
#include "config/NativeConfigRuntime.h"
#include "core/EnvConfig.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "engine/Debug.h"
#include "engine/DebugConsole.h"
#include "engine/GameObject.h"
#include "engine/QualitySettings.h"
#include "engine/RenderPipelineAsset.h"
#include "engine/Scene.h"
#include "engine/addressables/Addressables.h"
#include "engine/rendering/UniversalRenderPipeline.h"
#include "files/FileSystem.h"
#include "files/FileUtils.h"
#include "files/assets/AddressableMgr.h"
#include "files/dev/RemoteDebugUtils.h"
#include "files/update/GameUpdateMgr.h"
#include "game/DebugConsoleUtils.h"
#include "game/gameFlowObject.h"
#include "graphics/AudioManager.h"
#include "graphics/GameLaunchVideoPlayer.h"
#include "sdk/core/Utils.h"
#include "sdk/core/ZendriSDKInitializer.h"

namespace {

using Orvel::AddressableAssets::Addressables;
using Orvel::AddressableAssets::AsyncOperationHandle;
using Orvel::AddressableAssets::AsyncOperationStatus;
using PipelineHandle = AsyncOperationHandle<Orvel::RenderPipelineAsset>;

constexpr const char* kFileSystemFailed = "FileSystem.Instance.Initialize failed！！";
// How long the first launch lets the launch video start, and how long every
// boot waits for it before the launch scene.
constexpr float kFirstVideoWait = 1.0f;
constexpr float kVideoWait = 3.0f;

bool InitializeFileSystem() {
    if (Singleton<Framework::FileSystem>::Instance()->Initialize()) return true;
    Common::Log::Error(kFileSystemFailed);
    return false;
}

// The high-quality pipeline drives both the project's default and the
// current quality level. A load that fails leaves the default pipeline.
Orvel::Task<void> ActivateHighQualityPipeline(PipelineHandle& handle) {
    handle = Addressables::LoadAssetAsync<Orvel::RenderPipelineAsset>(MainScene::kPipelineAddress);
    Orvel::RenderPipelineAsset* pipeline = co_await handle;
    if (!pipeline) {
        Common::Log::Error(std::string("render pipeline settings '") + MainScene::kPipelineAddress +
                           "' did not load: " + handle.OperationExceptionText());
        co_return;
    }
    Orvel::GraphicsSettings::SetRenderPipelineAsset(pipeline);
    Orvel::QualitySettings::SetRenderPipeline(pipeline);
}

Orvel::Task<bool> FirstLaunch(PipelineHandle& pipeline) {
    Utils::ReportEvent("10113014");
    if (!InitializeFileSystem()) co_return false;
    Orvel::Debug::Log("MainScene Awake IsGameLaunchFirst");
    co_await AddressableMgr::Instance()->InitializeAsync();
    co_await ActivateHighQualityPipeline(pipeline);
    const auto video = GameLaunchVideoPlayer::Instance();
    video->SetAbLoopByFrame(true, -1, -1);
    video->PlayVideo(MainScene::kLaunchVideo);
    co_await video->WaitVideoPlay(kFirstVideoWait);
    co_await Utils::InitializeCrashReporting();
    MainScene::IsGameLaunchFirst = false;
    co_return true;
}

Orvel::Task<bool> ReEnter() {
    Utils::ReportEvent("10113013");
    // Destroying gameFlowObject's object tears the finished game down.
    MainScene::UnsetAllDontDestroyOnLoadObjects(MainScene::KeptPersistentObjects());
    SingletonPool::PurgeAllInstances();
    Logic::NativeConfigIntf::DisposeAll();
    Utils::ReportEvent("10113014");
    if (!InitializeFileSystem()) co_return false;
    co_await AddressableMgr::Instance()->ReInitialzie();
    co_return true;
}

}  // namespace

const std::vector<std::string>& MainScene::KeptPersistentObjects() {
    static const std::vector<std::string> names = {
        "GameLaunchVideoPlayer",
        "NativeCallbackManager",
        "SdkDebuggerClient",
        "SDK2OrvelManager",
        Orvel::DebugConsole::kObjectName,
        // The outside profiler's own objects.
        "RuntimeProfiler",
        "RuntimeProfilerClient",
    };
    return names;
}

void MainScene::UnsetAllDontDestroyOnLoadObjects(const std::vector<std::string>& keep) {
    if (!gameFlowObject::Instance) return;
    Orvel::Scene* persistent = gameFlowObject::Instance->gameObject()->scene();
    if (!persistent) return;
    // Destroying one object can take others with it (a teardown purges the
    // managers that own objects), so the roots are held weakly first.
    std::vector<Orvel::Ref<Orvel::GameObject>> roots;
    for (Orvel::GameObject* root : persistent->GetRootGameObjects()) roots.emplace_back(root);
    for (const auto& root : roots) {
        Orvel::GameObject* obj = root.Get();
        if (!obj) continue;
        if (std::find(keep.begin(), keep.end(), obj->GetName()) != keep.end()) continue;
        Orvel::Object::DestroyImmediate(obj);
    }
}

Orvel::Task<void> MainScene::GotoLaunchScene() {
    const auto load = Addressables::LoadSceneAsync(kLaunchSceneAddress,
                                                   Orvel::AddressableAssets::LoadSceneMode::Single,
                                                   false, kLaunchScenePriority);
    const auto scene = co_await load;
    // This engine activates a scene as it loads it: once loaded it is active.
    if (load.Status() == AsyncOperationStatus::Succeeded && scene.IsValid()) co_return;
    // Nobody could give a failed load back later.
    const std::string why = load.OperationExceptionText();
    Addressables::Release(load);
    throw std::runtime_error(std::string("the launch scene '") + kLaunchSceneAddress +
                             "' did not load: " + why);
}

void MainScene::Awake() {
    // The game's frames draw through the render pipeline from the boot on.
    Orvel::UniversalRenderPipeline::Install();
    // The task keeps itself alive until it ends.
    Boot(Orvel::Ref<MainScene>(this));
}

Orvel::Task<void> MainScene::Boot(Orvel::Ref<MainScene> self) {
    outcome_ = BootOutcome::Running;
    PipelineHandle pipeline;
    bool booted = false;
    try {
        ZendriSDKInitializer::SDKInit();
        Utils::EnableDebugConsole(!EnvConfig::IsRelease);
        const LuaNative::NativeState state = LuaNative::InitNativeState(nullptr);
        if (MainScene* scene = self.Get()) scene->nativeState = state;
        Logic::NativeConfigIntf::RuntimeConfig()->Init(state);
        LuaNative::InitHostDelegate(&LuaNative::LogMessageFromNative);
        Framework::FileUtils::Initialize();
        Singleton<GameUpdateMgr>::Instance()->Initialize();
        Singleton<Framework::AudioManager>::CreateInstance();
        Utils::ReportEvent("10113012");
        RemoteDebugUtils::Initialize();

        const bool ready = IsGameLaunchFirst ? co_await FirstLaunch(pipeline) : co_await ReEnter();
        if (ready) {
            Utils::ReportEvent("10113015");
            co_await GameLaunchVideoPlayer::Instance()->WaitVideoPlay(kVideoWait);
            Utils::ReportEvent("10113016");
            co_await GotoLaunchScene();
            Utils::ReportEvent("10113017");
            booted = true;
        }
    } catch (const std::exception& e) {
        // The boot stops at the failing step; the launch scene stays unloaded.
        Orvel::Debug::LogError(std::string("MainScene boot failed: ") + e.what());
    }
    if (pipeline.IsValid()) Addressables::Release(pipeline);
    outcome_ = booted ? BootOutcome::LaunchSceneLoaded : BootOutcome::Failed;
}

void MainScene::OnApplicationQuit() {
    LuaNative::OnApplicationQuit(nativeState);
}

void MainScene::OnDestroy() {
    nativeState = 0;
}
