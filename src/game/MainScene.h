#pragma once
// The boot scene's component. Its one boot routine starts the platform SDK,
// the native state, the file layer and the patch applier, then either sets
// up the first launch of the process (file system, catalog, render pipeline,
// launch video, crash reports) or clears what a finished game left behind
// (re-entry after a restart), and loads the launch scene that brings the
// script environment.
#include <string>
#include <vector>

#include "core/LuaNative.h"
#include "engine/Behaviour.h"
#include "engine/Task.h"

class MainScene : public Orvel::Behaviour {
public:
    // The scene file the engine loads first, and a restart loads again.
    static constexpr const char* kBootScene = "Assets/MainScene/MainScene.orvel";
    static constexpr const char* kLaunchSceneAddress = "Assets/Arts/Common/Scenes/LaunchScene.orvel";
    static constexpr const char* kPipelineAddress = "Assets/Settings/HighQuality.pipeline.json";
    static constexpr const char* kLaunchVideo = "Movie/Launch/launch_bg_001.mp4";
    // The launch scene's load priority.
    static constexpr int32_t kLaunchScenePriority = 100;

    // True until the first launch path has run; every later boot re-enters.
    static inline bool IsGameLaunchFirst = true;

    // The native state made without a script state; 0 before and after.
    LuaNative::NativeState nativeState = 0;

    // The persistent root objects a re-entry keeps: the launch video, the
    // SDK's two answer receivers and its debug channel, the debug console,
    // and the outside profiler's two objects.
    static const std::vector<std::string>& KeptPersistentObjects();

    // Destroys at once every root object of the scene that holds
    // gameFlowObject's object whose name is not in `keep`; nothing without
    // gameFlowObject::Instance.
    static void UnsetAllDontDestroyOnLoadObjects(const std::vector<std::string>& keep);
    // Loads the launch scene by address, replacing the loaded scenes, and
    // completes once it is active. Throws when the catalog cannot load it.
    static Orvel::Task<void> GotoLaunchScene();

    // How the latest boot routine ended, for the frame driver.
    enum class BootOutcome { NotStarted, Running, LaunchSceneLoaded, Failed };
    static BootOutcome LastBootOutcome() { return outcome_; }

protected:
    void Awake() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    // Static: the routine goes on after the boot scene (and this component)
    // is replaced by the launch scene.
    static Orvel::Task<void> Boot(Orvel::Ref<MainScene> self);

    static inline BootOutcome outcome_ = BootOutcome::NotStarted;
};
